// The name that ties an order to its table, alike on the handheld and on the order server.
#include "common/TableName.h"

namespace tablename {

namespace {

bool ContinuesUtf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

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

std::string OfOrder(std::string_view posName, std::string_view code) {
  if (Fits(posName)) return std::string(posName);
  if (Fits(code)) return std::string(code);
  return FirstCharacters(posName, kChars);
}

}  // namespace tablename
