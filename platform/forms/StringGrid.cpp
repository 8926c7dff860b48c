// The string grid: cells laid out by column widths and row heights, one-pixel grid lines, fixed cells raised.
#include "platform/forms/StringGrid.h"

#include <algorithm>

namespace forms {

using namespace gui;

namespace {

// Width of a grid line in pixels; one is laid after each column and after each row.
constexpr int kLine = 1;

}  // namespace

// Negative column or row counts become 0; columns start 64 pixels wide and rows 24 high, with
// every cell empty.
StringGrid::StringGrid(Control* parent, int left, int top, int width, int height, int columns, int rows)
    : Control(parent),
      widths_(std::size_t(std::max(columns, 0)), 64),
      heights_(std::size_t(std::max(rows, 0)), 24),
      cells_(std::size_t(std::max(columns, 0)), std::vector<std::string>(std::size_t(std::max(rows, 0)))) {
  CreateHandle(PlainWindowClass(u"FormsStringGrid", COLOR_WINDOW), u"", WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, left, top, width, height);
}

void StringGrid::SetCell(int column, int row, const std::string& text) {
  if (column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount()) return;
  // Setting a cell to the text it already holds triggers no repaint.
  if (cells_[std::size_t(column)][std::size_t(row)] == text) return;
  cells_[std::size_t(column)][std::size_t(row)] = text;
  RECT r = CellRect(column, row);
  // Only the changed cell's rectangle is invalidated and erased.
  InvalidateRect(Handle(), &r, 1);
}

std::string StringGrid::Cell(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount()) return {};
  return cells_[std::size_t(column)][std::size_t(row)];
}

void StringGrid::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= ColumnCount()) return;
  // Widths below 0 are stored as 0; the whole grid repaints because the columns after this one
  // shift.
  widths_[std::size_t(column)] = std::max(width, 0);
  Invalidate();
}

int StringGrid::ColumnWidth(int column) const {
  return column >= 0 && column < ColumnCount() ? widths_[std::size_t(column)] : 0;
}

void StringGrid::SetDefaultRowHeight(int height) {
  // Every row gets the same height, replacing any heights set before.
  std::fill(heights_.begin(), heights_.end(), std::max(height, 0));
  Invalidate();
}

void StringGrid::SetFixedColumns(int count) {
  // Fixed counts are clamped to the current number of columns or rows.
  fixedColumns_ = std::clamp(count, 0, ColumnCount());
  Invalidate();
}

void StringGrid::SetFixedRows(int count) {
  fixedRows_ = std::clamp(count, 0, RowCount());
  Invalidate();
}

RECT StringGrid::CellRect(int column, int row) const {
  int left = 0;
  // Each offset is the sum of the sizes before the cell plus one grid line per size: column 2 with
  // widths 64 and 80 starts at 64 + 1 + 80 + 1 = 146.
  for (int c = 0; c < column && c < ColumnCount(); ++c) left += widths_[std::size_t(c)] + kLine;
  int top = 0;
  for (int r = 0; r < row && r < RowCount(); ++r) top += heights_[std::size_t(r)] + kLine;
  // An index out of range still gets a left or top from the summed sizes, but zero width or
  // height.
  return RECT{left, top, left + ColumnWidth(column), top + (row >= 0 && row < RowCount() ? heights_[std::size_t(row)] : 0)};
}

void StringGrid::Paint(HDC hdc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(hdc, Font() ? Font() : DefaultFont());
  SetBkMode(hdc, TRANSPARENT);
  HBRUSH line = GetSysColorBrush(COLOR_BTNFACE);
  for (int c = 0; c < ColumnCount(); ++c) {
    for (int r = 0; r < RowCount(); ++r) {
      RECT cell = CellRect(c, r);
      // A cell is fixed when it lies in the leading fixed columns or rows; fixed cells get the
      // face colour, a raised inner edge and dark grid lines.
      bool fixed = c < fixedColumns_ || r < fixedRows_;
      if (fixed) {
        FillRect(hdc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = cell;
        DrawEdge(hdc, &edge, BDR_RAISEDINNER, BF_RECT);
      }
      // Each cell draws the grid line to its right and the one below it, and the bottom line also
      // covers the corner pixel.
      RECT right{cell.right, cell.top, cell.right + kLine, cell.bottom + kLine};
      RECT bottom{cell.left, cell.bottom, cell.right + kLine, cell.bottom + kLine};
      FillRect(hdc, &right, fixed ? GetSysColorBrush(COLOR_3DDKSHADOW) : line);
      FillRect(hdc, &bottom, fixed ? GetSysColorBrush(COLOR_3DDKSHADOW) : line);
      std::u16string text = Utf8ToWide(cells_[std::size_t(c)][std::size_t(r)]);
      // Text is inset 2 pixels on each side and centred vertically, and DT_NOPREFIX shows an &
      // just as it is written.
      RECT inside{cell.left + 2, cell.top, cell.right - 2, cell.bottom};
      SetTextColor(hdc, GetSysColor(fixed ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
      DrawText(hdc, text.c_str(), int(text.size()), &inside, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  SelectObject(hdc, old);
}

bool StringGrid::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  // Only the paint messages are handled; for every other message PaintMessages reports it as not
  // handled.
  return PaintMessages(msg, result, [this](HDC hdc) { Paint(hdc); });
}

}  // namespace forms
