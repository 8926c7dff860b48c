// The POS simulator's answers about waiters: an employee's rights and tables, the messages waiting for a waiter
// (and their deletion), and the price lists of what a waiter may sell and of a table.
//
// Data: Employees carry OpRights (<Right id=""/>) and may name the table codes they serve (Tables="1,2"; all tables
// when absent). WaiterMessages holds one Item per waiting message: <Item id="" WaiterCode="" messageType=""
// param="" text=""/>; a deleted message leaves the section. WaiterMenus limits what a waiter may sell to the dishes
// under some categories: <Item WaiterCode="1008" Categories="106"/>; a waiter without one sells the whole menu.
#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pos/SimCommands.h"
#include "sim/pos/SimStatus.h"

namespace simpos {

namespace {

inline constexpr int32_t SimErrorNoEmployee = 32;
inline constexpr int32_t SimErrorNoSuchTable = 33;

// The entries of a comma-separated list, blanks around them removed.
std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (!entry.empty()) entries.emplace_back(entry);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return entries;
}

// Whether two codes are the same number ("0042" and "42"), or the same text when either is not a number.
bool SameCode(std::string_view a, std::string_view b) {
  long long x = 0;
  long long y = 0;
  const auto [ea, ra] = std::from_chars(a.data(), a.data() + a.size(), x);
  const auto [eb, rb] = std::from_chars(b.data(), b.data() + b.size(), y);
  if (ra == std::errc() && rb == std::errc() && ea == a.data() + a.size() && eb == b.data() + b.size()) return x == y;
  return a == b;
}

pugi::xml_node ActiveEmployee(const SimRestaurant& restaurant, std::string_view code) {
  for (const pugi::xml_node& e : restaurant.Items("Employees"))
    if (SimActive(e) && code == e.attribute("Code").value()) return e;
  return {};
}

// The categories under which a waiter may sell, or an empty set for the whole menu.
std::set<std::string> WaiterCategories(const SimRestaurant& restaurant, std::string_view waiterCode) {
  std::set<std::string> categories;
  const pugi::xml_node limits = restaurant.FindItem("WaiterMenus", "WaiterCode", waiterCode);
  if (!limits) return categories;
  for (std::string& c : ListEntries(limits.attribute("Categories").value())) categories.insert(std::move(c));
  // Every category below one of them counts too.
  for (bool grown = true; grown;) {
    grown = false;
    for (const pugi::xml_node& c : restaurant.Items("CategList")) {
      if (categories.count(c.attribute("Ident").value()) || !categories.count(c.attribute("MainParentIdent").value()))
        continue;
      categories.insert(c.attribute("Ident").value());
      grown = true;
    }
  }
  return categories;
}

void AppendPrice(pugi::xml_node list, const pugi::xml_node& item) {
  pugi::xml_node price = list.append_child("Item");
  price.append_attribute("Ident") = item.attribute("Ident").value();
  price.append_attribute("Price") = item.attribute("Price").value();
}

// <Dishes> and <Modifiers> with the station's prices: active priced dishes (under `categories` when given) and the
// priced modifiers of the active groups.
void AppendPriceList(const SimRestaurant& restaurant, pugi::xml_node root, const std::set<std::string>& categories) {
  pugi::xml_node dishes = root.append_child("Dishes");
  for (const pugi::xml_node& item : restaurant.Items("MenuItems")) {
    if (!SimActive(item) || !item.attribute("Price")) continue;
    if (std::string_view(item.attribute("SaleObjectType").value()) == "1") continue;
    if (!categories.empty() && !categories.count(item.attribute("MainParentIdent").value())) continue;
    AppendPrice(dishes, item);
  }
  pugi::xml_node modifiers = root.append_child("Modifiers");
  for (const pugi::xml_node& group : restaurant.Items("ModiGroups")) {
    if (!SimActive(group)) continue;
    for (const pugi::xml_node& modifier : group.child("RIChildItems").children("TModifier"))
      if (modifier.attribute("Price")) AppendPrice(modifiers, modifier);
  }
}

bool Has(const pugi::xml_node& cmd, const char* name) { return static_cast<bool>(cmd.attribute(name)); }

}  // namespace

}  // namespace simpos

// GetEmployeeInfo <Waiter code=""/><Station .../>: <OpRights><Right id=""/>...</OpRights><Tables><Table id=""/>..
// </Tables> with the identifiers of the tables the waiter serves.
SIMPOS_COMMAND(GetEmployeeInfo) {
  const std::string code = ctx.cmd.child("Waiter").attribute("code").value();
  const pugi::xml_node employee = simpos::ActiveEmployee(ctx.restaurant, code);
  if (!employee) return ctx.reply.Fail(simpos::SimErrorNoEmployee, "Employee not found: " + code);
  pugi::xml_node rights = ctx.reply.Root().append_child("OpRights");
  for (const pugi::xml_node& right : employee.child("OpRights").children())
    rights.append_child("Right").append_attribute("id") = right.attribute("id").value();
  const std::vector<std::string> served = simpos::ListEntries(employee.attribute("Tables").value());
  pugi::xml_node tables = ctx.reply.Root().append_child("Tables");
  for (const pugi::xml_node& table : ctx.restaurant.Items("Tables")) {
    if (!simpos::SimActive(table)) continue;
    const std::string tableCode = table.attribute("Code").value();
    if (employee.attribute("Tables") && std::find(served.begin(), served.end(), tableCode) == served.end()) continue;
    tables.append_child("Table").append_attribute("id") = table.attribute("Ident").value();
  }
}

// GetWaiterMessages <Waiter code=""/>: <Message id text messageType param/> for every message waiting for the
// waiter with that code.
SIMPOS_COMMAND(GetWaiterMessages) {
  const std::string code = ctx.cmd.child("Waiter").attribute("code").value();
  for (const pugi::xml_node& m : ctx.restaurant.Items("WaiterMessages")) {
    if (!simpos::SameCode(code, m.attribute("WaiterCode").value())) continue;
    pugi::xml_node message = ctx.reply.Root().append_child("Message");
    for (const char* name : {"id", "text", "messageType", "param"})
      if (const pugi::xml_attribute a = m.attribute(name)) message.append_attribute(name) = a.value();
  }
}

// DelWaiterMessages <Message id=""/>...: the messages leave the simulator.
SIMPOS_COMMAND(DelWaiterMessages) {
  pugi::xml_node section = ctx.restaurant.Section("WaiterMessages");
  for (const pugi::xml_node& asked : ctx.cmd.children("Message")) {
    const std::string id = asked.attribute("id").value();
    if (id.empty()) continue;
    while (pugi::xml_node m = section.find_child_by_attribute("Item", "id", id.c_str())) section.remove_child(m);
  }
}

// GetOrderMenu StationID="" WaiterCode="" (no order named): what the waiter may sell, with the station's prices.
SIMPOS_COMMAND_VARIANT(GetOrderMenu, ForWaiter, [](const pugi::xml_node& cmd) {
  return simpos::Has(cmd, "WaiterCode") && !simpos::Has(cmd, "VisitID") && !simpos::Has(cmd, "TableCode");
}) {
  const std::string code = ctx.cmd.attribute("WaiterCode").value();
  if (!simpos::ActiveEmployee(ctx.restaurant, code))
    return ctx.reply.Fail(simpos::SimErrorNoEmployee, "Employee not found: " + code);
  simpos::AppendPriceList(ctx.restaurant, ctx.reply.Root(), simpos::WaiterCategories(ctx.restaurant, code));
}

// GetOrderMenu TableCode="" StationID="" DateTime="": the prices at that table (the station's prices).
SIMPOS_COMMAND_VARIANT(GetOrderMenu, ForTable, [](const pugi::xml_node& cmd) {
  return simpos::Has(cmd, "TableCode") && !simpos::Has(cmd, "VisitID");
}) {
  const std::string code = ctx.cmd.attribute("TableCode").value();
  const pugi::xml_node table = ctx.restaurant.FindItem("Tables", "Code", code);
  if (code.empty() || !table || !simpos::SimActive(table))
    return ctx.reply.Fail(simpos::SimErrorNoSuchTable, "Table not found: " + code);
  simpos::AppendPriceList(ctx.restaurant, ctx.reply.Root(), {});
}
