// The seat dialog's list of the order's unsent blocks ("Cources"): a dish with its modifiers and components, or a
// course separator, one a row. The waiter drags a row up or down to move its block, for instance behind another
// course separator; the list scrolls while the pointer is held near its top or bottom edge.
#pragma once

#include <memory>

#include "client/controls/BlockRows.h"
#include "client/controls/FRQListBase.h"
#include "client/controls/OrderItemView.h"

class CTableOrder;

class CFRQPacketListCtrl : public CFRQListBase, public gui::OwnerDrawHandler<CFRQPacketListCtrl> {
 public:
  // Child, visible, border, report view, single selection, selection always shown, owner-drawn fixed rows, headers
  // that do not sort; with a column header.
  static constexpr gui::DWORD kStyle = 0x5080840D;
  static constexpr gui::UINT_PTR kScrollTimer = 10000;
  static constexpr gui::UINT kScrollInterval = 500;  // ms
  // A release on the header reaches the list's parent as a left-button-up of this identifier.
  static constexpr gui::UINT kHeaderId = 5000;

  CFRQPacketListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, CTableOrder* order);
  ~CFRQPacketListCtrl() override;

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;

  // Rebuilds the blocks and the rows.
  void Refill();
  // Rebuilds the blocks and binds the existing rows to them, keeping selection and scroll position; the caller has
  // made the number of rows equal the number of blocks.
  void RefillAndSelect();
  // Ends a drag: the dragged row stays selected and in view.
  void ClearSelection();
  // The selected and the last row's block, null when there is none.
  const OrderItemView* GetSelectedBlock() const { return reinterpret_cast<const OrderItemView*>(SelectedData()); }
  const OrderItemView* GetLastBlock() const { return reinterpret_cast<const OrderItemView*>(LastData()); }
  int BlockCount() const { return blocks_.Count(); }
  bool Dragging() const { return dragging_; }

  void DrawItem(gui::DRAWITEMSTRUCT* draw);
  void MeasureItem(gui::MEASUREITEMSTRUCT* measure) { MeasureTwoLines(measure); }

 private:
  class CHeaderHook;

  void OnLButtonDown(gui::POINT point);
  void OnMouseMove(gui::POINT point);
  void OnTimer();
  void BindRows();
  void FitColumn();
  // Moves the dragged block to the target row one neighbouring block at a time, so the blocks between keep their
  // order; answers the row the dragged block reached.
  int MoveDraggedTo(int target);

  CTableOrder* order_;
  OrderItemViewList blocks_;
  std::unique_ptr<CSmallRowFont> smallFont_;
  std::unique_ptr<CHeaderHook> headerHook_;
  gui::RECT headerRect_;
  int dragged_ = -1;
  int underPointer_ = -1;
  gui::POINT pointer_;
  bool dragging_ = false;
};
