// The opened-seats list: rows of empty open seats, adding a seat and closing the selected one.
#include "client/controls/FRQOpenedSeatsListCtrl.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/OrderItemView.h"
#include "client/controls/WindowClasses.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"

using namespace gui;

namespace {

// Seats are refused once the order's guest count reaches this.
constexpr int kMostSeats = 99;
constexpr int MSG_TOO_MANY_SEATS = 134;  // "Number of seats more than 99"
constexpr int MSG_LABEL_IN_USE = 135;    // "A seat with such label already exists"
constexpr int MSG_SEAT_ADDING = 136;     // "Seat adding..."

}  // namespace

CFRQOpenedSeatsListCtrl::CFRQOpenedSeatsListCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                                 CTableOrder* order)
    : order_(order) {
  CreateSeatList(g_wcFRQOpenedSeatsListCtrl, parent, id, left, top, width, height);
}

BOOL CFRQOpenedSeatsListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result, DWORD) {
  // Button-down is answered completely here, so the list's own selection handling never runs.
  // Selection comes only through SelectLabel.
  if (msg == WM_LBUTTONDOWN) {
    OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    result = 0;
    return 1;
  }
  return HandleOwnerDraw(msg, 0, lParam, result) ? 1 : 0;
}

void CFRQOpenedSeatsListCtrl::OnLButtonDown(POINT point) {
  int row = 0;
  // A tap outside the rows selects nothing, but the parent is still notified and the list still
  // takes focus.
  if (ListViewItemFromY(hwnd, point, &row) && row < int(rows_.size())) SelectLabel(rows_[std::size_t(row)]);
  NotifyParent(parent_, WM_LBUTTONDOWN, id_);
  SetFocus(hwnd);
  scrollPos_ = ListViewGetScrollPos(hwnd, SB_VERT);
}

void CFRQOpenedSeatsListCtrl::Refill() {
  rows_.clear();
  if (order_) {
    // Keeps seats that are open and carry no order line.
    for (const CSeatRow& row : SeatRowsOf(*order_)) {
      if (!row.closed && !SeatHasLine(*order_, row.seat)) rows_.push_back(row);
    }
  }
  // Row data point into rows_, so ReplaceRows runs only after rows_ is complete. Later push_backs
  // could move the elements, and the pointers stay valid only until the next Refill clears them.
  ReplaceRows(int(rows_.size()), [this](int i) { return reinterpret_cast<LPARAM>(&rows_[std::size_t(i)]); });
  FitColumn();
  // Restores the last remembered scroll as scrollPos_ line-down steps.
  for (int i = 0; i < scrollPos_; ++i) SendMessage(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
}

void CFRQOpenedSeatsListCtrl::FitColumn() {
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 0, FittedWidth(MoreRowsThanFit() ? scrollBarWidth_ : 0));
}

void CFRQOpenedSeatsListCtrl::SelectLabel(const CSeatRow& row) {
  selected_ = row;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Every row of the same seat is selected in turn, so the last match ends up selected and
    // shown.
    if (rows_[i].SameSeat(selected_)) SelectRow(int(i));
  }
  scrollPos_ = ListViewGetScrollPos(hwnd, SB_VERT);
}

bool CFRQOpenedSeatsListCtrl::AddSeat(const std::u16string& label, std::u16string& error) {
  if (!order_ || !g_pSession) return false;
  // Checked locally before any request goes to the server.
  if (order_->guests >= kMostSeats) {
    error = GetString(MSG_TOO_MANY_SEATS);
    return false;
  }
  // An empty label skips the duplicate check and takes a suggested one. When none can be
  // suggested, false comes back with error untouched.
  if (!label.empty() && HasSeatLabel(*order_, label)) {
    error = GetString(MSG_LABEL_IN_USE);
    return false;
  }
  std::u16string given = label;
  if (given.empty() && !SuggestSeatLabel(*order_, given)) return false;
  if (showInfo) showInfo(MSG_SEAT_ADDING);
  // The label goes to the server as UTF-8.
  if (!g_pSession->AddSeat(*order_, WideToUtf8String(given), error)) return false;
  Refill();
  // The new seat is found again by its label after the refill.
  for (const CSeatRow& row : rows_) {
    if (row.label == given) SelectLabel(row);
  }
  return true;
}

bool CFRQOpenedSeatsListCtrl::CloseSeat(std::u16string& error) {
  // The last open empty seat stays: closing it does nothing and succeeds.
  if (!order_ || !g_pSession || selected_.seat < 0 || rows_.size() <= 1) return true;
  // The seat is the one the row was made for, by its number: two seats may carry the same label.
  CSeatLabel label;
  if (!order_->GetSeatLabel(selected_.seat, label) || std::u16string(label.text) != selected_.label ||
      (label.closed != 0) != (selected_.closed != 0)) {
    // The seat's label or closed state has changed since it was listed: the list is rebuilt and
    // false comes back with error untouched.
    Refill();
    return false;
  }
  // The server counts seats from 1: list seat 0 is sent as 1.
  const bool closed = g_pSession->CloseSeat(*order_, selected_.seat + 1, error) != 0;
  if (closed) {
    const bool wasCurrent = order_->currentSeat == selected_.seat;
    // If the closed seat was the order's current one, the order moves to another open seat.
    selected_ = CSeatRow{};
    if (wasCurrent) order_->EnsureOpenCurrentSeat();
  }
  // The list is rebuilt whether or not closing succeeded.
  Refill();
  return closed;
}

void CFRQOpenedSeatsListCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
  const auto* row = reinterpret_cast<const CSeatRow*>(draw->itemData);
  // A row without data draws nothing.
  if (row) DrawSeatRow(hwnd, *draw, row->label, row->closed != 0);
}
