// The seat dialog's list of the order's open seats that carry no line ("Add/close a seat"): one label a row, and
// the two seat operations that go to the server at once, adding a seat and closing the selected one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/controls/FRQListBase.h"
#include "client/controls/SeatRows.h"

class CTableOrder;

class CFRQOpenedSeatsListCtrl : public CFRQListBase, public gui::OwnerDrawHandler<CFRQOpenedSeatsListCtrl> {
 public:
  CFRQOpenedSeatsListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height,
                          CTableOrder* order);

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;

  // Rebuilds the rows from the order and scrolls back to where the list was.
  void Refill();
  // Adds a seat with this label (the next free number when empty) on the server: true when it was added.
  bool AddSeat(const std::u16string& label, std::u16string& error);
  // Closes the selected seat on the server: false when closing failed (error holds the server's text).
  bool CloseSeat(std::u16string& error);
  // Selects the row of that seat.
  void SelectLabel(const CSeatRow& row);
  // The selected row's and the last row's seat, null when there is none.
  const CSeatRow* GetSelectedSeat() const { return reinterpret_cast<const CSeatRow*>(SelectedData()); }
  const CSeatRow* GetLastSeat() const { return reinterpret_cast<const CSeatRow*>(LastData()); }
  const CSeatRow& Selected() const { return selected_; }

  // Flashes a message (a GetString index) in the information dialog while a request holds the screen; the seat
  // dialog sets it (the dialog is a screen, which the controls do not reach themselves).
  std::function<void(int message)> showInfo;

  void DrawItem(gui::DRAWITEMSTRUCT* draw);
  void MeasureItem(gui::MEASUREITEMSTRUCT* measure) { MeasureTwoLines(measure); }

 private:
  void OnLButtonDown(gui::POINT point);
  void FitColumn();

  CTableOrder* order_;
  std::vector<CSeatRow> rows_;
  CSeatRow selected_;  // survives a refill, so the same seat stays selected
  int scrollPos_ = 0;
};
