// A handheld screen for the controls' tests: the window system headless at the size of one of the two layouts, with
// the client's bitmaps, and a full-screen parent that reflects its controls' notifications and writes down every
// message it gets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace controlstest {

struct Received {
  gui::UINT msg;
  gui::WPARAM wParam;
  gui::LPARAM lParam;
};

struct ScreenSize {
  int width;
  int height;
  const char* name;  // for screenshot file names
};
inline constexpr ScreenSize kHighRes{480, 640, "480x640"};
inline constexpr ScreenSize kNormal{240, 320, "240x320"};

class ControlScreen {
 public:
  explicit ControlScreen(ScreenSize size);
  ~ControlScreen();

  // Messages the parent got, of one number.
  std::vector<Received> Of(gui::UINT msg) const;
  void ClearLog();
  // A hook that sees the parent's messages first; true when it handled one (result set).
  std::function<bool(gui::UINT msg, gui::WPARAM, gui::LPARAM, gui::LRESULT& result)> handler;
  // Writes a window as it shows into the build folder's screens/ and answers the path.
  std::string Screenshot(gui::HWND hwnd, const std::string& name);

  ScreenSize size;
  gui::test::Driver driver;
  gui::HWND parent = nullptr;
};

std::string BitmapFolder();

}  // namespace controlstest
