// The window system as a whole: start and stop, the display and its back end, system colours and metrics, images.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Types.h"

namespace gui {

enum class BackendKind {
  Automatic,  // SDL2 when a display is present and opens, headless otherwise
  Headless,   // windows draw into images and take injected input; no display needed
  Sdl,        // a real window per top-level window, or the whole screen in one full-screen window on a device
};

struct DisplaySettings {
  int width = 1024;
  int height = 768;
  int bitsPerPixel = 32;  // 16 makes the device report 16-bit colour, as the handheld does
  BackendKind backend = BackendKind::Automatic;
  bool fullScreen = false;      // SDL2: one window showing the whole screen (device style)
  // SDL2 on a desktop: one window of the screen's size that shows the whole device screen as the handheld does (every
  // top-level window composed in its z-order at its screen position, the task bar while it shows), with the device's
  // keys on keyboard keys (see DeviceKeyOf). Full screen stays for a real device.
  bool deviceScreen = false;
  std::string title;            // the device window's title on a desktop
  // How many times larger the window system draws its own parts (frames, captions, scroll bars, the combo box's
  // arrow, message boxes): 0 chooses 2 on the handheld's high-resolution screen (480 x 640) and 1 otherwise.
  int systemScale = 0;
  std::string resourceFolder;   // bitmaps of the program module, <id>.bmp
};

// Display settings for the handheld's screen of width x height pixels: the device window on a desktop with a
// display, headless without one, the system's parts sized for the screen.
DisplaySettings HandheldDisplay(int width, int height);

// The device's keys on a desktop keyboard in the device window (other keys stay what they are):
//   F1 to F5   -> the application keys 0xC1 to 0xC5 (the hardware buttons a program takes as hot keys)
//   F8 to F12  -> the application keys 0xC6 to 0xCA
//   Page Up    -> F6 and Page Down -> F7 (the page rocker; F6 and F7 themselves stay)
UINT DeviceKeyOf(UINT desktopVk);

// The size factor of the window system's own parts (see DisplaySettings::systemScale); 0 goes back to automatic.
int SystemScale();
void SetSystemScale(int scale);

// What closing the device window on a desktop does: by default a quit request to the thread that started the window
// system; a program that must stop its services first sets its own.
void SetScreenCloseHandler(std::function<void()> handler);

// The device shell's task bar, a strip at the foot of the screen (26 pixels, times the system scale). It shows on a
// device screen (full screen or the device window) until a program hides it with ShowTaskBar or SHFullScreen.
bool TaskBarShown();
int TaskBarHeight();
// The work area: the screen less the task bar while it shows.
RECT GetWorkArea();
constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// Centres a window over another window (by default its owner or parent; the work area for none), kept inside the
// work area; the dialogs' and screens' helper.
BOOL CenterWindow(HWND hwnd, HWND centreOn = nullptr);

// Starts the window system (idempotent while running with the same settings); answers false when the back end
// asked for explicitly cannot open.
bool Initialise(const DisplaySettings& settings);
// Destroys every window and drawing object the system still holds and closes the back end.
void Shutdown();
bool IsInitialised();
BackendKind ActiveBackend();
const DisplaySettings& CurrentDisplay();
bool DisplayPresent();  // an X11 or Wayland display is named in the environment
void SetScreenBitsPerPixel(int bitsPerPixel);

// Images: the window as the screen shows it (frame included), written as PNG. Pending painting is done first.
bool SaveWindowImage(HWND hwnd, const std::string& pngPath);
// What the display itself shows of a top-level window: read back from the SDL2 window when that back end runs,
// the same as SaveWindowImage otherwise.
bool SaveDisplayedImage(HWND hwnd, const std::string& pngPath);
// All visible top-level windows composed in their order on the screen.
bool SaveScreenImage(const std::string& pngPath);
// Reads one pixel of a window, in its client coordinates, from what the screen shows (CLR_INVALID outside).
COLORREF ReadWindowPixel(HWND hwnd, int x, int y);

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_STATIC = 25;
constexpr int COLOR_STATICTEXT = 26;
constexpr int COLOR_COUNT = 27;
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // a stock brush: never deleted
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colours);
// A class background given as a system colour number plus one, as class records allow.
inline HBRUSH SysColorClassBrush(int index) { return reinterpret_cast<HBRUSH>(std::intptr_t(index + 1)); }

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int index);

// Calls of the device shell that have no meaning here (hot keys, full screen, task bar, the input panel): they
// succeed and are written down, so that tests can see them.
struct RecordedCall {
  std::string name;
  std::vector<long long> args;
};
std::vector<RecordedCall> RecordedCalls();
void ClearRecordedCalls();
void RecordCall(std::string name, std::vector<long long> args);

}  // namespace gui
