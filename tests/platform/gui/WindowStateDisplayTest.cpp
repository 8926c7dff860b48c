// Windows on a real X server (run under xvfb-run) being minimised, restored, hidden, shown and resized, by the
// program and by the desktop, on a plain X server and under a window manager; what the X server shows of them is read
// back over a connection of the test's own and must be the window's painting, never a blank or stale picture. The
// device window of the handheld screen is restored the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "DisplayTestSupport.h"
#include "XServerView.h"
#include "platform/forms/Forms.h"
#include "platform/gui/Gui.h"

using namespace gui;
using namespace displaytest;

namespace {

constexpr COLORREF kFirstColour = RGB(30, 120, 200);
constexpr COLORREF kSecondColour = RGB(200, 60, 40);

std::uint32_t Rgb(COLORREF c) { return (std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

SIZE ClientSize(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return SIZE{r.Width(), r.Height()};
}

enum class Desktop { PlainXServer, WindowManager };

xtest::XServerView& SharedView() {
  static xtest::XServerView view;
  return view;
}

// The window system on the display, with or without a window manager beside it.
class DisplayTest {
 protected:
  void Start(Desktop desktop, DisplaySettings settings) {
    if (!DisplayPresent()) {
      GTEST_SKIP() << "needs a display: run it under xvfb-run";
    }
    ASSERT_TRUE(x_.Connected());
    if (desktop == Desktop::WindowManager) {
      ASSERT_TRUE(manager_.Start()) << "another window manager runs";
    }
    settings.backend = BackendKind::Sdl;
    // The display may refuse a connection made just after the previous test closed its own: try again for a while.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!forms::Application::Instance().Initialise(settings)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the display does not open";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Painted() = PaintedLog{};
  }
  void Stop() {
    if (IsInitialised()) Shutdown();
    manager_.Stop();
  }

  // The X server's window of the title, once the display made it.
  xtest::XWindowId ShownWindow(const std::string& title) {
    xtest::XWindowId found = 0;
    EXPECT_TRUE(PumpUntil([&] { return (found = x_.FindTopLevel(title)) != 0; })) << title;
    return found;
  }
  bool ShowsColour(xtest::XWindowId window, COLORREF colour) { return x_.Read(window).FilledWith(Rgb(colour)); }

  xtest::XServerView& x_ = SharedView();
  xtest::TestWindowManager manager_;
};

class WindowStateDisplay : public DisplayTest, public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override { Start(GetParam(), DisplaySettings{}); }
  void TearDown() override { Stop(); }
  std::string Title(const std::string& what) const {
    return what + (GetParam() == Desktop::WindowManager ? " (managed)" : " (plain)");
  }
};

using WindowStateOnPlainXServer = WindowStateDisplay;
using WindowStateUnderWindowManager = WindowStateDisplay;

// Without a window manager nothing can take a window off the screen: a form that starts minimised (as the order
// server's and the watchdog's do) is shown restored and painted instead of staying a blank rectangle.
TEST_P(WindowStateOnPlainXServer, AFormStartingMinimisedIsShownRestoredAndPainted) {
  const std::string title = Title("Starts minimised");
  forms::Form form(forms::Form::Options{title, 300, 200, true, true, forms::WindowState::Minimised});
  form.Show();
  const xtest::XWindowId window = ShownWindow(title);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(form.Handle()) && ShowsColour(window, GetSysColor(COLOR_BTNFACE)); }));
  EXPECT_EQ(form.State(), forms::WindowState::Normal);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(x_.Size(window, &width, &height));
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
}

// Under a window manager the form starts iconified; the desktop restores it and it is painted, the desktop iconifies
// it again and the program hears of it, and the program's own restore brings it back painted.
TEST_P(WindowStateUnderWindowManager, TheDesktopAndTheProgramMinimiseAndRestoreAFormPainted) {
  const std::string title = Title("Starts minimised");
  forms::Form form(forms::Form::Options{title, 300, 200, true, true, forms::WindowState::Minimised});
  form.Show();
  const HWND hwnd = form.Handle();
  const xtest::XWindowId window = ShownWindow(title);
  ASSERT_TRUE(PumpUntil([&] { return !x_.Viewable(window); })) << "the window manager did not iconify the form";
  EXPECT_TRUE(IsIconic(hwnd));

  x_.Restore(window);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(hwnd) && ShowsColour(window, GetSysColor(COLOR_BTNFACE)); }));

  x_.Iconify(window);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd) && !x_.Viewable(window); }));
  EXPECT_EQ(form.State(), forms::WindowState::Minimised);

  form.SetWindowState(forms::WindowState::Normal);
  EXPECT_TRUE(PumpUntil([&] { return ShowsColour(window, GetSysColor(COLOR_BTNFACE)); }));
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST_P(WindowStateUnderWindowManager, AWindowRestoredByTheDesktopShowsWhatItDrewWhileMinimised) {
  const std::string title = Title("Painted while minimised");
  HWND hwnd = CreatePainted(title, kCaptioned | WS_VISIBLE, kFirstColour, 40, 40, 260, 180);
  const xtest::XWindowId window = ShownWindow(title);
  ASSERT_TRUE(PumpUntil([&] { return ShowsColour(window, kFirstColour); }));

  x_.Iconify(window);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != 0; }));
  ASSERT_FALSE(Painted().sizes.empty());
  EXPECT_EQ(Painted().sizes.back().kind, SIZE_MINIMIZED);
  Recolour(hwnd, kSecondColour);

  x_.Restore(window);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(hwnd) && ShowsColour(window, kSecondColour); }));
  ASSERT_FALSE(Painted().sizes.empty());
  EXPECT_EQ(Painted().sizes.back().kind, SIZE_RESTORED);
  EXPECT_EQ(Painted().sizes.back().width, ClientSize(hwnd).cx);
  EXPECT_EQ(Painted().sizes.back().height, ClientSize(hwnd).cy);
}

// Hidden, the window leaves the screen; shown again, the same window comes back painted with what it draws now.
TEST_P(WindowStateDisplay, HidingAndShowingTakesTheWindowOffTheScreenAndBackPainted) {
  const std::string title = Title("Hidden and shown");
  HWND hwnd = CreatePainted(title, kCaptioned | WS_VISIBLE, kFirstColour, 40, 40, 260, 180);
  const xtest::XWindowId window = ShownWindow(title);
  ASSERT_TRUE(PumpUntil([&] { return ShowsColour(window, kFirstColour); }));

  ShowWindow(hwnd, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return !x_.Viewable(window); }));
  Recolour(hwnd, kSecondColour);

  ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(PumpUntil([&] { return ShowsColour(window, kSecondColour); }));
  EXPECT_EQ(x_.FindTopLevel(title), window);
}

// The program resizes its window: the display's window takes the new size and shows it painted to its edges.
TEST_P(WindowStateDisplay, AWindowResizedByTheProgramIsShownAtItsNewSizePainted) {
  const std::string title = Title("Resized by the program");
  HWND hwnd = CreatePainted(title, kCaptioned | WS_VISIBLE, kFirstColour, 40, 40, 200, 150);
  const xtest::XWindowId window = ShownWindow(title);
  ASSERT_TRUE(PumpUntil([&] { return ShowsColour(window, kFirstColour); }));

  SetWindowPos(hwnd, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
  const SIZE client = ClientSize(hwnd);
  int width = 0;
  int height = 0;
  EXPECT_TRUE(PumpUntil([&] {
    return x_.Size(window, &width, &height) && width == client.cx && height == client.cy &&
           ShowsColour(window, kFirstColour);
  })) << width << "x" << height << " shown for " << client.cx << "x" << client.cy;
}

// The desktop resizes a window with a sizing frame: the program gets the new client size and paints all of it.
TEST_P(WindowStateDisplay, AWindowResizedByTheDesktopGetsItsNewSizeAndIsPainted) {
  const std::string title = Title("Resized by the desktop");
  HWND hwnd = CreatePainted(title, kCaptioned | WS_THICKFRAME | WS_VISIBLE, kFirstColour, 40, 40, 200, 150);
  const xtest::XWindowId window = ShownWindow(title);
  ASSERT_TRUE(PumpUntil([&] { return ShowsColour(window, kFirstColour); }));

  x_.Resize(window, 330, 250);
  EXPECT_TRUE(PumpUntil([&] {
    const SIZE client = ClientSize(hwnd);
    return client.cx == 330 && client.cy == 250 && ShowsColour(window, kFirstColour);
  }));
  ASSERT_FALSE(Painted().sizes.empty());
  EXPECT_EQ(Painted().sizes.back().kind, SIZE_RESTORED);
  EXPECT_EQ(Painted().sizes.back().width, 330);
  EXPECT_EQ(Painted().sizes.back().height, 250);
}

auto DesktopName = [](const ::testing::TestParamInfo<Desktop>& info) {
  return std::string(info.param == Desktop::WindowManager ? "WindowManager" : "PlainXServer");
};

INSTANTIATE_TEST_SUITE_P(Desktops, WindowStateDisplay,
                         ::testing::Values(Desktop::PlainXServer, Desktop::WindowManager), DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, WindowStateOnPlainXServer, ::testing::Values(Desktop::PlainXServer), DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, WindowStateUnderWindowManager, ::testing::Values(Desktop::WindowManager),
                         DesktopName);

// The handheld's screen in its device window: iconified by the desktop while the program draws, and restored, it
// shows the screen as it is now.
class DeviceWindowState : public DisplayTest, public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    DisplaySettings settings = HandheldDisplay(width_, height_);
    settings.title = title_;
    Start(Desktop::WindowManager, settings);
  }
  void TearDown() override { Stop(); }
  const int width_ = GetParam().first;
  const int height_ = GetParam().second;
  const std::string title_ = "FerranoQL7 " + std::to_string(width_) + "x" + std::to_string(height_);
};

TEST_P(DeviceWindowState, TheDeviceWindowRestoredByTheDesktopShowsTheScreenAsItIsNow) {
  HWND main = CreatePainted("Main", WS_POPUP | WS_VISIBLE, kFirstColour, 0, 0, width_, height_);
  SHFullScreen(main, SHFS_HIDETASKBAR);
  const xtest::XWindowId window = ShownWindow(title_);
  ASSERT_TRUE(PumpUntil([&] { return ShowsColour(window, kFirstColour); }));

  x_.Iconify(window);
  ASSERT_TRUE(PumpUntil([&] { return !x_.Viewable(window); }));
  const int erases = Painted().erases;
  Recolour(main, kSecondColour);
  ASSERT_TRUE(PumpUntil([&] { return Painted().erases > erases; }));

  x_.Restore(window);
  EXPECT_TRUE(PumpUntil([&] { return ShowsColour(window, kSecondColour); }));
  EXPECT_FALSE(IsIconic(main));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, DeviceWindowState,
                         ::testing::Values(std::make_pair(240, 320), std::make_pair(480, 640)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
