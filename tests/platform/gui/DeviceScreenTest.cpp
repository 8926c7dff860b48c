// The handheld's screen around the windows, headless: the system's parts sized for the high-resolution screen, the
// message box's buttons and close box, the task bar and the work area it leaves, centring, and the device's keys.
#include <gtest/gtest.h>

#include <cairo.h>

#include "GuiTestSupport.h"
#include "platform/os/TempDir.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace {

struct BoxLook {
  bool closeBox = false;
  RECT window;
  RECT button;
};

// Opens a message box of `type` and reads its look while it is open; answers it with its first button.
BoxLook OpenBox(test::Driver& driver, UINT type, int firstButton, HWND owner = nullptr) {
  BoxLook look;
  // The step is queued before MessageBox is called because MessageBox runs its own modal loop and
  // returns only once ThenAnswer's answer ends it; the step reads the look while the box is still
  // open.
  driver.Then([&] {
    HWND box = driver.TopMessageBox();
    // The close box is judged by WS_SYSMENU in the box's style alone.
    look.closeBox = (GetWindowLong(box, GWL_STYLE) & WS_SYSMENU) != 0;
    GetWindowRect(box, &look.window);
    GetWindowRect(GetDlgItem(box, firstButton), &look.button);
  });
  driver.ThenAnswer(firstButton);
  EXPECT_EQ(MessageBox(owner, u"Save order?", u"Message", type), firstButton);
  return look;
}

TEST(DeviceScreen, SystemScaleFollowsTheHandheldsHighResolutionScreen) {
  // Only the 480 x 640 and 640 x 480 screens expect scale 2; 240 x 320 and the desktop sizes 1024
  // x 768 and 800 x 600 expect 1.
  const struct {
    int width, height, scale;
  } cases[] = {{240, 320, 1}, {480, 640, 2}, {640, 480, 2}, {1024, 768, 1}, {800, 600, 1}};
  for (const auto& c : cases) {
    test::Driver driver(c.width, c.height);
    EXPECT_EQ(SystemScale(), c.scale) << c.width << " x " << c.height;
    // Scaled metrics grow with the scale, for example a 16-pixel scroll bar becomes 32 at scale 2
    // and a 22-pixel caption becomes 44.
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16 * c.scale);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 22 * c.scale);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);  // lines stay lines
  }
  test::Driver driver(240, 320);
  // Setting 2 overrides the scale the 240 x 320 screen would give, and setting 0 goes back to the
  // screen-derived scale of 1, so the scroll bar is 16 again.
  SetSystemScale(2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 32);
  SetSystemScale(0);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
}

TEST(DeviceScreen, MessageBoxDoublesOnTheHighResolutionScreenAndYesNoHasNoCloseBox) {
  BoxLook normal, high;
  {
    test::Driver driver(240, 320);
    // On the small screen MB_YESNO and MB_ABORTRETRYIGNORE expect no close box, while MB_OK and
    // MB_YESNOCANCEL expect one.
    normal = OpenBox(driver, MB_YESNO, IDYES);
    EXPECT_FALSE(normal.closeBox);
    EXPECT_TRUE(OpenBox(driver, MB_OK, IDOK).closeBox);
    EXPECT_TRUE(OpenBox(driver, MB_YESNOCANCEL, IDYES).closeBox);
    EXPECT_FALSE(OpenBox(driver, MB_ABORTRETRYIGNORE, IDABORT).closeBox);
  }
  {
    test::Driver driver(480, 640);
    high = OpenBox(driver, MB_YESNO, IDYES);
    EXPECT_FALSE(high.closeBox);
  }
  // Button heights must double exactly, while the window height may fall up to 4 pixels short of
  // double.
  EXPECT_EQ(high.button.Height(), 2 * normal.button.Height());
  EXPECT_GE(high.window.Height(), 2 * normal.window.Height() - 4);
  EXPECT_LE(normal.window.Width(), 240);
}

TEST(DeviceScreen, TaskBarTakesTheFootOfTheScreenUntilHidden) {
  test::Driver driver(240, 320);
  EXPECT_FALSE(TaskBarShown());  // headless tests start without the shell's bar
  ShowTaskBar(1);
  // At scale 1 the bar takes the bottom 26 rows (320 - 294), so the work area ends at y 294.
  EXPECT_EQ(GetWorkArea(), (RECT{0, 0, 240, 294}));
  RECT viaParameters{};
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &viaParameters, 0));
  EXPECT_EQ(viaParameters, GetWorkArea());

  HWND plain = guitest::CreateRecorder(0, 0, 240, 320);
  EXPECT_EQ(driver.Pixel(plain, 10, 5), GetSysColor(COLOR_WINDOW));
  TempDir dir;
  const std::string shot = dir.File("screen.png");
  ASSERT_TRUE(SaveScreenImage(shot));
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  // Each pixel is read as one 32-bit word at row offset y * stride; red sits in bits 16-23, green
  // in 8-15 and blue in 0-7, and RGB repacks them into COLORREF order for comparing with
  // GetSysColor.
  auto pixel = [&](int x, int y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                               y * cairo_image_surface_get_stride(image));
    const std::uint32_t v = row[x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  // Row 310 lies inside the bar's rows 294 to 319, so the bar's face colour shows over the
  // full-screen window there.
  EXPECT_EQ(pixel(120, 310), GetSysColor(COLOR_BTNFACE));  // the bar covers an ordinary window
  EXPECT_EQ(pixel(120, 100), GetSysColor(COLOR_WINDOW));
  cairo_surface_destroy(image);

  SHFullScreen(plain, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  EXPECT_FALSE(TaskBarShown());
  // With the bar hidden the work area is the whole 240 x 320 screen again.
  EXPECT_EQ(GetWorkArea(), (RECT{0, 0, 240, 320}));
  ShowTaskBar(1);
  // A long text wraps into a tall box, and the box must still end at or above 294, the bottom of
  // the work area with the bar shown again.
  driver.Then([&] {
    RECT box;
    GetWindowRect(driver.TopMessageBox(), &box);
    EXPECT_LE(box.bottom, 294);
  });
  driver.ThenAnswer(IDOK);
  MessageBox(nullptr, u"A message that is long enough to wrap over several lines of the small screen.", u"Message",
             MB_OK);
}

TEST(DeviceScreen, CenterWindowCentresOverTheOwnerOrTheWorkAreaAndStaysInside) {
  test::Driver driver(240, 320);
  HWND owner = guitest::CreateRecorder(20, 40, 200, 100);
  HWND owned = guitest::CreateRecorder(0, 0, 100, 50, owner);
  HWND lone = guitest::CreateRecorder(0, 0, 100, 60);
  HWND wide = guitest::CreateRecorder(0, 0, 100, 50, owner);
  HWND child = guitest::CreateRecorderChild(owner, 5, 0, 0, 50, 20);

  // The owner spans 20..220 by 40..140, so its centre is (120, 90). The 100 x 50 owned window goes
  // to (70, 65), and the 50 x 20 child goes to (95, 80). The lone 100 x 60 window centres on the
  // full 240 x 320 work area's centre (120, 160), giving (70, 130).
  const struct {
    HWND hwnd;
    RECT expected;
  } cases[] = {
      {owned, {70, 65, 170, 115}},  // over its owner
      {lone, {70, 130, 170, 190}},  // over the work area
      {child, {95, 80, 145, 100}},  // in its parent's client area (screen coordinates)
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(CenterWindow(c.hwnd));
    RECT r;
    GetWindowRect(c.hwnd, &r);
    EXPECT_EQ(r, c.expected);
  }
  // An owner near the edge: the window stays on the screen.
  MoveWindow(owner, 200, 300, 200, 100, 1);
  CenterWindow(wide);
  RECT r;
  GetWindowRect(wide, &r);
  // The moved owner's centre is (300, 350), which would put wide at 250..350 by 325..375; it is
  // pushed back so its right is 240 and its bottom is 320, giving (140, 270).
  EXPECT_EQ(r, (RECT{140, 270, 240, 320}));
}

TEST(DeviceScreen, DesktopKeysStandForTheDevicesKeys) {
  const struct {
    UINT desktop, device;
  } cases[] = {{VK_F1, 0xC1},      {VK_F1 + 4, 0xC5}, {VK_F6, VK_F6},     {VK_F7, VK_F7},   {VK_F1 + 7, 0xC6},
               {VK_F12, 0xCA},     {VK_PRIOR, VK_F6}, {VK_NEXT, VK_F7},   {VK_RETURN, VK_RETURN},
               {'A', 'A'},         {VK_UP, VK_UP}};
  for (const auto& c : cases) EXPECT_EQ(DeviceKeyOf(c.desktop), c.device) << c.desktop;
}

}  // namespace
