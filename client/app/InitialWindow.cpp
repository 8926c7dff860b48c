// The program's first window: a full-screen dialog with the title and an exit button.
#include "client/app/InitialWindow.h"

#include "platform/gui/Gui.h"

using namespace gui;

namespace {

constexpr int IDC_TITLE = 1000;

}  // namespace

// Shutdown sets m_hWnd to null, so a window that is already shut down is not destroyed a second
// time here.
CInitialWindow::~CInitialWindow() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

HWND CInitialWindow::Create(HINSTANCE instance) {
  // The object's address goes in as the creation parameter; DialogProc stores it on WM_INITDIALOG
  // to find this object again.
  m_hWnd = CreateDialogParam(instance, IDD_START, nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  return m_hWnd;
}

void CInitialWindow::Shutdown() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  // The quit message is what makes the message loop, and with it Run, return.
  PostQuitMessage(0);
}

void CInitialWindow::OnInitDialog() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  SetWindowLongPtr(m_hWnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  MoveWindow(m_hWnd, 0, 0, width, height, 0);
  SetWindowText(m_hWnd, u"FerranoQL7");
  // For a 480x640 screen: margin 40 and row height 64, so the title is 400 wide at y 213, and the
  // exit button is 160 wide at x 160 and y 512, two rows above the bottom.
  const int margin = width / 12;
  const int rowHeight = height / 10;
  CreateWindowEx(0, WC_STATIC, u"QUILLARO", WS_CHILD | WS_VISIBLE | SS_CENTER, margin, height / 3, width - 2 * margin,
                 rowHeight, m_hWnd, ControlId(IDC_TITLE), nullptr, nullptr);
  CreateWindowEx(0, WC_BUTTON, u"Exit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, width / 3,
                 height - 2 * rowHeight, width / 3, rowHeight, m_hWnd, ControlId(IDCANCEL), nullptr, nullptr);
}

LRESULT CInitialWindow::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The stored pointer is null until WM_INITDIALOG stores it, so WM_COMMAND and WM_CLOSE check
  // self before they use it.
  auto* self = reinterpret_cast<CInitialWindow*>(GetWindowLongPtr(hwnd, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG:
      self = reinterpret_cast<CInitialWindow*>(lParam);
      SetWindowLongPtr(hwnd, DWL_USER, lParam);
      self->m_hWnd = hwnd;
      self->OnInitDialog();
      return 1;
    case WM_COMMAND:
      // The exit button sends IDCANCEL; IDCANCEL and IDOK both end the program.
      if (self && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) {
        self->Shutdown();
        return 1;
      }
      return 0;
    case WM_CLOSE:
      if (self) self->Shutdown();
      return 1;
    default:
      return 0;
  }
}
