// Quantity decimals and the text of a quantity.
#include "client/core/Quantity.h"

#include <algorithm>
#include <cstdlib>

#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/OrderModel.h"

int QuantityDecimals(const CMenuModel* menu, const COrderItem& line) {
  const CMenuItem* item = menu ? menu->FindItem(line.menuId) : nullptr;
  // Without a menu or a record for the line, the configured QDN applies, clamped to 0..3; a
  // record's digits outside 0..3 read as 1.
  if (!item) return std::clamp(g_Settings.QDN, 0, 3);
  return item->digits >= 0 && item->digits <= 3 ? item->digits : 1;
}

std::int32_t QuantityStep(int decimals) {
  static constexpr std::int32_t kSteps[] = {1000, 100, 10, 1};
  return kSteps[std::clamp(decimals, 0, 3)];
}

std::string QuantityNumber(std::int32_t thousandths, int decimals) {
  // Widened to 64 bits first, so the absolute value of INT32_MIN still fits.
  const std::int64_t value = std::llabs(std::int64_t(thousandths));
  int shown = std::clamp(decimals, 0, 3);
  while (shown < 3 && value % QuantityStep(shown) != 0) ++shown;
  std::string text = thousandths < 0 ? "-" : "";
  text += std::to_string(value / 1000);
  if (shown == 0) return text;
  // For example, value 1005 gives 1005 % 1000 = 5, then 1005, then "005".
  const std::string fraction = std::to_string(1000 + value % 1000).substr(1);  // three digits, leading zeros kept
  return text + "." + fraction.substr(0, std::size_t(shown));
}
