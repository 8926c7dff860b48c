// The seat dialog's list of the order's seats ("Selection of current seat"): a tap makes a seat the order's
// current seat, the seat new dishes get, and releasing the tap gives that seat to the current dish.
#pragma once

#include <vector>

#include "client/controls/FRQListBase.h"
#include "client/controls/SeatRows.h"

class CTableOrder;

// What the seats list asks of the seat dialog that owns it.
class CSeatListOwner {
 public:
  virtual ~CSeatListOwner() = default;
  // Shows the seat (counted from 0) as the current seat.
  virtual void SetSeatCaption(int seat) = 0;
};

class CFRQSeatsListCtrl : public CFRQListBase, public gui::OwnerDrawHandler<CFRQSeatsListCtrl> {
 public:
  CFRQSeatsListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, CTableOrder* order);

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;

  // One row per seat of the order; a closed seat's label is followed by " (closed)".
  void Refill();
  // The selected seat becomes the order's current seat unless it is closed; its row is selected and shown.
  void SelectCurrentSeat();
  // Gives the current seat to the current dish (asking first when the dish has another seat).
  void AssignSeatToDish();

  void DrawItem(gui::DRAWITEMSTRUCT* draw);
  void MeasureItem(gui::MEASUREITEMSTRUCT* measure) { MeasureTwoLines(measure); }

  CSeatListOwner* owner = nullptr;

 private:
  void OnLButtonDown(gui::POINT point);
  int RowOfSeat(int seat) const;

  CTableOrder* order_;
  std::vector<CSeatRow> rows_;
};
