// The controls' test screen.
#include "ControlsTestSupport.h"

#include <filesystem>

#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"

using namespace gui;

namespace controlstest {

namespace {

// The screen whose handler ParentProc consults. The constructor sets it and the destructor clears
// it, so a second live screen would take over the routing.
ControlScreen* g_screen = nullptr;
// Every message the parent window procedure received, in arrival order. It is shared by all
// screens and cleared by each constructor and by ClearLog.
std::vector<Received> g_log;

// Logs before anything else, so messages that the test's handler or the reflection consume still
// show up in the log.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_log.push_back(Received{msg, wParam, lParam});
  LRESULT result = 0;
  if (g_screen && g_screen->handler && g_screen->handler(msg, wParam, lParam, result)) return result;
  if (ReflectNotifications(hwnd, msg, wParam, lParam, result)) return result;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterParentClass() {
  WNDCLASS existing;
  // Registers the class only once per process; later screens find it and reuse the same procedure.
  if (GetClassInfo(nullptr, u"ControlsTestParent", &existing)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = u"ControlsTestParent";
  wc.hbrBackground = SysColorClassBrush(COLOR_WINDOW);
  RegisterClass(wc);
}

}  // namespace

std::string BitmapFolder() { return T7_SOURCE_DIR "/resources/bitmaps"; }

ControlScreen::ControlScreen(ScreenSize screenSize)
    : size(screenSize), driver(screenSize.width, screenSize.height, 32, BitmapFolder()) {
  SetScreenLayout(size.width, size.height);
  // Set before the window is created, because creation already sends messages through ParentProc,
  // which reads g_screen and appends to g_log.
  g_screen = this;
  g_log.clear();
  RegisterParentClass();
  parent = CreateWindowEx(0, u"ControlsTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, size.width, size.height,
                          nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(parent);
  // Delivers what creation and activation queued, so a test starts with nothing pending.
  driver.Pump();
}

ControlScreen::~ControlScreen() {
  CKeyboardDlg::DestroyInstance();
  // A test may already have destroyed the parent, so the handle is checked first.
  if (IsWindow(parent)) DestroyWindow(parent);
  g_screen = nullptr;
}

std::vector<Received> ControlScreen::Of(UINT msg) const {
  std::vector<Received> out;
  for (const Received& r : g_log) {
    if (r.msg == msg) out.push_back(r);
  }
  return out;
}

void ControlScreen::ClearLog() { g_log.clear(); }

std::string ControlScreen::Screenshot(HWND hwnd, const std::string& name) {
  std::filesystem::create_directories("screens");
  // For example, name "hall_plan" on kHighRes gives "screens/hall_plan_480x640.png".
  const std::string path = "screens/" + name + "_" + size.name + ".png";
  // Pumps first so pending paints reach the window before it is captured.
  driver.Pump();
  driver.SavePng(hwnd, path);
  return path;
}

}  // namespace controlstest
