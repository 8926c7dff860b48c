// Loading the menu files into the handheld's menu model, its lookups, and the availability and limit rules the
// order dialog and the menu panel rely on.
#include "client/core/MenuModel.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

#include "client/core/LocalFiles.h"
#include "client/core/Log.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"

namespace {

// The number of fields in one record of MENU7.TXT and of MODI7.TXT; the readers take field 0 and
// then the rest.
constexpr int kMenuFields = 14;
constexpr int kModiFields = 13;

// Messages of the status line.
constexpr int kMsgMenuCorrupted = 79;
constexpr int kMsgMenuUnstorable = 83;
constexpr int kMsgModiUnstorable = 84;

// Raised when a record cannot be stored (its running number is beyond the vector sized for the file).
struct StoreFailure : std::runtime_error {
  // LoadFilesFrom catches this as a std::exception, together with allocation failures, and deletes
  // the file.
  StoreFailure() : std::runtime_error("a record beyond the sized vector") {}
};

// Counts lines by reading to the end of the data. An openable file counts at least 1; -1 means the
// file could not be opened. The count only sizes the record vectors.
int LineCount(const std::string& path) {
  CTextFileReader reader;
  if (!reader.Open(path)) return -1;
  int count = 0;
  for (;;) {
    reader.NextLine();
    ++count;
    if (reader.IsEndOfData()) return count;
  }
}

// Equal colours would hide the text, so they fall back to white on black; for example, bk = fg =
// 0x000000FF gives kMenuWhite and kMenuBlack.
void Colours(uint32_t bk, uint32_t fg, uint32_t& bkColor, uint32_t& fgColor) {
  bkColor = bk;
  fgColor = fg;
  if (bk == fg) {
    bkColor = kMenuWhite;
    fgColor = kMenuBlack;
  }
}

// Succeeds only when the conversion returns a positive count; the name is cut to 80 char16_t.
bool DecodeName(const char* utf8, std::size_t length, char16_t (&name)[80]) {
  return Utf8ToWide(name, 80, utf8, static_cast<int>(length)) > 0;
}

void LogSkipped(const char* file, int number, const char* why) {
  char line[160];
  std::snprintf(line, sizeof line, "%s: record %d skipped: %s", file, number, why);
  LogMessage(line, LOG_LOCAL_FILES);
}

// A null scheme has no minimum; a scheme has one when any group in use has a non-zero minCount.
bool SchemeHasMinimum(const CModifierScheme* scheme) {
  if (!scheme) return false;
  for (int i = 0; i < scheme->count; ++i)
    if (scheme->groups[i].minCount) return true;
  return false;
}

// The scheme must be non-null; the only caller checks this first.
bool SchemeHasGroupWithoutMinimum(const CModifierScheme* scheme) {
  for (int i = 0; i < scheme->count; ++i)
    if (!scheme->groups[i].minCount) return true;
  return false;
}

}  // namespace

// ---- CModifierScheme ----

const CSchemeGroup* CModifierScheme::FindGroupEntry(int32_t group) const {
  const int i = IndexOfGroup(group);
  return i < 0 ? nullptr : &groups[i];
}

// The loop stops at kMaxGroups as well as at count, so a count above 20 cannot read past the
// array.
int CModifierScheme::IndexOfGroup(int32_t group) const {
  for (int i = 0; i < std::min(count, kMaxGroups); ++i)
    if (groups[i].group == group) return i;
  return -1;
}

// ---- loading ----

int CMenuModel::LoadFiles() { return LoadFilesFrom(TempFolderPath()); }

// The probe comes first, so a missing menu returns 0 and leaves the current model untouched. Only
// after it does Clear run, and the order is menu, modifiers, schemes, because a menu can stand
// without the other two.
int CMenuModel::LoadFilesFrom(const std::string& folder) {
  const std::string menuPath = folder + "MENU7.TXT";
  const std::string modiPath = folder + "MODI7.TXT";
  {
    CTextFileReader probe;
    if (!probe.Open(menuPath)) return 0;  // no menu yet: the model stays as it is
  }
  Clear();
  try {
    switch (ReadMenuFile(menuPath)) {
      case ReadResult::kOk:
        break;
      case ReadResult::kCorrupt:
        StatusShowError(GetString(kMsgMenuCorrupted));
        Clear();
        return 0;
      // The file opened for the probe but not for counting or reading, so the model is emptied
      // without a message.
      case ReadResult::kMissing:
        Clear();
        return 0;
    }
  } catch (const std::exception&) {  // memory, or a record that cannot be stored
    StatusShowError(GetString(kMsgMenuUnstorable));
    std::remove(menuPath.c_str());  // the next log-in downloads the menu again
    Clear();
    return 0;
  }
  try {
    switch (ReadModiFile(modiPath)) {
      case ReadResult::kMissing:
        // The menu is kept and the model holds no modifiers or schemes.
        return 1;  // a menu without modifiers
      case ReadResult::kCorrupt:
        Clear();  // the file vanished between counting and reading
        return 0;
      case ReadResult::kOk:
        break;
    }
    // Scheme problems never fail the load; reading just stops, and the schemes read so far stay.
    ReadSchemeFile(folder + "MODSC7.TXT");
  } catch (const std::exception&) {
    StatusShowError(GetString(kMsgModiUnstorable));
    std::remove(modiPath.c_str());
    Clear();
    return 0;
  }
  return 1;
}

// The maps hold pointers into the vectors, so everything is emptied together and the model is
// never left half cleared.
void CMenuModel::Clear() {
  m_itemMap.clear();
  m_children.clear();
  m_codeMap.clear();
  m_items.clear();
  m_modifierMap.clear();
  m_groups.clear();
  m_modifiers.clear();
  m_schemes.clear();
  m_itemEstimate = 0;
  m_modifierEstimate = 0;
}

// The slots are sized once from the line count, about 12 lines per record plus 10 spare; 120 lines
// give 11 + 10 = 21 slots. The vector is never resized afterwards, which keeps the pointers in the
// maps valid.
CMenuModel::ReadResult CMenuModel::ReadMenuFile(const std::string& path) {
  const int lines = LineCount(path);
  if (lines < 0) return ReadResult::kMissing;
  m_itemEstimate = lines / 12 + 1;
  m_items.assign(static_cast<std::size_t>(m_itemEstimate) + 10, CMenuItem{});

  CTextFileReader reader;
  if (!reader.Open(path)) return ReadResult::kMissing;
  CRecordFields f(reader);
  int running = 1;
  for (;;) {
    f.Begin();
    if (!f.Read(1)) {
      // A stop at the record end with no field read means a blank record; a stop at the end of
      // data means the last record never came.
      if (f.LastStop() == CRecordFields::kRecordEnd) continue;  // an empty record: nothing to read
      return ReadResult::kCorrupt;                               // the data ends before the last record
    }
    const bool complete = f.Read(kMenuFields - 1);
    if (!complete) {
      if (f.LastStop() == CRecordFields::kEndOfData) return ReadResult::kCorrupt;
      // A short record is passed over to its end and kept in order (it is then logged as skipped);
      // only a record cut by the end of data is corrupt.
      f.SkipRest();
      if (f.LastStop() == CRecordFields::kEndOfData) return ReadResult::kCorrupt;
    } else if (!f.RecordEnds()) {
      return ReadResult::kCorrupt;
    }
    // A '1' in field 1 marks the last record; the loop ends only there, so data without that mark
    // reads as corrupt.
    const bool last = f.Count() >= 2 && f[1][0] == '1';
    int32_t number = 0;
    // Record numbers must run 1, 2, 3 and so on. A record that is out of step is ignored without
    // moving the counter and without a log line, and record n lands in slot n - 1.
    if (ParseInt32(f[0], number) && number == running) {
      ++running;
      // Record 22 in the 21-slot example above ends the load instead of growing the vector.
      if (number - 1 >= static_cast<int32_t>(m_items.size())) throw StoreFailure{};
      CMenuItem item;
      int32_t ident = 0, price = 0, parent = 0, scheme = 0, picture = 0, digits = 0;
      uint32_t bk = 0, fg = 0;
      const char* why = nullptr;
      if (!complete)
        why = "the record ends early";
      else if (!ParseInt32(f[2], ident) || !ParseInt32(f[4], price) || !ParseInt32(f[7], parent) ||
               !ParseInt32(f[8], scheme) || !ParseInt32(f[9], picture) || !ParseColour(f[10], bk) ||
               !ParseColour(f[11], fg) || !ParseInt32(f[12], digits))
        why = "a number field is malformed";
      else if (!DecodeName(f[3], f.Length(3), item.name))
        why = "the name is not UTF-8";
      if (why) {
        LogSkipped("MENU7.TXT", number, why);
      } else {
        item.ident = ident;
        item.price = price;
        DeviceToWideString(f[5], item.code, 12);
        // The type is the first character of field 6, as in 'T' for a folder.
        item.type = static_cast<uint8_t>(f[6][0]);
        item.parent = parent;
        item.scheme = scheme;
        item.picture = picture;
        Colours(bk, fg, item.bkColor, item.fgColor);
        item.digits = digits;
        // Any first character but '0' makes a combo.
        item.combo = f[13][0] != '0';
        // A skipped record leaves its slot with ident 0, which every later pass treats as empty.
        m_items[static_cast<std::size_t>(number - 1)] = item;
      }
    }
    if (last) break;
  }
  // Pruning marks items with ident 0, so it must run before IndexItems puts anything into the
  // maps.
  PruneFolders();
  IndexItems();
  return ReadResult::kOk;
}

void CMenuModel::PruneFolders() {
  // One top-level folder holding the whole menu is dissolved: its children come to the top.
  CMenuItem* top = nullptr;
  int topCount = 0;
  for (auto& item : m_items)
    if (item.ident != 0 && item.parent == 0) {
      top = &item;
      ++topCount;
    }
  // For example, if folder 5 is the only item with parent 0, it disappears and the items with
  // parent 5 get parent 0.
  if (topCount == 1 && top->IsFolder()) {
    const int32_t folder = top->ident;
    top->ident = 0;
    for (auto& item : m_items)
      if (item.ident != 0 && item.parent == folder) item.parent = 0;
  }

  // Folders that hold nothing go, and with them folders that held only such folders.
  std::unordered_map<int32_t, int> childCount;
  // The number of live items per parent identifier, folders and dishes alike.
  for (const auto& item : m_items)
    if (item.ident != 0) ++childCount[item.parent];
  std::unordered_map<int32_t, CMenuItem*> folders;
  std::vector<CMenuItem*> empty;
  for (auto& item : m_items)
    if (item.ident != 0 && item.IsFolder()) {
      folders.emplace(item.ident, &item);
      if (childCount[item.ident] == 0) empty.push_back(&item);
    }
  // Removing a folder lowers its parent's count, and a parent reaching 0 is queued in turn. If
  // folder A holds only folder B and B is empty, B goes, A's count drops from 1 to 0, and A goes.
  while (!empty.empty()) {
    CMenuItem* folder = empty.back();
    empty.pop_back();
    // A folder can be queued while already removed; the zeroed ident shows this.
    if (folder->ident == 0) continue;
    folder->ident = 0;
    const auto parent = folders.find(folder->parent);
    if (parent != folders.end() && --childCount[folder->parent] == 0 && parent->second->ident != 0)
      empty.push_back(parent->second);
  }

  // A folder among its own ancestors can never be reached from the top and would make every walk endless; the
  // walks stop at it (FolderHasAvailableEntry), and the log says so once.
  for (auto& [ident, folder] : folders) {
    if (folder->ident == 0) continue;
    // Walks up the parents from each folder. Meeting an identifier twice is a cycle, which is
    // logged and ends the whole check, so at most one line is written per load.
    std::unordered_set<int32_t> seen{ident};
    for (int32_t up = folder->parent; up != 0;) {
      if (!seen.insert(up).second) {
        char line[120];
        std::snprintf(line, sizeof line, "MENU7.TXT: folder %d lies in a cycle of folders", static_cast<int>(up));
        LogMessage(line, LOG_LOCAL_FILES);
        return;
      }
      const auto next = folders.find(up);
      if (next == folders.end() || next->second->ident == 0) break;
      up = next->second->parent;
    }
  }
}

void CMenuModel::IndexItems() {
  m_itemMap.reserve(m_items.size());
  for (auto& item : m_items) {
    if (item.ident == 0) continue;
    // With duplicate identifiers, the later item wins in the map, while both appear among their
    // parent's children.
    m_itemMap[item.ident] = &item;
    if (item.code[0]) {
      // Folders and dishes may share a code; a code names the first dish that has it, a folder only when no dish
      // does (the waiter enters dishes by code).
      CMenuItem*& coded = m_codeMap.try_emplace(std::u16string(WideView(item.code)), &item).first->second;
      if (coded->IsFolder() && !item.IsFolder()) coded = &item;
    }
    // Children are listed in file order under their parent's identifier; the top level is key 0.
    m_children[item.parent].push_back(&item);
  }
}

// Unlike the menu, data ending without the last mark simply ends the loop, and the records read so
// far are kept with kOk. Only a failure to open gives kCorrupt. Slots are about 9 lines per record
// plus 10.
CMenuModel::ReadResult CMenuModel::ReadModiFile(const std::string& path) {
  const int lines = LineCount(path);
  if (lines < 0) return ReadResult::kMissing;
  m_modifierEstimate = lines / 9 + 1;
  m_modifiers.assign(static_cast<std::size_t>(m_modifierEstimate) + 10, CModifier{});

  CTextFileReader reader;
  if (!reader.Open(path)) return ReadResult::kCorrupt;
  CRecordFields f(reader);
  int running = 1;
  for (;;) {
    f.Begin();
    if (!f.Read(1)) {
      if (f.LastStop() == CRecordFields::kRecordEnd) continue;
      break;
    }
    const bool complete = f.Read(kModiFields - 1);
    if (!complete) {
      if (f.LastStop() == CRecordFields::kEndOfData) break;
      f.SkipRest();
    } else if (!f.RecordEnds()) {
      break;
    }
    const bool last = f.Count() >= 2 && f[1][0] == '1';
    int32_t number = 0;
    if (ParseInt32(f[0], number) && number == running) {
      ++running;
      if (number - 1 >= static_cast<int32_t>(m_modifiers.size())) throw StoreFailure{};
      CModifier m;
      int32_t varName = 0;
      uint32_t bk = 0, fg = 0;
      const char* why = nullptr;
      if (!complete)
        why = "the record ends early";
      else if (!ParseInt32(f[2], m.ident) || !ParseInt32(f[3], m.groupFlag) || !ParseInt32(f[4], m.scheme) ||
               !ParseInt32(f[5], m.dish) || !ParseInt32(f[7], m.group) || !ParseInt32(f[8], m.price) ||
               !ParseColour(f[9], bk) || !ParseColour(f[10], fg) || !ParseInt32(f[11], varName) ||
               !ParseInt32(f[12], m.maxUse))
        why = "a number field is malformed";
      else if (!DecodeName(f[6], f.Length(6), m.name))
        why = "the name is not UTF-8";
      if (why) {
        LogSkipped("MODI7.TXT", number, why);
      } else {
        Colours(bk, fg, m.bkColor, m.fgColor);
        m.varName = varName != 0;
        // The stored copy is indexed, not the local m, so the pointers aim into the fixed vector.
        // Group entries have group 0 and are collected under key 0; members are collected under
        // their group's identifier.
        CModifier& stored = m_modifiers[static_cast<std::size_t>(number - 1)] = m;
        if (stored.ident != 0) {
          m_modifierMap[stored.ident] = &stored;
          m_groups[stored.group].push_back(&stored);
        }
      }
    }
    if (last) break;
  }
  return ReadResult::kOk;
}

// Each record is 5 header fields and then 5 per group; with details = 2, the groups sit at fields
// 5 to 9 and 10 to 14. A malformed header, a count outside 0 to 20 or a misfit length stops all
// reading; a malformed group field skips only that scheme.
void CMenuModel::ReadSchemeFile(const std::string& path) {
  CTextFileReader reader;
  if (!reader.Open(path)) return;
  CRecordFields f(reader);
  for (;;) {
    f.Begin();
    if (!f.Read(5)) return;
    const bool last = f[1][0] == '1';
    CModifierScheme scheme;
    int32_t autoOpen = 0, details = 0;
    if (!ParseInt32(f[2], scheme.ident) || !ParseInt32(f[3], autoOpen) || !ParseInt32(f[4], details) ||
        details < 0 || details > CModifierScheme::kMaxGroups)
      return;
    if (!f.Read(details * 5) || !f.RecordEnds()) return;
    scheme.autoOpen = autoOpen > 0;
    scheme.count = details;
    bool wellFormed = true;
    for (int d = 0; d < details; ++d) {
      int32_t group = 0, minimum = 0, maximum = 0, def = 0, replace = 0;
      const int at = 5 + d * 5;
      if (!ParseInt32(f[at], group) || !ParseInt32(f[at + 1], minimum) || !ParseInt32(f[at + 2], maximum) ||
          !ParseInt32(f[at + 3], def) || !ParseInt32(f[at + 4], replace)) {
        wellFormed = false;
        break;
      }
      CSchemeGroup& entry = scheme.groups[d];
      entry.group = group;
      // The uint8 fields hold 0 to 255, so 300 is stored as 255 and -1 as 0.
      entry.maxCount = static_cast<uint8_t>(std::clamp(maximum, 0, 255));
      entry.minCount = static_cast<uint8_t>(std::clamp(minimum, 0, 255));
      entry.defaultModifier = def;
      entry.replaceDefault = replace != 0;
    }
    if (wellFormed)
      m_schemes.push_back(scheme);
    else
      LogSkipped("MODSC7.TXT", scheme.ident, "a number field is malformed");
    if (last) return;
  }
}

// ---- lookups ----

CMenuItem* CMenuModel::FindItem(int32_t ident) const {
  const auto found = m_itemMap.find(ident);
  return found == m_itemMap.end() ? nullptr : found->second;
}

CModifier* CMenuModel::FindModifier(int32_t ident) const {
  const auto found = m_modifierMap.find(ident);
  return found == m_modifierMap.end() ? nullptr : found->second;
}

const CMenuModel::ModifierList* CMenuModel::FindModifierGroup(int32_t group) const {
  const auto found = m_groups.find(group);
  return found == m_groups.end() ? nullptr : &found->second;
}

CMenuItem* CMenuModel::FindItemByCode(std::u16string_view code) const {
  const auto found = m_codeMap.find(std::u16string(code));
  return found == m_codeMap.end() ? nullptr : found->second;
}

// A linear search that returns the first scheme with the identifier.
const CModifierScheme* CMenuModel::FindScheme(int32_t ident) const {
  for (const auto& scheme : m_schemes)
    if (scheme.ident == ident) return &scheme;
  return nullptr;
}

const CMenuModel::ItemList* CMenuModel::GetGroupChildren(int32_t folder, int& count) const {
  count = 0;
  const auto found = m_children.find(folder);
  if (found == m_children.end()) return nullptr;
  // Every child is returned, but only those with unavailable == 0 are counted.
  for (const CMenuItem* item : found->second) count += item->unavailable == 0;
  return &found->second;
}

// Returns 0 when the dish, its scheme or the group entry is missing. A maxCount of 0 allows any
// count; with a maximum of 3, a count of 3 gives 1 and 4 gives 0.
int CMenuModel::IsModifierCountAllowed(int32_t dish, int32_t group, int count) const {
  const CMenuItem* item = FindItem(dish);
  const CModifierScheme* scheme = item ? FindScheme(item->scheme) : nullptr;
  const CSchemeGroup* entry = scheme ? scheme->FindGroupEntry(group) : nullptr;
  if (!entry) return 0;
  return entry->maxCount == 0 || count <= entry->maxCount;
}

int CMenuModel::FolderHasAvailableEntry(int32_t folder) {
  std::vector<int32_t> path;
  return FolderHasAvailableEntry(folder, path);
}

// A depth-first walk that stops at the first available dish or folder. Sub-folders after that
// point are not visited, so their unavailable flags stay as they were; path holds the folders
// being walked, to end cycles.
int CMenuModel::FolderHasAvailableEntry(int32_t folder, std::vector<int32_t>& path) {
  if (std::find(path.begin(), path.end(), folder) != path.end()) return 0;  // a cycle of folders holds nothing
  const auto found = m_children.find(folder);
  if (found == m_children.end()) return 0;
  path.push_back(folder);
  int result = 0;
  for (CMenuItem* child : found->second) {
    if (child->IsFolder()) {
      const int inner = FolderHasAvailableEntry(child->ident, path);
      child->unavailable = inner == 0;
      if (inner) {
        result = 1;
        break;
      }
    } else if (!child->unavailable) {
      result = 1;
      break;
    }
  }
  path.pop_back();
  return result;
}

// 1 when the scheme has a mandatory group, or when a modifier of one of its groups has its own
// scheme with a mandatory group. Only that one level is looked at; an unknown or empty scheme
// gives 0.
int CMenuModel::SchemeRequiresChoice(int32_t ident) const {
  const CModifierScheme* scheme = FindScheme(ident);
  if (!scheme || scheme->count == 0) return 0;
  if (SchemeHasMinimum(scheme)) return 1;
  for (int i = 0; i < scheme->count; ++i) {
    const ModifierList* group = FindModifierGroup(scheme->groups[i].group);
    if (!group) continue;
    for (const CModifier* m : *group)
      if (m->scheme && SchemeHasMinimum(FindScheme(m->scheme))) return 1;
  }
  return 0;
}

// 0 when the scheme has a mandatory group, or when a modifier's own scheme has groups that are all
// mandatory; an own scheme with any optional group does not block.
int CMenuModel::SchemeAllowsWithoutChoice(int32_t ident) const {
  const CModifierScheme* scheme = FindScheme(ident);
  if (!scheme || scheme->count == 0) return 1;
  if (SchemeHasMinimum(scheme)) return 0;
  for (int i = 0; i < scheme->count; ++i) {
    const ModifierList* group = FindModifierGroup(scheme->groups[i].group);
    if (!group) continue;
    for (const CModifier* m : *group) {
      const CModifierScheme* own = m->scheme ? FindScheme(m->scheme) : nullptr;
      // A missing or empty own scheme asks for nothing, as SchemeRequiresChoice sees it.
      if (own && own->count > 0 && !SchemeHasGroupWithoutMinimum(own)) return 0;
    }
  }
  return 1;
}

// In both maps, a duplicated identifier keeps its first price, because building a map from a range
// skips keys already present.
void CMenuModel::ApplyPrices(const PriceList& dishes, const PriceList& modifiers) {
  std::unordered_map<int32_t, int32_t> dishPrice(dishes.begin(), dishes.end());
  std::unordered_map<int32_t, int32_t> modifierPrice(modifiers.begin(), modifiers.end());
  for (auto& item : m_items) {
    if (item.ident == 0) continue;
    if (item.IsFolder()) {
      item.unavailable = 1;
      continue;
    }
    const auto found = dishPrice.find(item.ident);
    item.unavailable = found == dishPrice.end();
    if (found != dishPrice.end()) item.price = found->second;
  }
  for (auto& item : m_items)
    if (item.ident != 0 && item.IsFolder()) item.unavailable = FolderHasAvailableEntry(item.ident) == 0;

  // Every modifier alike: one missing from the list with a negative price does not end the step.
  for (auto& m : m_modifiers) {
    if (m.ident == 0) continue;
    // Group entries start out unavailable; the last pass clears this once a member is available.
    if (m.group == 0) {
      m.unavailable = 1;
      continue;
    }
    const auto found = modifierPrice.find(m.ident);
    m.unavailable = found == modifierPrice.end();
    if (found != modifierPrice.end()) m.price = found->second;
  }
  for (auto& m : m_modifiers) {
    if (m.ident == 0 || m.group != 0) continue;
    // The members of a group entry are the modifiers whose group equals the entry's identifier, so
    // the previous pass must already have set their flags.
    const ModifierList* members = FindModifierGroup(m.ident);
    if (!members) continue;
    for (const CModifier* member : *members)
      if (!member->unavailable) {
        m.unavailable = 0;
        break;
      }
  }
}
