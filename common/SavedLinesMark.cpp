// Writing and reading the saved-lines mark of a SYNC answer's TABL record.
#include "common/SavedLinesMark.h"

#include <charconv>

namespace savedlines {

namespace {

constexpr std::size_t kMarkChars = 11;
constexpr std::int32_t kMaxStoredLines = 32767;  // the check's stored count is a 16-bit number

bool ReadNumber(std::string_view digits, std::int32_t& value) {
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return true;
}

}  // namespace

std::string Write(const TMark& mark) {
  if (mark.storedLines < 0 || mark.storedLines > kMaxStoredLines || mark.dishes <= 0) return {};
  // Appended, not prefixed: GCC 12's optimiser warns falsely of an overlapping copy for "J" + a temporary.
  std::string text(1, 'J');
  text += std::to_string(mark.storedLines);
  text += '.';
  std::string dishes = std::to_string(mark.dishes);
  // Fewer dishes than were saved is still true of them; more would not be.
  if (text.size() + dishes.size() > kMarkChars) dishes.assign(kMarkChars - text.size(), '9');
  return text + dishes;
}

std::optional<TMark> Read(std::string_view text) {
  if (text.size() < 4 || text.size() > kMarkChars || text[0] != 'J') return std::nullopt;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  TMark mark;
  if (!ReadNumber(text.substr(1, dot - 1), mark.storedLines) || !ReadNumber(text.substr(dot + 1), mark.dishes))
    return std::nullopt;
  if (mark.storedLines > kMaxStoredLines || mark.dishes <= 0) return std::nullopt;
  return mark;
}

}  // namespace savedlines
