// Texts of an order line.
#include "client/controls/OrderLineText.h"

#include <charconv>

#include "client/core/OrderModel.h"
#include "platform/gui/Types.h"

namespace {

constexpr std::size_t kShortCode = 4;

// "%6.2f" without the C library's locale, so the separator is always ".".
std::u16string Fixed6_2(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 2).ptr;
  std::u16string out(text, end);
  // Padded on the left to six places like %6.2f: 3.5 gives "  3.50". Longer texts are kept whole.
  if (out.size() < 6) out.insert(out.begin(), 6 - out.size(), u' ');
  return out;
}

std::u16string_view Terminated(const char16_t* text, std::size_t max) {
  std::size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::u16string_view(text, n);
}

}  // namespace

std::u16string CodeText(const COrderItem& line) {
  const std::u16string_view code = Terminated(line.code, std::size(line.code));
  if (code.size() <= kShortCode) return std::u16string(code);
  // For example, "12345" shows as "1...", while codes of four characters or fewer show unchanged.
  return std::u16string(code.substr(0, 1)) + u"...";
}

std::u16string SumText(const COrderItem& line) {
  return Fixed6_2(line.sum);
}

bool ShowsQuantity(const COrderItem& line) {
  return (line.kind == kItemDish && line.owner == 0) || line.kind == kItemServerCombo;
}
