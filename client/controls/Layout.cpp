// The screen the client runs on, recorded once at start.
#include "client/controls/Layout.h"

#include <atomic>

#include "client/core/ClientSettings.h"

namespace {

// Until the start window records the display, the client is laid out for the normal 240 x 320 screen.
std::atomic<int> g_screenWidth{240};
std::atomic<int> g_screenHeight{320};
std::atomic<bool> g_highRes{false};

}  // namespace

void SetScreenLayout(int width, int height) {
  g_screenWidth = width;
  g_screenHeight = height;
  g_highRes = width == 480 || width >= 640;
  g_Settings.HighRes = g_highRes;  // the settings' layout groups follow the screen
}

bool IsHighRes() { return g_highRes; }
int ScreenWidth() { return g_screenWidth; }
int ScreenHeight() { return g_screenHeight; }
