// Rows of the seat dialog's block lists (packet list and order preview): one block of the order a row, two text
// lines high: the top line's name, and below it in a smaller font the names of the lines that belong to it.
#pragma once

#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"

class OrderItemView;

// The small font of a row's second line: 0.7 of the row font's height, owned.
class CSmallRowFont {
 public:
  explicit CSmallRowFont(int rowFontHeight);
  ~CSmallRowFont();
  CSmallRowFont(const CSmallRowFont&) = delete;
  CSmallRowFont& operator=(const CSmallRowFont&) = delete;
  gui::HFONT Handle() const { return font_; }

 private:
  gui::HFONT font_;
};

// Space between a row's edge and its texts.
constexpr int kBlockRowMargin = 5;

struct CBlockRowLook {
  gui::COLORREF background = 0;
  gui::COLORREF text = 0;
  gui::COLORREF secondLine = 0;
  gui::HFONT rowFont = nullptr;
  gui::HFONT smallFont = nullptr;
  int lineHeight = 0;  // one text line of the row font
};

// Fills a column's part of the row with a pen and brush of the background colour.
void FillRowCell(gui::HDC hdc, const gui::RECT& cell, gui::COLORREF background);
// The block's name on the first line and the names of its attached lines on the second, each cut with an ellipsis.
void DrawBlockNames(gui::HDC hdc, const gui::RECT& cell, const OrderItemView& view, const CBlockRowLook& look);
// A text centred on one line in a cell, cut with an ellipsis.
void DrawCentredCellText(gui::HDC hdc, const gui::RECT& cell, const std::u16string& text);
