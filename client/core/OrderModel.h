// One line of a table's order on the handheld (COrderItem) and the helpers that make lines from the menu. The
// operations on an order's lines are members of CTableOrder (TableList.h) and live in OrderModel.cpp.
//
// Line structure: a dish line (kind 0) is followed by its modifier and component lines (kind 1). A kind-1 line with
// owner 0 belongs to the dish above it; one with an owner belongs to the nearest line above whose menu identifier is
// that owner (a sub-modifier under a modifier, a component under a combo). A separator (kind 3) ends a block.
// Quantities are thousandths (1000 one portion), prices hundredths, sums doubles.
#pragma once

#include <cstdint>

struct CMenuItem;
struct CModifier;

enum OrderItemKind : int32_t {
  kItemDish = 0,
  kItemModifier = 1,
  kItemServerCombo = 2,  // a combo as received from the server
  kItemSeparator = 3,    // course divider
};

struct COrderItem {
  int32_t serverModCount = 0;  // modifier and divider lines the server lists right after this one; 0 if made here
  int32_t menuId = 0;          // the dish, modifier or component
  char16_t code[11] = {};
  char16_t name[80] = {};
  int32_t sent = 0;            // stored on the server
  int32_t kind = kItemDish;
  int32_t quantity = 0;        // thousandths
  int32_t price = 0;           // hundredths
  double sum = 0;              // with the modifiers' sums added to their dish
  int32_t current = 0;
  int32_t owner = 0;           // 0: under the dish above; else the menu identifier of the owning line
  int32_t combo = 0;           // the line's dish is a combo
  int32_t changeable = 0;      // the server still lets the line change
  int32_t value14 = 0;         // carried between the answer and the next request
  int32_t seat = 0;            // from 1, 0 none
  int32_t nameGiven = 0;       // a modifier whose name the waiter typed (sent with its name)
  int32_t courseSession = 0;
  int32_t amount = 0;
  int32_t amountPaid = 0;
  int32_t value20 = -1;        // carried; -1 on a new line
  int32_t value21 = 0;         // carried
  int32_t posLineId = 0;       // the line's identifier on the POS server
  int32_t courseCode = 0;
  // Made by the order dialog during the visit that is open now; never stored or sent. "Lines added in this visit"
  // are these, wherever the waiter inserted them.
  uint8_t addedThisVisit = 0;

  bool IsSeparator() const { return kind == kItemSeparator; }
  bool IsModifier() const { return kind == kItemModifier; }
  // A line that begins a block of its own: a dish, a server combo or a combo made here.
  bool TakesSeat() const { return kind == kItemDish || kind == kItemServerCombo || combo != 0; }

  // Kind 0 from a menu item: trimmed code and name, quantity 1000, the item's price and combo flag.
  void FromMenuItem(const CMenuItem& item);
  // Kind 1 from a modifier: code "  ", name "   " + the modifier's name (cut so the whole stays below 80).
  void FromModifier(const CModifier& modifier);
  // Quantity, price, server modifier count, menu identifier and kind equal, sums within 0.0001.
  static int LineEquals(const COrderItem& a, const COrderItem& b);
};

// Leading / trailing blanks (32 only) removed in place.
void TrimLeft(char16_t* text);
void TrimRight(char16_t* text);
