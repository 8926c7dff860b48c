// The name that ties an order to its table, alike on the handheld and on the order server.
#include "common/TableName.h"

#include <algorithm>

namespace tablename {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx and are not counted as characters.
bool ContinuesUtf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The second half of a surrogate pair is skipped, so a pair counts as one character.
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The table's part of a further order's name: the text before the last full stop when only digits follow it.
std::string_view FurtherOrderBase(std::string_view name) {
  // "Table 5.1" gives "Table 5". "12345." gives "12345", since no digits pass the all-digits test.
  // A name without a dot, or with it first, gives empty.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view number = name.substr(dot + 1);
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  return name.substr(0, dot);
}

}  // namespace

std::size_t Characters(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += ContinuesUtf8(c) ? 0 : 1;
  return count;
}

std::size_t Characters(std::u16string_view utf16) {
  std::size_t count = 0;
  for (char16_t c : utf16) count += IsLowSurrogate(c) ? 0 : 1;
  return count;
}

std::string FirstCharacters(std::string_view utf8, std::size_t count) {
  std::size_t end = 0;
  // Stops at the lead byte of character count+1. For "aéb" and count 2, end lands on "b" at byte 3
  // and gives "aé"; a count of 0 gives empty.
  for (std::size_t seen = 0; end < utf8.size(); ++end) {
    if (!ContinuesUtf8(utf8[end]) && seen++ == count) break;
  }
  return std::string(utf8.substr(0, end));
}

bool Fits(std::string_view utf8) {
  const std::size_t n = Characters(utf8);
  return n >= 1 && n <= kChars;
}

bool Fits(std::u16string_view utf16) {
  const std::size_t n = Characters(utf16);
  return n >= 1 && n <= kChars;
}

TTableNames::TTableNames(const std::vector<TTable>& tables) {
  for (const TTable& t : tables) {
    // emplace keeps the first listing of a code, so only that name is recorded under m_codesNamed.
    if (t.code.empty() || !m_nameOf.emplace(t.code, t.name).second) continue;
    if (!t.name.empty()) m_codesNamed[t.name].push_back(t.code);
  }
  // This pass must follow the first, because OfOrder consults m_nameOf and m_codesNamed in full.
  // Two codes whose orders get the same name leave that name mapped to an empty code.
  for (const auto& [code, name] : m_nameOf) {
    const auto [at, added] = m_tableOf.emplace(OfOrder(code), code);
    if (!added && at->second != code) at->second.clear();
  }
}

bool TTableNames::TakenByOther(std::string_view name, std::string_view code) const {
  // A name equal to another table's code is taken: for code "1" named "2", the name "2" is refused
  // when code "2" exists.
  if (name != code && m_nameOf.find(name) != m_nameOf.end()) return true;
  const auto named = m_codesNamed.find(name);
  if (named == m_codesNamed.end()) return false;
  return std::any_of(named->second.begin(), named->second.end(), [code](const std::string& c) { return c != code; });
}

std::string TTableNames::OfOrder(std::string_view code, std::string_view posName) const {
  const auto listed = m_nameOf.find(code);
  const std::string_view name = listed != m_nameOf.end() && !listed->second.empty() ? listed->second : posName;
  if (Fits(name) && !TakenByOther(name, code)) return std::string(name);
  if (Fits(code)) return std::string(code);
  // Last resort: the name is cut to kChars characters, or the code is cut when there is no name.
  return FirstCharacters(name.empty() ? code : name, kChars);
}

std::string TTableNames::OfFurtherOrder(std::string_view code, int number, std::string_view posName,
                                        const std::function<bool(const std::string&)>& taken) const {
  // Appended, not prefixed: GCC 12's optimiser warns falsely of an overlapping copy for "." + a temporary.
  std::string suffix(1, '.');
  suffix += std::to_string(number);
  for (const std::string& base : {OfOrder(code, posName), std::string(code)}) {
    const std::string name = base + suffix;
    // A candidate that already resolves to a table as a whole name is skipped, so TableOf cannot
    // mistake it for a first order.
    if (Fits(name) && TableOfWhole(name).empty() && !(taken && taken(name))) return name;
  }
  // For code "ABCDEFGHIJKL" and number 1, the room is 9, giving "ABCDEFGHI.1". A suffix of kChars
  // or more leaves no room for the code.
  const std::size_t room = kChars > suffix.size() ? kChars - suffix.size() : 0;
  return FirstCharacters(code, room) + suffix;
}

std::string TTableNames::TableOfWhole(std::string_view orderName) const {
  const auto named = m_tableOf.find(orderName);
  // An empty mapping marks a name shared by two tables. It falls through to the lookup of a code
  // of that name.
  if (named != m_tableOf.end() && !named->second.empty()) return named->second;
  if (m_nameOf.find(orderName) != m_nameOf.end()) return std::string(orderName);
  return {};
}

std::string TTableNames::TableOf(std::string_view orderName, bool* further) const {
  if (further != nullptr) *further = false;
  std::string code = TableOfWhole(orderName);
  if (!code.empty()) return code;
  const std::string_view base = FurtherOrderBase(orderName);
  if (base.empty()) return {};
  code = TableOfWhole(base);
  if (further != nullptr) *further = !code.empty();
  return code;
}

}  // namespace tablename
