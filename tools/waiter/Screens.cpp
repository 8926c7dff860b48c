// The screens a waiter sees and the taps on them.
#include "tools/waiter/Screens.h"

#include "client/controls/MenuButtonPanel.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SeatDlg.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace waiter {

namespace {

// The screen in use: shown, the key target, enabled and active (no modal dialog or box of its own over it).
bool InUse(HWND hwnd) {
  // All four checks must pass. For example, a message box over the screen takes the active window,
  // so the screen is not in use even though it is still visible.
  return Showing(hwnd) && GetKeyTargetWindow() == hwnd && IsWindowEnabled(hwnd) && GetActiveWindow() == hwnd;
}

}  // namespace

bool Showing(HWND hwnd) { return hwnd && IsWindowVisible(hwnd); }
// IsNumPad and IsNewOrder recognise a dialog by a control id that only that dialog has.
bool IsNumPad(HWND hwnd) { return Showing(hwnd) && GetDlgItem(hwnd, CNumPadDlg::kDisplayId); }
bool IsNewOrder(HWND hwnd) { return Showing(hwnd) && GetDlgItem(hwnd, CNewOrderDlg::kTableCombo); }

CMainDlg* MainScreen() {
  CMainDlg* main = CMainDlg::Current();
  return main && InUse(main->hwnd) ? main : nullptr;
}

COrderDlg* OrderScreen() {
  COrderDlg* order = COrderDlg::Current();
  return order && InUse(order->hwnd) ? order : nullptr;
}

// Unlike OrderScreen, this does not require the order dialog to be in use, so it still answers
// while the seat dialog runs over it. It gives null without a session.
CTableOrder* OrderInDialog() {
  const COrderDlg* dialog = COrderDlg::Current();
  return dialog && g_pSession ? g_pSession->m_pTables->At(dialog->slot) : nullptr;
}

// The seat dialog is recognised as the current key target holding both the seats list and the
// group list.
HWND SeatScreen() {
  HWND target = GetKeyTargetWindow();
  return GetDlgItem(target, int(CSeatDlg::kSeatsList)) && GetDlgItem(target, int(CSeatDlg::kGroupList)) && InUse(target)
             ? target
             : nullptr;
}

// CB_SETCURSEL does not notify the dialog, so the selection-change command is sent by hand, as a
// tap on the list would send it.
void Choose(HWND dialog, UINT comboId, int index) {
  HWND combo = GetDlgItem(dialog, int(comboId));
  SendMessage(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Starting after index -1 searches the whole list; CB_ERR (-1) comes back when no entry matches.
int IndexOf(HWND dialog, UINT comboId, const std::u16string& text) {
  return int(SendDlgItemMessage(dialog, int(comboId), CB_FINDSTRINGEXACT, WPARAM(-1),
                                reinterpret_cast<LPARAM>(text.c_str())));
}

void TapRect(test::Driver& driver, HWND hwnd, const RECT& r) {
  // Taps the rectangle's centre, e.g. {10,20,50,40} gives (30,30).
  driver.Tap(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

bool TapCell(test::Driver& driver, HWND owner, const CMenuButtonPanel& panel, int id) {
  const int index = panel.IndexOfId(id);
  if (index < 0) return false;
  const CMenuCell& cell = panel.cells[std::size_t(index)];
  driver.Tap(owner, cell.left + cell.width / 2, cell.top + cell.height / 2);
  return true;
}

bool TapControl(test::Driver& driver, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  driver.TapCentre(control);
  return true;
}

bool TapListRow(test::Driver& driver, HWND list, int row) {
  // A row that does not exist makes LVM_ENSUREVISIBLE return 0, so nothing is tapped.
  if (!list || SendMessage(list, LVM_ENSUREVISIBLE, WPARAM(row), 0) == 0) return false;
  RECT item{};
  // LVM_GETITEMRECT reads from left which part of the item to measure; LVIR_BOUNDS asks for the
  // whole row.
  item.left = LVIR_BOUNDS;
  if (!SendMessage(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&item))) return false;
  driver.Tap(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  return true;
}

}  // namespace waiter
