// Item views of an order's lines.
#include "client/controls/OrderItemView.h"

#include <algorithm>
#include <set>

#include "client/core/MenuModel.h"
#include "client/core/Quantity.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

namespace {

// From 99 seats on no label is offered. From 10 seats on, the next seat count is offered without
// looking at the labels.
constexpr int kMaxSeats = 99;
constexpr int kNumberedLabelSeats = 10;

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The label's leading decimal digits as a number; 0 when it has none.
int LeadingNumber(std::u16string_view label) {
  int value = 0;
  for (char16_t c : label) {
    if (c < u'0' || c > u'9') break;
    // The value is capped at 1000000 so a long digit run cannot overflow int. For example, "12a"
    // gives 12 and "a1" gives 0.
    value = std::min(value * 10 + (c - u'0'), 1000000);
  }
  return value;
}

// seat is 0-based here. closed is written only when the label exists.
std::u16string SeatLabelText(const CTableOrder& order, int seat, bool* closed = nullptr) {
  CSeatLabel label;
  if (!order.GetSeatLabel(seat, label)) return {};
  if (closed) *closed = label.closed != 0;
  return label.text;
}

}  // namespace

bool OrderItemView::IsMain(const COrderItem& line) {
  return (line.kind == kItemDish && line.owner == 0) || line.kind == kItemServerCombo ||
         line.kind == kItemSeparator;
}

void OrderItemView::Reselect(OrderItemView& view, int lineIndex) {
  if (!view.order || lineIndex < 0 || lineIndex >= view.order->LineCount()) return;
  std::vector<COrderItem>& lines = view.order->lines;
  // Views hold pointers to elements of order->lines, so after lines move, the pointers are set
  // anew from the index.
  view.line = &lines[std::size_t(lineIndex)];
  view.attached.clear();
  for (std::size_t i = std::size_t(lineIndex) + 1; i < lines.size() && !IsMain(lines[i]); ++i) {
    view.attached.emplace_back(view.order, &lines[i]);
  }
}

int OrderItemView::MoveWith(CTableOrder& order, OrderItemView& a, OrderItemView& b) {
  const int indexA = a.IndexInOrder();
  const int indexB = b.IndexInOrder();
  int first = 0;
  int second = 0;
  // Both indices are taken before the move. After it, a is pointed at second and b at first, as
  // MoveItems reports them.
  if (!order.MoveItems(indexA, indexB, first, second)) return 0;
  Reselect(a, second);
  Reselect(b, first);
  return 1;
}

bool OrderItemView::IsSent() const { return line->sent != 0; }

// The server marks a line it still lets change (a draft course line) in the flag that travels as field 8.
bool OrderItemView::IsDraft() const { return line->changeable != 0; }

int OrderItemView::Kind() const { return line->kind; }

int OrderItemView::IndexInOrder() const {
  // The line is found by address, not by contents, so a view whose line is not in its order gives
  // -1.
  if (!order || !line) return -1;
  for (std::size_t i = 0; i < order->lines.size(); ++i) {
    if (&order->lines[i] == line) return int(i);
  }
  return -1;
}

bool OrderItemView::IsCurrent() const {
  // The currentLine >= 0 test keeps a view that is not found (-1) from matching an order without a
  // current line (-1).
  return order && order->currentLine >= 0 && order->currentLine == IndexInOrder();
}

bool OrderItemView::HasCurrentAttached() const {
  if (!order || order->currentLine < 0) return false;
  // The early return for currentLine < 0 keeps attached views that are not found (-1) from
  // matching.
  return std::any_of(attached.begin(), attached.end(),
                     [this](const OrderItemView& v) { return v.IndexInOrder() == order->currentLine; });
}

std::u16string OrderItemView::Name() const { return line->name; }

std::u16string OrderItemView::AttachedNames() const {
  std::u16string names;
  for (const OrderItemView& v : attached) {
    if (!names.empty()) names += u", ";
    names += v.line->name;
  }
  return names;
}

std::u16string OrderItemView::SeatText() const {
  // line->seat is 1-based with 0 meaning no seat, while labels are looked up 0-based.
  if (line->seat < 1) return {};
  return SeatLabelText(*order, line->seat - 1);
}

std::u16string OrderItemView::QuantityText() const { return ::QuantityText(*line); }

std::u16string QuantityText(const COrderItem& line) {
  if (line.kind == kItemModifier || (line.kind == kItemDish && line.owner != 0)) return {};
  // Without a session the menu passed on is null.
  const CMenuModel* menu = g_pSession ? g_pSession->m_pMenu.get() : nullptr;
  std::string text = QuantityNumber(line.quantity, QuantityDecimals(menu, line));
  // The text is padded on the right to four places: "1" becomes "1   ". Texts of four or more
  // places are kept whole.
  if (text.size() < 4) text.append(4 - text.size(), ' ');
  return Widen(text);
}

OrderItemViewList::OrderItemViewList(CTableOrder* order, bool skipSent) { BuildViews(order, *this, skipSent); }

OrderItemView* OrderItemViewList::At(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  return &views[std::size_t(i)];
}

void BuildViews(CTableOrder* order, OrderItemViewList& list, bool skipSent) {
  list.order = order;
  list.views.clear();
  if (!order) return;
  for (COrderItem& line : order->lines) {
    if (OrderItemView::IsMain(line)) {
      if (!(skipSent && line.sent)) list.views.emplace_back(order, &line);
      // The continue keeps a skipped sent main line from being attached to the view before it.
      continue;
    }
    if (!list.views.empty()) list.views.back().attached.emplace_back(order, &line);
  }
}

int HasSeatLabel(const CTableOrder& order, std::u16string_view label) {
  // Only seats 0..guests-1 are checked, and a label must match in full.
  for (int seat = 0; seat < order.guests; ++seat) {
    CSeatLabel seatLabel;
    if (order.GetSeatLabel(seat, seatLabel) && std::u16string_view(seatLabel.text) == label) return 1;
  }
  return 0;
}

int SuggestSeatLabel(const CTableOrder& order, std::u16string& text) {
  const int seats = order.guests;
  if (seats >= kMaxSeats) return 0;
  if (seats >= kNumberedLabelSeats) {
    text = Widen(std::to_string(seats + 1));
    return 1;
  }
  std::set<int> numbers;
  for (int seat = 0; seat < seats; ++seat) {
    if (const int n = LeadingNumber(SeatLabelText(order, seat))) numbers.insert(n);
  }
  // Without any numbered seat the first seat number is offered.
  int suggestion = 1;
  // Offers one past the lowest number that is followed by a gap, otherwise one past the highest.
  // {1,2,4} gives 3 and {2,3} gives 4, so numbers below the lowest one are never offered.
  for (auto it = numbers.begin(); it != numbers.end(); ++it) {
    suggestion = *it + 1;
    auto next = std::next(it);
    if (next != numbers.end() && *next > *it + 1) break;
  }
  text = Widen(std::to_string(suggestion));
  return 1;
}

void ForEachUnusedOpenSeat(CTableOrder& order, const std::function<void(const std::u16string& label)>& addRow) {
  // Built without skipSent, so sent lines count as use. Only main lines' seats are compared, not
  // those of attached lines.
  OrderItemViewList views(&order, false);
  for (int seat = 0; seat < order.guests; ++seat) {
    bool closed = false;
    CSeatLabel label;
    if (!order.GetSeatLabel(seat, label)) continue;
    closed = label.closed != 0;
    if (closed) continue;
    const bool used = std::any_of(views.views.begin(), views.views.end(),
                                  [seat](const OrderItemView& v) { return v.line->seat == seat + 1; });
    if (!used) addRow(label.text);
  }
}
