// Lookups, ordering and deep copies of the reference lists.
#include "server/refdata/RefLists.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

namespace {

// Only spaces and tabs are trimmed.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// std::from_chars accepts a '-' but not a '+', hence the prefix strip. The whole trimmed text must
// parse and be in the type's range, and `value` is left unchanged on failure: " +42 " gives 42,
// while "42x" and "" fail.
template <class Int>
bool ParseDecimal(std::string_view text, Int& value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  Int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

// The order that passes of adjacent swaps give: a pair is compared only when both items are comparable, so an
// item that is not stays where it is and splits the list into runs; within a run, equal keys keep their order.
// Stable-sorting each run gives exactly that, in n log n instead of n squared.
template <class T, class Comparable, class KeyOf>
void SortRuns(std::vector<std::unique_ptr<T>>& items, Comparable comparable, KeyOf keyOf) {
  using Key = decltype(keyOf(*items.front()));
  // Comparable codes 5, empty, 3, 1: 5 is a run of one and stays, the empty item stays, and 3, 1
  // become 1, 3, giving 5, empty, 1, 3.
  std::size_t i = 0;
  while (i < items.size()) {
    if (!comparable(*items[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < items.size() && comparable(*items[end])) ++end;
    if (end - i >= 2) {
      std::vector<std::pair<Key, std::unique_ptr<T>>> run;
      run.reserve(end - i);
      // All keys are computed before any item is moved, so if keyOf throws (DecimalValue on a
      // non-numeric code) this run stays as it was and no item is lost.
      for (std::size_t k = i; k < end; ++k) run.emplace_back(keyOf(*items[k]), nullptr);
      for (std::size_t k = i; k < end; ++k) run[k - i].second = std::move(items[k]);
      std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = i; k < end; ++k) items[k] = std::move(run[k - i].second);
    }
    // Runs before a throwing one are already sorted when the exception leaves.
    i = end;
  }
}

template <class T>
void SortByName(std::vector<std::unique_ptr<T>>& items) {
  // std::string compares its bytes as unsigned characters, a proper prefix first: plain byte order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->Name < b->Name; });
}

// Linear search; the first item with the Sifr wins.
template <class List>
auto FindBySifr(const List& list, int32_t sifr) -> typename List::value_type* {
  for (auto& item : list)
    if (item.Sifr == sifr) return &item;
  return nullptr;
}

}  // namespace

// The exception text names `what` and quotes the text as given.
int32_t DecimalValue(std::string_view text, std::string_view what) {
  int32_t value = 0;
  if (!TryDecimal(text, value))
    throw RefValueError(std::string(what) + " \"" + std::string(text) + "\" is not a decimal number");
  return value;
}

bool TryDecimal(std::string_view text, int32_t& value) { return ParseDecimal(text, value); }
bool TryDecimal64(std::string_view text, int64_t& value) { return ParseDecimal(text, value); }

std::string CutChars(std::string_view text, std::size_t n) {
  // Texts within n come back unchanged; longer ones are cut by os::CutUtf8.
  if (text.size() <= n) return std::string(text);
  return os::CutUtf8(text, n);
}

// Here n < size, so text[n] exists. Stepping back over continuation bytes ends the cut before a
// character's first byte: bytes 61 C3 A9 cut at 2 give just 61.
std::string CutBytes(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  std::size_t end = n;
  // Step back over continuation bytes so the cut never splits a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// An archive over kZipCapacity clears both fields and returns false, so the list holds no archive
// rather than the old one.
bool TVQ7ZipBytes::SetZipped(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kZipCapacity) {
    FZipped.clear();
    FZipSize = 0;
    return false;
  }
  FZipped = bytes;
  FZipSize = static_cast<int32_t>(bytes.size());
  return true;
}

// ---- dishes ----

void TVQ7DishList::Assign(const TVQ7DishList& src) {
  // Copies the items and the archive bytes with their size.
  if (&src == this) return;
  CopyItems(src);
  FZipped = src.FZipped;
  FZipSize = src.FZipSize;
}

TVQ7DishItem* TVQ7DishList::GetBySifr(int32_t sifr) const { return FindBySifr(*this, sifr); }

// 1 sorts runs by the numeric code and leaves dishes with an empty or "0" code where they are; 2
// sorts all by name; any other value sorts nothing.
void TVQ7DishList::SortBy(int32_t iWhat) {
  if (Count() < 2) return;
  if (iWhat == 1) {
    SortRuns(
        m_items, [](const TVQ7DishItem& d) { return !d.Code.empty() && d.Code != "0"; },
        [](const TVQ7DishItem& d) { return DecimalValue(d.Code, "dish code"); });
  } else if (iWhat == 2) {
    SortByName(m_items);
  }
}

// ---- modifiers ----

void TVQ7ModList::Assign(const TVQ7ModList& src) {
  if (&src == this) return;
  CopyItems(src);
  FZipped = src.FZipped;
  FZipSize = src.FZipSize;
}

TVQ7ModItem* TVQ7ModList::GetBySifr(int32_t sifr) const { return FindBySifr(*this, sifr); }

void TVQ7ModList::SortBy(int32_t iWhat) {
  // Only sorts by name; any other iWhat leaves the order as it is.
  if (Count() < 2 || iWhat != 2) return;
  SortByName(m_items);
}

// ---- schemes ----

void TVQ7ModSchemeList::Assign(const TVQ7ModSchemeList& src) {
  if (&src != this) CopyItems(src);
}

// Matches on Ident despite the name.
TVQ7ModSchemeItem* TVQ7ModSchemeList::GetBySifr(int32_t ident) const {
  for (auto& scheme : *this)
    if (scheme.Ident == ident) return &scheme;
  return nullptr;
}

// ---- staff ----

void TVQ7PersonalList::Assign(const TVQ7PersonalList& src) {
  if (&src == this) return;
  CopyItems(src);
  FLastUpdate = src.FLastUpdate;
}

// An exact byte comparison of the code; the first match wins.
TVQ7PersonalItem* TVQ7PersonalList::GetByCode(std::string_view code) const {
  for (auto& waiter : *this)
    if (waiter.Code == code) return &waiter;
  return nullptr;
}

TVQ7PersonalItem* TVQ7PersonalList::GetByIdent(int32_t ident) const {
  for (auto& waiter : *this)
    if (waiter.Ident == ident) return &waiter;
  return nullptr;
}

// ---- halls ----

void Assigne(const TVQ7HallPlanTable& Src, TVQ7HallPlanTable& Dest) { Dest = Src; }

// Looks only at the first TableNumber slots and never past the array; returns -1 when no table has
// the ident.
int TVQ7HallPlanItem::GetByIdent(int32_t ident) const {
  for (int i = 0; i < TableNumber && i < kHallTableSlots; ++i)
    if (Tables[static_cast<std::size_t>(i)].Ident == ident) return i;
  return -1;
}

// Empty codes split the runs as in SortRuns; keys are again computed before any table moves, so a
// non-numeric code throws with that run untouched.
void TVQ7HallPlanItem::SortByCode() {
  const int n = std::clamp(TableNumber, 0, kHallTableSlots);
  if (n < 2) return;
  // The tables are records in place, not heap items: sort indexes by run, then permute.
  std::size_t i = 0;
  const auto used = static_cast<std::size_t>(n);
  while (i < used) {
    if (Tables[i].Code.empty()) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < used && !Tables[end].Code.empty()) ++end;
    if (end - i >= 2) {
      std::vector<std::pair<int32_t, TVQ7HallPlanTable>> run;
      run.reserve(end - i);
      for (std::size_t k = i; k < end; ++k) run.emplace_back(DecimalValue(Tables[k].Code, "table code"), TVQ7HallPlanTable{});
      for (std::size_t k = i; k < end; ++k) run[k - i].second = std::move(Tables[k]);
      std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = i; k < end; ++k) Tables[k] = std::move(run[k - i].second);
    }
    i = end;
  }
}

void TVQ7HallPlanItem::Assigne(const TVQ7HallPlanItem& Src) {
  if (&Src == this) return;
  HallName = Src.HallName;
  Sifr = Src.Sifr;
  Buffer = Src.Buffer;
  TableNumber = Src.TableNumber;
  Code = Src.Code;
  // Only the source's used slots are copied; slots past them keep the destination's old tables,
  // and JPGBuffer is not among the copied fields.
  const int n = std::clamp(Src.TableNumber, 0, kHallTableSlots);
  for (int i = 0; i < n; ++i) Tables[static_cast<std::size_t>(i)] = Src.Tables[static_cast<std::size_t>(i)];
}

void TVQ7HallPlanItem::ReadImage(int iWhat) {
  if (iWhat != 0 && iWhat != 1) return;
  // 0 reads the .bmp into Buffer, and 1 reads the .jpg into JPGBuffer.
  std::vector<uint8_t>& picture = iWhat == 0 ? Buffer : JPGBuffer;
  // Cleared and released first, so a missing or unreadable file leaves the picture empty, not
  // stale.
  picture.clear();
  picture.shrink_to_fit();
  std::ifstream in(HallPictureFile(HallName, iWhat), std::ios::binary);
  if (!in) return;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  picture = std::move(bytes);
}

void TVQ7HallPlanItem::DeleteTableAt(int index) {
  const int n = std::clamp(TableNumber, 0, kHallTableSlots);
  if (index < 0 || index >= n) return;
  // Later tables shift down one slot; the freed last slot is reset and the count drops by one.
  for (int i = index; i + 1 < n; ++i)
    Tables[static_cast<std::size_t>(i)] = std::move(Tables[static_cast<std::size_t>(i + 1)]);
  Tables[static_cast<std::size_t>(n - 1)] = TVQ7HallPlanTable{};
  TableNumber = n - 1;
}

std::string HallPictureFile(std::string_view hallName, int iWhat) {
  // Room for the extension within the usual 255-byte limit of a file name.
  return os::MapPath("XMLs\\" + os::SafeComponent(hallName, 200) + (iWhat == 0 ? ".bmp" : ".jpg"));
}

TVQ7HallPlanItem* TVQ7HallPlans::Add(std::string_view HallName, int32_t Sifr) {
  TVQ7HallPlanItem* hall = TVQ7Collection<TVQ7HallPlanItem>::Add();
  // The name is cut to kHallNameLen before it is stored.
  hall->HallName = CutChars(HallName, kHallNameLen);
  hall->Sifr = Sifr;
  return hall;
}

TVQ7HallPlanTable* TVQ7HallPlans::GetTableByIdent(int32_t ident) const {
  TVQ7HallPlanTable* found = nullptr;
  // The scan does not stop at a match, so when several halls hold the ident the last one wins.
  for (auto& hall : *this) {
    const int index = hall.GetByIdent(ident);
    if (index >= 0) found = &hall.Tables[static_cast<std::size_t>(index)];
  }
  return found;
}

TVQ7HallPlanItem* TVQ7HallPlans::GetHallByCode(int32_t code) const {
  // A hall code that is not a decimal number throws and ends the search.
  for (auto& hall : *this)
    if (DecimalValue(hall.Code, "hall code") == code) return &hall;
  return nullptr;
}

bool TVQ7HallPlans::DeleteTableByIdent(int32_t ident) {
  bool deleted = false;
  // Removes the table from every hall that holds it, one per hall; returns true if any did.
  for (auto& hall : *this) {
    const int index = hall.GetByIdent(ident);
    if (index < 0) continue;
    hall.DeleteTableAt(index);
    deleted = true;
  }
  return deleted;
}

// ---- messages ----

TVQ7MessageItem* TVQ7Messages::GetByIdent(int32_t msgId) const {
  for (auto& message : *this)
    if (message.MsgID == msgId) return &message;
  return nullptr;
}

// ---- courses, guest types, order types, void reasons ----

void TVQ7Cources::Assign(const TVQ7Cources& src) {
  if (&src != this) CopyItems(src);
}

void TVQ7Cources::SortBySortNum() {
  if (Count() < 2) return;
  // Courses with an empty SortNum stay in place and split the runs.
  SortRuns(
      m_items, [](const TVQ7CourceItem& c) { return !c.SortNum.empty(); },
      [](const TVQ7CourceItem& c) { return DecimalValue(c.SortNum, "course SortNum"); });
}

void TVQ7GuestTypes::Assign(const TVQ7GuestTypes& src) {
  if (&src != this) CopyItems(src);
}

void TVQ7UnchngOrderTypes::Assign(const TVQ7UnchngOrderTypes& src) {
  if (&src != this) CopyItems(src);
}

void TVQ7OrderVoids::Assign(const TVQ7OrderVoids& src) {
  if (&src != this) CopyItems(src);
}
