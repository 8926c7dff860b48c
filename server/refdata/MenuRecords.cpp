// Writing the handheld's reference records.
#include "server/refdata/MenuRecords.h"

#include <algorithm>
#include <charconv>

#include "server/foundation/Settings.h"

namespace {

// 24 bytes hold any int64, which takes at most 20 characters with its sign, so to_chars cannot run
// out of room and its error code is not checked.
void Number(std::string& out, int64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
  out.push_back('\n');
}

// Widened to int64 so the full uint32 range prints without a sign: 0xFFFFFFFF prints as
// 4294967295.
void Unsigned(std::string& out, uint32_t value) { Number(out, static_cast<int64_t>(value)); }

void Flag(std::string& out, bool value) { out.append(value ? "1\n" : "0\n"); }

// A text field. A line break inside a name from the POS server would shift every later field of the list on the
// handheld, so breaks become blanks.
void Text(std::string& out, const std::string& value) {
  // Only the bytes appended here are scanned, so earlier fields are untouched; "Soup\r\nDay"
  // becomes "Soup  Day".
  const std::size_t start = out.size();
  out.append(value);
  for (std::size_t i = start; i < out.size(); ++i)
    if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
  out.push_back('\n');
}

// Every record starts with its running number and its last flag.
void Head(std::string& out, int number, bool last) {
  Number(out, number);
  Flag(out, last);
}

// Only menu, modifier and scheme records call this; the other four end on their last field's line
// feed.
void RecordEnd(std::string& out) { out.push_back('\r'); }

// `last` is number == count, so Count() must equal the number of items the iteration yields.
template <class List, class Writer>
std::string Section(const List& list, Writer write) {
  std::string out;
  int number = 0;
  const int count = list.Count();
  for (const auto& item : list) {
    ++number;
    write(out, number, number == count, item);
  }
  return out;
}

}  // namespace

// Rounds half to even by the size of the remainder: with scale 100, 1251 gives 13, 1250 gives 12
// (the quotient 12 is even), 1350 gives 14 (13 is odd) and -1350 gives -14.
int64_t ScalePrice(int64_t price, int64_t scale) {
  // The settings never give a scale below 1.
  if (scale <= 1) return price;
  int64_t quotient = price / scale;
  const int64_t remainder = price % scale;  // carries the sign of price
  // The remainder is smaller than the scale in size, so twice its magnitude fits in uint64.
  const uint64_t magnitude = remainder < 0 ? 0 - static_cast<uint64_t>(remainder) : static_cast<uint64_t>(remainder);
  const uint64_t divisor = static_cast<uint64_t>(scale);
  if (magnitude * 2 > divisor || (magnitude * 2 == divisor && quotient % 2 != 0)) quotient += price < 0 ? -1 : 1;
  return quotient;
}

int64_t ScalePrice(int64_t price) { return ScalePrice(price, g_iPriceScale); }

// The scale check comes first, so a scale of 0 never reaches the %.
bool PriceIsTruncated(int64_t price, int64_t scale) { return scale > 1 && price % scale != 0; }

void AppendMenuRecord(std::string& out, int number, bool last, const TVQ7DishItem& item) {
  Head(out, number, last);
  Number(out, item.Sifr);
  Text(out, item.Name);
  Number(out, ScalePrice(item.Price));
  Text(out, item.Code);
  // A Dish of 0 writes an empty line, which keeps the field count the same.
  if (item.Dish != 0) out.push_back(item.Dish);
  out.push_back('\n');
  Number(out, item.Parent);
  Number(out, item.ModScheme);
  Number(out, item.ImgSifr);
  Unsigned(out, item.crBkg);
  Unsigned(out, item.crFg);
  Number(out, item.DigNum);
  Flag(out, item.IsCombo);
  RecordEnd(out);
}

void AppendModiRecord(std::string& out, int number, bool last, const TVQ7ModItem& item) {
  Head(out, number, last);
  Number(out, item.Sifr);
  Number(out, item.Group);
  Number(out, item.ModSchm);
  Number(out, item.Dish);
  Text(out, item.Name);
  Number(out, item.Parent);
  Number(out, ScalePrice(item.Price));
  Unsigned(out, item.crBkg);
  Unsigned(out, item.crFg);
  Flag(out, item.VarName);
  Number(out, item.MaxUse);
  RecordEnd(out);
}

void AppendSchemeRecord(std::string& out, int number, bool last, const TVQ7ModSchemeItem& item) {
  Head(out, number, last);
  Number(out, item.Ident);
  Flag(out, item.AutoOpen);
  // The count written is the clamped one, so the handheld reads exactly as many five-field groups
  // as follow.
  const int details = std::clamp(item.DetailNumber, 0, kSchemeDetailSlots);
  Number(out, details);
  for (int i = 0; i < details; ++i) {
    const TVQ7ModSchemeDetail& detail = item.Detailes[static_cast<std::size_t>(i)];
    Number(out, detail.ModiGroup);
    Number(out, detail.DownLimit);
    Number(out, detail.UpLimit);
    Number(out, detail.DefaultModifier);
    Number(out, detail.ReplaceDefModifier);
  }
  RecordEnd(out);
}

// Fields in order: ident, Draft, DelayCooking, Code, Name, with no carriage return at the end.
void AppendCourceRecord(std::string& out, int number, bool last, const TVQ7CourceItem& item) {
  Head(out, number, last);
  Number(out, item.Ident);
  Flag(out, item.Draft);
  Flag(out, item.DelayCooking);
  Text(out, item.Code);
  Text(out, item.Name);
}

void AppendGuestTypeRecord(std::string& out, int number, bool last, const TVQ7GuestTypeItem& item) {
  Head(out, number, last);
  Number(out, item.Ident);
  Text(out, item.Name);
}

void AppendOrderTypeRecord(std::string& out, int number, bool last, const TVQ7UnchngOrderTypeItem& item) {
  Head(out, number, last);
  Number(out, item.Ident);
  Text(out, item.Code);
  Text(out, item.Name);
}

void AppendOrderVoidRecord(std::string& out, int number, bool last, const TVQ7OrderVoidItem& item) {
  Head(out, number, last);
  Text(out, item.Code);
  Text(out, item.Name);
}

std::string MenuSection(const TVQ7DishList& list) { return Section(list, AppendMenuRecord); }
std::string ModiSection(const TVQ7ModList& list) { return Section(list, AppendModiRecord); }
std::string SchemeSection(const TVQ7ModSchemeList& list) { return Section(list, AppendSchemeRecord); }
std::string CourceSection(const TVQ7Cources& list) { return Section(list, AppendCourceRecord); }
std::string GuestTypeSection(const TVQ7GuestTypes& list) { return Section(list, AppendGuestTypeRecord); }
std::string OrderTypeSection(const TVQ7UnchngOrderTypes& list) { return Section(list, AppendOrderTypeRecord); }
std::string OrderVoidSection(const TVQ7OrderVoids& list) { return Section(list, AppendOrderVoidRecord); }
