// The seat-label list of the new-order dialog.
#include "client/controls/FRQEditSeatsListCtrl.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/FRQComboBox.h"
#include "client/controls/Layout.h"
#include "client/controls/Palette.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

// Child, visible, border, report view, single selection, selection always shown, owner-drawn fixed rows, no column
// header, headers that do not sort.
constexpr DWORD kSeatListStyle = 0x5080C40D;
// The second parameter of the scroll messages the list sends itself while restoring its position.
constexpr LPARAM kRestoringScroll = 1;

}  // namespace

// The scroll-bar width is read once here. rect_ keeps the rectangle the list was made in, which
// SetLabels uses to size the column.
CFRQEditSeatsListCtrl::CFRQEditSeatsListCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                             int ownerValue)
    : scrollBarWidth_(VerticalScrollBarWidth()),
      rect_{left, top, left + width, top + height},
      ownerValue_(ownerValue),
      parent_(parent),
      id_(id) {
  font_ = CreateFontedControl(*this, g_wcFRQEditSeatsListCtrl, parent, id, left, top, width, height, kSeatListStyle,
                              ListFontHeight(), FW_BOLD);
  // One centred column with a placeholder width; SetLabels gives it its real width.
  ListViewInsertColumn(hwnd, 0, u"", -1, LVCFMT_CENTER, -1, -1, -1);
}

CFRQEditSeatsListCtrl::~CFRQEditSeatsListCtrl() { DestroyFontedControl(*this, font_); }

BOOL CFRQEditSeatsListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                                 DWORD) {
  switch (msg) {
    // Returning 0 lets the list's own processing run after this handler.
    case WM_LBUTTONDOWN:
      OnLButtonDown(lParam);
      return 0;  // the list's own processing selects the row
    case WM_LBUTTONUP:
      // Button-up is answered here with result 1 and does not reach the list's own procedure.
      result = 1;
      return 1;
    case WM_VSCROLL:
      OnVScroll(lParam);
      return 0;
    case OCM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    default:
      return HandleOwnerDraw(msg, wParam, lParam, result);
  }
}

// Records the tapped row before the list selects it. A tap below the last row leaves selected_ as
// it was.
void CFRQEditSeatsListCtrl::OnLButtonDown(LPARAM lParam) {
  int row = 0;
  if (ListViewItemFromY(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &row)) selected_ = row;
}

// Only scrolls the user makes are remembered. The scrolls SetLabels sends itself carry
// kRestoringScroll and are ignored, so replaying a position cannot overwrite it. The position is
// read before the list's own processing of this scroll.
void CFRQEditSeatsListCtrl::OnVScroll(LPARAM lParam) {
  if (lParam != kRestoringScroll) rememberedScroll_ = ListViewGetScrollPos(hwnd, SB_VERT);
}

// Only LVN_ITEMCHANGED goes to the parent, as WM_FRQ_ITEMCHANGED with the same parameters, and the
// parent's answer becomes the result. Other notifications fall through to the default handling.
bool CFRQEditSeatsListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (!hdr || hdr->code != LVN_ITEMCHANGED) return false;
  result = SendMessage(parent_, WM_FRQ_ITEMCHANGED, wParam, lParam);
  return true;
}

// Only the pointer is kept, so the caller's vector must outlive the drawing. Rows are inserted
// empty; DrawItem reads each row's text from labels_ by its index.
void CFRQEditSeatsListCtrl::SetLabels(const std::vector<std::u16string>* labels) {
  labels_ = labels;
  SendMessage(hwnd, LVM_DELETEALLITEMS, 0, 0);
  const int count = labels ? int(labels->size()) : 0;
  for (int i = 0; i < count; ++i) ListViewInsertItem(hwnd, LVIF_TEXT, i, u"", 0, 0, 0, 0);
  // The column is the created width less ByLayout(4, 2), and less the scroll-bar width when there
  // are more rows than fit on a page. Example: 200 wide, 2 off, 10 rows with 6 per page, bar 17
  // gives 181.
  int width = rect_.Width() - ByLayout(4, 2);
  if (count > int(SendMessage(hwnd, LVM_GETCOUNTPERPAGE, 0, 0))) width -= scrollBarWidth_;
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 0, LPARAM(width));
  // Replays the remembered position as that many line-down steps. Example: remembered 3 sends
  // three SB_LINEDOWN.
  for (int i = 0; i < rememberedScroll_; ++i) SendMessage(hwnd, WM_VSCROLL, SB_LINEDOWN, kRestoringScroll);
  // No tapped row means no selection. A row that no longer exists makes the state change fail, and
  // the list is then not scrolled.
  if (selected_ < 0) return;
  if (!ListViewSetItemState(hwnd, selected_, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return;
  SendMessage(hwnd, LVM_ENSUREVISIBLE, WPARAM(selected_), 0);
}

void CFRQEditSeatsListCtrl::MeasureItem(MEASUREITEMSTRUCT* mis) {
  // Measured while the font is being set, before this object holds it: the list's own font is the one to use.
  auto font = reinterpret_cast<HGDIOBJ>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  HDC hdc = GetDC(hwnd);
  // Falls back to the default GUI font when the list has none yet.
  HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  // A row is two text lines plus one external leading. Example: tmHeight 16 and leading 2 give 34.
  mis->itemHeight = UINT(2 * tm.tmHeight + tm.tmExternalLeading);
}

void CFRQEditSeatsListCtrl::DrawItem(DRAWITEMSTRUCT* dis) {
  const int row = int(dis->itemID);
  // The highlight follows selected_, the last tapped row, not the list's own item state.
  const bool isSelected = row == selected_;
  const std::u16string empty;
  // A row with no label, or any row when labels_ is null, draws blank.
  const std::u16string& text = labels_ && row < int(labels_->size()) ? (*labels_)[std::size_t(row)] : empty;
  // Every header column gets the same label. With the single column made in the constructor, that
  // is one cell.
  const int columns = int(SendMessage(reinterpret_cast<HWND>(SendMessage(hwnd, LVM_GETHEADER, 0, 0)),
                                      HDM_GETITEMCOUNT, 0, 0));
  for (int column = 0; column < columns; ++column) {
    RECT cell;
    ListViewSubItemRect(hwnd, column, dis->rcItem, &cell);
    DrawCell(dis->hDC, cell, text, isSelected);
  }
}

void CFRQEditSeatsListCtrl::DrawCell(HDC hdc, const RECT& cell, const std::u16string& text, bool isSelected) {
  const COLORREF background = isSelected ? GetSysColor(COLOR_HIGHLIGHT) : palette::kSeatLabelRow;
  const COLORREF foreground = isSelected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
  // The pen is the background colour, so the rectangle's outline blends in and shows no border.
  HPEN pen = CreatePen(PS_SOLID, 1, background);
  HBRUSH brush = CreateSolidBrush(background);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  // With no font of its own the cell draws in the DC's current font.
  HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
  Rectangle(hdc, cell.left, cell.top, cell.right, cell.bottom);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, foreground);
  RECT textRect = cell;
  DrawText(hdc, text.c_str(), int(text.size()), &textRect,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The old objects go back into the DC before the pen and brush are deleted, since GDI objects
  // must not be deleted while selected.
  if (oldFont) SelectObject(hdc, oldFont);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}
