// Which of the handheld's screens is the one in use, and taps on its parts, as a waiter's eyes and fingers.
#pragma once

#include "platform/gui/Types.h"

#include <string>

class CMainDlg;
class COrderDlg;
class CMenuButtonPanel;
class CTableOrder;

namespace gui::test {
class Driver;
}

namespace waiter {

bool Showing(gui::HWND hwnd);
bool IsNumPad(gui::HWND hwnd);
bool IsNewOrder(gui::HWND hwnd);
// The main screen when it is the screen in use: no dialog of its own runs over it.
CMainDlg* MainScreen();
// The order dialog when it is the screen in use.
COrderDlg* OrderScreen();
// The table order the order dialog works on (null while none runs).
CTableOrder* OrderInDialog();
// The seat dialog when it is the screen in use.
gui::HWND SeatScreen();

void TapRect(gui::test::Driver& driver, gui::HWND hwnd, const gui::RECT& r);
// Taps the middle of a cell of a button panel of a window; false when the panel has no such cell.
bool TapCell(gui::test::Driver& driver, gui::HWND owner, const CMenuButtonPanel& panel, int id);
// Taps the middle of a dialog's control; false when it has none.
bool TapControl(gui::test::Driver& driver, gui::HWND dialog, int id);
// Selects an entry of a combo box of a dialog as a tap on its list would, telling the dialog.
void Choose(gui::HWND dialog, gui::UINT comboId, int index);
// The index of the entry with that text, -1 for none.
int IndexOf(gui::HWND dialog, gui::UINT comboId, const std::u16string& text);
// Taps a row of a list view (scrolled into view first); false when it has no such row.
bool TapListRow(gui::test::Driver& driver, gui::HWND list, int row);

}  // namespace waiter
