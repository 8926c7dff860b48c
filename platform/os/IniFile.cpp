// The ini reader: parsed once when opened, looked up by name afterwards.
#include "platform/os/IniFile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/os/CodePage.h"
#include "platform/os/Text.h"

namespace os {
namespace {

std::string_view Trim(std::string_view s) {
  // ASCII whitespace only; bytes of other encodings are left alone.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view v) {
  // Removes one pair of matching quotes at both ends: "'a'" gives a, "\"a'" is kept as it is, and
  // a lone quote stays because two characters are needed.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IniFile::IniFile(const std::string& path, std::string codePage) : path_(path), codePage_(std::move(codePage)) {
  // A missing or unreadable file leaves exists_ false and no sections, so every Read call returns
  // its default.
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a read failure; eof and fail from reaching the end are expected after reading
  // everything.
  if (in.bad()) return;
  exists_ = true;
  // A UTF-8 byte-order mark: the values are already UTF-8, so ReadString returns them unconverted.
  if (text.starts_with("\xEF\xBB\xBF")) {
    utf8_ = true;
    text.erase(0, 3);
  } else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    utf8_ = true;
    // A UTF-16 file is converted to UTF-8 as a whole before parsing, its byte order taken from the
    // mark, so the parser only ever sees UTF-8 bytes.
    text = ToUtf8(std::string_view(text).substr(2), text[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE");
  }
  Parse(text);
}

void IniFile::Parse(const std::string& text) {
  Section* current = nullptr;
  bool currentIsDuplicate = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Lines are split on '\n' and Trim also strips '\r', so CRLF files parse the same.
    const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    // Only ';' at the start of a line makes a comment; a ';' later in a value stays part of the
    // value.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      const size_t close = name.find(']');
      // Without ']' the rest of the line is the name: "[Main" names Main.
      if (close != std::string_view::npos) name = name.substr(0, close);
      name = Trim(name);
      // A repeated section name (case ignored) is skipped whole, keys included, so the first
      // occurrence wins.
      currentIsDuplicate = FindSection(name) != nullptr;
      if (currentIsDuplicate) continue;
      sections_.push_back(Section{std::string(name), {}});
      current = &sections_.back();
      continue;
    }
    // Keys before any section header, and keys of skipped duplicate sections, are dropped.
    if (!current || currentIsDuplicate) continue;
    // Split at the first '=', so a value may contain '=': "a=b=c" gives key a with value b=c.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    bool known = false;
    // A key repeated within a section keeps its first value, as sections do.
    for (const auto& kv : current->values) known = known || SameName(kv.first, key);
    if (known) continue;
    // Raw bytes are stored; conversion to UTF-8 happens in ReadString.
    current->values.emplace_back(std::string(key), std::string(Unquote(Trim(line.substr(eq + 1)))));
  }
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  for (const auto& s : sections_)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const std::string* IniFile::FindRaw(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const auto& kv : s->values)
    if (SameName(kv.first, key)) return &kv.second;
  return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindRaw(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const std::string* raw = FindRaw(section, key);
  if (!raw) return std::string(def);
  // Values of a UTF-8 or UTF-16 file are already UTF-8.
  if (utf8_) return *raw;
  try {
    return ToUtf8(*raw, codePage_);
  } catch (const CodePageError&) {
    // A code page iconv does not know: the system's own default still reads the file sensibly.
    return ToUtf8(*raw, "CP1251");
  }
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const std::string* raw = FindRaw(section, key);
  // Text that is not an integer gives def as well as a missing key.
  return raw ? StrToIntDef(*raw, def) : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer is true, "2" and "$FF" included; text that is not a number gives the
  // default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

int32_t IniFile::StrToIntDef(std::string_view text, int32_t def) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (!s.empty() && s.front() == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  // A sign or prefix alone ("-", "$", "0x") is not a number and gives def.
  if (s.empty()) return def;
  uint64_t value = 0;
  for (char c : s) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return def;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so a value beyond 32 bits gives def and the 64-bit accumulator
    // cannot overflow.
    if (value > 0xFFFFFFFFull) return def;
  }
  if (hex) {
    // Hexadecimal texts cover the whole 32 bits: $FFFFFFFF is -1.
    const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
    // Negation wraps in 32 bits: "-$1" gives -1 and "-$FFFFFFFF" gives 1.
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
  }
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  // Decimal text must fit int32: "-2147483648" is kept, "2147483648" gives def.
  if (signedValue < std::numeric_limits<int32_t>::min() || signedValue > std::numeric_limits<int32_t>::max())
    return def;
  return static_cast<int32_t>(signedValue);
}

}  // namespace os
