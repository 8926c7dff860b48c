// Order creation and opening: the handheld's NEWORD, NWORD, NORDWP and OPENO, the checks before an order is created,
// and the price list of an order.
#include "server/orders/OrderCreate.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "server/foundation/Log.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/BillExchange.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderNames.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefReply.h"
#include "server/refdata/HallPlans.h"

namespace {

constexpr std::size_t kFieldLen = 255;
constexpr const char* kNoPrices = "0;0";

// ---- small helpers ----

bool Named(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The only child of `node` when it has exactly one and it carries that name; else an empty node.
pugi::xml_node OnlyChild(const pugi::xml_node& node, const char* name) {
  const pugi::xml_node child = node.first_child();
  if (!Named(child, name) || child.next_sibling()) return {};
  return child;
}

// The error text of a refused CreateOrder step: "ERR:" and the operator's comment for the POS error number, or
// the POS server's own text; `unknown` when the reply carries none.
std::string PosRefusal(const VQ7Reply& reply, const char* unknown) {
  if (!reply.HasErrorText()) {
    SaveMessage("Error on CreateOrder: Unknown error");
    return unknown;
  }
  SaveMessage("Error on CreateOrder: " + reply.ErrorText());
  return "ERR:" + reply.ErrorForWaiter();
}

// Takes a table for the time its order is checked and created: a second request for the same table waits, so it
// sees the first one's order when it checks.
class TTableClaim {
 public:
  explicit TTableClaim(std::string table) : m_table(std::move(table)) {
    std::unique_lock<std::mutex> lock(Lock());
    Released().wait(lock, [&] { return Claimed().count(m_table) == 0; });
    Claimed().insert(m_table);
  }
  ~TTableClaim() {
    {
      std::lock_guard<std::mutex> lock(Lock());
      Claimed().erase(m_table);
    }
    Released().notify_all();
  }
  TTableClaim(const TTableClaim&) = delete;
  TTableClaim& operator=(const TTableClaim&) = delete;

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::condition_variable& Released() {
    static std::condition_variable released;
    return released;
  }
  static std::set<std::string>& Claimed() {
    static std::set<std::string> claimed;
    return claimed;
  }

  std::string m_table;
};

// ---- the steps of CreateOrder ----

// Sends a request of order creation (CallVQ7XMLRPC2), dumping it as `dump` and its reply as `dump` + "Res".
bool CallDumped(const std::string& request, const std::string& dump, VQ7Reply& reply, std::string& error) {
  SaveVQ7XML(dump, request, 0);
  std::string text;
  if (!VQ7Call2(request, reply, error, &text)) return false;
  SaveVQ7XML(dump + "Res", text, 0);
  return true;
}

// The waiter's POS identifier from the waiters the POS server lists for the table. Returns false with `result`
// set when the order cannot go on.
bool FindWaiterForTable(const std::string& table, std::string& waiter, std::string& result) {
  const std::string request = VQ7Request("GetWaiterList").Attr("Table", table).Attr("RegisteredOnly", "1").Xml();
  VQ7Reply reply;
  std::string error;
  if (!CallDumped(request, "TMP\\GetWaiterList", reply, error)) {
    SaveMessage("Error on GetWaiterList: " + error);
    result = "ERR: Server connection error";
    return false;
  }
  if (reply.IsQueryResult() && !reply.IsOk()) {
    result = PosRefusal(reply, "ERR: Unknown error");
    return false;
  }
  const pugi::xml_node waiters = reply.IsOk() ? reply.Root().child("Waiters") : pugi::xml_node();
  if (!waiters) {
    SaveMessage("Error on GetWaiterList: the reply holds no waiter list; no order is created for table " + table);
    result = std::string("ERR:") + kWaiterListUnreadableText;
    return false;
  }
  for (const pugi::xml_node& w : waiters.children()) {
    const pugi::xml_attribute code = w.attribute("Code");
    if (code && waiter == code.value()) {
      waiter = w.attribute("ID").value();
      return true;
    }
  }
  SaveMessage("Waiter " + waiter + " was not found in waiter table list for table " + table);
  result = std::string("ERR:") + kWaiterCannotServeText;
  return false;
}

std::string CreateRequest(const std::string& table, const std::string& waiterID, int32_t guests,
                          const std::array<std::string, kOrderLabelSlots>& labels) {
  VQ7Request request("CreateOrder");
  request.Open("Order").Attr("TableCode", table).Attr("WaiterID", waiterID);
  if (!g_VQ7SERV.sDefGuestType.empty()) request.Attr("GuestTypeID", g_VQ7SERV.sDefGuestType);
  request.Open("Guests");
  // Only the first ten seats carry the waiter's labels; the others are numbered.
  for (int32_t i = 0; i < guests; ++i) {
    request.Open("Guest")
        .Attr("GuestLabel", i < 10 ? labels[static_cast<std::size_t>(i)] : std::to_string(i + 1))
        .Close(VQ7Request::EmptyEnd::Blank);
  }
  request.Close();
  if (!g_VQ7SERV.sStationID.empty()) {
    request.Open("Station").Attr("id", g_VQ7SERV.sStationID).Close();
  } else if (!g_VQ7SERV.sStationCode.empty()) {
    request.Open("Station").Attr("code", g_VQ7SERV.sStationCode).Close();
  }
  request.Close();
  return request.Xml();
}

// The orders of a list on the table.
TOrdersOnTable OnTable(const TBufOrderList& list, const std::string& table) {
  TOrdersOnTable orders;
  for (const TBufOrder& o : list)
    if (o.TableCode == table) orders.emplace(o.VisitID, o.OrderID);
  return orders;
}

// A create request whose reply was lost after it went out: the POS server may have created the order. The waiter's
// orders on the table are read back; an order that was not among them before (`before`) is the one created, and
// the result says so. Otherwise the result says it was not created, or, when the list cannot be read or the reply
// only ran late (the POS server may still create it), that this cannot be known.
void CreatedAfterLostReply(const std::string& table, const std::string& waiter,
                           const std::optional<TOrdersOnTable>& before, bool late, std::string& visit,
                           std::string& order, std::string& result) {
  const std::string what = "CreateOrder: the reply for table " + table + " was lost; ";
  TBufOrderList list;
  std::string why;
  if (!before) {
    why = "the waiter's orders before it are not known";
  } else if (!ReadWaiterOrderList(waiter, list, &why)) {
    why = "the waiter's orders could not be read back (" + why + ")";
  }
  if (!why.empty()) {
    SaveMessage(what + why + ": whether it was created is unknown");
    result = std::string("ERR:") + kCreateOutcomeUnknownText;
    return;
  }
  TOrdersOnTable now = OnTable(list, table);
  std::erase_if(now, [&before](const auto& ids) { return before->count(ids) != 0; });
  if (now.size() == 1) {
    visit = std::to_string(now.begin()->first);
    order = std::to_string(now.begin()->second);
    SaveMessage(what + "the waiter's orders hold the new order " + visit + "/" + order + " on it: it was created");
    result = "OK:" + visit + ";" + order;
    return;
  }
  if (now.empty() && !late) {
    SaveMessage(what + "the waiter has no new order on it: it was not created");
    return;
  }
  SaveMessage(what + (now.empty() ? std::string("the POS server may still create it")
                                  : std::to_string(now.size()) + " new orders are on it") +
              ": whether it was created is unknown");
  result = std::string("ERR:") + kCreateOutcomeUnknownText;
}

// Sends the create request; sets the identifiers and the result. `before` holds the waiter's orders on the table
// before it, for a reply that is lost.
void SendCreate(const std::string& request, const std::string& table, const std::string& waiter,
                const std::optional<TOrdersOnTable>& before, std::string& visit, std::string& order,
                std::string& result) {
  VQ7Reply reply;
  std::string error;
  if (!CallDumped(request, "TMP\\CallForCreateOrder", reply, error)) {
    SaveMessage("Error on CreateOrder: " + error);
    result = "ERR:Server connection error";
    if (LastRequestWentOut())
      CreatedAfterLostReply(table, waiter, before, ReplyTimedOut(error), visit, order, result);
    return;
  }
  if (!reply.IsQueryResult()) {
    CreatedAfterLostReply(table, waiter, before, false, visit, order, result);
    return;
  }
  if (!reply.IsOk()) {
    result = PosRefusal(reply, "ERR:Unknown error");
    return;
  }
  const pugi::xml_attribute visitID = reply.Root().attribute("VisitID");
  const pugi::xml_attribute orderID = reply.Root().attribute("OrderID");
  if (!visitID || !orderID) {
    result = "ERR:Wrong parameter list";
    return;
  }
  visit = CutChars(visitID.value(), kFieldLen);
  order = CutChars(orderID.value(), kFieldLen);
  result = "OK:" + visit + ";" + order;
}

// The name of the visit's table as the POS server gives it; empty when it cannot be read.
std::string ReadTableName(const std::string& visit) {
  const std::string request = VQ7Request("GetRefData")
                                  .Attr("RefName", "Visits")
                                  .Attr("IgnoreEnums", "1")
                                  .Attr("PropMask", "VisitOrders.(Items.(TableName))")
                                  .Attr("RefItemIdent", visit)
                                  .Attr("WithMacroProp", "1")
                                  .Close(VQ7Request::EmptyEnd::Blank)
                                  .Xml();
  VQ7Reply reply;
  std::string error;
  if (!VQ7Call2(request, reply, error)) return {};
  pugi::xml_node node = reply.Root().first_child();
  if (!Named(node, "VQ7Reference")) return {};
  for (const char* step : {"Items", "Item", "VisitOrders", "Items", "Item"}) {
    node = OnlyChild(node, step);
    if (!node) return {};
  }
  return CutChars(node.attribute("TableName").value(), kFieldLen);
}

// The fields of a create request: table;waiter;guests[;label|label|...].
struct TCreateFields {
  std::string table;
  std::string waiter;
  std::string guests;
  std::array<std::string, kOrderLabelSlots> labels;
};

TCreateFields SplitCreateRequest(const std::string& text) {
  TCreateFields f;
  const std::size_t first = text.find(';');
  f.table = CutChars(text.substr(0, first), kFieldLen);
  if (first == std::string::npos) return f;
  const std::size_t second = text.find(';', first + 1);
  f.waiter = CutChars(text.substr(first + 1, second - first - 1), kFieldLen);
  if (second == std::string::npos) return f;
  const std::size_t third = text.find(';', second + 1);
  if (third == std::string::npos) {
    f.guests = text.substr(second + 1);
    return f;
  }
  f.guests = text.substr(second + 1, third - second - 1);
  // Each label is followed by a bar; whatever follows the last bar is no label.
  std::size_t at = third + 1;
  for (int n = 0; n < kMaxOrderLabels; ++n) {
    const std::size_t bar = text.find('|', at);
    if (bar == std::string::npos) break;
    f.labels[static_cast<std::size_t>(n)] = text.substr(at, bar - at);
    at = bar + 1;
  }
  return f;
}

// A visit or order identifier from a handheld; raises when it is not a number.
int32_t Identifier(const std::string& text, const char* what) {
  int32_t value = 0;
  if (!TryDecimal(text, value))
    throw std::invalid_argument(std::string("the ") + what + " identifier is not a number: " + CutChars(text, 40));
  return value;
}

std::string PriceRequest(int32_t visit, int32_t order, const std::string& waiter) {
  VQ7Request request("GetOrderMenu", VQ7Request::Encoding::Upper);
  const bool byID = !g_VQ7SERV.sStationID.empty();
  if (visit == 0 && order == 0) {
    if (byID) {
      request.Attr("StationID", g_VQ7SERV.sStationID);
    } else {
      request.Attr("StationCode", g_VQ7SERV.sStationCode);
    }
    request.Attr("WaiterCode", waiter);
    return request.Close(VQ7Request::EmptyEnd::Blank).Xml();
  }
  request.Attr("VisitID", visit).Attr("OrderID", order);
  if (byID) {
    request.Attr("StationID", g_VQ7SERV.sStationID);
  } else {
    request.Attr("StationCode", g_VQ7SERV.sStationCode);
  }
  if (!waiter.empty()) request.Attr("WaiterCode", waiter);
  return request.Xml();
}

// Count and pairs of a price element: "n;" then "ident;price;" for each child.
void AppendPriceList(const pugi::xml_node& list, std::string& out) {
  out += std::to_string(refreply::ChildCount(list)) + ";";
  for (const pugi::xml_node& item : list.children()) {
    out += std::to_string(refreply::Int(item, "Ident", 0)) + ";";
    out += std::to_string(ScalePrice(refreply::Int64(item, "Price", 0))) + ";";
  }
}

// The table a create request names: a table of the hall plans by its code, or a further order's name of one ("5.1",
// "Table 5.2", as the handheld names a further order it asks for), which makes a further order on that table.
// Anything else stands as it is (and is refused as no table of the plans).
std::string TableOfRequest(const std::string& field) {
  if (GetHalltableByCode(field)) return field;
  bool further = false;
  const std::string code = HallTableNames().TableOf(field, &further);
  return further ? code : field;
}

// The name the new order goes by, the same as the synchronisations will give it: the waiter's orders are read,
// which numbers the new order among its table's open orders. When they cannot be read, it is numbered on its own.
std::string NameOfNewOrder(int32_t visit, int32_t order, const std::string& table, const std::string& posName,
                           const std::string& waiter) {
  TVQ7OrderList orders;
  ReadTables(waiter, orders);
  const std::vector<std::string> names = AnswerNames(orders);
  std::size_t index = 0;
  for (const TVQ7Order& o : orders) {
    if (o.VisitID == visit && o.OrderID == order) return names[index];
    ++index;
  }
  return NamesOfOrders(HallTableNames(), {{visit, order, table, posName}}).front();
}

}  // namespace

TTableService TestTableServOtherWaiter(const std::string& TableCode, const std::string& Waiter, std::string& reason,
                                       std::optional<TOrdersOnTable>* ownOnTable) {
  reason.clear();
  std::string ownError;
  const std::unique_ptr<TBufOrderList> own = GetWaiterOrders(Waiter, &ownError);
  if (ownOnTable != nullptr) {
    ownOnTable->reset();
    if (ownError.empty()) *ownOnTable = OnTable(*own, TableCode);
  }
  if (own->CheckTable(TableCode)) return TTableService::Free;

  const std::string request = VQ7Request("GetOrderList").Attr("OnlyOpened", "1").Close(VQ7Request::EmptyEnd::Blank).Xml();
  SaveVQ7XML("TMP\\GetOrderList", request, 0);
  VQ7Reply reply;
  std::string text;
  std::string error;
  if (!VQ7Call(request, reply, error, &text)) {
    SaveMessage("Error on call CallVQ7XMLRPCToStream for GetOrderList: " + error);
    reason = "Server connection error";
    return TTableService::Unknown;
  }
  SaveVQ7XML("TMP\\GetOrderListRes", text, 0);
  if (!reply.Loaded()) {
    SaveMessage("XML Loaded error");
    reason = "the open-order list cannot be read";
    return TTableService::Unknown;
  }
  if (!reply.IsOk()) {
    if (reply.HasErrorText()) {
      SaveMessage("Error on GetOrderList: " + reply.ErrorText());
      reason = reply.ErrorForWaiter();
    } else {
      SaveMessage("Error on GetOrderList: Unknown error");
      reason = "Unknown error";
    }
    return TTableService::Unknown;
  }
  for (const pugi::xml_node& visit : reply.Root().children("Visit")) {
    if (std::strcmp(visit.attribute("Finished").value(), "1") == 0) continue;
    for (const pugi::xml_node& order : visit.child("Orders").children("Order")) {
      const pugi::xml_attribute waiter = order.attribute("WaiterCode");
      if (waiter && Waiter != waiter.value() && TableCode == order.attribute("TableCode").value())
        return TTableService::OtherWaiter;
    }
  }
  return TTableService::Free;
}

void CreateOrder(const std::string& TableCode, const std::string& Waiter, const std::string& Guests,
                 const std::array<std::string, kOrderLabelSlots>& Labels, std::string& VisitID, std::string& OrderID,
                 std::string& TableName, std::string& result) {
  VisitID.clear();
  OrderID.clear();
  TableName.clear();
  int32_t guests = 0;
  if (!TryDecimal(Guests, guests) || guests < kMinOrderGuests || guests > kMaxOrderGuests) {
    SaveMessage("Create order: " + CutChars(Guests, 40) + " guests refused for table " + TableCode);
    result = std::string("ERR:") + kGuestCountText;
    return;
  }

  const TTableClaim claim(TableCode);
  std::string reason;
  // What the waiter has on the table before, so that an order created behind a lost reply can be told apart.
  std::optional<TOrdersOnTable> before;
  switch (TestTableServOtherWaiter(TableCode, Waiter, reason, &before)) {
    case TTableService::OtherWaiter:
      result = std::string("ERR:") + kTableInServiceText;
      return;
    case TTableService::Unknown:
      result = "ERR:" + WaiterText(kServiceCheckFailedText) + reason;
      return;
    case TTableService::Free:
      break;
  }
  if (!GetHalltableByCode(TableCode)) {
    result = std::string("ERR:") + kTableNotFoundText;
    return;
  }
  std::string waiterID = Waiter;
  if (!FindWaiterForTable(TableCode, waiterID, result)) return;

  result = "ERR:Unknown error";
  SendCreate(CreateRequest(TableCode, waiterID, guests, Labels), TableCode, Waiter, before, VisitID, OrderID, result);
  if (!VisitID.empty()) TableName = ReadTableName(VisitID);
}

std::string LoadPrices(int32_t VisitID, int32_t OrderID, const std::string& Waiter) {
  const int32_t visit = VisitID == -1 ? 0 : VisitID;
  const int32_t order = OrderID == -1 ? 0 : OrderID;
  const std::string request = PriceRequest(visit, order, Waiter);
  SaveVQ7XML("TMP\\callprices" + std::to_string(visit) + std::to_string(order) + ".xml", request, 0);
  // The reply stays in memory: two sessions asking for the same order never share a reply file.
  VQ7Reply reply;
  std::string error;
  if (!VQ7Call(request, reply, error)) {
    SaveMessage("Error on GetOrderMenu: " + error);
    return kNoPrices;
  }
  if (!reply.Loaded() || (reply.IsQueryResult() && !reply.IsOk())) {
    if (reply.HasErrorText()) SaveMessage("Error on GetOrderMenu: " + reply.ErrorText());
    return kNoPrices;
  }
  const pugi::xml_node dishes = reply.Root().first_child();
  if (!Named(dishes, "Dishes")) return kNoPrices;
  std::string prices;
  try {
    AppendPriceList(dishes, prices);
    const pugi::xml_node modifiers = dishes.next_sibling();
    if (Named(modifiers, "Modifiers")) AppendPriceList(modifiers, prices);
  } catch (const RefValueError& e) {
    SaveMessage(std::string("Error on GetOrderMenu: ") + e.what());
    return kNoPrices;
  }
  return prices;
}

void VQ7CreateOrder(TSessionRequest& request, bool withPrices) {
  try {
    ReadPlans();
  } catch (const std::exception&) {
    // The halls are tried again by the next caller; the table check below says what is missing.
  }
  const TCreateFields f = SplitCreateRequest(request.DataText());
  const std::string table = TableOfRequest(f.table);
  std::string visit;
  std::string order;
  std::string tableName;
  std::string result;
  CreateOrder(table, f.waiter, f.guests, f.labels, visit, order, tableName, result);
  if (result.rfind("ERR", 0) == 0) {
    request.Reply("1;" + WaiterAnswer(result));
    return;
  }
  int32_t visitID = 0;
  int32_t orderID = 0;
  const bool identified = TryDecimal(visit, visitID) && TryDecimal(order, orderID);
  const std::string name = identified ? NameOfNewOrder(visitID, orderID, table, tableName, f.waiter)
                                      : HallTableNames().OfOrder(table, tableName);
  std::string answer = "0;" + visit + ";" + order + ";" + name + ";";
  if (withPrices) answer += identified ? LoadPrices(visitID, orderID, request.WaiterNum()) : std::string(kNoPrices);
  request.Reply(answer);
}

void VQ7OpenOrder(TSessionRequest& request) {
  const std::string text = request.DataText();
  const std::size_t semicolon = text.find(';');
  const int32_t visit = Identifier(text.substr(0, semicolon), "visit");
  const int32_t order = Identifier(semicolon == std::string::npos ? std::string() : text.substr(semicolon + 1), "order");
  request.Reply(std::to_string(visit) + ";" + std::to_string(order) + ";" + LoadPrices(visit, order, request.WaiterNum()));
}

void RegisterOrderCreateHandlers() {
  RegisterHandler("NEWORD", [](TSessionRequest& r) { VQ7CreateOrder(r, true); });
  RegisterHandler("NWORD", [](TSessionRequest& r) { VQ7CreateOrder(r, false); });
  RegisterHandler("NORDWP", [](TSessionRequest& r) { VQ7CreateOrder(r, false); });
  RegisterHandler("OPENO", VQ7OpenOrder);
}
