// WinMain and Run of the handheld program.
#include "client/app/FerranoQL7.h"

#include <atomic>

#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/screens/StartDlg.h"
#include "platform/gui/Gui.h"

namespace {

// Holds the first window's handle while Run's message loop runs, so that RequestProgramClose,
// which may run on another thread, posts its close only to a window that exists; it is null before
// the window is made and after the loop returns.
std::atomic<gui::HWND> g_hFirstWindow{nullptr};
// A close asked for before the first window exists is kept for it.
std::atomic<bool> g_bCloseRequested{false};

}  // namespace

// The flag is set before the handle is read, and Run stores the handle before it reads the flag,
// so a request made just as the window appears is seen by one side or the other.
void RequestProgramClose() {
  g_bCloseRequested = true;
  if (gui::HWND window = g_hFirstWindow.load()) gui::PostMessage(window, gui::WM_CLOSE, 0, 0);
}

int Run(const std::u16string& commandLine, int showCommand) {
  CStartDlg window;
  if (!window.CreateStartWindow()) return 0;
  g_hFirstWindow = window.hwnd;
  gui::ShowWindow(window.hwnd, showCommand);
  // A close asked for before the handle was stored is carried out here, at once.
  if (g_bCloseRequested) gui::PostMessage(window.hwnd, gui::WM_CLOSE, 0, 0);
  const int exitCode = gui::RunMessageLoop();
  g_hFirstWindow = nullptr;
  return exitCode;
}

int WinMain(gui::HINSTANCE instance, gui::HINSTANCE previous, const std::u16string& commandLine, int showCommand) {
  // Settings are read before the application objects are made, and the objects are freed only
  // after Run has returned.
  ReadSettingsFile(SETTINGS_FILE_NAME);
  CreateAppObjects();
  const int result = Run(commandLine, showCommand);
  DestroyAppObjects();
  return result;
}
