// Station prices and the handheld's menu files.
#include "server/refdata/StationPrices.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/MenuZip.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/RefReply.h"

namespace {

// Set on items before the prices are applied, so any item the reply does not price ends up holding
// this value.
constexpr int64_t kUnknownPrice = -1;

// Sets the price of every item of `prices` (Ident, Price) found in `byIdent`; notes prices the scale truncates.
template <class Item>
void ApplyPrices(const pugi::xml_node& prices, const std::unordered_map<int32_t, Item*>& byIdent,
                 const std::string& replyName, bool& truncated) {
  // A child with a bad Ident or Price is logged and skipped. Idents that are not in the map are
  // ignored. `truncated` is only ever set to true, so the flag accumulates across the caller's two
  // calls.
  for (pugi::xml_node child = prices.first_child(); child; child = child.next_sibling()) {
    try {
      const int32_t ident = refreply::Int(child, "Ident");
      const int64_t price = refreply::Int64(child, "Price");
      if (PriceIsTruncated(price, g_iPriceScale)) truncated = true;
      const auto found = byIdent.find(ident);
      if (found != byIdent.end()) found->second->Price = price;
    } catch (const RefValueError& e) {
      SaveMessage("Error: " + replyName + ": price of " + refreply::Text(child, "Ident") + " skipped: " + e.what());
    }
  }
}

// Removes, until none is left, every container (isContainer) that no other item names as its Parent; the items
// left keep their order.
template <class Item, class IsContainer>
void PruneEmptyContainers(std::vector<std::unique_ptr<Item>>& items, IsContainer isContainer) {
  // The map counts how many items name each Sifr as their Parent. A container that is its own
  // parent (a root) is not counted as its own child, so an empty root can still be removed.
  std::unordered_map<int32_t, int> children;
  for (const auto& item : items)
    if (!(isContainer(*item) && item->Parent == item->Sifr)) ++children[item->Parent];
  std::vector<bool> removed(items.size(), false);
  std::vector<std::size_t> work;
  std::unordered_map<int32_t, std::vector<std::size_t>> containersBySifr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!isContainer(*items[i])) continue;
    containersBySifr[items[i]->Sifr].push_back(i);
    // Only containers with no children start on the worklist. Items that are not containers are
    // never removed here.
    if (children[items[i]->Sifr] == 0) work.push_back(i);
  }
  // Removing a container decrements its parent's child count, and the parent is queued when that
  // count reaches zero. For example, folder 7 inside folder 5 is removed first; children[5] then
  // drops from 1 to 0, so folder 5 is removed next.
  while (!work.empty()) {
    const std::size_t i = work.back();
    work.pop_back();
    // A container can be queued more than once; this check skips repeats.
    if (removed[i]) continue;
    removed[i] = true;
    const Item& gone = *items[i];
    if (gone.Parent == gone.Sifr) continue;
    if (--children[gone.Parent] != 0) continue;
    const auto parents = containersBySifr.find(gone.Parent);
    if (parents == containersBySifr.end()) continue;
    // Every container sharing the parent's Sifr is queued, since Sifr values are not assumed
    // unique.
    for (const std::size_t p : parents->second)
      if (!removed[p]) work.push_back(p);
  }
  // Surviving items are compacted in place, keeping their original order.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!removed[i]) items[kept++] = std::move(items[i]);
  items.resize(kept);
}

std::string XmlsFile(const char* name) { return os::MapPath(std::string("XMLs\\") + name); }

template <class List>
bool WriteListFiles(List& list, const std::string& records, const char* textName, const char* zipName) {
  std::string error;
  // Failing to write the text file is only logged. The zip is still built from the same records.
  if (!WriteFileWhole(XmlsFile(textName), records, error)) SaveMessage("Error: " + error);
  const std::vector<uint8_t> archive = ZipOneFile(textName, records, error);
  if (archive.empty()) {
    SaveMessage(std::string("Error: ") + zipName + " not built: " + error);
    // When no archive is built, the list's old zip bytes are cleared rather than left stale.
    list.SetZipped({});
    return false;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(archive.data()), archive.size());
  if (!WriteFileWhole(XmlsFile(zipName), bytes, error)) SaveMessage("Error: " + error);
  // An archive that SetZipped rejects is still on disk and the function still returns true. Only
  // the list goes without zip bytes.
  if (!list.SetZipped(archive))
    SaveMessage(std::string("Error: ") + zipName + " is " + std::to_string(archive.size()) +
                " bytes, more than the menu packet carries (" + std::to_string(kZipCapacity) +
                "); the handhelds get no zipped list until it is smaller");
  return true;
}

}  // namespace

std::string PosDateTime(const os::DateTime& dt) {
  char text[32];
  // Every field is zero-padded to its width; the year is padded to four digits.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                dt.second);
  return text;
}

std::string StationPricesRequest(const os::DateTime& now) {
  VQ7Request request("GetOrderMenu", VQ7Request::Encoding::Upper);
  // StationID wins over StationCode whenever it is set. LoadStationPrices names the reply file
  // from the same choice.
  if (!g_VQ7SERV.sStationID.empty())
    request.Attr("StationID", g_VQ7SERV.sStationID);
  else
    request.Attr("StationCode", g_VQ7SERV.sStationCode);
  request.Attr("DateTime", PosDateTime(now));
  request.Close(VQ7Request::EmptyEnd::Blank);
  return request.Xml();
}

bool LoadStationPrices(TVQ7DishList& dishes, TVQ7ModList& modifiers) {
  const std::string station = g_VQ7SERV.sStationID.empty() ? g_VQ7SERV.sStationCode : g_VQ7SERV.sStationID;
  const std::string replyName = "prices_station" + station + ".xml";
  std::string path;
  std::string error;
  if (!CallPos(StationPricesRequest(os::Now()), replyName, path, error)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="GetOrderMenu": )" + error + "; the menu keeps its previous prices");
    return false;
  }
  // The destructor calls KeepReply on every return after the POS call succeeded, including the
  // failed-parse returns below.
  struct Keep {
    const std::string& path;
    const std::string& name;
    ~Keep() { KeepReply(path, name); }
  } keep{path, replyName};

  VQ7Reply reply;
  if (refreply::LoadReply(path, reply, error) != refreply::ReplyState::Ok) {
    SaveMessage("Error: " + replyName + ": " + error + "; the menu keeps its previous prices");
    return false;
  }
  const pugi::xml_node root = reply.Root();
  const pugi::xml_node dishPrices = root.first_child();
  const pugi::xml_node modPrices = dishPrices.next_sibling();
  // The reply must have exactly two children, Dishes first and then Modifiers. Returning here
  // leaves the lists untouched, because nothing has been changed yet.
  if (refreply::ChildCount(root) != 2 || std::strcmp(dishPrices.name(), "Dishes") != 0 ||
      std::strcmp(modPrices.name(), "Modifiers") != 0) {
    SaveMessage("Error: " + replyName + " is not a price list; the menu keeps its previous prices");
    return false;
  }

  std::unordered_map<int32_t, TVQ7DishItem*> dishByIdent;
  for (auto& dish : dishes) {
    // Folders ('T') keep their price; only dishes are reset. The same applies below, where only
    // modifiers with Group 0 are reset.
    if (dish.Dish != 'T') dish.Price = kUnknownPrice;
    dishByIdent.emplace(dish.Sifr, &dish);
  }
  std::unordered_map<int32_t, TVQ7ModItem*> modByIdent;
  for (auto& modifier : modifiers) {
    if (modifier.Group == 0) modifier.Price = kUnknownPrice;
    modByIdent.emplace(modifier.Sifr, &modifier);
  }
  bool truncated = false;
  ApplyPrices(dishPrices, dishByIdent, replyName, truncated);
  ApplyPrices(modPrices, modByIdent, replyName, truncated);
  if (truncated) SaveMessage("Warning: some prices were truncated");

  auto& dishSlots = dishes.Slots();
  // Unpriced dishes are erased first, so that folders emptied by this step are removed by the
  // pruning that follows.
  std::erase_if(dishSlots, [](const auto& d) { return d->Dish != 'T' && d->Price == kUnknownPrice; });
  PruneEmptyContainers(dishSlots, [](const TVQ7DishItem& d) { return d.Dish == 'T'; });
  // Modifiers whose Group is 1 are treated as containers and removed when no modifier names them
  // as Parent.
  PruneEmptyContainers(modifiers.Slots(), [](const TVQ7ModItem& m) { return m.Group == 1; });

  // Both results are held in separate constants, so the modifier files are written even when the
  // menu files fail.
  const bool menuOk = WriteMenuFiles(dishes);
  const bool modiOk = WriteModiFiles(modifiers);
  return menuOk && modiOk;
}

bool WriteMenuFiles(TVQ7DishList& dishes) {
  return WriteListFiles(dishes, MenuSection(dishes), "MENU7.TXT", "menu.zip");
}

bool WriteModiFiles(TVQ7ModList& modifiers) {
  return WriteListFiles(modifiers, ModiSection(modifiers), "MODI7.TXT", "mody.zip");
}
