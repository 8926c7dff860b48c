// The screen the client runs on, recorded once at start.
#include "client/controls/Layout.h"

#include <atomic>

#include "client/core/ClientSettings.h"

namespace {

// Until the start window records the display, the client is laid out for the normal 240 x 320 screen.
std::atomic<int> g_screenWidth{240};
std::atomic<int> g_screenHeight{320};

}  // namespace

void SetScreenLayout(int width, int height) {
  g_screenWidth = width;
  g_screenHeight = height;
  // The flag lives with the settings, whose layout groups (plain or NR) follow the screen too.
  g_Settings.HighRes = width == 480 || width >= 640;
}

bool IsHighRes() { return g_Settings.HighRes; }
int ScreenWidth() { return g_screenWidth; }
int ScreenHeight() { return g_screenHeight; }
