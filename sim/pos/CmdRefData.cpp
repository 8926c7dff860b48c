// The reference data the POS simulator hands out: GetRefData over the restaurant's sections, GetParamValue from
// its Parameters, and the station's price list of GetOrderMenu. These are the plain handlers: a command file that
// needs another shape for some requests (a RefName asked in two shapes, a waiter's or a table's price list) adds a
// variant of the command, which takes those requests first.
#include <string>
#include <string_view>

#include "sim/pos/SimCommands.h"

namespace simpos {

namespace {

// Status 3 marks an active record; a record without Status counts as active.
bool IsActive(const pugi::xml_node& item) {
  const pugi::xml_attribute status = item.attribute("Status");
  return !status || std::string_view(status.value()) == "3";
}

// A flag of the request (OnlyActive and the like) is set when it is "1".
bool FlagSet(const pugi::xml_node& cmd, const char* name) { return std::string_view(cmd.attribute(name).value()) == "1"; }

void AppendPrice(pugi::xml_node list, const pugi::xml_node& item) {
  pugi::xml_node price = list.append_child("Item");
  price.append_attribute("Ident") = item.attribute("Ident").value();
  price.append_attribute("Price") = item.attribute("Price").value();
}

}  // namespace

}  // namespace simpos

// GetRefData RefName="X" [OnlyActive="1"] [WithChildItems="0"]: every Item of the section X (only the active ones
// with OnlyActive), without their child elements when WithChildItems is 0, as
// <VQ7QueryResult Status="Ok" ServerVersion=".."><VQ7Reference RefName="X"><Items>...</Items></VQ7Reference>.
SIMPOS_COMMAND(GetRefData) {
  const std::string refName = ctx.cmd.attribute("RefName").value();
  if (refName.empty()) {
    ctx.reply.Fail(simpos::SimErrorBadRequest, "GetRefData without RefName");
    return;
  }
  const pugi::xml_node section = ctx.restaurant.Section(refName);
  if (!section) {
    ctx.reply.Fail(simpos::SimErrorBadRequest, "Unknown reference: " + refName);
    return;
  }
  const bool onlyActive = simpos::FlagSet(ctx.cmd, "OnlyActive");
  const pugi::xml_attribute withChildren = ctx.cmd.attribute("WithChildItems");
  const bool childless = withChildren && std::string_view(withChildren.value()) == "0";

  pugi::xml_node root = ctx.reply.Root();
  root.append_attribute("ServerVersion") = ctx.restaurant.Root().attribute("ServerVersion").value();
  pugi::xml_node reference = root.append_child("VQ7Reference");
  reference.append_attribute("RefName") = refName.c_str();
  pugi::xml_node items = reference.append_child("Items");
  for (const pugi::xml_node& item : section.children("Item")) {
    if (onlyActive && !simpos::IsActive(item)) continue;
    pugi::xml_node copy = items.append_copy(item);
    if (!childless) continue;
    while (pugi::xml_node child = copy.first_child()) copy.remove_child(child);
  }
}

// GetParamValue ParamName="X": <VQ7QueryResult Status="Ok" Value=".."/> from the restaurant's Parameters; an error
// reply for a parameter the restaurant does not set.
SIMPOS_COMMAND(GetParamValue) {
  const std::string name = ctx.cmd.attribute("ParamName").value();
  const pugi::xml_node parameter = ctx.restaurant.FindItem("Parameters", "ParamName", name);
  if (!parameter) {
    ctx.reply.Fail(simpos::SimErrorBadRequest, "Unknown parameter: " + name);
    return;
  }
  ctx.reply.Root().append_attribute("Value") = parameter.attribute("Value").value();
}

// GetOrderMenu StationID="S" (or StationCode) [DateTime=..]: the price list of the station, as
// <Dishes><Item Ident Price/>...</Dishes><Modifiers><Item Ident Price/>...</Modifiers>: every active dish and every
// modifier of an active group that has a Price. Every station sells at the same prices.
SIMPOS_COMMAND(GetOrderMenu) {
  if (!ctx.cmd.attribute("StationID") && !ctx.cmd.attribute("StationCode")) {
    ctx.reply.Fail(simpos::SimErrorBadRequest, "GetOrderMenu without StationID or StationCode");
    return;
  }
  pugi::xml_node dishes = ctx.reply.Root().append_child("Dishes");
  for (const pugi::xml_node& item : ctx.restaurant.Items("MenuItems")) {
    if (!simpos::IsActive(item) || !item.attribute("Price")) continue;
    if (std::string_view(item.attribute("SaleObjectType").value()) == "1") continue;
    simpos::AppendPrice(dishes, item);
  }
  pugi::xml_node modifiers = ctx.reply.Root().append_child("Modifiers");
  for (const pugi::xml_node& group : ctx.restaurant.Items("ModiGroups")) {
    if (!simpos::IsActive(group)) continue;
    for (const pugi::xml_node& modifier : group.child("RIChildItems").children("TModifier"))
      if (modifier.attribute("Price")) simpos::AppendPrice(modifiers, modifier);
  }
}
