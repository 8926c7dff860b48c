// Quantities of order lines as the waiter enters and reads them: in portions, with the decimals their dish is sold
// in, and never rounded to fewer decimals than they hold, so that the order list, the bill and the sum agree.
#pragma once

#include <cstdint>
#include <string>

class CMenuModel;
struct COrderItem;

// The decimals of a line's quantity: those of its dish's menu record (0 to 3; any other value reads as 1), or
// `ORDFCL QDN` when the menu has no record with the line's identifier.
int QuantityDecimals(const CMenuModel* menu, const COrderItem& line);
// The smallest quantity step with that many decimals, in thousandths: 1000, 100, 10 or 1.
std::int32_t QuantityStep(int decimals);
// The quantity (thousandths) in portions with at least `decimals` decimals and as many more as it holds, so that
// 1500 with 0 decimals reads "1.5", not "2". A "." separates the decimals whatever the locale.
std::string QuantityNumber(std::int32_t thousandths, int decimals);
