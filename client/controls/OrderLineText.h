// The texts the order list shows for a line besides its quantity (OrderItemView.h): code and sum, the sum always
// with a "." for decimals.
#pragma once

#include <string>

struct COrderItem;

// A code of more than 4 characters as its first character and three full stops.
std::u16string CodeText(const COrderItem& line);
// The line's sum, "%6.2f".
std::u16string SumText(const COrderItem& line);
// Whether a line shows code, quantity and sum: a dish of its own (no owner) or a server combo.
bool ShowsQuantity(const COrderItem& line);
