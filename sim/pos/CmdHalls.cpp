// The hall plans of the POS simulator: the halls on the map with their placed tables, the hall tree with every
// table of each hall, and each hall's picture.
//
// Data (section HallPlans of the restaurant), one Item per hall:
//
//   <Item Ident="7001" Code="1" Name="Main hall" Status="3" ActiveHierarchy="1">
//     <Items><Layer><Item Ident="3001" Left="40" Top="52" ImageIndex="0" Text="1"/>...</Layer></Items>
//     <RIChildItems><Item Ident="3001" Code="1" Name="Table 1"/>...</RIChildItems>
//     <Blob Name="ServImg" File="halls/main_hall.b64"/>      (or the Base64 text inside the Blob element)
//   </Item>
//
// Items is the map (tables with their places on the picture), RIChildItems the hall's tables in the hall tree (a
// table there and not on the map has no place), Blob the picture as the POS server keeps it: an LZW-packed bitmap
// file written as Base64. A Blob's File is read relative to the folder of the restaurant's data file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimCommands.h"
#include "sim/pos/SimStatus.h"

namespace simpos {

namespace {

inline constexpr int32_t SimErrorNoHall = 30;
inline constexpr int32_t SimErrorNoBlob = 31;

void CopyAttributes(const pugi::xml_node& from, pugi::xml_node to, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (const pugi::xml_attribute a = from.attribute(name)) to.append_attribute(name) = a.value();
}

// The hall list of the request: every hall, or only the active ones with OnlyActive (blanks allowed around "=").
std::vector<pugi::xml_node> Halls(SimCommandContext& ctx) {
  const bool onlyActive = std::string_view(ctx.cmd.attribute("OnlyActive").value()) == "1";
  std::vector<pugi::xml_node> halls;
  for (const pugi::xml_node& hall : ctx.restaurant.Items("HallPlans"))
    if (!onlyActive || SimActive(hall)) halls.push_back(hall);
  return halls;
}

// The picture text of a Blob: its own text, or the file it names.
bool BlobText(const SimCommandContext& ctx, const pugi::xml_node& blob, std::string& text) {
  const pugi::xml_attribute file = blob.attribute("File");
  if (!file) {
    text = blob.text().get();
    return true;
  }
  std::filesystem::path path(file.value());
  if (path.is_relative()) path = std::filesystem::path(ctx.sim.Options().dataFile).parent_path() / path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

}  // namespace

}  // namespace simpos

// GetRefData RefName="HallPlans": with WithChildItems="0" the halls and their maps,
// <VQ7Reference RefName="HallPlans"><Items><Item Ident Code Name Status ActiveHierarchy><Items>map</Items></Item>..;
// with child items the hall tree, <VQ7Reference><RIChildItems><THallPlan Ident Code Name><RIChildItems><TTable
// Ident Code Name/>..</RIChildItems></THallPlan>...
SIMPOS_COMMAND_VARIANT(GetRefData, HallPlans, simpos::SimAttributeIs("RefName", "HallPlans")) {
  pugi::xml_node reference = ctx.reply.Root().append_child("VQ7Reference");
  reference.append_attribute("RefName") = "HallPlans";
  const bool tree = std::string_view(ctx.cmd.attribute("WithChildItems").as_string("0")) != "0";
  if (!tree) {
    pugi::xml_node items = reference.append_child("Items");
    for (const pugi::xml_node& hall : simpos::Halls(ctx)) {
      pugi::xml_node item = items.append_child("Item");
      simpos::CopyAttributes(hall, item, {"Ident", "Code", "Name", "Status", "ActiveHierarchy"});
      if (const pugi::xml_node map = hall.child("Items")) item.append_copy(map);
    }
    return;
  }
  pugi::xml_node plans = reference.append_child("RIChildItems");
  for (const pugi::xml_node& hall : simpos::Halls(ctx)) {
    pugi::xml_node plan = plans.append_child("THallPlan");
    simpos::CopyAttributes(hall, plan, {"Ident", "Code", "Name"});
    pugi::xml_node tables = plan.append_child("RIChildItems");
    for (const pugi::xml_node& table : hall.child("RIChildItems").children()) {
      pugi::xml_node t = tables.append_child("TTable");
      simpos::CopyAttributes(table, t, {"Ident", "Code", "Name"});
    }
  }
}

// GetItemBlob RefName="HallPlans" RefItemIdent="hall" RefBlobName="ServImg": the hall's picture text as the text of
// VQ7QueryResult; an error reply for a hall without one.
SIMPOS_COMMAND(GetItemBlob) {
  const std::string refName = ctx.cmd.attribute("RefName").value();
  const std::string ident = ctx.cmd.attribute("RefItemIdent").value();
  const std::string blobName = ctx.cmd.attribute("RefBlobName").value();
  const pugi::xml_node hall = ctx.restaurant.FindItem(refName, "Ident", ident);
  if (!hall) return ctx.reply.Fail(simpos::SimErrorNoHall, "No " + refName + " item " + ident);
  const pugi::xml_node blob = hall.find_child_by_attribute("Blob", "Name", blobName.c_str());
  std::string text;
  if (!blob || !simpos::BlobText(ctx, blob, text) || text.empty())
    return ctx.reply.Fail(simpos::SimErrorNoBlob, "Item " + ident + " has no " + blobName);
  ctx.reply.Root().text().set(text.c_str());
}
