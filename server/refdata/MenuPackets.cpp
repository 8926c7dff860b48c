// Building the menu packets and the price lists they are cut by.
#include "server/refdata/MenuPackets.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/RefLockScope.h"
#include "server/refdata/RefReply.h"
#include "server/refdata/StationPrices.h"
#include "server/refdata/VQ7info.h"

namespace menurequest {

namespace {

// Identifies the station by StationID when one is set and by StationCode only otherwise; Station()
// below makes the same choice for file names, so a request and its dump files name the station
// alike.
void StationAttr(VQ7Request& request) {
  if (!g_VQ7SERV.sStationID.empty())
    request.Attr("StationID", g_VQ7SERV.sStationID);
  else
    request.Attr("StationCode", g_VQ7SERV.sStationCode);
}

}  // namespace

std::string WaiterPrices(const std::string& waiterCode) {
  // The attributes go out in call order: the station first, then WaiterCode.
  VQ7Request request("GetOrderMenu", VQ7Request::Encoding::Upper);
  StationAttr(request);
  request.Attr("WaiterCode", waiterCode).Close(VQ7Request::EmptyEnd::Blank);
  return request.Xml();
}

// Unlike the waiter request, TableCode comes before the station, and DateTime carries the clock's
// time at the moment the text is built.
std::string TablePrices(const std::string& tableCode) {
  VQ7Request request("GetOrderMenu", VQ7Request::Encoding::Upper);
  request.Attr("TableCode", tableCode);
  StationAttr(request);
  request.Attr("DateTime", PosDateTime(os::Now())).Close(VQ7Request::EmptyEnd::Blank);
  return request.Xml();
}

}  // namespace menurequest

namespace {

// The price text used whenever a table's price list cannot be asked for or read.
constexpr const char* kNoPrices = "0;0";

// A null node, such as a missing first child or sibling, is never named, so callers may pass one
// without checking.
bool Named(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

std::string Station() { return g_VQ7SERV.sStationID.empty() ? g_VQ7SERV.sStationCode : g_VQ7SERV.sStationID; }

// The dishes a combo dish offers: the dishes that the modifiers of its scheme's groups stand for.
class TComboIndex {
 public:
  // Built once per ReadPricesArray call from the cached lists, so each listed dish costs a hash
  // probe instead of a list walk.
  TComboIndex() {
    m_dishes.reserve(static_cast<std::size_t>(g_VQ7Menu.Count()));
    // emplace keeps the first dish of a duplicate Sifr, as a front-to-back search would.
    for (const TVQ7DishItem& dish : g_VQ7Menu) m_dishes.emplace(dish.Sifr, &dish);
    // The first scheme with an identifier counts, as in a lookup by identifier.
    for (const TVQ7ModSchemeItem& scheme : g_VQ7ModySchemes) m_schemes.emplace(scheme.Ident, &scheme);
    // A modifier with a nonzero Group is a group, and its Sifr is recorded; one with Group 0 that
    // names a dish above 0 is filed under its Parent, in list order.
    for (const TVQ7ModItem& item : g_VQ7Mody) {
      if (item.Group != 0)
        m_groups.insert(item.Sifr);
      else if (item.Dish > 0)
        m_offered[item.Parent].push_back(item.Dish);
    }
  }

  // Calls `add` for every dish the scheme of dish `ident` offers, group by group, in list order.
  template <class Add>
  void ForOffered(int64_t ident, Add add) const {
    // The map is keyed by 32-bit Sifr, so an ident outside that range is narrowed for the lookup
    // and then checked whole: 4294967297 narrows to 1, and dish 1's Sifr 1 does not equal it, so
    // nothing is offered.
    const auto dish = m_dishes.find(static_cast<int32_t>(ident));
    if (dish == m_dishes.end() || static_cast<int64_t>(dish->second->Sifr) != ident) return;
    const auto found = m_schemes.find(dish->second->ModScheme);
    if (found == m_schemes.end()) return;
    const TVQ7ModSchemeItem* scheme = found->second;
    // Clamping keeps the loop inside Detailes: a negative DetailNumber gives no groups, and one
    // above the slot count reads only the slots.
    const int details = std::clamp(scheme->DetailNumber, 0, kSchemeDetailSlots);
    for (int i = 0; i < details; ++i) {
      const int32_t group = scheme->Detailes[static_cast<std::size_t>(i)].ModiGroup;
      // Only a number that exists as a group modifier counts, even when dishes are filed under it.
      if (!m_groups.count(group)) continue;
      const auto offered = m_offered.find(group);
      if (offered == m_offered.end()) continue;
      // A false from `add` ends the whole walk, not just this group; ReadPricesArray returns false
      // when the entry list is full.
      for (const int32_t d : offered->second)
        if (!add(d)) return;
    }
  }

 private:
  // Dish by Sifr; the pointers point at g_VQ7Menu's own items.
  std::unordered_map<int32_t, const TVQ7DishItem*> m_dishes;
  // Scheme by Ident.
  std::unordered_map<int32_t, const TVQ7ModSchemeItem*> m_schemes;
  // The Sifr of every group modifier.
  std::unordered_set<int32_t> m_groups;
  // Per group, the dishes its modifiers stand for, in list order with repeats kept.
  std::unordered_map<int32_t, std::vector<int32_t>> m_offered;
};

// The integer of an attribute, or false (logged) when it is not one.
bool Number(const pugi::xml_node& node, const char* name, int64_t& value, const char* what) {
  // Only a RefValueError becomes a logged skip; any other exception from the reply reader goes to
  // the caller.
  try {
    value = refreply::Int64(node, name);
    return true;
  } catch (const RefValueError& e) {
    SaveMessage(std::string("Error: ") + what + ": entry skipped: " + e.what());
    return false;
  }
}

// Writes the packet into the data area at a running offset, never past its end.
class TPacketWriter {
 public:
  // A buffer shorter than the 28-byte table of seven lengths throws before anything is written;
  // zeroing the table makes a section that is never written read as length 0.
  TPacketWriter(char* data, std::size_t capacity) : m_data(data), m_capacity(capacity) {
    if (capacity < kMenuPacketLengthBytes) throw std::length_error("no room for a menu packet");
    std::memset(m_data, 0, kMenuPacketLengthBytes);
  }

  // Appends bytes when they fit; otherwise writes nothing and notes that the section was cut.
  bool Put(std::string_view bytes) {
    // Written as a comparison against the room left: m_offset starts at 28, which is at most the
    // capacity, and only grows by sizes that fit, so the subtraction never wraps. With capacity
    // 100 and offset 90, 20 bytes do not fit.
    if (bytes.size() > m_capacity - m_offset) {
      // A record is written whole or not at all; an archive is too, since it is put in one call.
      m_cut = true;
      return false;
    }
    // Skips memcpy for empty input, whose data pointer may be null.
    if (bytes.empty()) return true;
    std::memcpy(m_data + m_offset, bytes.data(), bytes.size());
    m_offset += bytes.size();
    return true;
  }

  // Runs the writing of one section; an exception while it is written keeps what was written before it.
  template <class Body>
  void Section(int index, const char* name, Body body) {
    // The section's length is what the body adds from here.
    const std::size_t start = m_offset;
    // Cleared so that a cut in an earlier section is not logged again for this one.
    m_cut = false;
    try {
      body();
    } catch (const std::exception& e) {
      SaveMessage(std::string("Error: menu packet, ") + name + " section: " + e.what() +
                  "; the section keeps what was written before");
    }
    if (m_cut)
      SaveMessage(std::string("Error: menu packet, ") + name + " section does not fit the " +
                  std::to_string(m_capacity) + "-byte data area; it was cut");
    // Stored through memcpy at slot index×4, in the host's byte order, whether the body finished,
    // threw or was cut.
    const auto length = static_cast<int32_t>(m_offset - start);
    std::memcpy(m_data + 4 * index, &length, 4);
  }

  // Includes the 28-byte length table; FillMenuPacket adds the datagram header size to it.
  std::size_t Length() const { return m_offset; }

 private:
  char* m_data;
  std::size_t m_capacity;
  std::size_t m_offset = kMenuPacketLengthBytes;
  bool m_cut = false;
};

// Writes records numbered from 1 for the chosen items, the last one flagged.
template <class Item, class Append>
void PutRecords(TPacketWriter& w, const std::vector<const Item*>& items, Append append) {
  // One buffer is reused for every record, so its capacity grows only once.
  std::string record;
  for (std::size_t i = 0; i < items.size(); ++i) {
    record.clear();
    // `last` refers to the chosen items: with three chosen, the numbers run 1, 2, 3 and only 3 is
    // flagged, whatever the whole list held.
    append(record, static_cast<int>(i + 1), i + 1 == items.size(), *items[i]);
    // The first record that does not fit ends the section, so a cut section has no record flagged
    // last and no gaps in its numbers.
    if (!w.Put(record)) return;
  }
}

// Every item of a list as records.
template <class List, class Append>
void PutList(TPacketWriter& w, const List& list, Append append) {
  std::vector<const typename List::value_type*> items;
  items.reserve(static_cast<std::size_t>(list.Count()));
  for (const auto& item : list) items.push_back(&item);
  PutRecords(w, items, append);
}

void PutArchive(TPacketWriter& w, const TVQ7ZipBytes& zip) {
  // The byte count is FZipSize, taken as 0 when negative and never more than the bytes actually
  // held.
  const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(std::max(zip.FZipSize, 0)), zip.FZipped.size());
  w.Put(std::string_view(reinterpret_cast<const char*>(zip.FZipped.data()), size));
}

void PutWaiterMenu(TPacketWriter& w, const TWaiterMenu& menu, int& menuRecords) {
  // Dish and modifier entries share one set, so an id listed in either part lets an item of either
  // list through.
  const std::unordered_set<int64_t> found(menu.Entries.begin(), menu.Entries.end());
  // IDWasFound: any entry, dish or modifier, lets an item through.
  auto listed = [&found](int32_t sifr) { return found.count(sifr) != 0; };

  w.Section(0, "menu", [&] {
    if (!menu.HasDishes()) return;
    std::vector<const TVQ7DishItem*> chosen;
    bool over = false;
    for (const TVQ7DishItem& item : g_VQ7Menu) {
      // Items whose Dish is 'T' always go; every other dish goes only when its Sifr is listed.
      if (item.Dish != 'T' && !listed(item.Sifr)) continue;
      // The break happens only when a 2501st item qualifies, so exactly 2500 items are sent
      // without a warning.
      if (static_cast<int>(chosen.size()) == kMaxMenuRecords) {
        over = true;
        break;
      }
      chosen.push_back(&item);
    }
    if (over) SaveMessage("Warning: menu is too big, it has been truncated up to 2500 items.");
    // Set before writing, so it counts the chosen items even if the buffer cuts the section; it
    // stays 0 when the waiter has no dishes or the body throws before here.
    menuRecords = static_cast<int>(chosen.size());
    PutRecords(w, chosen, AppendMenuRecord);
  });

  w.Section(1, "modifier", [&] {
    if (!menu.HasModifiers()) return;
    // Modifiers get what the menu left of 3500 records: 2500 dishes leave 1000, and 300 dishes
    // leave 3200.
    const int limit = kMaxMenuAndModiRecords - menuRecords;
    std::vector<const TVQ7ModItem*> chosen;
    bool over = false;
    for (const TVQ7ModItem& item : g_VQ7Mody) {
      // Group modifiers always go; a plain modifier goes only when its Sifr is listed.
      if (item.Group == 0 && !listed(item.Sifr)) continue;
      if (static_cast<int>(chosen.size()) >= limit) {
        over = true;
        break;
      }
      chosen.push_back(&item);
    }
    if (over)
      SaveMessage("Warning: menu and modificators are too big, the modificator number has been truncated up to " +
                  std::to_string(chosen.size()) + " items.");
    PutRecords(w, chosen, AppendModiRecord);
  });
}

}  // namespace

// Resets the menu, so every early return leaves it empty; a negative capacity gives no room.
int32_t ReadPricesArray(const pugi::xml_node& root, int32_t capacity, TWaiterMenu& menu) {
  menu = {};
  const auto room = static_cast<std::size_t>(std::max(capacity, 0));
  const pugi::xml_node dishes = root.first_child();
  // The reply's first child must be Dishes, else nothing is read, modifiers included.
  if (!Named(dishes, "Dishes")) return 0;
  menu.Entries.reserve(std::min<std::size_t>(room, 1024));
  std::unordered_set<int64_t> stored;
  const TComboIndex combos;
  // A listed dish is always appended, even when a combo already added it; each offered dish is
  // appended once. Dishes 10 (offering 20 and 30) then 20 give 10, 20, 30, 20.
  for (const pugi::xml_node& child : dishes.children()) {
    if (menu.Entries.size() >= room) break;
    int64_t ident = 0;
    if (!Number(child, "Ident", ident, "waiter's price list")) continue;
    menu.Entries.push_back(ident);
    stored.insert(ident);
    combos.ForOffered(ident, [&](int32_t offered) {
      // Checked again inside the walk, since one listed combo can add many entries.
      if (menu.Entries.size() >= room) return false;
      if (stored.insert(offered).second) menu.Entries.push_back(offered);
      return true;
    });
  }
  // Counts the combo-offered dishes too, so HasDishes and HasModifiers split the list at this
  // point.
  menu.DishCount = static_cast<int32_t>(menu.Entries.size());
  // Modifiers are read only from the element right after Dishes, and they share whatever room the
  // dishes left.
  const pugi::xml_node modifiers = dishes.next_sibling();
  if (Named(modifiers, "Modifiers")) {
    for (const pugi::xml_node& child : modifiers.children()) {
      if (menu.Entries.size() >= room) break;
      int64_t ident = 0;
      if (Number(child, "Ident", ident, "waiter's price list")) menu.Entries.push_back(ident);
    }
  }
  return static_cast<int32_t>(menu.Entries.size());
}

int32_t LoadPricesArray(const std::string& waiterCode, int32_t capacity, TWaiterMenu& menu) {
  menu = {};
  // The staff check, the remote call and the reading all run under g_vq7CS; the mutex is
  // recursive, so a caller that already holds it does not deadlock.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // An unknown code asks nothing of the POS server.
  if (!g_VQ7PersonalList.GetByCode(waiterCode)) {
    SaveMessage("Warning: menu asked for a waiter code that no waiter has; the menu is sent without dishes");
    return 0;
  }
  const std::string name = Station() + "_" + waiterCode;
  const std::string request = menurequest::WaiterPrices(waiterCode);
  // The name keeps ".xml" inside it as the order's price request does: the dump is call_prices_array_<station>_
  // <waiter>.xml0.xml, beside callprices<visit><order>.xml0.xml.
  SaveVQ7XML("TMP\\call_prices_array_" + name + ".xml", request, 0);
  VQ7Reply reply;
  std::string error;
  // The reply file's name is cut to 200 bytes by os::SafeComponent before it is mapped into TMP.
  if (!VQ7CallToFile(request, os::MapPath("TMP\\" + os::SafeComponent("prices_array_" + name + ".xml", 200)), reply,
                     error)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="GetOrderMenu" for a waiter: )" + error);
    return 0;
  }
  // An unloaded reply returns 0, with the menu still empty from the reset above.
  if (!reply.Loaded()) return 0;
  return ReadPricesArray(reply.Root(), capacity, menu);
}

std::string TablePriceText(const pugi::xml_node& root) {
  // Anything but exactly two children is not a price list.
  if (refreply::ChildCount(root) != 2) return kNoPrices;
  bool truncated = false;
  auto part = [&](const pugi::xml_node& list, const char* name) {
    // A missing or misnamed list counts as empty, "0;".
    if (!Named(list, name)) return std::string("0;");
    std::string pairs;
    int count = 0;
    for (const pugi::xml_node& child : list.children()) {
      int64_t ident = 0;
      int64_t price = 0;
      // An entry whose Ident or Price is not an integer is left out and not counted.
      if (!Number(child, "Ident", ident, "table prices") || !Number(child, "Price", price, "table prices")) continue;
      if (PriceIsTruncated(price, g_iPriceScale)) truncated = true;
      // With a price scale of 100, an entry with Ident 5 and Price 1250 adds "5;12;" (12.5 is a
      // half, rounded to the even 12) and marks the text truncated; a Dishes list of that one
      // entry and an empty Modifiers list give "1;5;12;0;".
      pairs += std::to_string(ident) + ";" + std::to_string(ScalePrice(price)) + ";";
      ++count;
    }
    return std::to_string(count) + ";" + pairs;
  };
  const pugi::xml_node first = root.first_child();
  std::string text = part(first, "Dishes");
  text += part(first.next_sibling(), "Modifiers");
  // One warning covers the whole text, however many prices lost a fraction.
  if (truncated) SaveMessage("Warning: some prices were truncated");
  return text;
}

void LoadNonOrderPrices(const std::string& tableCode, std::string& text) {
  // Set first, so any failure below leaves "0;0".
  text = kNoPrices;
  const std::string replyName = "prices_" + tableCode + ".xml";
  std::string path;
  std::string error;
  if (!CallPos(menurequest::TablePrices(tableCode), replyName, path, error)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="GetOrderMenu" for a table: )" + error);
    return;
  }
  VQ7Reply reply;
  // The reply file is kept whether or not it loaded, but not when the call itself failed.
  if (reply.LoadFile(path)) text = TablePriceText(reply.Root());
  KeepReply(path, replyName);
}

void FillMenuPacket(TDatagramBuffer& dg, const TWaiterMenu* menu, bool archives) {
  // Throws std::length_error before the header is touched when the data area cannot hold the
  // length table.
  TPacketWriter w(dg.Data(), dg.DataCapacity());
  if (archives) {
    w.Section(0, "menu archive", [&] { PutArchive(w, g_VQ7Menu); });
    w.Section(1, "modifier archive", [&] { PutArchive(w, g_VQ7Mody); });
  } else {
    int menuRecords = 0;
    // Without a menu an empty one is used: neither HasDishes nor HasModifiers holds, so sections 0
    // and 1 get length 0.
    PutWaiterMenu(w, menu ? *menu : TWaiterMenu{}, menuRecords);
  }
  w.Section(2, "scheme", [&] { PutList(w, g_VQ7ModySchemes, AppendSchemeRecord); });
  w.Section(3, "course", [&] { PutList(w, g_VQ7Cources, AppendCourceRecord); });
  w.Section(4, "guest type", [&] { PutList(w, g_VQ7GuestTypes, AppendGuestTypeRecord); });
  w.Section(5, "order type", [&] { PutList(w, g_VQ7UnchngOrderTypes, AppendOrderTypeRecord); });
  w.Section(6, "order void", [&] { PutList(w, g_VQ7OrderVoids, AppendOrderVoidRecord); });

  SaveMessage("Fill DTG32");
  TDatagramHeader& header = dg.Header();
  // w.Length() already includes the length table, so FullLength is the header plus the table plus
  // the sections.
  header.FullLength = static_cast<int32_t>(DATAGRAM_HEADER_SIZE + w.Length());
  header.Seq = DATAGRAM_SEQ_REPLY;
  header.ProtocolNo = DATA_PROTOCOL_NO;
}

void VQ7CreateMenuInfo32(int32_t version, TDatagramBuffer& dg, int32_t& length, int32_t priceFlag, int32_t& length2) {
  TRefLockScope scope("VQ7CreateMenuInfo32");
  // Only flag 1 gives the table prices; every other value builds the menu packet.
  if (priceFlag == 1) {
    std::string text;
    // The table code is the datagram's text, and the price text becomes the reply.
    LoadNonOrderPrices(dg.DataText(), text);
    dg.SetReplyText(text);
  } else {
    // When the reread fails nothing is written, and length and length2 keep whatever they held.
    if (!ReadMenu()) return;
    TWaiterMenu menu;
    // The waiter code comes from the header; an empty or failed list still yields a packet with
    // the five other lists.
    LoadPricesArray(DatagramWaiterNum(dg.Header()), kPricesArrayCapacity, menu);
    FillMenuPacket(dg, &menu, false);
  }
  length = length2 = dg.Header().FullLength;
}

void VQ7CreateMenuInfoBig(TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  TRefLockScope scope("VQ7CreateMenuInfoBig");
  // The same reread rule applies here; the packet then carries the archives in place of the
  // waiter's menu.
  if (!ReadMenu()) return;
  FillMenuPacket(dg, nullptr, true);
  length = length2 = dg.Header().FullLength;
}
