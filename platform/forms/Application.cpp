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
  terminated_ = false;
  if (main_ && showMainForm_) main_->Show();
  MSG msg;
  int code = 0;
  while (!terminated_) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      code = int(msg.wParam);
      break;
    }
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
  return code;
}

void Application::Terminate(int exitCode) {
  terminated_ = true;
  // Wakes the loop, on whichever thread asks.
  if (main_ && IsWindow(main_->Handle())) {
    PostMessage(main_->Handle(), WM_NULL, 0, 0);
  } else {
    PostQuitMessage(exitCode);
  }
}

void Application::ProcessMessages() { DispatchPending(); }

}  // namespace forms
