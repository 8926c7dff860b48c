// The seat dialog's read-only preview of the order ("Allocation of seats"): every block of the order with its
// quantity and seat.
#pragma once

#include <memory>

#include "client/controls/BlockRows.h"
#include "client/controls/FRQListBase.h"
#include "client/controls/OrderItemView.h"

class CTableOrder;

class CFRQPreviewOrderListCtrl : public CFRQListBase, public gui::OwnerDrawHandler<CFRQPreviewOrderListCtrl> {
 public:
  static constexpr gui::DWORD kStyle = 0x5080840D;  // as the packet list: with a column header

  CFRQPreviewOrderListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height,
                           CTableOrder* order);

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;

  // Rebuilds the rows from every line of the order and shows the block of the current line.
  void Refill();
  int BlockCount() const { return rows_.Count(); }

  void DrawItem(gui::DRAWITEMSTRUCT* draw);
  void MeasureItem(gui::MEASUREITEMSTRUCT* measure) { MeasureTwoLines(measure); }

 private:
  // The last row whose block is or holds the order's current line; the first row when none is.
  int RowOfCurrentLine();

  CTableOrder* order_;
  OrderItemViewList rows_;
  std::unique_ptr<CSmallRowFont> smallFont_;
  int quantityWidth_ = 0;
  int seatWidth_ = 0;
};
