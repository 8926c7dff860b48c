// Reading the POS server's reference data into lists: the menu read, the staff read, the on-demand reread and the
// swap of freshly read lists into the shared ones.
#include "server/refdata/RefLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

#include <pugixml.hpp>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/refdata/RefReply.h"
#include "server/refdata/StationPrices.h"
#include "server/refdata/VQ7info.h"

using refreply::ReplyState;

namespace refrequest {
const char* const kCategList =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="CategList" IgnoreEnums="1" OnlyActive="1"/></VQ7Query>)req";
const char* const kMenuItems =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="MenuItems" IgnoreEnums="1" OnlyActive="1" PropMask="items.(Ident,MainParentIdent,Name,AltName,ShortName,Code,VisualType_BColor, VisualType_TextColor, SaleObjectType, QntDecDigits, ModiScheme)" /></VQ7Query>)req";
const char* const kAllMenuItems =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="MenuItems" IgnoreEnums="1" PropMask="items.(Status,Ident,MainParentIdent,Name,AltName,ShortName,Code,VisualType_BColor,VisualType_TextColor,SaleObjectType,QntDecDigits,ModiScheme)" /></VQ7Query>)req";
const char* const kComboComponents =
    R"req(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetParamValue" ParamName="KDSVDUComboComponents"/></VQ7Query>)req";
const char* const kClassification =
    R"req(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetParamValue" ParamName="KDSClassiffication"/></VQ7Query>)req";
const char* const kClassificatorGroups =
    R"req(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="ClassificatorGroups" IgnoreEnums="1" WithChildItems="2" WithMacroProp="1" MacroPropTags="1" OnlyActive="1" PropMask="items.(Ident,Code,Name,AltName,MainParentIdent,NumInGroup,RIChildItems.(ItemIdent))"/></VQ7Query>)req";
const char* const kModiGroups =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="ModiGroups" IgnoreEnums="1" OnlyActive="1" PropMask="items.(Ident,Name,VisualType_BColor,VisualType_TextColor,CommonModifier,RIChildItems.(Ident,Name,Dish,Code,VisualType_BColor,VisualType_TextColor,InputName,MaxOneDish,Flags))" WithChildItems="2"/></VQ7Query>)req";
const char* const kModiSchemes =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="ModiSchemes" IgnoreEnums="1" WithChildItems="2" PropMask="items.(IgnoreDefaultForKitchen,Ident,AutoOpen,Code,Status,RIChildItems.(*))" WithMacroProp="1" /></VQ7Query>)req";
const char* const kGuestTypes =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="GuestTypes" IgnoreEnums="1" WithMacroProp="1" OnlyActive = "1" PropMask="Items.(*)"/></VQ7Query>)req";
const char* const kUnchangeableOrderTypes =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="UnchangeableOrderTypes" IgnoreEnums="1" WithMacroProp="1" OnlyActive = "1" PropMask="Items.(*)"/></VQ7Query>)req";
const char* const kKurses =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Kurses" IgnoreEnums="1" WithMacroProp="1" OnlyActive = "1" PropMask="Items.(*)"/></VQ7Query>)req";
const char* const kOrderVoids =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="OrderVoids" IgnoreEnums="1" WithMacroProp="1" OnlyActive = "1" PropMask="Items.(*)"/></VQ7Query>)req";
const char* const kEmployees =
    R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Employees" IgnoreEnums="1" WithChildItems="0" WithMacroProp="1" PropMask="items.(Ident,Status,Name,AltName,Code,LargeImagePath,genInfoWaite)"/></VQ7Query>)req";
}  // namespace refrequest

namespace {

// Guards only the replaceable call slot below; the call itself runs outside this lock, on the copy
// CurrentPosCall returns.
std::mutex g_posCallLock;

// A function-local static, so the slot exists before any SetRefPosCall or CallPos uses it,
// whatever the order of static initialization.
PosCallFunc& PosCallSlot() {
  static PosCallFunc call;
  return call;
}

// The default exchange: it sets the crypt key from the server settings, then sends the request
// with the transport, which writes the answer to replyFile. A nonzero result means success. An
// exception becomes a false return with its text in `error`.
bool TransportPosCall(const std::string& request, const std::string& replyFile, std::string& error) {
  char errorBuf[256] = {};
  int32_t ok = 0;
  try {
    SetCryptKey(g_VQ7SERV.sServPWD.c_str());
    ok = CallVQ7XMLRPC(g_VQ7SERV.sServIP.c_str(), request.data(), static_cast<int32_t>(request.size()),
                       replyFile.c_str(), errorBuf, sizeof errorBuf);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  error = errorBuf;
  return ok != 0;
}

// Returns a copy made under the lock, so a concurrent SetRefPosCall cannot change the function
// while it runs. An empty slot falls back to TransportPosCall.
PosCallFunc CurrentPosCall() {
  std::lock_guard<std::mutex> lock(g_posCallLock);
  return PosCallSlot() ? PosCallSlot() : PosCallFunc(TransportPosCall);
}

// Every reply file lands in XMLs. The reply name goes through SafeComponent, so it cannot name
// another directory.
std::string ReplyPath(const std::string& replyName) {
  return os::MapPath("XMLs\\" + os::SafeComponent(replyName, 200));
}

// A reply of this read: sent, loaded, and on leaving kept under its name in XMLs.
class Reply {
 public:
  Reply() = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  // m_path is non-empty only after a successful Send, so only a reply that was actually received
  // is renamed to its final name.
  ~Reply() {
    if (!m_path.empty()) KeepReply(m_path, m_name);
  }

  // Sends the request; on a failed exchange logs `failLine` and returns false.
  bool Send(const char* request, const char* replyName, const char* failLine) {
    // The name is set even when sending fails, so the log lines of Load and Items still name the
    // reply.
    m_name = replyName;
    std::string error;
    if (CallPos(request, m_name, m_path, error)) return true;
    // CallPos already clears the path on failure; clearing it here as well keeps the destructor
    // from keeping a file that does not exist.
    m_path.clear();
    SaveMessage(failLine);
    return false;
  }

  ReplyState Load(std::string& error) { return refreply::LoadReply(m_path, m_reply, error); }

  // Loads a reply that the read cannot do without; logs why when it is not usable.
  bool LoadRequired() {
    std::string error;
    switch (Load(error)) {
      case ReplyState::Ok:
        return true;
      case ReplyState::NotLoaded:
        SaveMessage("Error: " + m_name + " reading: " + error);
        return false;
      case ReplyState::ErrorReply:
        SaveMessage("Error: " + m_name + ": the POS server answered with " + error);
        return false;
    }
    // Reached only for a state value outside the three cases; it counts as unusable.
    return false;
  }

  pugi::xml_node Root() const { return m_reply.Root(); }
  const std::string& Name() const { return m_name; }

  // The Items element; logs and gives a null node when the reply has another shape.
  pugi::xml_node Items() const {
    // A null node here stops the caller before it empties any list, so a reply of the wrong shape
    // leaves the earlier data in place.
    const pugi::xml_node items = refreply::ReferenceItems(Root());
    if (!items) SaveMessage("Error: unable to read " + m_name);
    return items;
  }

 private:
  std::string m_name;
  std::string m_path;
  VQ7Reply m_reply;
};

// Runs `read` for every Item of `items`; a record with a value that is not a number is skipped with a log line.
template <class F>
void ForEachItem(const pugi::xml_node& items, const std::string& replyName, F read) {
  // Catching per record means one bad Item costs only that record. Other exceptions leave the loop
  // and reach Guarded, which fails the whole read.
  for (pugi::xml_node item = items.child("Item"); item; item = item.next_sibling("Item")) {
    try {
      read(item);
    } catch (const RefValueError& e) {
      SaveMessage("Error: " + replyName + ": record " + refreply::Text(item, "Ident") + " skipped: " + e.what());
    }
  }
}

// A missing attribute never matches, whatever `value` is.
bool AttrIs(const pugi::xml_node& node, const char* name, const char* value) {
  const auto text = refreply::Attr(node, name);
  return text && *text == value;
}

// The shown dish name as [ALTNAME] Use asks.
std::string ShownName(const pugi::xml_node& item, std::string name) {
  // Example: Use "3" and Use "AltName" both take AltName. "ShortName" or "AltShortName" take the
  // attribute of that name. Any other non-empty value, and "10", keep Name.
  const std::string& use = g_sUseAltName;
  if (use.empty() || use == "0") return name;
  const char* attribute = nullptr;
  bool shortName = false;
  int32_t number = 0;
  if (use[0] >= '0' && use[0] <= '9' && TryDecimal(use, number) && number >= 1 && number <= 9) {
    attribute = "AltName";
  } else if (use == "AltName") {
    attribute = "AltName";
  } else if (use == "ShortName" || use == "AltShortName") {
    attribute = use.c_str();
    shortName = true;
  }
  if (!attribute) return name;
  const auto value = refreply::Attr(item, attribute);
  // An absent or empty alternative leaves the original Name in place.
  if (value && !value->empty()) name = std::string(*value);
  // With a short-name setting, a name longer than 30 characters is replaced by "no name"; it is
  // never cut.
  if (shortName && CutChars(name, 30).size() < name.size()) name = "no name";
  return name;
}

// A dish of the MenuItems reply, or none for an item without identifier or a sale object of type 1.
std::optional<TVQ7DishItem> ReadDish(const pugi::xml_node& item) {
  using namespace refreply;
  const int32_t ident = Int(item, "Ident");
  // Checked first, so an item without identifier produces nothing even when its other attributes
  // are bad.
  if (ident == 0) return std::nullopt;
  TVQ7DishItem dish;
  dish.Sifr = ident;
  dish.Parent = Int(item, "MainParentIdent");
  dish.Name = CutChars(ShownName(item, Text(item, "Name")), kDishNameLen);
  dish.Code = CutChars(Text(item, "Code"), kDishCodeLen);
  dish.crBkg = Color(item, "VisualType_BColor");
  dish.crFg = Color(item, "VisualType_TextColor");
  const int32_t saleObjectType = Int(item, "SaleObjectType");
  // The other attributes are already read at this point, so a type-1 item with a non-number
  // attribute is logged and skipped instead of being dropped quietly.
  if (saleObjectType == 1) return std::nullopt;
  dish.IsCombo = saleObjectType == 2;
  const int32_t digits = Int(item, "QntDecDigits");
  // Only 0 to 3 decimal digits are kept; for example, 5 or -1 becomes 0.
  dish.DigNum = digits >= 0 && digits <= 3 ? digits : 0;
  dish.Dish = 'F';
  dish.ModScheme = Int(item, "ModiScheme");
  dish.ImgSifr = Int(item, "VisualType_Image");
  return dish;
}

// Copy-assigns into a freshly added default item, so the list keeps owning the copy.
void AppendCopy(TVQ7DishList& list, const TVQ7DishItem& item) { *list.Add() = item; }

// One read of the menu reference data into a set of lists.
class MenuRead {
 public:
  MenuRead(TVQ7DishList& dishes, TVQ7DishList& inactive, TVQ7ModList& mody, TVQ7ModSchemeList& schemes,
           TVQ7OrderVoids& voids, TVQ7Cources& cources, TVQ7GuestTypes& guestTypes,
           TVQ7UnchngOrderTypes& orderTypes, bool readComboParam)
      : m_dishes(dishes),
        m_inactive(inactive),
        m_mody(mody),
        m_schemes(schemes),
        m_voids(voids),
        m_cources(cources),
        m_guestTypes(guestTypes),
        m_orderTypes(orderTypes),
        m_readComboParam(readComboParam) {}

  // The order matters. ReadCategories empties the dish list and ReadDishes appends to it, so
  // categories come first. Sorting needs both. Classification groups and PostProcess look dishes
  // up by Sifr, and PostProcess also needs the modifiers and schemes. Any false return stops the
  // read at that step.
  bool Run() {
    const TDateTime now = RefNow();
    m_dishes.FLastUpdate = now;
    // Each step returns false after logging, so the short-circuit stops at the first failing
    // reference.
    if (!ReadCategories(now) || !ReadDishes() || !ReadInactiveDishes() || !SortDishes()) return false;
    // The combo parameter is skipped on the periodic reread, which passes false.
    if (m_readComboParam && !ReadComboParam()) return false;
    int32_t classification = 0;
    if (!ReadClassificationParam(classification)) return false;
    // A classification of 0 or below, or a parameter reply that could not be loaded, leaves every
    // DishCateg at 0.
    if (classification > 0 && !ReadClassificationGroups(classification)) return false;
    if (!ReadModifiers() || !ReadSchemes() || !ReadGuestTypes() || !ReadOrderTypes() || !ReadCources() ||
        !ReadVoids())
      return false;
    if (!PostProcess()) return false;
    // Only with the big menu are station prices applied over the menu and modifier lists; their
    // failure fails the whole read.
    if (g_bUseBigMenu && !LoadStationPrices(m_dishes, m_mody)) return false;
    return true;
  }

 private:
  bool ReadCategories(TDateTime now) {
    Reply reply;
    if (!reply.Send(refrequest::kCategList, "menutree.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="CategList" RefName="CategList")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // Cleared only after the reply is known to be usable, so a failed send or load leaves the
    // earlier menu as it was.
    m_dishes.Clear();
    m_dishes.FLastUpdate = now;
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      using namespace refreply;
      const int32_t ident = Int(item, "Ident");
      if (ident == 0) return;
      TVQ7DishItem category;
      category.Sifr = ident;
      category.Code = CutChars(Text(item, "Code"), kDishCodeLen);
      category.Parent = Int(item, "MainParentIdent");
      category.Dish = 'T';
      category.Name = CutChars(Text(item, "Name"), kDishNameLen);
      category.crBkg = Color(item, "VisualType_BColor");
      category.crFg = Color(item, "VisualType_TextColor");
      // Categories get 'T', and ReadDishes later gives dishes 'F'. MarkRequiredModifiers and
      // AddCommonModifiers tell them apart by this letter.
      AppendCopy(m_dishes, category);
    });
    return true;
  }

  bool ReadDishes() {
    Reply reply;
    if (!reply.Send(refrequest::kMenuItems, "menuitems.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="CategList" RefName="CategList")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      // Appends after the categories that ReadCategories left in the list; it does not clear the
      // list first.
      if (auto dish = ReadDish(item)) AppendCopy(m_dishes, *dish);
    });
    return true;
  }

  bool ReadInactiveDishes() {
    Reply reply;
    if (!reply.Send(refrequest::kAllMenuItems, "allmenuitems.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="CategList" RefName="MenuItems")"))
      return false;
    if (!reply.LoadRequired()) return false;
    // The inactive list is emptied before the Items check, unlike the others, so a reply without
    // Items leaves it empty.
    m_inactive.Clear();
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      const auto status = refreply::Attr(item, "Status");
      // Keeps only items that carry a Status other than "3". Status 3 is the value ReadSchemes and
      // ReadPersonal require of their records.
      if (!status || *status == "3") return;
      if (auto dish = ReadDish(item)) AppendCopy(m_inactive, *dish);
    });
    return true;
  }

  bool SortDishes() {
    try {
      // The sort key is a setting. A code that is not a decimal number fails the menu read,
      // because SortBy throws before reordering anything.
      m_dishes.SortBy(g_iSortMenuBy);
      return true;
    } catch (const RefValueError& e) {
      SaveMessage(std::string("Error: the menu cannot be sorted by code: ") + e.what());
      return false;
    }
  }

  bool ReadComboParam() {
    Reply reply;
    if (!reply.Send(refrequest::kComboComponents, "KDSVDUComboComponents.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="GetParamValue" ParamName="KDSVDUComboComponents")"))
      return false;
    std::string error;
    // The parameter is optional: an unusable reply or a reply without Value returns true and
    // leaves the current setting unchanged.
    if (reply.Load(error) != ReplyState::Ok || !refreply::Has(reply.Root(), "Value")) return true;
    try {
      // Only the low byte is kept; for example, a value of 257 stores 1.
      const int64_t value = refreply::Int64(reply.Root(), "Value");
      // The kitchen export reads this byte from other threads without the reference lock.
      std::atomic_ref<uint8_t>(g_VDU.btShowComboTitle).store(static_cast<uint8_t>(value & 0xFF));
    } catch (const RefValueError& e) {
      SaveMessage("Error: " + reply.Name() + ": " + e.what());
    }
    return true;
  }

  bool ReadClassificationParam(int32_t& classification) {
    Reply reply;
    if (!reply.Send(refrequest::kClassification, "kdsclassiffication.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="GetParamValue" ParamName="KDSClassiffication")"))
      return false;
    // Reset before loading, so every early return reports 0 and the groups step is skipped.
    classification = 0;
    std::string error;
    if (reply.Load(error) != ReplyState::Ok) return true;
    try {
      classification = refreply::Int(reply.Root(), "Value");
    } catch (const RefValueError& e) {
      SaveMessage("Error: " + reply.Name() + ": " + e.what());
    }
    return true;
  }

  bool ReadClassificationGroups(int32_t classification) {
    Reply reply;
    if (!reply.Send(refrequest::kClassificatorGroups, "classificatorgroups.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="GetParamValue" ParamName="KDSClassiffication")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // The item pointers stay valid while the map is used, because the collection never moves its
    // items and nothing is added or removed during the loop.
    std::unordered_map<int32_t, TVQ7DishItem*> dishes;
    for (auto& dish : m_dishes) dishes.emplace(dish.Sifr, &dish);
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      using namespace refreply;
      if (!Has(item, "MainParentIdent")) return;
      const int32_t groupCode = Int(item, "Code");
      // Only groups directly under the configured classification, with exactly one child element
      // (the RIChildItems wrapper), are read. Their grandchildren are the linked dishes.
      if (Int(item, "MainParentIdent") != classification || ChildCount(item) != 1) return;
      for (pugi::xml_node child = item.first_child().first_child(); child; child = child.next_sibling()) {
        if (!Has(child, "ItemIdent")) continue;
        const auto found = dishes.find(Int(child, "ItemIdent"));
        // A dish named by several groups keeps the Code of the last group read.
        if (found != dishes.end()) found->second->DishCateg = groupCode;
      }
    });
    return true;
  }

  bool ReadModifiers() {
    Reply reply;
    if (!reply.Send(refrequest::kModiGroups, "modifiers.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="ModiSchemes")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // Like the dishes, the list is cleared only after the reply is usable.
    m_mody.Clear();
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      using namespace refreply;
      const int32_t ident = Int(item, "Ident");
      if (ident == 0) return;
      TVQ7ModItem group;
      group.Sifr = ident;
      group.Group = 1;
      group.Name = CutChars(Text(item, "Name"), kModNameLen);
      group.crBkg = Color(item, "VisualType_BColor");
      group.crFg = Color(item, "VisualType_TextColor");
      group.Common = Bool(item, "CommonModifier");
      *m_mody.Add() = group;
      // A group without exactly one RIChildItems child stays in the list with no modifiers.
      if (ChildCount(item) != 1 || std::strcmp(item.first_child().name(), "RIChildItems") != 0) return;
      for (pugi::xml_node child = item.first_child().child("TModifier"); child;
           child = child.next_sibling("TModifier")) {
        try {
          // Caught per modifier, so one bad modifier drops only itself and not its group or its
          // siblings.
          ReadModifier(child, ident);
        } catch (const RefValueError& e) {
          SaveMessage("Error: " + reply.Name() + ": modifier " + Text(child, "Ident") + " skipped: " + e.what());
        }
      }
    });
    // Per the list's rule, only sort value 2 reorders the list; the code sort leaves modifiers in
    // reply order.
    m_mody.SortBy(g_iSortMenuBy);
    return true;
  }

  void ReadModifier(const pugi::xml_node& node, int32_t groupIdent) {
    using namespace refreply;
    const int32_t ident = Int(node, "Ident");
    // A modifier without identifier is dropped silently, the same way groups are.
    if (ident == 0) return;
    TVQ7ModItem modifier;
    modifier.Sifr = ident;
    modifier.Parent = groupIdent;
    modifier.Name = CutChars(Text(node, "Name"), kModNameLen);
    modifier.Code = CutChars(Text(node, "Code"), kModCodeLen);
    modifier.crBkg = Color(node, "VisualType_BColor");
    modifier.crFg = Color(node, "VisualType_TextColor");
    modifier.Dish = Int(node, "Dish");
    const auto inputName = Attr(node, "InputName");
    modifier.VarName = inputName && *inputName != "0";
    modifier.MaxUse = Int(node, "MaxOneDish");
    // MaxOneDish is kept only when Flags is absent or has bit 64 set. For example, Flags 65 keeps
    // it and Flags 1 turns it to 0.
    if (Has(node, "Flags") && (Int(node, "Flags") & 64) == 0) modifier.MaxUse = 0;
    *m_mody.Add() = modifier;
  }

  bool ReadSchemes() {
    Reply reply;
    if (!reply.Send(refrequest::kModiSchemes, "modischemes.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="ModiSchemes")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // Cleared only after the reply is usable, so a failed read leaves the earlier schemes.
    m_schemes.Clear();
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      using namespace refreply;
      const int32_t ident = Int(item, "Ident");
      // Only schemes with Status "3" and a nonzero Ident are loaded.
      if (ident == 0 || !AttrIs(item, "Status", "3")) return;
      TVQ7ModSchemeItem scheme;
      scheme.Ident = ident;
      scheme.Code = CutChars(Text(item, "Code"), kSchemeCodeLen);
      scheme.AutoOpen = Bool(item, "AutoOpen");
      scheme.IgnoreDefaultForKitchen = Bool(item, "IgnoreDefaultForKitchen");
      if (ChildCount(item) == 1 && std::strcmp(item.first_child().name(), "RIChildItems") == 0) {
        for (pugi::xml_node child = item.first_child().first_child(); child; child = child.next_sibling()) {
          // At most kSchemeDetailsFromPos (19) details come from the server. That leaves the last
          // of the kSchemeDetailSlots (20) slots for the combo marker AddCommonModifiers may
          // append.
          if (scheme.DetailNumber >= kSchemeDetailsFromPos) break;
          const int32_t group = Int(child, "ModiGroup");
          if (group == 0) continue;
          // A group without Flags writes its slot without taking it; the next group overwrites it.
          TVQ7ModSchemeDetail& slot = scheme.Detailes[static_cast<std::size_t>(scheme.DetailNumber)];
          slot.ModiGroup = group;
          if (!Has(child, "Flags")) continue;
          const int32_t flags = Int(child, "Flags");
          // Flags bit 1 enables UpLimit and bit 2 enables DownLimit. For example, Flags 2 gives
          // UpLimit 0 and DownLimit from the reply.
          slot.UpLimit = (flags & 1) ? Int(child, "UpLimit") : 0;
          slot.DownLimit = (flags & 2) ? Int(child, "DownLimit") : 0;
          slot.DefaultModifier = Int(child, "DefaultModifier");
          slot.ReplaceDefModifier = static_cast<uint8_t>(Int(child, "ReplaceDefModifier") & 0xFF);
          ++scheme.DetailNumber;
        }
      }
      *m_schemes.Add() = scheme;
    });
    return true;
  }

  // A list reply of the simple kinds: the list is emptied and every Item read by `read`.
  template <class List, class F>
  bool ReadSimpleList(const char* request, const char* replyName, const char* failLine, List& list, F read) {
    Reply reply;
    if (!reply.Send(request, replyName, failLine)) return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // The list is cleared only after a usable reply, so a failed send or load leaves its earlier
    // items.
    list.Clear();
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) { read(item, list); });
    return true;
  }

  bool ReadGuestTypes() {
    return ReadSimpleList(refrequest::kGuestTypes, "guesttypes.xml",
                          R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="GuestsTypes")", m_guestTypes,
                          [](const pugi::xml_node& item, TVQ7GuestTypes& list) {
                            TVQ7GuestTypeItem guestType;
                            guestType.Ident = refreply::Int(item, "Ident");
                            guestType.Name = refreply::Text(item, "Name");
                            *list.Add() = guestType;
                          });
  }

  bool ReadOrderTypes() {
    return ReadSimpleList(refrequest::kUnchangeableOrderTypes, "unchordertypes.xml",
                          R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="UnchangableOrderTypes")",
                          m_orderTypes, [](const pugi::xml_node& item, TVQ7UnchngOrderTypes& list) {
                            TVQ7UnchngOrderTypeItem orderType;
                            orderType.Ident = refreply::Int(item, "Ident");
                            orderType.Name = refreply::Text(item, "Name");
                            orderType.Code = refreply::Text(item, "Code");
                            *list.Add() = orderType;
                          });
  }

  bool ReadCources() {
    return ReadSimpleList(refrequest::kKurses, "cources.xml",
                          R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="Kurses")", m_cources,
                          [](const pugi::xml_node& item, TVQ7Cources& list) {
                            using namespace refreply;
                            // Only courses whose Manually attribute is exactly "1" are listed.
                            if (!AttrIs(item, "Manually", "1")) return;
                            TVQ7CourceItem cource;
                            cource.Ident = Int(item, "Ident");
                            cource.Draft = Bool(item, "Draft");
                            cource.DelayCooking = Bool(item, "DelayCooking");
                            cource.Name = Text(item, "Name");
                            cource.Code = Text(item, "Code");
                            cource.SortNum = Text(item, "SortNum");
                            *list.Add() = cource;
                          });
  }

  bool ReadVoids() {
    return ReadSimpleList(refrequest::kOrderVoids, "ordervoids.xml",
                          R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="OrderVoids")", m_voids,
                          [](const pugi::xml_node& item, TVQ7OrderVoids& list) {
                            const auto impl = refreply::Attr(item, "ImplOnDishVoid");
                            // A reason is listed only when ImplOnDishVoid is present and not "0".
                            if (!impl || *impl == "0") return;
                            TVQ7OrderVoidItem reason;
                            reason.Name = refreply::Text(item, "Name");
                            reason.Code = refreply::Text(item, "Code");
                            *list.Add() = reason;
                          });
  }

  bool PostProcess() {
    try {
      // Courses are sorted here and not during reading, so that every SortNum is present first. A
      // SortNum that is not a decimal number fails the whole menu read.
      m_cources.SortBySortNum();
    } catch (const RefValueError& e) {
      SaveMessage(std::string("Error: the courses cannot be ordered: ") + e.what());
      return false;
    }
    // Marks are taken from the details as read. The details AddCommonModifiers adds all have
    // DownLimit 0, so they could not add marks.
    MarkRequiredModifiers();
    AddCommonModifiers();
    return true;
  }

  // A dish whose scheme has a group with a lower limit above 0 becomes 'L'.
  void MarkRequiredModifiers() {
    std::unordered_set<int32_t> requiring;
    for (const auto& scheme : m_schemes) {
      // The count is clamped to the array size before the Detailes array is indexed.
      const int details = std::min(scheme.DetailNumber, kSchemeDetailSlots);
      for (int i = 0; i < details; ++i)
        if (scheme.Detailes[static_cast<std::size_t>(i)].DownLimit > 0) requiring.insert(scheme.Ident);
    }
    // Example: if scheme 7 has a detail with DownLimit 1, every dish with ModScheme 7 becomes 'L'.
    // Categories keep 'T'.
    for (auto& dish : m_dishes)
      if (dish.Dish != 'T' && requiring.count(dish.ModScheme)) dish.Dish = 'L';
  }

  void AddCommonModifiers() {
    std::vector<const TVQ7ModItem*> commonGroups;
    // Common groups are the top-level group records (Parent 0, Group set) flagged Common.
    for (const auto& modifier : m_mody)
      if (modifier.Parent == 0 && modifier.Group != 0 && modifier.Common) commonGroups.push_back(&modifier);
    // Without common groups nothing is added: schemes, modifier links and dish schemes all stay as
    // read, and no common scheme is created.
    if (commonGroups.empty()) return;

    std::unordered_set<int32_t> comboSchemes;
    // A scheme used by any combo dish counts as a combo scheme and gets the marker instead of the
    // common groups.
    for (const auto& dish : m_dishes)
      if (dish.IsCombo) comboSchemes.insert(dish.ModScheme);
    const TVQ7ModSchemeDetail comboMarker{1, 0, 0, 0, 0};
    for (const TVQ7ModItem* group : commonGroups) {
      for (auto& scheme : m_schemes) {
        int& count = scheme.DetailNumber;
        if (comboSchemes.count(scheme.Ident)) {
          // The marker is added once: each further common group finds it in the last slot and
          // skips. It may take the 20th slot.
          const bool marked = count > 0 && scheme.Detailes[static_cast<std::size_t>(count - 1)] == comboMarker;
          if (!marked && count < kSchemeDetailSlots) scheme.Detailes[static_cast<std::size_t>(count++)] = comboMarker;
          continue;
        }
        // Ordinary schemes take common groups only up to 19 details.
        if (count >= kSchemeDetailsFromPos) continue;
        bool named = false;
        for (int i = 0; i < count; ++i) named = named || scheme.Detailes[static_cast<std::size_t>(i)].ModiGroup == group->Sifr;
        // Example: a scheme with details for groups 5 and 3, and common groups 5 and 9. Group 5 is
        // already named, so only 9 is appended, and the count becomes 3.
        if (!named) scheme.Detailes[static_cast<std::size_t>(count++)] = TVQ7ModSchemeDetail{group->Sifr, 0, 0, 0, 0};
      }
    }

    // This lookup runs after the scheme loop, so modifiers copy each linked dish's ModScheme as
    // read. The common-scheme default is applied to dishes below, after this copy.
    std::unordered_map<int32_t, const TVQ7DishItem*> dishes;
    for (const auto& dish : m_dishes) dishes.emplace(dish.Sifr, &dish);
    for (auto& modifier : m_mody) {
      // Groups (Parent 0) and modifiers not linked to a dish keep ModSchm 0. A Dish identifier
      // missing from the menu also leaves 0.
      if (modifier.Parent == 0 || modifier.Dish == 0) continue;
      const auto found = dishes.find(modifier.Dish);
      if (found != dishes.end()) modifier.ModSchm = found->second->ModScheme;
    }

    // Added after the loop above, so the common scheme itself never receives the common groups a
    // second time or a combo marker.
    TVQ7ModSchemeItem* common = m_schemes.Add();
    common->Ident = g_iCommonSchemeIdent;
    for (const TVQ7ModItem* group : commonGroups) {
      if (common->DetailNumber >= kSchemeDetailsFromPos) break;
      common->Detailes[static_cast<std::size_t>(common->DetailNumber++)] = TVQ7ModSchemeDetail{group->Sifr, 0, 0, 0, 0};
    }

    // Categories also carry ModScheme 0, so they too get the common scheme identifier.
    for (auto& dish : m_dishes)
      if (dish.ModScheme == 0) dish.ModScheme = g_iCommonSchemeIdent;
  }

  TVQ7DishList& m_dishes;
  TVQ7DishList& m_inactive;
  TVQ7ModList& m_mody;
  TVQ7ModSchemeList& m_schemes;
  TVQ7OrderVoids& m_voids;
  TVQ7Cources& m_cources;
  TVQ7GuestTypes& m_guestTypes;
  TVQ7UnchngOrderTypes& m_orderTypes;
  bool m_readComboParam;
};

// Runs a read; anything it did not foresee fails the read with a log line instead of leaving it.
template <class F>
bool Guarded(const char* what, F read) {
  // Catches every exception, so no failure escapes a read; all of them become false with one log
  // line.
  try {
    return read();
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error: ") + what + ": " + e.what());
  } catch (...) {
    SaveMessage(std::string("Error: ") + what + ": unknown error");
  }
  return false;
}

}  // namespace

void SetRefPosCall(PosCallFunc call) {
  std::lock_guard<std::mutex> lock(g_posCallLock);
  // An empty function makes CurrentPosCall use the transport again.
  PosCallSlot() = std::move(call);
}

bool CallPos(const std::string& request, const std::string& replyName, std::string& path, std::string& error) {
  static std::atomic<unsigned> counter{0};
  // The process id and the atomic counter give each call its own temporary file. Concurrent reads
  // of the same reply cannot write into each other's file; the final name is taken only by
  // KeepReply.
  path = ReplyPath(replyName) + ".~" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
  const PosCallFunc call = CurrentPosCall();
  if (call(request, path, error)) return true;
  // A failed call may leave a partial file; it is removed, and the cleared path tells Reply there
  // is nothing to keep.
  std::remove(path.c_str());
  path.clear();
  return false;
}

void KeepReply(const std::string& path, const std::string& replyName) {
  // Renaming replaces the kept copy from an earlier read. If the rename fails, the temporary file
  // is deleted so it does not pile up.
  if (std::rename(path.c_str(), ReplyPath(replyName).c_str()) != 0) std::remove(path.c_str());
}

void TVQ7MenuLists::Clear() {
  Dishes.Clear();
  // The zip buffers are emptied too. An empty vector always fits, so SetZipped just clears them.
  Dishes.SetZipped({});
  InactiveDishes.Clear();
  InactiveDishes.SetZipped({});
  ModyList.Clear();
  ModyList.SetZipped({});
  ModySchemes.Clear();
  OrderVoids.Clear();
  Cources.Clear();
  GuestTypes.Clear();
  UnchngOrderTypes.Clear();
}

bool Read_Menu(TVQ7DishList& Dishes, TVQ7DishList& InactiveDishes, TVQ7ModList& ModyList,
               TVQ7ModSchemeList& ModySchemes, TVQ7OrderVoids& OrderVoids, TVQ7Cources& Cources,
               TVQ7GuestTypes& GuestTypes, TVQ7UnchngOrderTypes& UnchngOrderTypes) {
  // This reads directly into the caller's lists and includes the combo parameter. On failure the
  // lists may be left partly refreshed, since each step clears its own list.
  return Guarded("menu read", [&] {
    return MenuRead(Dishes, InactiveDishes, ModyList, ModySchemes, OrderVoids, Cources, GuestTypes,
                    UnchngOrderTypes, true)
        .Run();
  });
}

bool Read_Menu(TVQ7MenuLists& l) {
  return Read_Menu(l.Dishes, l.InactiveDishes, l.ModyList, l.ModySchemes, l.OrderVoids, l.Cources, l.GuestTypes,
                   l.UnchngOrderTypes);
}

bool MenuNeedsReread(TDateTime now, TDateTime lastUpdate, int32_t refUpdateTime) {
  const double age = now - lastUpdate;
  // The age is in days; an age of one day or less never asks for a reread.
  if (!(age > 1.0)) return false;
  // The time-of-day part of the age in whole seconds, from the age rounded to milliseconds.
  const double fraction = age - std::floor(age);
  const auto milliseconds = static_cast<int64_t>(std::llround(fraction * 86400000.0)) % 86400000;
  // Only the part beyond whole days is compared. Example: an age of 1.5 days gives fraction 0.5,
  // which is 43,200,000 ms or 43,200 s, so the reread happens when refUpdateTime is below 43,200.
  return milliseconds / 1000 > refUpdateTime;
}

bool ReadMenu() {
  // The recursive lock is held for the whole reread, including the POS exchanges. SwapInMenuLists
  // takes the same lock again without blocking.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TDateTime now = RefNow();
  if (!MenuNeedsReread(now, g_VQ7Menu.FLastUpdate, g_VQ7SERV.iRefUpdateTime)) return true;
  // The time is stamped before reading, so a failed reread is not retried on every call and waits
  // for the next interval.
  g_VQ7Menu.FLastUpdate = now;
  TVQ7MenuLists fresh;
  const bool ok = Guarded("menu reread", [&] {
    return MenuRead(fresh.Dishes, fresh.InactiveDishes, fresh.ModyList, fresh.ModySchemes, fresh.OrderVoids,
                    fresh.Cources, fresh.GuestTypes, fresh.UnchngOrderTypes, false)
        .Run();
  });
  // Only a complete read replaces the shared lists. A failure leaves them untouched, and the
  // partly read lists are discarded with `fresh`.
  if (ok) SwapInMenuLists(fresh);
  // After the swap, `fresh` holds the previous lists and frees them when it leaves scope, while
  // the lock is still held. Item pointers from the old lists stop being valid then.
  return ok;
}

bool ReadPersonal(TVQ7PersonalList& Personal) {
  return Guarded("staff read", [&] {
    Reply reply;
    if (!reply.Send(refrequest::kEmployees, "personal.xml",
                    R"(Error: CallVQ7XMLRPC on CMD="Employees" RefName="Employees")"))
      return false;
    if (!reply.LoadRequired()) return false;
    const pugi::xml_node items = reply.Items();
    if (!items) return false;
    // The server version is logged only when the list was empty before, such as on the first staff
    // read.
    const bool hadWaiters = !Personal.Empty();
    // Cleared only after a usable reply, so a failed read keeps the earlier staff.
    Personal.Clear();
    Personal.FLastUpdate = RefNow();
    if (!hadWaiters) SaveMessage("VQ7 ServerVersion: " + refreply::Text(reply.Root(), "ServerVersion"));
    ForEachItem(items, reply.Name(), [&](const pugi::xml_node& item) {
      using namespace refreply;
      const int32_t ident = Int(item, "Ident");
      // Only staff with Status "3", a nonzero Ident and a Code attribute become waiters; every one
      // gets Ptype 'W'.
      if (!AttrIs(item, "Status", "3") || ident == 0 || !Has(item, "Code")) return;
      TVQ7PersonalItem* waiter = Personal.Add();
      waiter->Ident = ident;
      waiter->Code = CutChars(Text(item, "Code"), kWaiterCodeLen);
      waiter->Ptype = 'W';
      waiter->WName = CutChars(Text(item, "Name"), kWaiterWNameLen);
      // Name is WName cut to 40 bytes on a character boundary. WName itself is cut to 80
      // characters first.
      waiter->Name = CutBytes(waiter->WName, kWaiterNameBytes);
    });
    return true;
  });
}

void SwapInMenuLists(TVQ7MenuLists& fresh) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  auto swapZip = [](TVQ7ZipBytes& a, TVQ7ZipBytes& b) {
    a.FZipped.swap(b.FZipped);
    std::swap(a.FZipSize, b.FZipSize);
  };
  // Only the item vectors and zip bytes change hands. FLastUpdate of the shared lists is not
  // swapped; ReadMenu sets it itself.
  g_VQ7Menu.Slots().swap(fresh.Dishes.Slots());
  swapZip(g_VQ7Menu, fresh.Dishes);
  g_VQ7InactiveMenuItems.Slots().swap(fresh.InactiveDishes.Slots());
  swapZip(g_VQ7InactiveMenuItems, fresh.InactiveDishes);
  g_VQ7Mody.Slots().swap(fresh.ModyList.Slots());
  swapZip(g_VQ7Mody, fresh.ModyList);
  g_VQ7ModySchemes.Slots().swap(fresh.ModySchemes.Slots());
  g_VQ7OrderVoids.Slots().swap(fresh.OrderVoids.Slots());
  g_VQ7Cources.Slots().swap(fresh.Cources.Slots());
  g_VQ7GuestTypes.Slots().swap(fresh.GuestTypes.Slots());
  g_VQ7UnchngOrderTypes.Slots().swap(fresh.UnchngOrderTypes.Slots());
}

void SwapInStaff(TVQ7PersonalList& fresh) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  std::unordered_map<int32_t, const TVQ7PersonalItem*> previous;
  // A lookup by Ident over the current shared list; its pointers stay valid because the list is
  // not changed until the swap at the end.
  for (const auto& waiter : g_VQ7PersonalList) previous.emplace(waiter.Ident, &waiter);
  for (auto& waiter : fresh) {
    const auto found = previous.find(waiter.Ident);
    // A waiter new to this refresh keeps zero rights and no tables.
    if (found == previous.end()) continue;
    const TVQ7PersonalItem& before = *found->second;
    waiter.Operations = before.Operations;
    // Only the tables in use: the slots beyond TableCount mean nothing, and the lock is held here.
    const int tables = std::clamp(before.TableCount, 0, kWaiterTableSlots);
    std::copy_n(before.Tables.begin(), tables, waiter.Tables.begin());
    // TableCount is copied unclamped, while at most kWaiterTableSlots entries are copied.
    waiter.TableCount = before.TableCount;
  }
  // `fresh` ends up holding the previous waiters; they are freed when the caller's list is cleared
  // or destroyed.
  g_VQ7PersonalList.Slots().swap(fresh.Slots());
  // The timestamp is swapped along with the items, so the shared list shows the refresh time set
  // by ReadPersonal.
  std::swap(g_VQ7PersonalList.FLastUpdate, fresh.FLastUpdate);
}
