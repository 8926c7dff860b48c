// What the screen tests share: a headless handheld screen of either layout, taps on panel cells and controls, and
// screenshots written to the build folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/controls/Layout.h"
#include "client/controls/MenuButtonPanel.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace screenstest {

struct TScreenSize {
  int width;
  int height;
};

inline constexpr TScreenSize kNormalScreen{240, 320};
inline constexpr TScreenSize kHighResScreen{480, 640};

inline std::string LayoutName(const TScreenSize& size) { return size.width == 480 ? "HighRes" : "Normal"; }
inline void PrintTo(const TScreenSize& size, std::ostream* os) {
  *os << size.width << " x " << size.height;
}

// The client's bitmaps, as the program finds them beside itself.
inline std::string BitmapFolder() { return T7_SOURCE_DIR "/resources/bitmaps"; }

// A driver for a handheld screen of that size with the client's bitmaps; the controls' layout follows it.
class THandheldDriver : public gui::test::Driver {
 public:
  explicit THandheldDriver(const TScreenSize& size) : Driver(size.width, size.height, 32, BitmapFolder()) {
    SetScreenLayout(size.width, size.height);
  }
};

// Taps the middle of a panel cell of a window (in its client coordinates).
inline void TapCell(gui::test::Driver& driver, gui::HWND owner, const CMenuButtonPanel& panel, int id) {
  const int index = panel.IndexOfId(id);
  ASSERT_GE(index, 0) << "no cell " << id;
  const CMenuCell& cell = panel.cells[std::size_t(index)];
  driver.Tap(owner, cell.left + cell.width / 2, cell.top + cell.height / 2);
}

inline void TapControl(gui::test::Driver& driver, gui::HWND dialog, int id) {
  gui::HWND control = gui::GetDlgItem(dialog, id);
  ASSERT_TRUE(control) << "no control " << id;
  driver.TapCentre(control);
}

// Writes the window as PNG into the build folder's screenshots folder: <name>-<layout>.png.
inline std::string SaveScreenshot(gui::test::Driver& driver, gui::HWND hwnd, const std::string& name,
                                  const TScreenSize& size) {
  const std::string dir = T7_SCREENSHOT_DIR;
  const std::string path = dir + "/" + name + "-" + LayoutName(size) + ".png";
  EXPECT_TRUE(driver.SavePng(hwnd, path)) << path;
  return path;
}

}  // namespace screenstest
