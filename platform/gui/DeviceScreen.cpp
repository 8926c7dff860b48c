// The handheld's screen around the windows: the size of the system's own parts, the task bar and the work area it
// leaves, centring, the device's keys on a desktop keyboard, and closing the device window.
#include <algorithm>

#include "platform/gui/GdiCore.h"

namespace gui::core {

namespace {

// All fields are read and written under the window mutex. A scaleOverride of 0 or less means no
// override. starter is the queue that gets the quit when the screen is closed without a handler.
struct ShellState {
  bool taskBar = false;
  int scaleOverride = 0;  // 0: as the display settings say
  std::function<void()> onClose;
  ThreadQueue* starter = nullptr;
};

// A function-local static, built on its first call and shared by every caller.
ShellState& Shell() {
  static ShellState state;
  return state;
}

// Either orientation counts. For example, 480x640, 640x480, 480x800 and 480x854 all qualify, but
// 480x960 does not. A screen that qualifies gets system scale 2.
bool IsHighResolutionScreen(int width, int height) {
  const int shortSide = std::min(width, height);
  const int longSide = std::max(width, height);
  return shortSide == 480 && longSide >= 640 && longSide <= 864;
}

}  // namespace

// Must run on the thread whose queue should end when the device screen closes, because it records
// the current queue. The task bar starts shown on the device screen or in full screen, and any
// scale override is cleared.
void StartShell(const DisplaySettings& settings) {
  Lock lock(Mutex());
  Shell().taskBar = settings.deviceScreen || settings.fullScreen;
  Shell().scaleOverride = 0;
  Shell().starter = CurrentQueue();
}

// Does nothing when the state does not change. Otherwise the backend is told with a null window,
// after the lock is released.
void SetTaskBarShown(bool shown) {
  {
    Lock lock(Mutex());
    if (Shell().taskBar == shown) return;
    Shell().taskBar = shown;
  }
  if (Backend* b = ActiveBackendObject()) b->WindowChanged(nullptr);
}

// The bar fills the bottom TaskBarHeight pixels of the screen. A highlight strip SystemScale
// pixels high runs along its top edge.
void DrawTaskBar(cairo_t* cr, int screenWidth, int screenHeight) {
  if (!TaskBarShown()) return;
  const int height = TaskBarHeight();
  const RECT bar{0, screenHeight - height, screenWidth, screenHeight};
  FillRectColour(cr, bar, GetSysColor(COLOR_BTNFACE));
  FillRectColour(cr, RECT{bar.left, bar.top, bar.right, bar.top + SystemScale()}, GetSysColor(COLOR_BTNHIGHLIGHT));
}

int SystemFontHeight() {
  const int scale = SystemScale();
  // The screen height in unscaled pixels divided by 40, kept between 12 and 16, then scaled. For
  // example, 640 rows at scale 2 gives 8, raised to 12, so 24. 800 rows at scale 1 gives 20,
  // lowered to 16.
  return std::clamp(GetSystemMetrics(SM_CYSCREEN) / scale / 40, 12, 16) * scale;
}

// The handler and the queue are copied under the lock and used after it is released. A set handler
// replaces the default quit entirely. Without one, the queue recorded by StartShell is told to
// quit with code 0 and woken. Nothing happens if StartShell never ran.
void ScreenClosed() {
  std::function<void()> handler;
  ThreadQueue* starter;
  {
    Lock lock(Mutex());
    handler = Shell().onClose;
    starter = Shell().starter;
  }
  if (handler) {
    handler();
    return;
  }
  Lock lock(Mutex());
  if (!starter) return;
  starter->quit = true;
  starter->quitCode = 0;
  Wake(starter);
}

}  // namespace gui::core

namespace gui {

using namespace core;

DisplaySettings HandheldDisplay(int width, int height) {
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  settings.deviceScreen = DisplayPresent();
  settings.backend = BackendKind::Automatic;
  return settings;
}

UINT DeviceKeyOf(UINT vk) {
  // F1 to F5 become 0xC1 to 0xC5, and F8 to F12 become 0xC6 to 0xCA. For example, F9 gives 0xC6 +
  // 1 = 0xC7. F6 and F7 pass through unchanged, while Page Up and Page Down take their place.
  if (vk >= VK_F1 && vk <= VK_F1 + 4) return 0xC1 + (vk - VK_F1);
  if (vk >= VK_F1 + 7 && vk <= VK_F12) return 0xC6 + (vk - (VK_F1 + 7));
  if (vk == VK_PRIOR) return VK_F6;
  if (vk == VK_NEXT) return VK_F7;
  return vk;
}

// The order of precedence is the override set at run time, then the display settings' scale, then
// the resolution check. A plain screen gets 1.
int SystemScale() {
  Lock lock(Mutex());
  if (Shell().scaleOverride > 0) return Shell().scaleOverride;
  const DisplaySettings& d = CurrentDisplay();
  if (d.systemScale > 0) return d.systemScale;
  return IsHighResolutionScreen(d.width, d.height) ? 2 : 1;
}

void SetSystemScale(int scale) {
  {
    Lock lock(Mutex());
    // A negative scale is stored as 0, which falls back to the display settings. The invalidation
    // with a null window and erasing set redraws at the new scale.
    Shell().scaleOverride = std::max(scale, 0);
  }
  InvalidateRect(nullptr, nullptr, 1);
}

void SetScreenCloseHandler(std::function<void()> handler) {
  Lock lock(Mutex());
  Shell().onClose = std::move(handler);
}

bool TaskBarShown() {
  Lock lock(Mutex());
  return Shell().taskBar;
}

// 26 pixels per scale step, so 26 at scale 1 and 52 at scale 2.
int TaskBarHeight() { return 26 * SystemScale(); }

RECT GetWorkArea() {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The task bar is cut from the bottom. The max keeps bottom from going above top when the screen
  // is shorter than the bar.
  if (TaskBarShown()) area.bottom = std::max<LONG>(area.top, area.bottom - TaskBarHeight());
  return area;
}

BOOL SystemParametersInfo(UINT action, UINT, void* pvParam, UINT) {
  // Only SPI_GETWORKAREA is answered. Every other action, or a null output, returns 0.
  if (action != SPI_GETWORKAREA || !pvParam) return 0;
  *static_cast<RECT*>(pvParam) = GetWorkArea();
  return 1;
}

// Without a target, a child is centred on its parent and a pop-up on its owner. A hidden or
// minimized target, or none at all, means centring on the work area. For a child, both the target
// and the limits become the parent's client area in screen coordinates, and the result is
// converted back to parent client coordinates.
BOOL CenterWindow(HWND hwnd, HWND centreOn) {
  if (!IsWindow(hwnd)) return 0;
  const bool child = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
  if (!centreOn) centreOn = child ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER);
  RECT own;
  GetWindowRect(hwnd, &own);
  RECT bounds = GetWorkArea();
  RECT over = bounds;
  if (centreOn && IsWindowVisible(centreOn) && !IsIconic(centreOn)) {
    GetWindowRect(centreOn, &over);
    if (child) {
      RECT client;
      GetClientRect(centreOn, &client);
      POINT origin{0, 0};
      ClientToScreen(centreOn, &origin);
      over = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
      bounds = over;
    }
  }
  POINT p{over.left + (over.Width() - own.Width()) / 2, over.top + (over.Height() - own.Height()) / 2};
  // The min comes before the max, so the left or top edge wins when the window is larger than the
  // limits. For example, a window 300 wide in a work area 0 to 240 gives (240-300)/2 = -30, then
  // min with -60 gives -60, then max with 0 gives 0.
  p.x = std::max<LONG>(bounds.left, std::min<LONG>(p.x, bounds.right - own.Width()));
  p.y = std::max<LONG>(bounds.top, std::min<LONG>(p.y, bounds.bottom - own.Height()));
  if (child) ScreenToClient(GetParent(hwnd), &p);
  return SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace gui
