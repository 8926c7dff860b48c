// What the seat dialog's owner-drawn lists share: a report-view list of a class of their own, created in a
// rectangle they remember, with the system's scroll-bar width beside the window handle, a font they own, and
// rows that carry a pointer to what they show.
#pragma once

#include <functional>

#include "platform/gui/WindowImpl.h"

class CFRQListBase : public gui::WindowImpl {
 public:
  ~CFRQListBase() override;

  // The data of the selected row or of the last row; 0 when there is none.
  gui::LPARAM SelectedData() const;
  gui::LPARAM LastData() const;
  int SelectedRow() const;  // -1 when none
  int RowCount() const;

 protected:
  CFRQListBase() = default;
  void CreateList(gui::SuperclassInfo& cls, gui::HWND parent, gui::UINT id, int left, int top, int width,
                  int height, gui::DWORD style);
  // A list of seats: child, visible, border, report view, single selection, selection always shown, owner-drawn
  // fixed rows, no column header; bold rows in one centred column.
  static constexpr gui::DWORD kSeatListStyle = 0x5080C40D;
  void CreateSeatList(gui::SuperclassInfo& cls, gui::HWND parent, gui::UINT id, int left, int top, int width,
                      int height);
  // A row font of this height (doubled sizes come from the high-resolution settings) and weight, set on the list.
  void SetRowFont(int height, int weight);
  // The header's font: Arial of the layout's ORDFCL TFSZ.
  void SetHeaderFont();
  // Deletes every row and inserts `count` empty ones, row i carrying dataOf(i).
  void ReplaceRows(int count, const std::function<gui::LPARAM(int)>& dataOf);
  // Selects and focuses the row and scrolls it into view.
  void SelectRow(int row);
  // Selects and focuses the row where it is.
  void SelectRowInPlace(int row);
  void RedrawRow(int row);
  // Column 0 as wide as the list was made, less its border (4 in high resolution, 2 otherwise), less `others`.
  int FittedWidth(int others) const;
  bool MoreRowsThanFit() const;
  // Widens the window by the scroll-bar width (so the bar lies outside the rectangle it was made in) and puts it
  // on top, when the rows need a scroll bar.
  void WidenForScrollBar();
  // The row's data, 0 when there is no such row.
  gui::LPARAM RowData(int row) const;
  // The line height of the row font (height plus external leading).
  int LineHeight() const;
  // Rows of two lines of the row font (the owner-draw measuring of every list of this family).
  void MeasureTwoLines(gui::MEASUREITEMSTRUCT* measure) const;

  int scrollBarWidth_ = 0;
  gui::RECT created_;
  gui::HWND parent_ = nullptr;
  gui::UINT id_ = 0;
  gui::HFONT font_ = nullptr;
  gui::HFONT headerFont_ = nullptr;
};
