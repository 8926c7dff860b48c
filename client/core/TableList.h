// The waiter's open tables on the handheld: CTableOrder is one table's order (name, server identifiers, guests and
// seats, lines), CTableList the slots of orders the session keeps (a working list and a backup copy).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/HallPlans.h"
#include "client/core/MenuModel.h"
#include "client/core/OrderModel.h"
#include "common/TableName.h"
#include "platform/os/Clock.h"

constexpr int kTableSlots = 15;
constexpr int kSeatLabels = 10;
constexpr const char* kDefaultLastUpdate = "167791103";
constexpr int32_t kMinutesPerWeek = 10080;

// A seat's label as a screen shows it.
struct CSeatLabel {
  char16_t text[12] = {};
  int closed = 0;
};

class CTableOrder {
 public:
  CTableOrder();
  CTableOrder(const CTableOrder& other);
  CTableOrder& operator=(const CTableOrder& other);
  ~CTableOrder() = default;

  void Reset();
  void Assign(const CTableOrder& other);

  // ---- lines, sums and the current line ----
  void RecalcSums();
  int SetCurrentItem(int index);
  int InsertItem(const COrderItem& line, int current);
  int InsertItemAfter(const COrderItem& line, int index);
  int MoveItems(int a, int b, int& first, int& second);
  int FindOwnerLine(int index) const;
  int FindDishLine(int index) const;
  int ModifierRunLength(int& index) const;

  // ---- modifier-scheme checks ----
  int CheckSchemeGroup(const CMenuModel& menu, int line, const CModifierScheme* scheme, int32_t group,
                       int& remaining) const;
  int CheckSchemeGroups(const CMenuModel& menu, int line, const CModifierScheme* scheme) const;
  int CheckModifierScheme(int line, const CModifier* modifier, const CMenuModel& menu, int& kind,
                          int& groupIndex) const;
  int CanAddModifier(const CMenuModel& menu, int32_t modifier) const;
  int CheckRequiredModifiers(const CMenuModel& menu, int line, int& kind, int& groupIndex, int& lineIndex) const;

  // ---- saving ----
  void MergeEqualLines();
  int LinesEqualWithModifiers(int a, int b, int sectionEnd) const;
  void RemoveEmptySeparators();

  // ---- seats ----
  int GetSeatLabel(int seat, CSeatLabel& label) const;
  int FirstOpenSeat() const;
  void EnsureOpenCurrentSeat();

  // ---- comparisons, time, prices ----
  int Equals(const CTableOrder& other) const;
  int SameHeader(const CTableOrder& other) const;
  // More than `servMinutes` minutes (`TIMES Serv`) since the change stamp, at the device's time `utcNow`.
  int IsServiceTimeExceeded(uint32_t servMinutes, const os::DateTime& utcNow) const;
  // The same with `TIMES Serv` at the device's current time (UTC).
  int IsServiceTimeExceeded() const;
  // (weekday x 24 + hour) x 60 + minute of a UTC time, Sunday being day 0: the change stamp's form.
  static int32_t MinuteOfWeek(const os::DateTime& utc);
  void ApplyPricesToMenu(CMenuModel& menu);
  int CurrentLineHasSubModifiers(const CMenuModel& menu) const;

  int LineCount() const { return static_cast<int>(lines.size()); }
  // The order's key: its visit and order identifiers on the server, which tell it from every other order whatever
  // their names. Both are 0 until an answer of the server gives them (an order opened here and not yet made there).
  bool HasKey() const { return visitId != 0 || orderId != 0; }
  bool SameKey(std::int32_t visit, std::int32_t order) const { return visitId == visit && orderId == order; }
  // A line other than a course separator has not reached the server. (An order as the synchronisation brings it has
  // its first unsent line at 0 with every line sent, so the lines themselves are asked.)
  bool HasUnsentLines() const;
  std::u16string_view Name() const;
  void SetName(std::u16string_view text);

  // ---- fields ----
  std::vector<COrderItem> lines;
  std::vector<std::pair<int32_t, int32_t>> exchangePairs;  // kept for the order by the bill exchange
  int32_t changeStamp = 0;       // minute of the week of the last change
  uint8_t stampValid = 0;        // the order was changed (the change stamp holds)
  uint8_t changedSinceSync = 0;
  uint8_t exchangeFlag = 0;
  uint8_t localNew = 0;          // opened here, not yet created on the server; kept by Reset
  int32_t state = 0;             // 0 free slot, 1 changed here with unsent changes, 2 as the server sent it
  char16_t name[20] = {};
  double total = 0;
  double serverAmount = 0;
  int32_t guests = 0;
  char16_t seatLabels[kSeatLabels][5] = {};
  std::vector<bool> closedSeats;
  char lastUpdate[12] = {};
  uint8_t zero = 0;
  int32_t storedLines = 0;       // lines the server holds for the order
  int32_t syncedLines = -1;      // lines after the last successful synchronisation; -1 after a reset
  int32_t currentLine = -1;
  int32_t preCheck = 0;          // a bill was printed: read-only
  int32_t firstUnsent = 0;       // first line added since the order was opened
  int32_t billRequested = 0;
  PriceList dishPrices;
  PriceList modifierPrices;
  int32_t visitId = 0;
  int32_t orderId = 0;
  int32_t dueSum = 0;            // hundredths
  int32_t currentSeat = -1;

 private:
  int BlockEnd(int index) const;
  int DependantsEnd(int index) const;
  void CountOwnedBy(int line, int32_t owner, int end, std::vector<int32_t>& out) const;
  int CountGroupLines(const CMenuModel& menu, int line, int32_t group) const;
  int CountOwnedGroupLines(const CMenuModel& menu, int line, int32_t owner, int32_t group) const;
  int GiveSeat(COrderItem& line) const;
};

// Slots of table orders; a slot may be null. The list owns its orders. An order is known by its key (HasKey) from
// the moment the server gives it one; names are shown, and two orders may well have the same.
class CTableList {
 public:
  CTableList();
  ~CTableList();
  CTableList(const CTableList&) = delete;
  CTableList& operator=(const CTableList&) = delete;

  void Clear();
  void ResetAll();
  int DeleteAt(int index);
  int SetAt(CTableOrder* order, int index);
  int RemoveAt(int index);
  void AddNew();
  void Assign(const CTableList& other);
  CTableOrder* FindByName(std::u16string_view name) const;
  CTableOrder* FindByNarrowName(const char* name11) const;
  int IndexOfName(std::u16string_view name) const;
  int FindNextSubTable(std::u16string_view name, int start) const;
  // The slot of the occupied order with that key; -1 for none, and for the key 0/0 (no order of the server).
  int IndexOfKey(std::int32_t visit, std::int32_t order) const;
  // The slot of this list's occupied order that is the order `order` of another list (or of this one): the one
  // with its key; for an order the server has not made yet (no key), the occupied one without a key and with its
  // name. -1 for none.
  int IndexOfSame(const CTableOrder& order) const;
  CTableOrder* FindSame(const CTableOrder& order) const { return At(IndexOfSame(order)); }

  int Size() const { return static_cast<int>(m_orders.size()); }
  // The order in slot i (null for an empty slot or an index out of range).
  CTableOrder* At(int i) const;
  CTableOrder* operator[](int i) const { return At(i); }

 private:
  std::vector<CTableOrder*> m_orders;
};

// Where a screen finds an order again after a step that may move the working list's slots (a synchronisation): by
// its key, or by its slot while it has none.
struct COrderRef {
  std::int32_t visit = 0;
  std::int32_t order = 0;
  int slot = -1;
};
// The reference of the order in `slot` (slot -1 for an empty one).
COrderRef RefOfSlot(const CTableList& tables, int slot);
// The slot of the occupied order it refers to, -1 when it is gone.
int SlotOfRef(const CTableList& tables, const COrderRef& ref);

// The name of a further order on a table: the table name, a full stop and the lowest number from 1 that no order
// of `tables` uses, cut to 6 characters. Left unchanged (returns 1) when `planIndex` is not one of the plans the
// screens show (GetPlanCount). Returns 0 and leaves the name unchanged when the cut name would equal the name of
// an order already in the list (orders are matched by name): the caller shows message 88.
int MakeSubTableName(const CTableList& tables, const CHallPlans& plans, std::u16string& name, int planIndex);

// The restaurant's tables as the hall plans list them (every plan, the one that collects the tables no plan places
// included), by code and name: what the order server names orders after (common/TableName.h).
tablename::TTableNames PlanTableNames(const CHallPlans& plans);

// An order of a table in the working list: its slot, and whether it is a further order of the table ("5.1").
struct CTableOrderRef {
  int slot = -1;
  bool further = false;
};
// The orders of the list that are the table's with that code: named as the order server names the table's orders,
// or by its code (an order made under it), and the further orders of either. The table's own come first, each group
// in list order; orders without a name are none's.
std::vector<CTableOrderRef> OrdersOfTable(const CTableList& tables, const tablename::TTableNames& names,
                                          std::u16string_view code);
// The code of the table an order's name stands for (see TTableNames::TableOf); empty when none.
std::u16string TableOfOrderName(const tablename::TTableNames& names, std::u16string_view orderName);
