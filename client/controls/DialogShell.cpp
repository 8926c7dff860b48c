// The dialog shell's dispatch and the white background the handheld's dialogs share.
#include "client/controls/DialogShell.h"

using namespace gui;

// Only the low word carries the activation state, so a minimized flag in the high word does not
// matter; both kinds of activation hide the bars, and deactivation leaves them as they are.
void HideTaskBarOnActivate(HWND hwnd, WPARAM activateState) {
  if (LOWORD(activateState) == WA_INACTIVE) return;
  SHFullScreen(hwnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
}

void EraseWhite(HWND hwnd, HDC hdc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The text colour and background are set on the label's context, and the returned stock brush
// fills the rest; a stock brush needs no deleting.
LRESULT WhiteControlColour(HDC hdc) {
  SetTextColor(hdc, RGB(0, 0, 0));
  SetBkColor(hdc, RGB(255, 255, 255));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

void CDialogShell::OnActivate(WPARAM state) { HideTaskBarOnActivate(hwnd, state); }

bool CDialogShell::OnEraseBackground(HDC hdc) {
  EraseWhite(hwnd, hdc);
  return true;
}

// An empty begin and end pair validates the update region, so WM_PAINT is not sent again; the
// white comes from the erase.
void CDialogShell::OnPaint() {
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
}

bool CDialogShell::TakeCommand(WORD id, WORD code, LPARAM control) {
  OnCommand(id, code, control);
  return true;
}

LRESULT CDialogShell::OnStaticColour(HDC hdc, HWND) { return WhiteControlColour(hdc); }

// Answers false, leaving the message to the dialog's default, when this kind was not asked for or
// the control did not take it.
bool CDialogShell::Reflected(unsigned kind, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return (m_Reflected & kind) && ReflectNotifications(hwnd, msg, wParam, lParam, result);
}

BOOL CDialogShell::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
      result = OnStaticColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      return result != 0;
    case WM_INITDIALOG:
      OnInitDialog();
      // Answering 0 here keeps the system from giving the first control the focus.
      result = TakesFocus() ? 1 : 0;
      return 1;
    case WM_COMMAND:
      return TakeCommand(LOWORD(wParam), HIWORD(wParam), lParam);
    case WM_TIMER:
      OnTimer(wParam);
      return 1;
    case WM_ACTIVATE:
      OnActivate(wParam);
      // A dialog that takes the focus answers not handled, so the default activation restores its
      // focused control; one that never takes it claims the message, and no control gets the
      // focus.
      return !TakesFocus();
    case WM_PAINT:
      OnPaint();
      return 1;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_CLOSE:
      return OnClose();
    case WM_DRAWITEM:
      if (m_Reflected & kReflectDrawItem) return Reflected(kReflectDrawItem, msg, wParam, lParam, result);
      OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      result = 1;
      return 1;
    case WM_MEASUREITEM:
      return Reflected(kReflectMeasureItem, msg, wParam, lParam, result);
    case WM_NOTIFY:
      return Reflected(kReflectNotify, msg, wParam, lParam, result);
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, lParam);
      return 1;
    case WM_LBUTTONUP:
      OnLButtonUp(wParam, lParam);
      return 1;
    case WM_KEYDOWN:
      return OnKeyDown(UINT(wParam));
    case WM_KEYUP:
      return OnKeyUp(UINT(wParam));
    case WM_SETFOCUS:
      return OnSetFocus(wParam);
    default:
      return OnScreenMessage(msg, wParam, lParam, result);
  }
}
