// The recording window class shared by the window system's tests.
#include "GuiTestSupport.h"

#include <algorithm>

namespace guitest {

using namespace gui;

// The log is a function-local static, so every recording window in the process appends to one
// vector; tests clear it in SetUp or just before the step they check.
std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

namespace {

// Each message is logged before it is handled, creation and destruction included.
// ReflectNotifications gets the first say, and when it returns true its result replaces the
// default procedure's.
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Received{hwnd, msg, wParam, lParam});
  LRESULT reflected = 0;
  if (ReflectNotifications(hwnd, msg, wParam, lParam, reflected)) return reflected;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void EnsureClass() {
  WNDCLASS existing;
  // Registration is skipped when the class is already known, so repeated creations within one
  // window system register it once.
  if (GetClassInfo(nullptr, u"Recorder", &existing)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = u"Recorder";
  wc.hbrBackground = SysColorClassBrush(COLOR_WINDOW);
  RegisterClass(wc);
}

}  // namespace

HWND CreateRecorder(int x, int y, int width, int height, HWND owner) {
  EnsureClass();
  return CreateWindowEx(0, u"Recorder", u"Recorder", WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr,
                        nullptr, nullptr);
}

HWND CreateRecorderChild(HWND parent, int id, int x, int y, int width, int height) {
  EnsureClass();
  return CreateWindowEx(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, ControlId(UINT_PTR(id)),
                        nullptr, nullptr);
}

// Keeps log order and repeats, dropping numbers not in wanted: for wanted {x, y} a log of x, z, y,
// x gives x, y, x.
std::vector<UINT> Filtered(const std::vector<UINT>& wanted) {
  std::vector<UINT> out;
  for (const Received& r : Log()) {
    if (std::find(wanted.begin(), wanted.end(), r.msg) != wanted.end()) out.push_back(r.msg);
  }
  return out;
}

}  // namespace guitest
