// The order dialog's list of a table's order lines: code, name, quantity and sum per row, coloured by whether the
// line was sent, the current line highlighted; a tap makes a line current and opens its modifier groups in the
// menu panel, and the current unsent line moves up or down with the lines that belong to it.
#pragma once

#include "client/controls/SessionData.h"
#include "platform/gui/WindowImpl.h"

class COrderMenuPanel;
class CTableOrder;

// What the order list asks of the order dialog that owns it.
class COrderListOwner {
 public:
  virtual ~COrderListOwner() = default;
  // True when the waiter may leave the current line (the dialog shows why not).
  virtual bool CheckComponents() = 0;
  // Pops the menu panel's levels while the top's kind is in the zero-terminated list.
  virtual bool PopLevelsOfKinds(const int* kinds, bool check) = 0;
  virtual void CloseModifierLevel(bool* done, bool skipNext) = 0;
  // Invalidates and repaints the menu panel and the dialog's button bars.
  virtual void RedrawPanel() = 0;
  virtual COrderMenuPanel& MenuPanel() = 0;
};

// The levels a tap on another line closes: sub-modifiers, a modifier's groups, a group, a dish's groups.
inline constexpr int kModifierLevelKinds[] = {6, 7, 2, 5, 0};

class CFRQCheckListCtrl : public gui::WindowImpl {
 public:
  // Window style: child, visible, border, report view, single selection, selection always shown, owner-drawn fixed
  // rows, headers that do not sort.
  static constexpr gui::DWORD kStyle = 0x5080840D;

  CFRQCheckListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height);
  ~CFRQCheckListCtrl() override;

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;

  // Shows the order at this index of the working tables: one empty row per line.
  void SetTableOrder(int tableIndex);
  // Moves the current line's block one block up / down: 1 when moved (or when the line is one that never moves but
  // is no modifier), 0 when not.
  int MoveItemUp();
  int MoveItemDown();

  int tableIndex = 0;
  COrderListOwner* owner = nullptr;

 private:
  CTableOrder* Order() const { return SessionOrder(tableIndex); }
  void OnLButtonDown(gui::POINT point);
  void TapSeparator(int row);
  void TapOwnedModifier(int row);
  void TapModifier(int row);
  void TapDish(int row);
  gui::LRESULT OnCustomDraw(const gui::NMLVCUSTOMDRAW* draw);
  void PaintRows(gui::HDC hdc);
  void PaintRow(gui::HDC hdc, int row, int bitsPerPixel);
  // Makes the row's line current, redraws it and the row that was current, selects and shows it.
  void MakeCurrent(int row);
  void SelectRow(int row);
  void RedrawRows(int first, int last);
  // Moves the block [first, end) so that it starts at `to`; the moved line becomes current and is shown.
  void MoveBlock(int first, int end, int to);
  int RowCount() const;
};
