// A string grid: columns and rows of text cells, fixed (heading) rows and columns in the face colour, grid lines.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/Control.h"

namespace forms {

class StringGrid : public Control {
 public:
  StringGrid(Control* parent, int left, int top, int width, int height, int columns, int rows);

  void SetCell(int column, int row, const std::string& text);
  std::string Cell(int column, int row) const;
  int ColumnCount() const { return int(widths_.size()); }
  int RowCount() const { return int(heights_.size()); }
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column) const;
  void SetDefaultRowHeight(int height);
  void SetFixedColumns(int count);
  void SetFixedRows(int count);
  int FixedColumns() const { return fixedColumns_; }
  int FixedRows() const { return fixedRows_; }
  // A cell's rectangle in the grid's client coordinates (grid lines not included).
  gui::RECT CellRect(int column, int row) const;

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  void Paint(gui::HDC hdc);
  std::vector<int> widths_;
  std::vector<int> heights_;
  std::vector<std::vector<std::string>> cells_;  // [column][row]
  int fixedColumns_ = 1;
  int fixedRows_ = 1;
};

}  // namespace forms
