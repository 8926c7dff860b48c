// Forms: top-level windows that hold components, minimise and restore, and close through their handlers.
#include "platform/forms/Form.h"

#include <algorithm>
#include <vector>

#include "platform/forms/Application.h"

namespace forms {

using namespace gui;

Form::Form(const Options& options) : Control(nullptr) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  if (options.systemMenu) style |= WS_SYSMENU;
  if (options.minimiseBox) style |= WS_MINIMIZEBOX;
  // The window is as large as the client area asked for plus the frame and caption.
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  int width = options.clientWidth + 2 * frame;
  int height = options.clientHeight + 2 * frame + GetSystemMetrics(SM_CYCAPTION);
  int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  CreateHandle(ContainerClass(), Utf8ToWide(options.caption), style, WS_EX_APPWINDOW, left, top, width, height);
  // The state is applied by Show, not at creation.
  wanted_ = options.state;
}

Form::~Form() {
  // Clearing the pointer keeps Run and Terminate from reaching a destroyed form.
  if (Application::Instance().MainForm() == this) Application::Instance().SetMainForm(nullptr);
}

void Form::Show() {
  // Showing again clears Closed. A minimised form shows without being activated.
  closed_ = false;
  ShowWindow(Handle(), wanted_ == WindowState::Minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
}

void Form::Hide() { ShowWindow(Handle(), SW_HIDE); }

void Form::SetWindowState(WindowState state) {
  wanted_ = state;
  // A hidden form only records the state for its next Show.
  if (!IsWindowVisible(Handle())) return;
  ShowWindow(Handle(), state == WindowState::Minimised ? SW_MINIMIZE : SW_RESTORE);
}

WindowState Form::State() const { return IsIconic(Handle()) ? WindowState::Minimised : WindowState::Normal; }

// OnCloseQuery can veto, and OnClose picks the action, defaulting to Free. None keeps the form
// open and Hide only hides it. Free marks it closed, hides it and, for the main form, ends the
// application's loop.
void Form::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return;
  CloseAction action = CloseAction::Free;
  if (OnClose) OnClose(action);
  if (action == CloseAction::None) return;
  if (action == CloseAction::Hide) {
    Hide();
    return;
  }
  closed_ = true;
  Hide();
  if (Application::Instance().MainForm() == this) Application::Instance().Terminate();
}

void Form::SelectNext(bool backwards) {
  std::vector<HWND> order;
  EnumChildWindows(Handle(), [&](HWND h) {
    if ((GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h)) order.push_back(h);
    return true;
  });
  if (order.empty()) return;
  if (backwards) std::reverse(order.begin(), order.end());
  auto it = std::find(order.begin(), order.end(), GetFocus());
  // Tab-taking, visible, enabled children are taken in enumeration order. For example, with A,B,C
  // and the focus on C, the focus wraps to A. Backwards reverses the order, so from A it goes to
  // C. If the focus is not among them, the first one is chosen.
  HWND next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
  gui::SetFocus(next);
}

bool Form::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      result = 0;
      return true;
    case WM_ACTIVATE:
      // On deactivation the focused child is remembered, and on reactivation the focus returns to
      // it if it can still take it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
      } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_)) {
        gui::SetFocus(lastFocus_);
      }
      result = 0;
      return true;
    case WM_SETFOCUS:
      // Focus given to the form itself passes on to the remembered child.
      if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)) gui::SetFocus(lastFocus_);
      result = 0;
      return true;
    default:
      // Other messages are reflected so that children such as Edit receive their notifications.
      return ReflectToChildren(msg, wParam, lParam, result);
  }
}

}  // namespace forms
