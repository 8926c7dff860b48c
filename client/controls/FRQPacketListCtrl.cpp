// The packet list: unsent blocks as rows, dragged to new places in the order.
#include "client/controls/FRQPacketListCtrl.h"

#include <algorithm>
#include <utility>

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/OrderColours.h"
#include "client/controls/WindowClasses.h"
#include "client/core/ClientSettings.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"

using namespace gui;

namespace {

constexpr int MSG_NAME = 125;  // "Name"

}  // namespace

// The list's header, subclassed: a release on it tells the list's parent.
class CFRQPacketListCtrl::CHeaderHook : public WindowImpl {
 public:
  explicit CHeaderHook(HWND listParent) : listParent_(listParent) {}
  ~CHeaderHook() override { UnsubclassWindow(); }
  BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&, DWORD) override {
    if (msg == WM_LBUTTONUP) NotifyParent(listParent_, WM_LBUTTONUP, kHeaderId);
    return 0;
  }

 private:
  HWND listParent_;
};

CFRQPacketListCtrl::CFRQPacketListCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                       CTableOrder* order)
    : order_(order) {
  CreateList(g_wcFRQPacketListCtrl, parent, id, left, top, width, height, kStyle);
  // The header is taken from the list just created; it is subclassed so that a release on it,
  // which the list never receives, still reaches the dialog.
  const HWND header = reinterpret_cast<HWND>(SendMessage(hwnd, LVM_GETHEADER, 0, 0));
  // The hook gets the list's parent, not the list, so a header release goes to the dialog as a
  // left-button-up carrying kHeaderId.
  headerHook_ = std::make_unique<CHeaderHook>(parent);
  headerHook_->SubclassWindow(header);
  SetRowFont(ListFontHeight(), FW_NORMAL);
  smallFont_ = std::make_unique<CSmallRowFont>(ListFontHeight());
  SetHeaderFont();
  ListViewInsertColumn(hwnd, 0, GetString(MSG_NAME), -1, LVCFMT_LEFT, -1, -1, -1);
  // Measured once, here; OnTimer counts its upward scroll zone from this bottom edge.
  GetClientRect(header, &headerRect_);
  // Only blocks_ is built here; the list has no rows until Refill adds them.
  BuildViews(order_, blocks_, true);
}

CFRQPacketListCtrl::~CFRQPacketListCtrl() {
  // A drag still in progress when the list goes would otherwise leave the scroll timer set on it.
  if (hwnd) KillTimer(hwnd, kScrollTimer);
  // WM_DESTROY may already have reset the hook, and a second reset does nothing.
  headerHook_.reset();
}

BOOL CFRQPacketListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                              DWORD) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(point);
      result = 0;
      // Handled here, with the result 0, so the list's own click handling never runs;
      // OnLButtonDown does the selecting itself.
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(point);
      return 0;
    case WM_TIMER:
      // Other timers pass on to the list.
      if (wParam != kScrollTimer) return 0;
      OnTimer();
      result = 0;
      return 1;
    case WM_LBUTTONUP:
      // A release ends any drag; the dragged row, wherever it got to, becomes the selected row.
      ClearSelection();
      return 0;  // and the list's own handling
    case WM_DESTROY:
      // Unsubclassed while the header window still exists.
      headerHook_.reset();
      return 0;
    default:
      return HandleOwnerDraw(msg, wParam, lParam, result) ? 1 : 0;
  }
}

void CFRQPacketListCtrl::BindRows() {
  // Only as many rows as there are both rows and blocks are bound; the rest keep what they had.
  const int rows = std::min(RowCount(), blocks_.Count());
  for (int i = 0; i < rows; ++i) {
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = i;
    // DrawItem reads the block back from this pointer.
    item.lParam = reinterpret_cast<LPARAM>(blocks_.At(i));
    SendMessage(hwnd, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void CFRQPacketListCtrl::FitColumn() {
  WidenForScrollBar();
  // The single column takes the whole fitted width, so no width is kept back for other columns.
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 0, FittedWidth(0));
}

void CFRQPacketListCtrl::Refill() {
  BuildViews(order_, blocks_, true);
  ReplaceRows(blocks_.Count(), [this](int i) { return reinterpret_cast<LPARAM>(blocks_.At(i)); });
  FitColumn();
}

void CFRQPacketListCtrl::RefillAndSelect() {
  BuildViews(order_, blocks_, true);
  BindRows();
  // The rows themselves stay and only their bindings change, so every row is repainted; with 5
  // rows, rows 0 to 4.
  if (RowCount() > 0) SendMessage(hwnd, LVM_REDRAWITEMS, 0, RowCount() - 1);
  FitColumn();
}

void CFRQPacketListCtrl::ClearSelection() {
  dragging_ = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (dragged_ >= 0) SelectRow(dragged_);
  // Both are reset to -1, so OnMouseMove ignores moves until the next press on a row.
  dragged_ = underPointer_ = -1;
}

void CFRQPacketListCtrl::OnLButtonDown(POINT point) {
  int row = 0;
  // A press below the last row starts no drag.
  if (!ListViewItemFromY(hwnd, point, &row)) return;
  dragged_ = underPointer_ = row;
  pointer_ = point;
  SelectRowInPlace(row);
  SetFocus(hwnd);
  // The timer runs for each press; OnTimer kills it on the first tick after dragging_ goes false.
  SetTimer(hwnd, kScrollTimer, kScrollInterval, nullptr);
  // The drag follows the pointer past the list's edges, where the timer scrolls.
  SetCapture(hwnd);
  dragging_ = true;
}

void CFRQPacketListCtrl::OnMouseMove(POINT point) {
  // Moves without a press on a row, plain hovering included, do nothing.
  if (dragged_ < 0 || underPointer_ < 0) return;
  pointer_ = point;
  int row = 0;
  if (!ListViewItemFromY(hwnd, point, &row) || row == underPointer_) return;
  // Set even when the move fails, so the same row is not tried again until the pointer leaves it.
  underPointer_ = row;
  // With the block at row 2 dragged to row 5: 2 trades with 3, then 3 with 4, then 4 with 5; if 4
  // and 5 may not trade, row 4 is answered, rows 2 to 4 are repainted and dragged_ becomes 4.
  const int reached = MoveDraggedTo(row);
  if (reached == dragged_) return;
  SendMessage(hwnd, LVM_REDRAWITEMS, WPARAM(std::min(reached, dragged_)), LPARAM(std::max(reached, dragged_)));
  dragged_ = reached;
  // Only the timer scrolls while dragging: one line each time.
  SelectRowInPlace(dragged_);
}

int CFRQPacketListCtrl::MoveDraggedTo(int target) {
  // With no order, or a target outside the blocks, nothing moves and the current row is answered.
  if (!order_ || target < 0 || target >= blocks_.Count()) return dragged_;
  const int step = target > dragged_ ? 1 : -1;
  int at = dragged_;
  while (at != target) {
    OrderItemView& from = *blocks_.At(at);
    OrderItemView& to = *blocks_.At(at + step);
    // A refusal stops the walk, so the block stays at the last row it reached.
    if (!OrderItemView::MoveWith(*order_, from, to)) break;
    // The views follow their blocks; swapped back, each row keeps showing the block at its place.
    std::swap(from, to);
    at += step;
  }
  return at;
}

void CFRQPacketListCtrl::OnTimer() {
  if (!dragging_) {
    KillTimer(hwnd, kScrollTimer);
    return;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  // With a line height of 20, a pointer within 40 pixels below the header scrolls up, and one
  // within 40 pixels of the bottom scrolls down.
  const int margin = 2 * LineHeight();
  WORD scroll = 0xFFFF;
  if (pointer_.y < headerRect_.bottom + margin) {
    scroll = SB_LINEUP;
  } else if (pointer_.y > client.bottom - margin) {
    scroll = SB_LINEDOWN;
  }
  if (scroll == 0xFFFF) return;
  SendMessage(hwnd, WM_VSCROLL, scroll, 0);
  // A move is posted at the held pointer, so that after the scroll the row now under it becomes
  // the target, as if the mouse had moved.
  PostMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pointer_.x, pointer_.y));
}

void CFRQPacketListCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
  const auto* view = reinterpret_cast<const OrderItemView*>(draw->itemData);
  // A row with no block or line is not even filled.
  if (!view || !view->line) return;
  // The colours depend on the colour depth of the device.
  const ordercolours::CBlockListColours colours = ordercolours::BlockListColours(GetDeviceCaps(draw->hDC, BITSPIXEL));
  const bool separator = view->Kind() == kItemSeparator;
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  CBlockRowLook look;
  // A course separator takes the course colour from the settings, and other rows are coloured by
  // whether their line is changeable.
  look.background = separator ? COLORREF(g_Settings.Cources.clrCourse)
                    : view->line->changeable ? colours.exchangedBackground
                                             : colours.otherBackground;
  look.text = colours.text;
  if (selected) {
    // A selected separator keeps a course colour from the settings, not the system highlight.
    look.background = separator ? COLORREF(g_Settings.Cources.clrCourseSel) : GetSysColor(COLOR_HIGHLIGHT);
    look.text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  look.secondLine = colours.secondLine;
  look.rowFont = font_;
  look.smallFont = smallFont_->Handle();
  look.lineHeight = LineHeight();
  RECT cell;
  ListViewSubItemRect(hwnd, 0, draw->rcItem, &cell);
  FillRowCell(draw->hDC, cell, look.background);
  DrawBlockNames(draw->hDC, cell, *view, look);
}
