// Order lines as the seat dialog's lists show them: a main line (a dish, a combo from the server or a course
// separator) with the lines that belong to it (modifiers, combo components, sub-modifiers), and the texts the lists
// draw from it; with the seat-label helpers used when a seat is added.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CTableOrder;
struct COrderItem;

class OrderItemView {
 public:
  OrderItemView() = default;
  OrderItemView(CTableOrder* order, COrderItem* line) : order(order), line(line) {}

  // A dish without an owner, a combo from the server or a separator.
  static bool IsMain(const COrderItem& line);
  // Points the view at line `lineIndex` of its order and gathers the lines after it up to the next main line.
  static void Reselect(OrderItemView& view, int lineIndex);
  // Swaps the blocks of two views in the order and points both at their new places: 1, or 0 (views unchanged)
  // when the order refused.
  static int MoveWith(CTableOrder& order, OrderItemView& a, OrderItemView& b);

  bool IsSent() const;
  bool IsDraft() const;
  int Kind() const;
  int IndexInOrder() const;
  bool IsCurrent() const;
  bool HasCurrentAttached() const;
  int AttachedCount() const { return int(attached.size()); }

  std::u16string Name() const;
  // The attached lines' names joined by ", ".
  std::u16string AttachedNames() const;
  // The label of the line's seat, empty without a seat.
  std::u16string SeatText() const;
  // The quantity in portions with the dish's decimals (more when it has more); empty for modifiers and combo
  // components.
  std::u16string QuantityText() const;

  CTableOrder* order = nullptr;
  COrderItem* line = nullptr;
  std::vector<OrderItemView> attached;
};

class OrderItemViewList {
 public:
  OrderItemViewList() = default;
  OrderItemViewList(CTableOrder* order, bool skipSent);

  int Count() const { return int(views.size()); }
  OrderItemView* At(int i);

  CTableOrder* order = nullptr;
  std::vector<OrderItemView> views;
};

// One view per main line of the order (with skipSent, sent main lines are left out and what follows them joins the
// last view kept); lines before the first main line are dropped.
void BuildViews(CTableOrder* order, OrderItemViewList& list, bool skipSent);

// The quantity text of a line: thousandths in portions with the dish's decimals (or QDN), more when the quantity
// has more, left-aligned in four places.
std::u16string QuantityText(const COrderItem& line);

// 1 when one of the order's seats has exactly this label.
int HasSeatLabel(const CTableOrder& order, std::u16string_view label);
// A label for a new seat as decimal digits; 0 (nothing given) when the order has 99 seats or more.
int SuggestSeatLabel(const CTableOrder& order, std::u16string& text);
// The opened-seats list's rows: calls addRow with the label of every open seat that no main line of the order uses.
void ForEachUnusedOpenSeat(CTableOrder& order, const std::function<void(const std::u16string& label)>& addRow);
