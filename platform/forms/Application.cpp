// The application object and its message loop.
#include "platform/forms/Application.h"

#include "platform/forms/Form.h"
#include "platform/gui/Gui.h"

namespace forms {

using namespace gui;

Application& Application::Instance() {
  static Application app;
  return app;
}

bool Application::Initialise(const DisplaySettings& settings) {
  terminated_ = false;
  if (IsInitialised()) return true;
  return gui::Initialise(settings);
}

bool Application::HasDisplay() const { return ActiveBackend() == BackendKind::Sdl; }

int Application::Run() {
  // An application told to end before its loop (say, from inside a message box at start-up) never shows its form;
  // the quit request Terminate left ends the loop at once.
  if (main_ && showMainForm_ && !terminated_) main_->Show();
  MSG msg;
  // The loop ends on the quit request, which it takes out of the queue: none is left behind to end a later loop.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // Tab moves between the controls of a form; every other key goes to the control with the focus.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
      HWND top = GetAncestor(msg.hwnd, GA_ROOT);
      if (main_ && top == main_->Handle()) {
        main_->SelectNext(GetKeyState(VK_SHIFT) < 0);
        continue;
      }
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The request is taken: a later Run starts afresh.
  terminated_ = false;
  return int(msg.wParam);
}

void Application::Terminate(int exitCode) {
  terminated_ = true;
  // A quit request for the main form's thread, on whichever thread asks: it ends every modal loop (message boxes,
  // dialogs) on its way out to Run, as a quit request does, so the application ends even while one is open.
  if (main_ && IsWindow(main_->Handle())) {
    PostMessage(main_->Handle(), WM_QUIT, WPARAM(exitCode), 0);
  } else {
    PostQuitMessage(exitCode);
  }
}

void Application::ProcessMessages() { DispatchPending(); }

}  // namespace forms
