// The per-request copies of open orders that one command works on (the bill exchange, the seat commands): taken
// from the open-order cache, owned by the command, never shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "server/orders/BufOrders.h"

// One line: the same fields as a cached line.
using TVQ7OrderItem = TBufOrderItem;

class TVQ7OrderItemList : public TVQ7Collection<TVQ7OrderItem> {
 public:
  using TVQ7Collection<TVQ7OrderItem>::Add;
};

class TVQ7Order {
 public:
  int32_t VisitID = 0;
  int32_t OrderID = 0;
  std::string TableCode;  // at most kBufOrderTextLen characters, as TableName
  std::string TableName;
  TVQ7OrderItemList OrderItems;
  bool PreCheck = false;
  int64_t SumToPay = 0;
  TOrderLabels Labels;
  int32_t LabelsNumber = 0;
  std::array<bool, kOrderLabelSlots> SeatClosed{};
};

class TVQ7OrderList : public TVQ7Collection<TVQ7Order> {
 public:
  // The first order of that visit, or null.
  TVQ7Order* GetOrderByVisitID(int32_t VisitID) const;
};

// Empties `dest` and fills it with a copy of every order of `src` (a waiter's orders from GetWaiterOrders): the
// head fields, the labels and closed-seat flags 0 to LabelsNumber-1, and every line.
void CopyWaiterOrders(const TBufOrderList& src, TVQ7OrderList& dest);
