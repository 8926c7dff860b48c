// Seat rows: which seats a list shows and how a row looks.
#include "client/controls/SeatRows.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/OrderColours.h"
#include "client/core/TableList.h"
#include "platform/gui/Gui.h"

using namespace gui;

// Walks seats from 0 up to the guest count and stops at the first seat whose label cannot be had,
// so the rows are always an unbroken run from seat 0: with 4 guests and no label for seat 2, only
// seats 0 and 1 come back.
std::vector<CSeatRow> SeatRowsOf(const CTableOrder& order) {
  std::vector<CSeatRow> rows;
  CSeatLabel label;
  for (int seat = 0; seat < order.guests && order.GetSeatLabel(seat, label); ++seat) {
    rows.push_back(CSeatRow{std::u16string(label.text), uint8_t(label.closed ? 1 : 0), seat});
  }
  return rows;
}

// Order lines count seats from 1 and seats here count from 0, hence seat + 1: seat 0 matches a
// line with seat 1. A dish counts only when its owner is 0.
bool SeatHasLine(const CTableOrder& order, int seat) {
  for (const COrderItem& line : order.lines) {
    const bool main = (line.kind == kItemDish && line.owner == 0) || line.kind == kItemServerCombo ||
                      line.kind == kItemSeparator;
    if (main && line.seat == seat + 1) return true;
  }
  return false;
}

void DrawSeatRow(HWND list, const DRAWITEMSTRUCT& draw, std::u16string_view text, bool closed) {
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const COLORREF background = selected ? GetSysColor(COLOR_HIGHLIGHT)
                                       : closed ? ordercolours::kSeatClosed : ordercolours::kSeatOpen;
  // The column count comes from the list's header control, and the same text is drawn centred in
  // each of those cells.
  const int columns = int(SendMessage(reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)),
                                      HDM_GETITEMCOUNT, 0, 0));
  // Pen and brush share the background colour, so each cell's outline is invisible and the cells
  // read as one coloured band.
  HPEN pen = CreatePen(PS_SOLID, 1, background);
  HBRUSH brush = CreateSolidBrush(background);
  HGDIOBJ oldPen = SelectObject(draw.hDC, pen);
  HGDIOBJ oldBrush = SelectObject(draw.hDC, brush);
  SetBkMode(draw.hDC, TRANSPARENT);
  SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  for (int column = 0; column < columns; ++column) {
    RECT cell;
    ListViewSubItemRect(list, column, draw.rcItem, &cell);
    Rectangle(draw.hDC, cell.left, cell.top, cell.right, cell.bottom);
    DrawText(draw.hDC, text.data(), int(text.size()), &cell,
             DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  // The old pen and brush go back into the device context before the made ones are deleted,
  // because GDI objects must not be deleted while still selected.
  SelectObject(draw.hDC, oldPen);
  SelectObject(draw.hDC, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}
