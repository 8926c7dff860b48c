// Drawing the rows of the block lists.
#include "client/controls/BlockRows.h"

#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/OrderItemView.h"

using namespace gui;

// The height is truncated: a row font 20 high gives a small font 14 high.
CSmallRowFont::CSmallRowFont(int rowFontHeight) : font_(CreateControlFont(int(rowFontHeight * 0.7), FW_NORMAL)) {}

CSmallRowFont::~CSmallRowFont() { DeleteObject(font_); }

void FillRowCell(HDC hdc, const RECT& cell, COLORREF background) {
  // The pen and the brush have the same colour, so the rectangle's border matches its inside; both
  // are selected out again before they are deleted.
  HPEN pen = CreatePen(PS_SOLID, 1, background);
  HBRUSH brush = CreateSolidBrush(background);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  Rectangle(hdc, cell.left, cell.top, cell.right, cell.bottom);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

namespace {

void DrawLine(HDC hdc, const std::u16string& text, RECT area, UINT align) {
  // Each text is drawn on a single line, centred vertically, cut with an ellipsis at its end, and
  // with '&' drawn as itself.
  DrawText(hdc, text.data(), int(text.size()), &area,
           DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
}

}  // namespace

void DrawBlockNames(HDC hdc, const RECT& cell, const OrderItemView& view, const CBlockRowLook& look) {
  const int left = cell.left + kBlockRowMargin;
  const int right = cell.right - kBlockRowMargin;
  // The name fills the first lineHeight pixels of the cell; the attached names take the rest, down
  // to the cell's bottom.
  const int middle = cell.top + look.lineHeight;
  SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ old = SelectObject(hdc, look.rowFont);
  SetTextColor(hdc, look.text);
  DrawLine(hdc, view.Name(), RECT{left, cell.top, right, middle}, DT_LEFT);
  // A block with no attached lines leaves the second line blank, and the small font is never
  // selected.
  if (view.AttachedCount() > 0) {
    SelectObject(hdc, look.smallFont);
    SetTextColor(hdc, look.secondLine);
    DrawLine(hdc, view.AttachedNames(), RECT{left, middle, right, cell.bottom}, DT_LEFT);
  }
  // This restores the font that was in place before the row font, even if the small font was
  // selected in between.
  SelectObject(hdc, old);
}

void DrawCentredCellText(HDC hdc, const RECT& cell, const std::u16string& text) {
  SetBkMode(hdc, TRANSPARENT);
  DrawLine(hdc, text, cell, DT_CENTER);
}
