// The table orders of the handheld and the slots of the working and backup lists.
#include "client/core/TableList.h"

#include <algorithm>
#include <cstring>

#include "client/core/TextUtil.h"

// ---- CTableOrder ----

CTableOrder::CTableOrder() {
  // Reset leaves changeStamp and firstUnsent untouched, so the constructor zeroes them itself; the
  // rest of the state comes from Reset.
  changeStamp = 0;
  firstUnsent = 0;
  Reset();
}

CTableOrder::CTableOrder(const CTableOrder& other) { Assign(other); }

CTableOrder& CTableOrder::operator=(const CTableOrder& other) {
  Assign(other);
  return *this;
}

// Empties the order so its slot can be used again: state 0 marks the slot as free for IndexOfKey,
// IndexOfSame and RefOfSlot. changeStamp, firstUnsent, localNew, serverAmount and zero keep their
// values.
void CTableOrder::Reset() {
  state = 0;
  stampValid = 0;
  changedSinceSync = 0;
  exchangeFlag = 0;
  preCheck = 0;
  billRequested = 0;
  std::fill(std::begin(name), std::end(name), u'\0');
  total = 0;
  guests = 0;
  storedLines = 0;
  visitId = 0;
  orderId = 0;
  dueSum = 0;
  // In these three fields, -1 means no current line, no synchronisation yet and no current seat.
  currentLine = -1;
  syncedLines = -1;
  currentSeat = -1;
  CopyNarrow(lastUpdate, sizeof lastUpdate, kDefaultLastUpdate);
  for (auto& label : seatLabels) std::fill(std::begin(label), std::end(label), u'\0');
  lines.clear();
  exchangePairs.clear();
  dishPrices.clear();
  modifierPrices.clear();
  closedSeats.clear();
}

// Copies each field by hand, and the fixed arrays whole with memcpy. A field added to CTableOrder
// must be added here as well, or the copy constructor, operator= and CTableList::Assign will drop
// it.
void CTableOrder::Assign(const CTableOrder& other) {
  if (this == &other) return;
  lines = other.lines;
  exchangePairs = other.exchangePairs;
  changeStamp = other.changeStamp;
  stampValid = other.stampValid;
  changedSinceSync = other.changedSinceSync;
  exchangeFlag = other.exchangeFlag;
  localNew = other.localNew;
  state = other.state;
  std::memcpy(name, other.name, sizeof name);
  total = other.total;
  serverAmount = other.serverAmount;
  guests = other.guests;
  std::memcpy(seatLabels, other.seatLabels, sizeof seatLabels);
  closedSeats = other.closedSeats;
  std::memcpy(lastUpdate, other.lastUpdate, sizeof lastUpdate);
  zero = other.zero;
  storedLines = other.storedLines;
  syncedLines = other.syncedLines;
  currentLine = other.currentLine;
  preCheck = other.preCheck;
  firstUnsent = other.firstUnsent;
  billRequested = other.billRequested;
  dishPrices = other.dishPrices;
  modifierPrices = other.modifierPrices;
  visitId = other.visitId;
  orderId = other.orderId;
  dueSum = other.dueSum;
  currentSeat = other.currentSeat;
}

std::u16string_view CTableOrder::Name() const { return WideView(name); }

bool CTableOrder::HasUnsentLines() const {
  return std::any_of(lines.begin(), lines.end(), [](const COrderItem& l) { return !l.sent && !l.IsSeparator(); });
}

void CTableOrder::SetName(std::u16string_view text) { CopyWide(name, 20, text); }

// ---- CTableList ----

CTableList::CTableList() {
  // A new list holds kTableSlots (15) fresh, empty orders, not null slots.
  m_orders.reserve(kTableSlots);
  for (int i = 0; i < kTableSlots; ++i) m_orders.push_back(new CTableOrder);
}

CTableList::~CTableList() { Clear(); }

void CTableList::Clear() {
  // Deletes every order, then leaves exactly kTableSlots null slots whatever the size was, so a
  // list that AddNew grew to 16 shrinks back to 15.
  for (CTableOrder* order : m_orders) delete order;
  m_orders.assign(kTableSlots, nullptr);
}

void CTableList::ResetAll() {
  // Keeps the size and puts a fresh order into every slot, null ones included.
  for (CTableOrder*& order : m_orders) {
    delete order;
    order = nullptr;
    order = new CTableOrder;
  }
}

CTableOrder* CTableList::At(int i) const {
  return i >= 0 && i < Size() ? m_orders[static_cast<std::size_t>(i)] : nullptr;
}

int CTableList::DeleteAt(int index) {
  // Returns 0 for an index out of range or a slot that is already null. Otherwise the slot stays
  // in place but becomes null, and the size does not change.
  if (!At(index)) return 0;
  delete m_orders[static_cast<std::size_t>(index)];
  m_orders[static_cast<std::size_t>(index)] = nullptr;
  return 1;
}

// The list takes ownership of order, and a null order empties the slot. The old order is deleted
// unless it is the same pointer, so storing an order back into its own slot keeps it alive. An
// order must not sit in two slots, since both would own it.
int CTableList::SetAt(CTableOrder* order, int index) {
  if (index < 0 || index >= Size()) return 0;
  CTableOrder*& slot = m_orders[static_cast<std::size_t>(index)];
  if (slot != order) delete slot;
  slot = order;
  return 1;
}

// Unlike DeleteAt, this closes the gap by moving later orders up one slot. Removing slot 3 of 15
// moves slots 4..14 to 3..13 and puts a fresh order in slot 14, while removing one of 16 slots
// just leaves 15. A null slot cannot be removed.
int CTableList::RemoveAt(int index) {
  if (!At(index)) return 0;
  delete m_orders[static_cast<std::size_t>(index)];
  m_orders.erase(m_orders.begin() + index);
  if (Size() < kTableSlots) {
    m_orders.resize(kTableSlots, nullptr);
    m_orders[kTableSlots - 1] = new CTableOrder;
  }
  return 1;
}

void CTableList::AddNew() { m_orders.push_back(new CTableOrder); }

// Makes a deep copy: this list's orders are deleted, its size becomes the other list's size, and
// each order is copied. A null slot in the other list becomes a fresh empty order here.
void CTableList::Assign(const CTableList& other) {
  if (this == &other) return;
  for (CTableOrder* order : m_orders) delete order;
  m_orders.assign(other.m_orders.size(), nullptr);
  for (std::size_t i = 0; i < other.m_orders.size(); ++i)
    m_orders[i] = other.m_orders[i] ? new CTableOrder(*other.m_orders[i]) : new CTableOrder;
}

CTableOrder* CTableList::FindByName(std::u16string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? nullptr : m_orders[static_cast<std::size_t>(i)];
}

// Reads exactly 11 bytes of name11 and widens each byte to one UTF-16 unit. wide[11] stays zero,
// so the text is always terminated.
CTableOrder* CTableList::FindByNarrowName(const char* name11) const {
  if (!name11) return nullptr;
  char16_t wide[12] = {};
  for (int i = 0; i < 11; ++i) wide[i] = static_cast<unsigned char>(name11[i]);
  return FindByName(WideView(wide));
}

int CTableList::IndexOfName(std::u16string_view name) const {
  // An empty name matches nothing, so the blank names of reset slots are never found. Otherwise
  // the first slot with that name is returned, whatever its state.
  if (name.empty()) return -1;
  for (int i = 0; i < Size(); ++i) {
    const CTableOrder* order = m_orders[static_cast<std::size_t>(i)];
    if (order && order->Name() == name) return i;
  }
  return -1;
}

int CTableList::FindNextSubTable(std::u16string_view name, int start) const {
  if (name.empty()) return -1;
  // Searches the slots after start for the name followed by a full stop; start -1 searches from
  // slot 0. For "5", the name "5.1" matches, but "51" and "5" do not.
  for (int i = std::max(start + 1, 0); i < Size(); ++i) {
    const CTableOrder* order = m_orders[static_cast<std::size_t>(i)];
    if (!order) continue;
    const std::u16string_view other = order->Name();
    if (other.size() > name.size() && other.substr(0, name.size()) == name && other[name.size()] == u'.') return i;
  }
  return -1;
}

int CTableList::IndexOfKey(std::int32_t visit, std::int32_t order) const {
  if (visit == 0 && order == 0) return -1;
  for (int i = 0; i < Size(); ++i) {
    const CTableOrder* t = m_orders[static_cast<std::size_t>(i)];
    if (t && t->state != 0 && t->SameKey(visit, order)) return i;
  }
  return -1;
}

int CTableList::IndexOfSame(const CTableOrder& order) const {
  // A keyed order is found by its key alone. An unkeyed order is looked for only among occupied
  // unkeyed orders, so a keyed order with the same name is never taken for it.
  if (order.HasKey()) return IndexOfKey(order.visitId, order.orderId);
  if (order.Name().empty()) return -1;
  for (int i = 0; i < Size(); ++i) {
    const CTableOrder* t = m_orders[static_cast<std::size_t>(i)];
    if (t && t->state != 0 && !t->HasKey() && t->Name() == order.Name()) return i;
  }
  return -1;
}

COrderRef RefOfSlot(const CTableList& tables, int slot) {
  const CTableOrder* t = tables.At(slot);
  // A free slot or an index out of range gives the default reference {0, 0, -1}; an unkeyed order
  // gives {0, 0, slot}.
  if (!t || t->state == 0) return {};
  return {t->visitId, t->orderId, slot};
}

int SlotOfRef(const CTableList& tables, const COrderRef& ref) {
  // A keyed reference ignores its slot. An unkeyed one holds only while its slot still contains an
  // occupied order without a key. Slot -1 makes At return null, so the result is -1.
  if (ref.visit != 0 || ref.order != 0) return tables.IndexOfKey(ref.visit, ref.order);
  const CTableOrder* t = tables.At(ref.slot);
  return t && t->state != 0 && !t->HasKey() ? ref.slot : -1;
}

tablename::TTableNames PlanTableNames(const CHallPlans& plans) {
  std::vector<tablename::TTable> tables;
  // Converts every position of every plan, in plan order, to a UTF-8 code and name.
  for (const CHallPlan& plan : plans)
    for (const CPlanTablePos& pos : plan.positions)
      tables.push_back({WideToUtf8String(WideView(pos.code)), WideToUtf8String(WideView(pos.name))});
  return tablename::TTableNames(tables);
}

std::u16string TableOfOrderName(const tablename::TTableNames& names, std::u16string_view orderName) {
  return Utf8ToWideString(names.TableOf(WideToUtf8String(orderName)));
}

std::vector<CTableOrderRef> OrdersOfTable(const CTableList& tables, const tablename::TTableNames& names,
                                          std::u16string_view code) {
  std::vector<CTableOrderRef> own;
  std::vector<CTableOrderRef> further;
  const std::string table = WideToUtf8String(code);
  // An empty code gives an empty vector, because the loop never runs.
  for (int i = 0; i < tables.Size() && !table.empty(); ++i) {
    const CTableOrder* order = tables.At(i);
    if (!order || order->Name().empty()) continue;
    bool isFurther = false;
    // TableOf sets isFurther for a further order of the table. Such orders are collected
    // separately and appended after the table's own orders, each group in slot order.
    if (names.TableOf(WideToUtf8String(order->Name()), &isFurther) != table) continue;
    (isFurther ? further : own).push_back({i, isFurther});
  }
  own.insert(own.end(), further.begin(), further.end());
  return own;
}
