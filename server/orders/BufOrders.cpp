// The open-order cache: reading the POS server's order lists and order lines, and the refresh by version.
#include "server/orders/BufOrders.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/Clock.h"
#include "server/foundation/Log.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/OrderNames.h"
#include "server/refdata/RefReply.h"

TBufOrderList& g_BufOrders = *new TBufOrderList;
std::mutex& g_csBufOrders = *new std::mutex;

namespace {

// ---- the POS exchange ----

// Sends a request and loads its reply. The reply is the text up to its first zero byte, as long as it is.
bool CallPos(const std::string& request, VQ7Reply& reply, std::string& text, std::string& error) {
  if (!VQ7Call(request, reply, error, &text)) return false;
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    text.resize(zero);
    reply.Load(text);
  }
  return true;
}

std::string Stamp() { return DateTimeToSTR(os::Now()); }

// ---- attribute readers: a value that is present must be a number (RefValueError otherwise) ----

bool Has(const pugi::xml_node& node, const char* name) { return static_cast<bool>(node.attribute(name)); }

int32_t Int(const pugi::xml_node& node, const char* name) { return refreply::Int(node, name, 0); }
int64_t Int64(const pugi::xml_node& node, const char* name) { return refreply::Int64(node, name, 0); }
bool Bool(const pugi::xml_node& node, const char* name, bool absent) {
  return Has(node, name) ? refreply::Bool(node, name) : absent;
}
std::string Text(const pugi::xml_node& node, const char* name) {
  return CutChars(node.attribute(name).value(), kBufOrderTextLen);
}
bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// ---- the order list ----

uint64_t OrderKey(int32_t visitID, int32_t orderID) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(visitID)) << 32) | static_cast<uint32_t>(orderID);
}
uint64_t OrderKey(const TBufOrder& order) { return OrderKey(order.VisitID, order.OrderID); }

// Two entries are the same order of the POS server: its visit and order identifiers, and the table and waiter the
// POS server keeps it under.
bool IsSameOrder(const TBufOrder& a, const TBufOrder& b) {
  return a.VisitID == b.VisitID && a.OrderID == b.OrderID && a.TableID == b.TableID && a.TableCode == b.TableCode &&
         a.WaiterID == b.WaiterID && a.WaiterCode == b.WaiterCode;
}

// The guest labels and closed seats of a visit, as many as it lists (at most kMaxOrderLabels).
struct TVisitGuests {
  std::vector<std::string> labels;
  std::vector<bool> closed;
};

void ReadGuests(const pugi::xml_node& guests, TVisitGuests& into) {
  for (const pugi::xml_node& guest : guests.children("Guest")) {
    if (into.labels.size() >= static_cast<size_t>(kMaxOrderLabels)) break;
    into.labels.emplace_back(guest.attribute("GuestLabel").value());
    into.closed.push_back(std::strcmp(guest.attribute("closed").value(), "1") == 0);
  }
}

void FillOrderHead(TBufOrder& order, const pugi::xml_node& element, int32_t visitID, int32_t guestsCount,
                   const TVisitGuests& guests) {
  order.LabelsNumber = static_cast<int32_t>(guests.labels.size());
  order.Guests = guestsCount;
  // From the last label down, so that the labels take their room at once.
  for (int i = order.LabelsNumber - 1; i >= 0; --i) {
    order.Labels[i] = guests.labels[static_cast<size_t>(i)];
    order.SeatClosed[static_cast<size_t>(i)] = guests.closed[static_cast<size_t>(i)];
  }
  order.VisitID = visitID;
  order.OrderID = Int(element, "OrderID");
  order.TableID = Int(element, "TableID");
  order.TableCode = Text(element, "TableCode");
  order.TableName = Text(element, "OrderName");
  order.WaiterID = Int(element, "WaiterID");
  order.WaiterCode = Text(element, "WaiterCode");
  order.SumToPay = Int64(element, "ToPaySum");
  order.Version = Int(element, "Version");
  order.PreCheck = Bool(element, "Bill", false);
}

// Whether the cache already holds an order of the list as the list gives it (key, its Order element, the visit's
// guest count); such an order is noted as listed but makes no entry.
using TAlreadyHeld = std::function<bool(uint64_t key, const pugi::xml_node& element, int32_t guestsCount)>;

// Reads one visit of a list: its guests, then its orders; whatever follows the Orders element is not read.
// `listed` (the whole list since a version): the orders the list holds, by key; orders need an OrderID and are not
// added twice, nor when `held` says the cache has them. Null: a waiter's list, every order added.
void ReadVisit(const pugi::xml_node& visit, TBufOrderList& list, std::unordered_set<uint64_t>* listed,
               const TAlreadyHeld* held = nullptr) {
  const int32_t visitID = Int(visit, "VisitID");
  const int32_t guestsCount = Int(visit, "GuestsCount");
  for (const pugi::xml_node& child : visit.children()) {
    if (!Named(child, "Orders")) continue;
    // The guests (the Guests elements before this one) are read once an order of the visit makes an entry.
    TVisitGuests guests;
    bool guestsRead = false;
    for (const pugi::xml_node& element : child.children("Order")) {
      if (listed != nullptr) {
        if (!Has(element, "OrderID")) continue;
        const uint64_t key = OrderKey(visitID, Int(element, "OrderID"));
        if (!listed->insert(key).second) continue;
        if (held != nullptr && (*held)(key, element, guestsCount)) continue;
      }
      if (!guestsRead) {
        for (pugi::xml_node before = visit.first_child(); before != child; before = before.next_sibling())
          if (Named(before, "Guests")) ReadGuests(before, guests);
        guestsRead = true;
      }
      FillOrderHead(*list.Add(), element, visitID, guestsCount, guests);
    }
    return;
  }
}

// ---- the lines of an order ----

class TOrderLinesReader {
 public:
  explicit TOrderLinesReader(TBufOrderItemList& lines) : m_lines(lines) {}

  void ReadSession(const pugi::xml_node& session) {
    m_session = Int(session, "sessionID");
    m_printed = Bool(session, "printed", true);
    m_draft = Bool(session, "isDraft", false);
    m_course = 0;
    for (const pugi::xml_node& child : session.children()) {
      if (Named(child, "Course")) {
        m_course = Int(child, "code");
      } else if (Named(child, "Dish") && Has(child, "id")) {
        ReadDish(child);
      } else if (Named(child, "Combo") && Has(child, "id")) {
        ReadCombo(child);
      }
    }
  }

 private:
  // A line of the order; everything but its kind, item and parent starts at zero.
  TBufOrderItem& AddLine(char kind, int32_t sifr, int32_t parent) {
    TBufOrderItem& line = *m_lines.Add();
    line.Dish = kind;
    line.Sifr = sifr;
    line.Parent = parent;
    return line;
  }

  // A dish or combo line: it carries the session's number, flags and course.
  TBufOrderItem& AddSessionLine(char kind, int32_t sifr) {
    TBufOrderItem& line = AddLine(kind, sifr, 0);
    line.Session = m_session;
    line.Printed = m_printed;
    line.Draft = m_draft;
    line.CourceCode = m_course;
    return line;
  }

  // A modifier of a dish or of a combo component: its anchor's quantity, and no seat, session, course or printed
  // mark of its own (the handheld keeps those on the line it belongs to, as for the lines it makes itself). Both keep
  // their open name: the waiter's own text, which the bill exchange sends for either.
  void AddModifier(const pugi::xml_node& modi, int32_t parent, const TBufOrderItem& anchor) {
    TBufOrderItem& line = AddLine('m', Int(modi, "id"), parent);
    line.Price = Int64(modi, "price");
    line.Name = modi.attribute("openName").value();
    line.Qnt = anchor.Qnt;
  }

  void ReadDish(const pugi::xml_node& dish) {
    if (!Has(dish, "price") || !Has(dish, "quantity")) return;
    TBufOrderItem& line = AddSessionLine('d', Int(dish, "id"));
    line.Price = Int64(dish, "price");
    line.Qnt = Int(dish, "quantity");
    line.Seat = Int(dish, "seat");
    if (Has(dish, "paidAmount")) {
      // The handheld tells "nothing paid yet" (0) from "paid nothing" by -1.
      line.Paid = Int64(dish, "paidAmount");
      if (line.Paid == 0) line.Paid = -1;
    }
    line.UNI = Int(dish, "uni");
    line.Amount = Int64(dish, "amount");
    const TBufOrderItem anchor = line;
    for (const pugi::xml_node& modi : dish.children("Modi")) {
      if (Has(modi, "id")) AddModifier(modi, anchor.Sifr, anchor);
    }
  }

  void ReadCombo(const pugi::xml_node& combo) {
    if (!Has(combo, "price") || !Has(combo, "quantity")) return;
    const int comboIndex = m_lines.Count();
    {
      TBufOrderItem& line = AddSessionLine('c', Int(combo, "id"));
      line.Price = Int64(combo, "price");
      line.Qnt = Int(combo, "quantity");
      line.Seat = Int(combo, "seat");
      line.UNI = Int(combo, "uni");
    }
    for (const pugi::xml_node& component : combo.children("Component")) {
      if (!Has(component, "id")) continue;
      const TBufOrderItem comboLine = *m_lines.GetItem(comboIndex);
      // A component has the session's course and draft flag, and no seat, session or printed mark of its own.
      TBufOrderItem& line = AddLine('d', Int(component, "id"), comboLine.Sifr);
      line.Qnt = comboLine.Qnt;
      line.CourceCode = m_course;
      line.Draft = m_draft;
      TBufOrderItem& comboItem = *m_lines.GetItem(comboIndex);
      // A component without a paid amount or an amount clears what the combo summed so far.
      if (Has(component, "paidAmount")) {
        line.Paid = Int64(component, "paidAmount");
        comboItem.Paid += line.Paid;
      } else {
        comboItem.Paid = 0;
      }
      line.UNI = Int(component, "uni");
      if (Has(component, "amount")) {
        line.Amount = Int64(component, "amount");
        comboItem.Amount += line.Amount;
      } else {
        comboItem.Amount = 0;
      }
      for (const pugi::xml_node& modi : component.children("Modi")) {
        if (Has(modi, "id")) AddModifier(modi, comboLine.Sifr, comboLine);
      }
    }
  }

  TBufOrderItemList& m_lines;
  int32_t m_session = 0;
  bool m_printed = true;
  bool m_draft = false;
  int32_t m_course = 0;
};

// Reads the lines of one order; false (the order keeps no lines, `why` says why) when its reply is missing,
// unreadable, or about another order.
bool ReadOrderLines(TBufOrder& order, int index, std::string* why = nullptr) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  const std::string request = VQ7Request("GetOrder")
                                  .Open("Order")
                                  .Attr("visit", order.VisitID)
                                  .Attr("orderIdent", order.OrderID)
                                  .Close()
                                  .Xml();
  VQ7Reply reply;
  std::string text;
  std::string error;
  const std::string where = " of order " + std::to_string(order.VisitID) + "/" + std::to_string(order.OrderID);
  if (!CallPos(request, reply, text, error)) {
    SaveMessage("Error on call CallVQ7XMLRPCToStream for GetOrder " + std::to_string(order.VisitID) + "/" +
                std::to_string(order.OrderID) + ": " + error);
    reason = "The lines" + where + " could not be read: " + error;
    return false;
  }
  SaveVQ7XML("TMP\\GetOrderRes" + Stamp(), text, index);
  const pugi::xml_node element = reply.IsQueryResult() ? reply.Root().first_child() : pugi::xml_node();
  if (!element || !Named(element, "Order")) {
    reason = "The lines" + where + " could not be read: " +
             (reply.IsQueryResult() && reply.HasErrorText() ? reply.ErrorText() : std::string("no order in the reply"));
    return false;
  }
  const auto fail = [&](const std::string& what) {
    SaveMessage("Error on GetOrder: " + what + where);
    reason = "The lines" + where + " could not be read: " + what;
    return false;
  };
  if (!Has(element, "visit") || !Has(element, "orderIdent")) return fail("the reply names no order");
  try {
    if (Int(element, "visit") != order.VisitID || Int(element, "orderIdent") != order.OrderID)
      return fail("the reply is about another order");
    TOrderLinesReader reader(order.OrderItems);
    for (const pugi::xml_node& session : element.children("Session")) reader.ReadSession(session);
  } catch (const RefValueError& e) {
    order.OrderItems.Clear();
    return fail(e.what());
  }
  return true;
}

// ---- the refresh ----

// ReadOrderList, noting in `listed` every order the list holds (with those already in it); orders that `held` says
// the cache has make no entry, unless the list's version went back.
int ReadOrderListSince(TBufOrderList& List, std::unordered_set<uint64_t>& listed, const TAlreadyHeld* held) {
  const int64_t since = List.FLastVersion;
  const std::string request =
      VQ7Request("GetOrderList").Attr("OnlyOpened", "1").Attr("lastversion", List.FLastVersion).Xml();
  VQ7Reply reply;
  std::string text;
  std::string error;
  if (!CallPos(request, reply, text, error)) {
    SaveMessage("Error on call CallVQ7XMLRPCToStream for GetOrderList: " + error);
    return 0;
  }
  SaveVQ7XML("TMP\\GetOrderListRes" + Stamp(), text, 0);
  if (!reply.Loaded()) {
    SaveMessage("XML Loaded error");
    return -1;
  }
  if (!reply.IsQueryResult()) return 0;
  const std::string status = reply.Status();
  if (status == "No changes") return 0;
  if (status != "Ok") {
    SaveMessage(reply.HasErrorText() ? "Error on GetOrderList: " + reply.ErrorText()
                                     : std::string("Error on GetOrderList: Unknown error"));
    return -1;
  }
  const pugi::xml_node root = reply.Root();
  if (Has(root, "lastversion")) List.FLastVersion = Int64(root, "lastversion");
  // A version that went back is a restarted POS server: the cache is read again whole.
  if (List.FLastVersion < since) held = nullptr;
  for (const TBufOrder& order : List) listed.insert(OrderKey(order));
  int result = 0;
  for (const pugi::xml_node& child : root.children()) {
    if (!Named(child, "Visit")) {
      result = 1;
      continue;
    }
    if (!Has(child, "Finished") || !Has(child, "VisitID") || !Has(child, "GuestsCount")) continue;
    if (std::strcmp(child.attribute("Finished").value(), "1") == 0) continue;
    result = 1;
    ReadVisit(child, List, &listed, held);
  }
  return result;
}

// The cache's orders by visit and order identifiers (the first of equal keys, as the list's lookups find it).
std::unordered_map<uint64_t, TBufOrder*> IndexOrders(const TBufOrderList& list) {
  std::unordered_map<uint64_t, TBufOrder*> index;
  index.reserve(static_cast<size_t>(list.Count()) * 2);
  for (TBufOrder& order : list) index.emplace(OrderKey(order), &order);
  return index;
}

template <class Gone>
void RemoveOrders(TBufOrderList& list, Gone gone) {
  auto& slots = list.Slots();
  slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const std::unique_ptr<TBufOrder>& o) { return gone(*o); }),
              slots.end());
}

// The cache holds every open order of the POS server, as a whole list just gave them: their numbers follow.
void NumberOpenOrders() {
  std::vector<TNamedOrder> open;
  open.reserve(static_cast<size_t>(g_BufOrders.Count()));
  for (const TBufOrder& order : g_BufOrders)
    open.push_back({order.VisitID, order.OrderID, order.TableCode, order.TableName});
  OrderNumbers().Open(std::move(open));
}

// Whether a whole list was read.
bool UpdateOrdersLocked() {
  TBufOrderList fresh;
  fresh.FLastVersion = g_BufOrders.FLastVersion;
  std::unordered_map<uint64_t, TBufOrder*> cached = IndexOrders(g_BufOrders);
  // Orders the cache holds whole at the version and guest count the list gives need no entry of their own.
  const TAlreadyHeld held = [&cached](uint64_t key, const pugi::xml_node& element, int32_t guestsCount) {
    const auto found = cached.find(key);
    if (found == cached.end()) return false;
    const TBufOrder& c = *found->second;
    return c.LinesRead && c.Version == Int(element, "Version") && c.Guests == guestsCount;
  };
  std::unordered_set<uint64_t> open;
  int result = 0;
  try {
    result = ReadOrderListSince(fresh, open, &held);
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error on GetOrderList: ") + e.what() + "; the open orders are kept as they were");
    return false;
  }
  if (result <= 0) return false;

  const int64_t previousVersion = g_BufOrders.FLastVersion;
  if (fresh.FLastVersion < previousVersion) {
    // The POS server counts its versions from the start again: it was restarted, and orders with the identifiers
    // of cached ones may be other orders. Every open order is read again.
    SaveMessage("The POS server's order list went back from version " + std::to_string(previousVersion) + " to " +
                std::to_string(fresh.FLastVersion) + ": the open orders are read again");
    g_BufOrders.Clear();
  }
  g_BufOrders.FLastVersion = fresh.FLastVersion;

  const int before = g_BufOrders.Count();
  RemoveOrders(g_BufOrders, [&](const TBufOrder& o) { return open.count(OrderKey(o)) == 0; });
  if (fresh.Empty()) return true;
  if (g_BufOrders.Count() != before || before == 0) cached = IndexOrders(g_BufOrders);

  const int unread = ReadOrderListData(fresh);
  for (TBufOrder& order : fresh) {
    const auto found = cached.find(OrderKey(order));
    if (found != cached.end()) {
      // An order whose lines could not be read keeps the copy the cache had, which is still behind and so is read
      // again at the next refresh.
      if (order.LinesRead) found->second->Assign(order);
      continue;
    }
    TBufOrder* added = g_BufOrders.Add();
    added->Assign(order);
    cached.emplace(OrderKey(*added), added);
  }
  // Unread orders must be listed again next time: the POS server would otherwise answer "No changes".
  if (unread > 0) g_BufOrders.FLastVersion = previousVersion;
  return true;
}

}  // namespace

// ---- the classes ----

const std::string& TOrderLabels::operator[](int i) const {
  static const std::string kEmpty;
  if (i < 0 || i >= kOrderLabelSlots) throw std::out_of_range("guest label " + std::to_string(i));
  return static_cast<size_t>(i) < m_slots.size() ? m_slots[static_cast<size_t>(i)] : kEmpty;
}

std::string& TOrderLabels::operator[](int i) {
  if (i < 0 || i >= kOrderLabelSlots) throw std::out_of_range("guest label " + std::to_string(i));
  if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1);
  return m_slots[static_cast<size_t>(i)];
}

TBufOrderItem* TBufOrderItemList::Add(int32_t Sifr, int32_t Parent, char Dish, int64_t Price, int32_t Qnt,
                                      int32_t CourceCode, int32_t Seat, std::string_view Name, int32_t Session,
                                      bool Printed, bool Draft, int64_t Paid, int32_t UNI, int64_t Amount) {
  TBufOrderItem* item = Add();
  *item = TBufOrderItem{Sifr,    Parent,  Dish,  Price, Qnt, CourceCode, Seat, std::string(Name),
                        Session, Printed, Draft, Paid,  UNI, Amount};
  return item;
}

void TBufOrder::Assign(const TBufOrder& src) {
  if (&src == this) return;
  VisitID = src.VisitID;
  OrderID = src.OrderID;
  WaiterID = src.WaiterID;
  WaiterCode = src.WaiterCode;
  TableID = src.TableID;
  TableCode = src.TableCode;
  TableName = src.TableName;
  PreCheck = src.PreCheck;
  SumToPay = src.SumToPay;
  Version = src.Version;
  Guests = src.Guests;
  OrderItems.Assign(src.OrderItems);
  LabelsNumber = src.LabelsNumber;
  // From the last label down, so that the labels take their room at once.
  for (int i = std::clamp(LabelsNumber, 0, kMaxOrderLabels) - 1; i >= 0; --i) Labels[i] = src.Labels[i];
  for (int i = 0; i < kMaxOrderLabels; ++i) SeatClosed[i] = src.SeatClosed[i];
  LinesRead = src.LinesRead;
}

TBufOrder* TBufOrderList::GetOrderByVisitOrderIDs(int32_t VisitID, int32_t OrderID) const {
  for (TBufOrder& order : *this)
    if (order.VisitID == VisitID && order.OrderID == OrderID) return &order;
  return nullptr;
}

TBufOrder* TBufOrderList::GetOrderByVisitOrderIDsAndVersionAndGuests(int32_t VisitID, int32_t OrderID,
                                                                     int32_t Guests, int32_t Version) const {
  for (TBufOrder& order : *this)
    if (order.VisitID == VisitID && order.OrderID == OrderID && order.Version == Version && order.Guests == Guests)
      return &order;
  return nullptr;
}

bool TBufOrderList::CheckTable(std::string_view TableCode) const {
  for (const TBufOrder& order : *this)
    if (order.TableCode == TableCode) return true;
  return false;
}

// ---- reading ----

int ReadOrderList(TBufOrderList& List) {
  std::unordered_set<uint64_t> listed;
  return ReadOrderListSince(List, listed, nullptr);
}

bool ReadWaiterOrderList(std::string_view WaiterCode, TBufOrderList& List, std::string* Error) {
  std::string ignored;
  std::string& reason = Error != nullptr ? *Error : ignored;
  const std::string stamp = Stamp();
  const std::string request = VQ7Request("GetOrderList")
                                  .Attr("OnlyOpened", "1")
                                  .Open("Waiter")
                                  .Attr("code", CutChars(WaiterCode, kBufOrderTextLen))
                                  .Close()
                                  .Xml();
  SaveVQ7XML("TMP\\GetOrderList" + stamp, request, 0);
  VQ7Reply reply;
  std::string text;
  std::string error;
  if (!CallPos(request, reply, text, error)) {
    SaveMessage("Error on call CallVQ7XMLRPCToStream for GetOrderList: " + error);
    reason = "The open orders could not be read: " + error;
    return false;
  }
  SaveVQ7XML("TMP\\GetOrderListRes" + stamp, text, 0);
  if (!reply.Loaded()) {
    SaveMessage("XML Loaded error");
    reason = "The open orders could not be read: the reply is no XML document";
    return false;
  }
  if (!reply.IsQueryResult()) {
    reason = "The open orders could not be read: the reply is no query result";
    return false;
  }
  if (reply.Status() != "Ok") {
    const std::string why = reply.HasErrorText() ? reply.ErrorText() : std::string("Unknown error");
    SaveMessage("Error on GetOrderList: " + why);
    reason = "The open orders could not be read: " + why;
    return false;
  }
  try {
    for (const pugi::xml_node& visit : reply.Root().children("Visit")) {
      if (Has(visit, "Finished") && std::strcmp(visit.attribute("Finished").value(), "1") == 0) continue;
      if (!Has(visit, "VisitID") || !Has(visit, "GuestsCount")) continue;
      ReadVisit(visit, List, nullptr);
    }
  } catch (const RefValueError& e) {
    SaveMessage(std::string("Error on GetOrderList: ") + e.what());
    reason = std::string("The open orders could not be read: ") + e.what();
    List.Clear();
    return false;
  }
  return true;
}

int ReadOrderListData(TBufOrderList& List) {
  int unread = 0;
  for (int i = 0; i < List.Count(); ++i) {
    TBufOrder& order = *List.GetItem(i);
    order.LinesRead = ReadOrderLines(order, i);
    if (!order.LinesRead) ++unread;
  }
  return unread;
}

// ---- the cache ----

void LoadOrders() {
  std::lock_guard<std::mutex> lock(g_csBufOrders);
  if (!g_BufOrders.Empty()) return;
  // Read aside, so that a reply that fails half-way leaves the cache as it was.
  TBufOrderList fresh;
  fresh.FLastVersion = g_BufOrders.FLastVersion;
  if (ReadOrderList(fresh) <= 0) return;
  // Orders left unread go into the cache without lines and are read at the next refresh, which must then be
  // given the list again.
  if (ReadOrderListData(fresh) == 0) g_BufOrders.FLastVersion = fresh.FLastVersion;
  g_BufOrders.Slots().swap(fresh.Slots());
  NumberOpenOrders();
}

void UpdateOrders() {
  std::lock_guard<std::mutex> lock(g_csBufOrders);
  if (UpdateOrdersLocked()) NumberOpenOrders();
}

std::unique_ptr<TBufOrderList> GetWaiterOrders(std::string_view WaiterCode, std::string* Error) {
  std::lock_guard<std::mutex> lock(g_csBufOrders);
  auto list = std::make_unique<TBufOrderList>();
  if (!ReadWaiterOrderList(WaiterCode, *list, Error)) return list;
  bool restarted = false;
  bool complete = true;
  std::unordered_set<uint64_t> listed;
  for (int i = 0; i < list->Count(); ++i) {
    TBufOrder& order = *list->GetItem(i);
    listed.insert(OrderKey(order));
    const TBufOrder* cached = g_BufOrders.GetOrderByVisitOrderIDs(order.VisitID, order.OrderID);
    if (cached != nullptr && IsSameOrder(*cached, order) && cached->LinesRead && cached->Version == order.Version &&
        cached->Guests == order.Guests) {
      order.Assign(*cached);
      continue;
    }
    // A cached order that is not this one, or is newer than it, or an order the cache should hold by its version
    // and does not: the POS server's orders started again.
    if (cached != nullptr ? !IsSameOrder(*cached, order) || cached->Version > order.Version
                          : g_BufOrders.FLastVersion > 0 && order.Version <= g_BufOrders.FLastVersion)
      restarted = true;
    // The cache cannot complete it: its lines are read now, so that no answer goes out without them.
    std::string why;
    if (!ReadOrderLines(order, i, &why)) {
      if (Error != nullptr) *Error = why;
      complete = false;
      break;
    }
  }
  if (restarted) {
    SaveMessage("The POS server's open orders no longer match the open-order cache (the server was restarted?): "
                "the open orders are read again");
    g_BufOrders.Clear();
    g_BufOrders.FLastVersion = 0;
  }
  if (!complete) {
    list->Clear();
  } else if (!restarted) {
    // The waiter's orders the POS server no longer lists are not open any more.
    const std::string code = CutChars(WaiterCode, kBufOrderTextLen);
    RemoveOrders(g_BufOrders,
                 [&](const TBufOrder& o) { return o.WaiterCode == code && listed.count(OrderKey(o)) == 0; });
  }
  return list;
}

bool ReadOrderNow(int32_t VisitID, int32_t OrderID, TBufOrder& Order, std::string* Error) {
  Order.OrderItems.Clear();
  Order.VisitID = VisitID;
  Order.OrderID = OrderID;
  Order.LinesRead = ReadOrderLines(Order, 0, Error);
  return Order.LinesRead;
}

void ResetBufOrders() {
  std::lock_guard<std::mutex> lock(g_csBufOrders);
  g_BufOrders.Clear();
  g_BufOrders.FLastVersion = 0;
  ResetOrderNumbers();
}
