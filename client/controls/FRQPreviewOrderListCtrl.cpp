// The order preview: blocks with quantity and seat, nothing to tap.
#include "client/controls/FRQPreviewOrderListCtrl.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderColours.h"
#include "client/controls/WindowClasses.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"

using namespace gui;

namespace {

constexpr int MSG_NAME = 125;      // "Name"
constexpr int MSG_QUANTITY = 126;  // "Qnt."
constexpr int MSG_SEAT = 127;      // "Seat"

// A column as wide as its heading in the header font, with room around it.
int HeadingWidth(HWND list, HFONT font, const char16_t* heading) {
  HDC hdc = GetDC(list);
  // The heading is measured in the header font, and the old font is put back before the device
  // context is released.
  HGDIOBJ old = SelectObject(hdc, font);
  SIZE size;
  GetTextExtentPoint32(hdc, heading, int(std::u16string_view(heading).size()), &size);
  SelectObject(hdc, old);
  ReleaseDC(list, hdc);
  // Hr(15) is added on top of the text width as room around the heading.
  return size.cx + Hr(15);
}

}  // namespace

CFRQPreviewOrderListCtrl::CFRQPreviewOrderListCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                                   CTableOrder* order)
    : order_(order) {
  CreateList(g_wcFRQPreviewOrderListCtrl, parent, id, left, top, width, height, kStyle);
  SetRowFont(ListFontHeight(), FW_NORMAL);
  smallFont_ = std::make_unique<CSmallRowFont>(ListFontHeight());
  SetHeaderFont();
  // Measured once; Refill always gives columns 1 and 2 these widths.
  quantityWidth_ = HeadingWidth(hwnd, headerFont_, GetString(MSG_QUANTITY));
  seatWidth_ = HeadingWidth(hwnd, headerFont_, GetString(MSG_SEAT));
  ListViewInsertColumn(hwnd, 0, GetString(MSG_NAME), -1, LVCFMT_LEFT, -1, -1, -1);
  ListViewInsertColumn(hwnd, 1, GetString(MSG_QUANTITY), quantityWidth_, LVCFMT_CENTER, -1, -1, -1);
  ListViewInsertColumn(hwnd, 2, GetString(MSG_SEAT), seatWidth_, LVCFMT_CENTER, -1, -1, -1);
}

BOOL CFRQPreviewOrderListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                                    DWORD) {
  if (msg == WM_LBUTTONDOWN) {
    // The press never reaches the list's default handling.
    result = 0;  // a tap selects nothing
    return 1;
  }
  return HandleOwnerDraw(msg, wParam, lParam, result) ? 1 : 0;
}

// There is no break, so the last match wins: if rows 1 and 4 match, row 4 is answered.
int CFRQPreviewOrderListCtrl::RowOfCurrentLine() {
  int row = 0;
  for (int i = 0; i < rows_.Count(); ++i) {
    const OrderItemView* view = rows_.At(i);
    if (view->IsCurrent() || view->HasCurrentAttached()) row = i;
  }
  return row;
}

void CFRQPreviewOrderListCtrl::Refill() {
  BuildViews(order_, rows_, false);
  ReplaceRows(rows_.Count(), [this](int i) { return reinterpret_cast<LPARAM>(rows_.At(i)); });
  WidenForScrollBar();
  // The name column gets the fitted width less the two fixed columns.
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 0, FittedWidth(quantityWidth_ + seatWidth_));
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 1, quantityWidth_);
  SendMessage(hwnd, LVM_SETCOLUMNWIDTH, 2, seatWidth_);
  // Skipped for an empty list, where RowOfCurrentLine would still answer row 0.
  if (rows_.Count() > 0) SendMessage(hwnd, LVM_ENSUREVISIBLE, WPARAM(RowOfCurrentLine()), 0);
}

void CFRQPreviewOrderListCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
  const auto* view = reinterpret_cast<const OrderItemView*>(draw->itemData);
  if (!view || !view->line) return;
  const ordercolours::CBlockListColours colours = ordercolours::BlockListColours(GetDeviceCaps(draw->hDC, BITSPIXEL));
  const bool sent = view->IsSent();
  CBlockRowLook look;
  look.background = sent ? colours.sentBackground
                    : view->line->changeable ? colours.exchangedBackground
                                             : colours.otherBackground;
  // Sent blocks keep their own text and second-line colours.
  look.text = sent ? colours.sentText : colours.text;
  look.secondLine = sent ? colours.sentSecondLine : colours.secondLine;
  // Selection replaces the background and text colours only; the second line keeps its colour.
  if (draw->itemState & ODS_SELECTED) {
    look.background = GetSysColor(COLOR_HIGHLIGHT);
    look.text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  look.rowFont = font_;
  look.smallFont = smallFont_->Handle();
  look.lineHeight = LineHeight();
  RECT cells[3];
  // Each of the three cells is filled before any text goes on it.
  for (int column = 0; column < 3; ++column) {
    ListViewSubItemRect(hwnd, column, draw->rcItem, &cells[column]);
    FillRowCell(draw->hDC, cells[column], look.background);
  }
  DrawBlockNames(draw->hDC, cells[0], *view, look);
  // The row font is used for quantity and seat and is restored afterwards.
  HGDIOBJ old = SelectObject(draw->hDC, font_);
  SetTextColor(draw->hDC, look.text);
  DrawCentredCellText(draw->hDC, cells[1], view->QuantityText());
  DrawCentredCellText(draw->hDC, cells[2], view->SeatText());
  SelectObject(draw->hDC, old);
}
