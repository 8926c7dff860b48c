// The open-order cache: one process-wide copy of every open order of the POS server with its lines, guest labels
// and closed seats, refreshed by version so that a refresh reads again only the orders that changed.
//
// Lock order: the reference-data lock g_vq7CS may be held when g_csBufOrders is taken, never the other way round;
// nothing here takes g_vq7CS. LoadOrders, UpdateOrders and GetWaiterOrders hold g_csBufOrders for their whole run,
// POS round trips included, so one refresh runs at a time and readers wait for it.
//
// A command that answers from the cache:
//
//   LoadOrders();                                           // fills the cache the first time
//   UpdateOrders();                                         // brings it up to date
//   std::unique_ptr<TBufOrderList> mine = GetWaiterOrders(waiterCode);
//   for (TBufOrder& order : *mine) ... order.OrderItems, order.Labels, order.SumToPay ...
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/refdata/RefLists.h"

// Longest table code, table name and waiter code kept.
inline constexpr std::size_t kBufOrderTextLen = 255;
// Guest labels and closed-seat flags an order has room for; at most kMaxOrderLabels are in use.
inline constexpr int kOrderLabelSlots = 100;
inline constexpr int kMaxOrderLabels = 99;

// The guest labels of an order, slots 0 to kOrderLabelSlots-1, each empty until set. Only the slots up to the last
// one written take room, so a list of many orders stays small.
class TOrderLabels {
 public:
  // Slot i (0 <= i < kOrderLabelSlots; std::out_of_range otherwise).
  const std::string& operator[](int i) const;
  std::string& operator[](int i);

 private:
  std::vector<std::string> m_slots;
};

// One line of a cached order.
struct TBufOrderItem {
  int32_t Sifr = 0;    // POS identifier of the dish, combo or modifier
  int32_t Parent = 0;  // 0 for a dish or combo; the Sifr of its dish or combo for a modifier or combo component
  char Dish = 0;       // 'd' dish or combo component, 'c' combo, 'm' modifier
  int64_t Price = 0;   // as the POS server gives it, not divided by the price scale
  int32_t Qnt = 0;
  int32_t CourceCode = 0;
  int32_t Seat = 0;
  std::string Name;  // open name of a modifier
  int32_t Session = 0;
  bool Printed = false;
  bool Draft = false;
  int64_t Paid = 0;  // -1 when the POS server reported 0 paid
  int32_t UNI = 0;   // the line's identifier on the POS server
  int64_t Amount = 0;
};

class TBufOrderItemList : public TVQ7Collection<TBufOrderItem> {
 public:
  using TVQ7Collection<TBufOrderItem>::Add;
  TBufOrderItem* Add(int32_t Sifr, int32_t Parent, char Dish, int64_t Price, int32_t Qnt, int32_t CourceCode,
                     int32_t Seat, std::string_view Name, int32_t Session, bool Printed, bool Draft, int64_t Paid,
                     int32_t UNI, int64_t Amount);
  // Empties the list and appends a copy of every line of `src`.
  void Assign(const TBufOrderItemList& src) { CopyItems(src); }
};

// One open order.
class TBufOrder {
 public:
  int32_t VisitID = 0;
  int32_t OrderID = 0;
  int32_t WaiterID = 0;
  std::string WaiterCode;  // at most kBufOrderTextLen characters, as the fields below
  int32_t TableID = 0;
  std::string TableCode;
  std::string TableName;  // the order's name on the POS server
  TBufOrderItemList OrderItems;
  bool PreCheck = false;
  int64_t SumToPay = 0;  // not divided by the price scale
  int32_t Version = 0;
  TOrderLabels Labels;
  int32_t LabelsNumber = 0;
  int32_t Guests = 0;
  std::array<bool, kOrderLabelSlots> SeatClosed{};
  // The order's lines were read whole from the POS server. An order whose line reply could not be read stays
  // false and is read again at the next refresh, whatever its version.
  bool LinesRead = false;

  // Copies the head, the lines, labels 0 to LabelsNumber-1 and the closed-seat flags of `src`.
  void Assign(const TBufOrder& src);
};

class TBufOrderList : public TVQ7Collection<TBufOrder> {
 public:
  // The lastversion the POS server reported with the last order list read into this list.
  int64_t FLastVersion = 0;

  TBufOrder* GetOrderByVisitOrderIDs(int32_t VisitID, int32_t OrderID) const;
  TBufOrder* GetOrderByVisitOrderIDsAndVersionAndGuests(int32_t VisitID, int32_t OrderID, int32_t Guests,
                                                        int32_t Version) const;
  // Whether some order's TableCode equals the code exactly.
  bool CheckTable(std::string_view TableCode) const;
};

// The cache and its lock. Both live until the process is gone (they are never destroyed), so a session still
// refreshing when the process ends cannot touch a freed list.
extern TBufOrderList& g_BufOrders;
extern std::mutex& g_csBufOrders;

// Fills the cache when it holds no order.
void LoadOrders();
// Brings the cache up to date with the POS server: drops orders no longer open, reads the lines of orders that are
// new, changed (version or guests), or whose lines could not be read before. A list whose version went back (the
// POS server was restarted) replaces the whole cache. LoadOrders and UpdateOrders pass every whole list they read
// on to the order numbers (OrderNames.h).
void UpdateOrders();
// The waiter's open orders as the POS server lists them now, each completed from the cache where the cache holds
// the same order at the same version and guests (lines, labels, closed seats); the lines of any other order are
// read from the POS server. Cached orders that are other orders or newer than the list's (the POS server was
// restarted) empty the cache, to be loaded again; the waiter's cached orders the list no longer holds leave it.
// Empty, with the reason in `Error`, when the list or the lines of one of its orders cannot be read.
std::unique_ptr<TBufOrderList> GetWaiterOrders(std::string_view WaiterCode, std::string* Error = nullptr);

// Reads the open-order list since the list's FLastVersion into the list: 1 something read, 0 nothing to do (or the
// POS server could not be reached), -1 an error reply or a reply that cannot be loaded. Orders already in the list
// are left as they are.
int ReadOrderList(TBufOrderList& List);
// Reads the lines of every order of the list (orders that hold no lines yet). An order whose reply is missing,
// unreadable or about another order keeps no lines and is left with LinesRead false; the others are read all the
// same. Returns the number of orders left unread.
int ReadOrderListData(TBufOrderList& List);
// Reads one waiter's open orders into the list; false, the list left empty and the reason in `Error`, when the POS
// server cannot be asked or its reply cannot be read.
bool ReadWaiterOrderList(std::string_view WaiterCode, TBufOrderList& List, std::string* Error = nullptr);

// Reads one order's lines from the POS server now, without the cache; false with the reason in `Error` when they
// cannot be read.
bool ReadOrderNow(int32_t VisitID, int32_t OrderID, TBufOrder& Order, std::string* Error = nullptr);

// Empties the cache and its version, and forgets the order numbers held in memory (OrderNames.h), as at start-up.
// For tests.
void ResetBufOrders();
