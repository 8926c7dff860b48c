// The seats list: choosing the order's current seat and giving it to the current dish.
#include "client/controls/FRQSeatsListCtrl.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/WindowClasses.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"

using namespace gui;

namespace {

constexpr int MSG_SET_SEAT = 121;   // "Set the selected seat for this dish?"
constexpr int MSG_ATTENTION = 122;  // "Attention!"
constexpr int MSG_CLOSED = 124;     // "closed"

}  // namespace

CFRQSeatsListCtrl::CFRQSeatsListCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                     CTableOrder* order)
    : order_(order) {
  CreateSeatList(g_wcFRQSeatsListCtrl, parent, id, left, top, width, height);
}

BOOL CFRQSeatsListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      result = 0;
      return 1;
    case WM_LBUTTONUP:
      // Each release over the list, even below the last row, gives the order's current seat to the
      // current dish.
      AssignSeatToDish();
      result = 0;
      return 1;
    default:
      return HandleOwnerDraw(msg, 0, lParam, result) ? 1 : 0;
  }
}

int CFRQSeatsListCtrl::RowOfSeat(int seat) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // The first row with that seat, or -1 when no row has it.
    if (rows_[i].seat == seat) return int(i);
  }
  return -1;
}

void CFRQSeatsListCtrl::Refill() {
  // With no order the list is emptied.
  rows_ = order_ ? SeatRowsOf(*order_) : std::vector<CSeatRow>{};
  for (CSeatRow& row : rows_) {
    if (row.closed) row.label += u" (" + std::u16string(GetString(MSG_CLOSED)) + u")";
  }
  // The pointers into rows_ hold until the next Refill reassigns the vector, and that Refill
  // replaces the rows as well.
  ReplaceRows(int(rows_.size()), [this](int i) { return reinterpret_cast<LPARAM>(&rows_[std::size_t(i)]); });
  // Room for the scroll bar is kept only when the rows overflow the list.
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 0, FittedWidth(MoreRowsThanFit() ? scrollBarWidth_ : 0));
  SelectCurrentSeat();
  if (!order_) return;
  if (owner) owner->SetSeatCaption(order_->currentSeat);
  const int row = RowOfSeat(order_->currentSeat);
  // A current seat with no row leaves the scroll position as it is.
  if (row >= 0) SendMessage(hwnd, LVM_ENSUREVISIBLE, WPARAM(row), 0);
}

void CFRQSeatsListCtrl::SelectCurrentSeat() {
  if (!order_) return;
  const int selected = SelectedRow();
  // Selecting a closed seat leaves the current seat as it was.
  if (selected >= 0 && selected < int(rows_.size()) && !rows_[std::size_t(selected)].closed) {
    order_->currentSeat = rows_[std::size_t(selected)].seat;
  }
  const int row = RowOfSeat(order_->currentSeat);
  // If the current seat has no row, the selection stays as it is.
  if (row >= 0) SelectRow(row);
}

void CFRQSeatsListCtrl::OnLButtonDown(POINT point) {
  int row = 0;
  if (!ListViewItemFromY(hwnd, point, &row) || row >= int(rows_.size()) || !owner || !order_) return;
  const CSeatRow& seat = rows_[std::size_t(row)];
  // Tapping a closed seat changes nothing.
  if (seat.closed) return;
  order_->currentSeat = seat.seat;
  SelectRow(row);
  owner->SetSeatCaption(seat.seat);
}

void CFRQSeatsListCtrl::AssignSeatToDish() {
  // A current seat below 0 means no seat is chosen.
  if (!order_ || order_->currentSeat < 0) return;
  int index = order_->currentLine;
  if (index < 0 || index >= order_->LineCount()) return;
  if (order_->lines[std::size_t(index)].kind == kItemModifier) {
    while (index > 0 && !order_->lines[std::size_t(index)].TakesSeat()) --index;
  }
  COrderItem& line = order_->lines[std::size_t(index)];
  if (line.sent || !line.TakesSeat()) return;
  // Line seats are counted from 1, so a current seat of 2 is stored as 3.
  const int seat = order_->currentSeat + 1;
  // A line whose seat is 0 or already this seat is set without asking; answering No keeps the old
  // seat.
  if (line.seat != 0 && line.seat != seat &&
      MessageBox(GetParent(hwnd), GetString(MSG_SET_SEAT), GetString(MSG_ATTENTION), MB_YESNO) != IDYES) {
    return;
  }
  line.seat = seat;
}

void CFRQSeatsListCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
  const auto* row = reinterpret_cast<const CSeatRow*>(draw->itemData);
  // A closed seat's row is drawn in its closed style.
  if (row) DrawSeatRow(hwnd, *draw, row->label, row->closed != 0);
}
