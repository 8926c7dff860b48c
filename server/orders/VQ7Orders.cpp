// The per-request copies of open orders.
#include "server/orders/VQ7Orders.h"

#include <algorithm>

// Scans in list order, so when several orders share a visit the one added first is returned.
TVQ7Order* TVQ7OrderList::GetOrderByVisitID(int32_t VisitID) const {
  for (TVQ7Order& order : *this)
    if (order.VisitID == VisitID) return &order;
  return nullptr;
}

void CopyWaiterOrders(const TBufOrderList& src, TVQ7OrderList& dest) {
  // The list is emptied first, so refilling the same `dest` for a later request does not append to
  // the orders of an earlier one.
  dest.Clear();
  for (const TBufOrder& order : src) {
    TVQ7Order& copy = *dest.Add();
    copy.VisitID = order.VisitID;
    copy.OrderID = order.OrderID;
    copy.TableCode = order.TableCode;
    copy.TableName = order.TableName;
    copy.PreCheck = order.PreCheck;
    copy.SumToPay = order.SumToPay;
    copy.LabelsNumber = order.LabelsNumber;
    // The clamp keeps the copy inside the label arrays when LabelsNumber is negative or above
    // kMaxOrderLabels; LabelsNumber itself is copied unchanged.
    for (int i = 0; i < std::clamp(order.LabelsNumber, 0, kMaxOrderLabels); ++i) {
      copy.Labels[i] = order.Labels[i];
      copy.SeatClosed[i] = order.SeatClosed[i];
    }
    for (const TBufOrderItem& line : order.OrderItems) *copy.OrderItems.Add() = line;
  }
}
