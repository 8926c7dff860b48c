// The order commands of the POS simulator: open-order lists (whole, since a version, or one waiter's), one order's
// lines, creating an order, the waiters who may serve a table, a visit's orders as a reference, and the prices of
// an open order.
#include <charconv>
#include <string>
#include <string_view>

#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace simpos {

namespace {

bool IsActive(const pugi::xml_node& item) {
  const pugi::xml_attribute status = item.attribute("Status");
  return !status || std::string_view(status.value()) == "3";
}

// Whether a comma-separated list names the value.
bool ListNames(std::string_view list, std::string_view value) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry == value) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// An integer attribute that must be there and be a number; false (the reply failed) otherwise.
bool RequireInt(SimCommandContext& ctx, const pugi::xml_node& node, const char* name, int32_t& value) {
  const std::string_view text = node.attribute(name).value();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    ctx.reply.Fail(SimErrorBadRequest, std::string("The request needs a number in ") + name);
    return false;
  }
  return true;
}

}  // namespace

}  // namespace simpos

using simpos::SimOrderBook;

// GetOrderList [OnlyOpened="1"] [lastversion="v"] [<Waiter code=""/>]: the visits and their orders. Since a version
// that is still current the answer is Status "No changes"; a waiter's list carries no version.
SIMPOS_COMMAND(GetOrderList) {
  const SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
  const bool onlyOpened = std::string_view(ctx.cmd.attribute("OnlyOpened").value()) == "1";
  const pugi::xml_node waiter = ctx.cmd.child("Waiter");
  if (waiter) {
    const std::string code = waiter.attribute("code").value();
    book.WriteOrderList(ctx.reply.Root(), onlyOpened, &code);
    return;
  }
  const pugi::xml_attribute since = ctx.cmd.attribute("lastversion");
  if (since && since.as_llong(-1) >= book.Version()) {
    ctx.reply.Root().attribute("Status") = "No changes";
    return;
  }
  ctx.reply.Root().append_attribute("lastversion") = static_cast<long long>(book.Version());
  book.WriteOrderList(ctx.reply.Root(), onlyOpened, nullptr);
}

// GetOrder <Order visit="" orderIdent=""/>: the order's sessions and lines.
SIMPOS_COMMAND(GetOrder) {
  const pugi::xml_node asked = ctx.cmd.child("Order");
  int32_t visitID = 0;
  int32_t orderID = 0;
  if (!simpos::RequireInt(ctx, asked, "visit", visitID) || !simpos::RequireInt(ctx, asked, "orderIdent", orderID))
    return;
  SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
  simpos::SimOrder* order = book.FindOrder(visitID, orderID);
  if (order == nullptr) return ctx.reply.Fail(simpos::SimErrorNoOrder, "Order not found");
  SimOrderBook::WriteOrder(ctx.reply.Root(), *book.VisitOf(*order), *order);
}

// CreateOrder <Order TableCode="" WaiterID="" [GuestTypeID=""]><Guests><Guest GuestLabel=""/>...</Guests>
// [<Station .../>]</Order>: a new visit with one order; the reply names both.
SIMPOS_COMMAND(CreateOrder) {
  const pugi::xml_node asked = ctx.cmd.child("Order");
  const std::string tableCode = asked.attribute("TableCode").value();
  const pugi::xml_node table = ctx.restaurant.FindItem("Tables", "Code", tableCode);
  if (tableCode.empty() || !table || !simpos::IsActive(table))
    return ctx.reply.Fail(simpos::SimErrorNoTable, "Table not found: " + tableCode);
  const pugi::xml_node waiter = ctx.restaurant.FindItem("Employees", "Ident", asked.attribute("WaiterID").value());
  if (!waiter || !simpos::IsActive(waiter))
    return ctx.reply.Fail(simpos::SimErrorNoWaiter, std::string("Employee not found: ") +
                                                         asked.attribute("WaiterID").value());
  std::vector<simpos::SimGuest> guests;
  for (const pugi::xml_node& g : asked.child("Guests").children("Guest")) guests.push_back({g.attribute("GuestLabel").value(), false});
  if (guests.empty()) return ctx.reply.Fail(simpos::SimErrorBadGuests, "An order needs at least one guest");

  SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
  simpos::SimOrderHead head;
  head.tableID = table.attribute("Ident").as_int();
  head.tableCode = tableCode;
  head.orderName = table.attribute("Name").value();
  head.waiterID = waiter.attribute("Ident").as_int();
  head.waiterCode = waiter.attribute("Code").value();
  const simpos::SimOrder& order = book.CreateOrder(std::move(guests), asked.attribute("GuestTypeID").as_int(0), head);
  ctx.reply.Root().append_attribute("VisitID") = book.VisitOf(order)->visitID;
  ctx.reply.Root().append_attribute("OrderID") = order.orderID;
}

// GetWaiterList [RegisteredOnly="1"] [Table="code"]: the active employees, only those registered (an employee whose
// Registered is "0" is not), only those who may serve the table (an employee with a Tables list must name it).
SIMPOS_COMMAND(GetWaiterList) {
  const bool registeredOnly = std::string_view(ctx.cmd.attribute("RegisteredOnly").value()) == "1";
  const pugi::xml_attribute table = ctx.cmd.attribute("Table");
  pugi::xml_node waiters = ctx.reply.Root().append_child("Waiters");
  for (const pugi::xml_node& e : ctx.restaurant.Items("Employees")) {
    if (!simpos::IsActive(e)) continue;
    if (registeredOnly && std::string_view(e.attribute("Registered").value()) == "0") continue;
    if (table && e.attribute("Tables") && !simpos::ListNames(e.attribute("Tables").value(), table.value())) continue;
    pugi::xml_node w = waiters.append_child("Waiter");
    w.append_attribute("ID") = e.attribute("Ident").value();
    w.append_attribute("Code") = e.attribute("Code").value();
    w.append_attribute("Name") = e.attribute("Name").value();
  }
}

// GetRefData RefName="Visits" RefItemIdent="visit": the visit with its orders' table names.
SIMPOS_COMMAND_VARIANT(GetRefData, Visits, simpos::SimAttributeIs("RefName", "Visits")) {
  int32_t visitID = 0;
  if (!simpos::RequireInt(ctx, ctx.cmd, "RefItemIdent", visitID)) return;
  const simpos::SimVisit* visit = ctx.restaurant.State<SimOrderBook>().FindVisit(visitID);
  if (visit == nullptr) return ctx.reply.Fail(simpos::SimErrorNoOrder, "Visit not found");
  pugi::xml_node item = ctx.reply.Root().append_child("VQ7Reference").append_child("Items").append_child("Item");
  item.append_attribute("Ident") = visit->visitID;
  pugi::xml_node orders = item.append_child("VisitOrders").append_child("Items");
  for (const auto& o : visit->orders) {
    pugi::xml_node order = orders.append_child("Item");
    order.append_attribute("Ident") = o->orderID;
    order.append_attribute("TableName") = o->orderName.c_str();
  }
}

// GetOrderMenu VisitID="" OrderID="" StationID="" ...: the prices the waiter may use in that open order, an error
// for an order that is not open.
SIMPOS_COMMAND_VARIANT(GetOrderMenu, ForOrder,
                       [](const pugi::xml_node& cmd) { return static_cast<bool>(cmd.attribute("VisitID")); }) {
  int32_t visitID = 0;
  int32_t orderID = 0;
  if (!simpos::RequireInt(ctx, ctx.cmd, "VisitID", visitID) || !simpos::RequireInt(ctx, ctx.cmd, "OrderID", orderID))
    return;
  SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
  const simpos::SimOrder* order = book.FindOrder(visitID, orderID);
  if (order == nullptr || book.VisitOf(*order)->finished)
    return ctx.reply.Fail(simpos::SimErrorNoOrder, "Order not found");
  // Every open order is sold at the station's prices.
  const simpos::SimHandler station = simpos::SimCommandTable::Builtin().FindPlain("GetOrderMenu");
  if (!station) return ctx.reply.Fail(simpos::SimErrorUnknownCommand, "Unknown command: GetOrderMenu");
  station(ctx);
}
