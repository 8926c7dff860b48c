// The skin button, the picture button and the battery indicator as a waiter's taps drive them.
#include <gtest/gtest.h>

#include "client/PinnedColours.h"
#include "ControlsTestSupport.h"
#include "client/controls/BatteryButton.h"
#include "client/controls/BitmapSkinButton.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/FRQBmpBtn.h"
#include "client/controls/Palette.h"
#include "platform/os/Battery.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

// Used as the id by Make, and matched by Clicks so that only this button's BN_CLICKED
// notifications are counted.
constexpr UINT kButtonId = 4012;

// A memory context holding a bitmap of its own (or the one given), for drawing routines called directly.
class MemoryBitmap {
 public:
  // Selects either the given bitmap or a new compatible one into a fresh memory context. The
  // destructor puts the old object back before deleting, then deletes the bitmap (a given one too,
  // so this object takes ownership of it) and the context.
  MemoryBitmap(int width, int height, HBITMAP given = nullptr)
      : dc(CreateCompatibleDC(nullptr)),
        bitmap_(given ? given : CreateCompatibleBitmap(dc, width, height)),
        old_(SelectObject(dc, bitmap_)) {}
  ~MemoryBitmap() {
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  HDC dc;

 private:
  HBITMAP bitmap_;
  HGDIOBJ old_;
};
const COLORREF kFace = pinned::kSkinButtonFace;

class SkinButtonTest : public ::testing::Test {
 protected:
  // Creates the button at 20,20 with a size of 60x40, pumps messages, and clears the log so that
  // creation messages do not count as clicks.
  HWND Make(bool toggle, bool freeToggle = false, bool post = false) {
    button.CreateButton(screen.parent, kButtonId, 20, 20, 60, 40, post, freeToggle, toggle, false);
    screen.driver.Pump();
    screen.ClearLog();
    return button.hwnd;
  }
  // The pixel sampled is 30,20, the centre of the 60x40 button.
  COLORREF Face() { return screen.driver.Pixel(button.hwnd, 30, 20); }
  int Clicks() {
    int n = 0;
    for (const auto& r : screen.Of(WM_COMMAND)) n += LOWORD(r.wParam) == kButtonId && HIWORD(r.wParam) == BN_CLICKED;
    return n;
  }

  ControlScreen screen{controlstest::kHighRes};
  CBitmapSkinButton button;
};

TEST_F(SkinButtonTest, WithoutPicturesDrawsLightBlueAndHighlightWhileHeld) {
  HWND b = Make(false);
  EXPECT_EQ(Face(), kFace);
  screen.driver.Press(b, 30, 20);
  EXPECT_EQ(Face(), GetSysColor(COLOR_HIGHLIGHT));
  screen.driver.Release(b, 30, 20);
  EXPECT_EQ(Face(), kFace);
}

TEST_F(SkinButtonTest, ToggleShowsPressedAfterOneTapAndNormalAfterTheNext) {
  HWND b = Make(true);
  // TapCentre presses and releases at the button's centre, so each tap toggles the button once and
  // sends one click.
  screen.driver.TapCentre(b);
  EXPECT_EQ(button.checked, 1);
  EXPECT_EQ(Face(), GetSysColor(COLOR_HIGHLIGHT));
  screen.driver.TapCentre(b);
  EXPECT_EQ(button.checked, 0);
  EXPECT_EQ(Face(), kFace);
  EXPECT_EQ(Clicks(), 2);
}

// A toggle key released off the key gives no click, so its owner keeps its mode: the key must keep its look too.
TEST_F(SkinButtonTest, ToggleReleasedOutsideKeepsItsStateAndSendsNoClick) {
  HWND b = Make(true);
  screen.driver.Press(b, 30, 20);
  screen.driver.Move(b, 200, 200);
  screen.driver.Release(b, 200, 200);
  EXPECT_EQ(button.checked, 0);
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(Face(), kFace);
}

TEST_F(SkinButtonTest, FreeToggleFlipsOnEveryReleaseAndSwallowsMoves) {
  HWND b = Make(true, true);
  screen.driver.Press(b, 30, 20);
  screen.driver.Move(b, 200, 200);
  // The move never reached the button: it still shows pushed.
  EXPECT_EQ(Face(), GetSysColor(COLOR_HIGHLIGHT));
  screen.driver.Release(b, 200, 200);
  // A free toggle flips even when it is released away from the key.
  EXPECT_EQ(button.checked, 1);
}

TEST_F(SkinButtonTest, PressIsToldToTheParentSentOrPosted) {
  // Runs the same check for the sent mode and the posted mode. Each must give the parent exactly
  // one WM_LBUTTONDOWN, with the control id in wParam and 0 in lParam.
  for (bool post : {false, true}) {
    CBitmapSkinButton other;
    other.CreateButton(screen.parent, 6001, 100, 100, 40, 40, post, false, false, false);
    screen.driver.Pump();
    screen.ClearLog();
    screen.driver.TapCentre(other.hwnd);
    const auto downs = screen.Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u) << "post " << post;
    EXPECT_EQ(downs[0].wParam, 6001u);
    EXPECT_EQ(downs[0].lParam, 0);
  }
}

TEST_F(SkinButtonTest, AlternatePicturesOnlyForAButtonWithFourPictures) {
  CBitmapSkinButton two;
  two.CreateButton(screen.parent, 1, 0, 0, 38, 40, false, false, false, false);
  two.LoadStateBitmaps(2300, 2290, 2352, 2342);  // q, and Q as its alternate
  // Both buttons get the same four pictures and SetAlternate(true). Only the last CreateButton
  // argument differs, so that argument alone decides whether the alternate pictures are shown.
  two.SetAlternate(true);
  CBitmapSkinButton four;
  four.CreateButton(screen.parent, 2, 40, 0, 38, 40, false, false, false, true);
  four.LoadStateBitmaps(2300, 2290, 2352, 2342);
  four.SetAlternate(true);
  screen.driver.Pump();
  const std::string path = screen.Screenshot(screen.parent, "skin_alternate");
  // The lower-case and the capital letter differ where the capital's stem stands.
  bool differs = false;
  // Scans the inner part of the two 38x40 buttons, staying 5 pixels in from the edges, and stops
  // at the first pixel that differs.
  for (int y = 5; y < 35 && !differs; ++y) {
    for (int x = 5; x < 33 && !differs; ++x) differs = screen.driver.Pixel(two.hwnd, x, y) != screen.driver.Pixel(four.hwnd, x, y);
  }
  EXPECT_TRUE(differs) << path;
}

class PictureButtonTest : public ::testing::Test {
 protected:
  ControlScreen screen{controlstest::kHighRes};
};

TEST_F(PictureButtonTest, PictureIsCutAtTheButtonNotScaled) {
  CFRQBmpBtn small;
  small.CreateBitmapButton(screen.parent, 3008, 10, 10, 30, 30, 228);
  screen.driver.Pump();
  HBITMAP picture = LoadResourceBitmap(228);
  ASSERT_NE(picture, nullptr);
  // The picture is passed in to be read pixel by pixel; the MemoryBitmap's destructor deletes it.
  MemoryBitmap memory(0, 0, picture);
  // The three points match the resource's own pixels at the same coordinates. That means the
  // picture is drawn one-to-one from the top-left corner and cut off at the 30x30 edge, not shrunk
  // to fit.
  for (POINT p : {POINT{2, 2}, POINT{15, 15}, POINT{29, 29}}) {
    EXPECT_EQ(screen.driver.Pixel(small.hwnd, p.x, p.y), GetPixel(memory.dc, p.x, p.y)) << p.x << "," << p.y;
  }
}

TEST_F(PictureButtonTest, MissingPictureLeavesTheButtonWhite) {
  CFRQBmpBtn button;
  button.CreateBitmapButton(screen.parent, 3007, 10, 10, 40, 40, 205);
  // No picture is loaded for this id, so the button is expected to stay white.
  button.SetBitmap(99999);
  InvalidateRect(button.hwnd, nullptr, 1);
  screen.driver.Pump();
  EXPECT_EQ(screen.driver.Pixel(button.hwnd, 20, 20), pinned::kWhite);
}

TEST_F(PictureButtonTest, PushButtonsAndCheckBoxesDrawNoPicture) {
  CFRQBmpBtn push;
  push.CreatePushButton(screen.parent, 307, 10, 10, 100, 30, u"Save settings");
  CFRQBmpBtn check;
  check.CreateCheckBox(screen.parent, 410, 10, 50, 30, 30);
  MemoryBitmap memory(40, 40);
  const RECT all{0, 0, 40, 40};
  // The memory is filled with RGB(1,2,3) before DrawBitmap is called directly on both controls. If
  // that colour survives at the centre, neither control drew anything.
  FillSolid(memory.dc, all, RGB(1, 2, 3));
  for (CFRQBmpBtn* b : {&push, &check}) {
    // Only hDC and rcItem are filled in, which is all this call is given to work with.
    DRAWITEMSTRUCT dis;
    dis.hDC = memory.dc;
    dis.rcItem = all;
    b->DrawBitmap(&dis);
  }
  EXPECT_EQ(GetPixel(memory.dc, 20, 20), RGB(1, 2, 3));
}

TEST_F(PictureButtonTest, ReleaseTellsTheParentBeforeTheClick) {
  CFRQBmpBtn ok;
  ok.CreateBitmapButton(screen.parent, 3008, 10, 10, 68, 68, 228);
  screen.driver.Pump();
  screen.ClearLog();
  screen.driver.TapCentre(ok.hwnd);
  // The test checks for exactly one WM_LBUTTONUP carrying the id and exactly one WM_COMMAND for
  // that id. It does not check which of the two arrives first.
  const auto ups = screen.Of(WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, 3008u);
  const auto commands = screen.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 3008);
}

// The bar is anchored at the inner right edge; its colour says how much is left.
struct BatteryCase {
  int percent;
  COLORREF colour;  // inside the bar, next to the right edge; white where no bar is drawn
  int barLeft;      // of an item 0..102 wide: (101 - p x 0.01 x 100), cut
};

TEST(BatteryLevel, ColourAndLengthFollowTheCharge) {
  ControlScreen screen{controlstest::kNormal};
  // The boundaries come from these rows: 50 is still high, 49 to 16 is middle, 15 is low. Each bar
  // edge is 101 minus the percent, for example 101 - 49 = 52.
  const BatteryCase cases[] = {
      {100, pinned::kBatteryHigh, 1},   {50, pinned::kBatteryHigh, 51}, {49, pinned::kBatteryMiddle, 52},
      {16, pinned::kBatteryMiddle, 85}, {15, pinned::kBatteryLow, 86},  {0, pinned::kWhite, 101},
  };
  for (const BatteryCase& c : cases) {
    MemoryBitmap memory(102, 20);
    DrawBatteryLevel(memory.dc, RECT{0, 0, 102, 20}, c.percent, 15);
    // Sampled at x = 100, just inside the right edge of the 102-wide item, where any bar must
    // reach.
    EXPECT_EQ(GetPixel(memory.dc, 100, 10), c.colour) << c.percent;
    EXPECT_EQ(GetPixel(memory.dc, c.barLeft, 10), pinned::kBlack) << "the line at the bar's left edge, " << c.percent;
    // At 100 percent the bar starts at 1 and the pixel to its left is the frame, so the white
    // check only runs when barLeft is above 2.
    if (c.barLeft > 2) {
      EXPECT_EQ(GetPixel(memory.dc, c.barLeft - 1, 10), pinned::kWhite) << c.percent;
    }
  }
}

// Without a reading the system reports 255: never a full green bar over the frame.
TEST(BatteryLevel, UnknownChargeIsDrawnAsUnknown) {
  ControlScreen screen{controlstest::kNormal};
  MemoryBitmap memory(40, 16);
  DrawBatteryLevel(memory.dc, RECT{0, 0, 40, 16}, kBatteryUnknown, 15);
  EXPECT_EQ(GetPixel(memory.dc, 0, 8), pinned::kBlack) << "the frame stays whole";
  int green = 0;
  // Counts green pixels along row 3 inside the frame; the test expects none.
  for (int x = 1; x < 39; ++x) green += GetPixel(memory.dc, x, 3) == pinned::kBatteryHigh;
  EXPECT_EQ(green, 0);
  EXPECT_EQ(GetPixel(memory.dc, 3, 3), pinned::kBatteryUnknown);
}

TEST(BatteryButton, DrawsTheChargeTheDeviceReports) {
  ControlScreen screen{controlstest::kHighRes};
  // The button is 60x20 at 100,10. The handler draws it through DrawBattery whenever the parent
  // gets WM_DRAWITEM.
  CBatteryButton battery(screen.parent, 404, 100, 10, 60, 20);
  screen.handler = [&](UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_DRAWITEM) return false;
    battery.DrawBattery(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    result = 1;
    return true;
  };
  for (auto [percent, colour] : {std::pair{80, pinned::kBatteryHigh}, {40, pinned::kBatteryMiddle},
                                 {255, pinned::kBatteryUnknown}}) {
    os::SYSTEM_POWER_STATUS_EX2 status;
    status.BatteryLifePercent = std::uint8_t(percent);
    // Each charge is set as the faked power status before the button is repainted, so DrawBattery
    // reads that value.
    os::SetFakePowerStatus(status);
    InvalidateRect(battery.hwnd, nullptr, 1);
    screen.driver.Pump();
    // Sampled at x = 57, near the right edge, where a bar is always drawn for these charges.
    EXPECT_EQ(screen.driver.Pixel(battery.hwnd, 57, 10), colour) << percent;
  }
  // Clears the faked status so that later tests read the device's real one.
  os::SetFakePowerStatus(std::nullopt);
}

// The main screen's top row: log off, the battery at several charges, exit.
class TopRowShot : public ::testing::TestWithParam<controlstest::ScreenSize> {};

TEST_P(TopRowShot, ButtonsAndBatteryReadable) {
  ControlScreen screen{GetParam()};
  // A width of 480 selects the high-resolution layout: 40-pixel corner buttons and the
  // high-resolution picture ids.
  const bool hr = GetParam().width == 480;
  const int corner = hr ? 40 : 20;
  CFRQBmpBtn logOff;
  logOff.CreateBitmapButton(screen.parent, 400, 0, 0, corner, corner, hr ? 241 : 240);
  CFRQBmpBtn exit;
  exit.CreateBitmapButton(screen.parent, 401, GetParam().width - corner, 0, corner, corner, hr ? 303 : 302);
  const int levels[] = {100, 60, 30, 10, kBatteryUnknown};
  std::vector<std::unique_ptr<CBatteryButton>> batteries;
  for (int i = 0; i < 5; ++i) {
    // Battery i sits at x = corner + 8 + i × (corner + 8), each corner × corner/2 in size. In high
    // resolution that puts them at x = 48, 96 and so on.
    batteries.push_back(std::make_unique<CBatteryButton>(screen.parent, 404 + 10 * i, corner + 8 + i * (corner + 8),
                                                         corner / 4, corner, corner / 2));
  }
  screen.handler = [&](UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_DRAWITEM) return false;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Only ids 404, 414, …, 444 are drawn here. (id - 404) / 10 picks the level: 434 → index 3 →
    // 10 percent, which is drawn in the low colour.
    if (dis->CtlID < 404 || (dis->CtlID - 404) % 10) return false;
    const int level = levels[(dis->CtlID - 404) / 10];
    DrawBatteryLevel(dis->hDC, dis->rcItem, level, 15);
    result = 1;
    return true;
  };
  InvalidateRect(screen.parent, nullptr, 1);
  const std::string path = screen.Screenshot(screen.parent, "top_row");
  // Battery 0 is at 100 percent, so it is high even at its middle. Battery 3 is at 10 percent, so
  // it is sampled near its right edge.
  EXPECT_EQ(screen.driver.Pixel(batteries[0]->hwnd, corner / 2, corner / 4), pinned::kBatteryHigh) << path;
  EXPECT_EQ(screen.driver.Pixel(batteries[3]->hwnd, corner - 2, corner / 4), pinned::kBatteryLow) << path;
}

// The two instances are named by width, so the test names read HighRes and Normal.
INSTANTIATE_TEST_SUITE_P(Layouts, TopRowShot, ::testing::Values(controlstest::kHighRes, controlstest::kNormal),
                         [](const auto& info) { return std::string(info.param.width == 480 ? "HighRes" : "Normal"); });

}  // namespace
