// The number pad: keys, the length limit, Cancel, the default text that only the next pad shows, and the change
// calculator, in both layouts.
#include <gtest/gtest.h>

#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "ScreenTestSupport.h"

using namespace gui;
using namespace screenstest;

namespace {

// Key ids of the pad's panel cells as Keys() lists them; they match what NumPadDigitKey gives for
// '1', '2', '7' and '0', and 216 is the dot key.
constexpr int kKey1 = 211;
constexpr int kKey2 = 212;
constexpr int kKey7 = 203;
constexpr int kKey0 = 215;
constexpr int kDot = 216;

// Each test queues its taps and checks on the driver with Then before it calls Run; Run blocks in
// the pad's modal loop, and the queued steps are taken from inside that loop, one after the other.
class NumPadTest : public testing::TestWithParam<TScreenSize> {
 protected:
  NumPadTest() : driver(GetParam()) {}

  // The pad is looked up as the window that takes keys when the step runs, so it is only there
  // while Run is in its loop.
  HWND Pad() const { return GetKeyTargetWindow(); }
  // Taps keys of the pad that runs (inside its modal loop).
  void ThenTap(std::initializer_list<int> keys) {
    // id is captured by value because the step runs later, after the loop variable is gone.
    for (int id : keys) driver.Then([this, id] { TapCell(driver, Pad(), pad.Keys(), id); });
  }
  void ThenExpectDisplay(const std::u16string& text) {
    // The check reads the display at that point of the queued key sequence, not at the end of the
    // test.
    driver.Then([this, text] { EXPECT_EQ(pad.DisplayText(), text); });
  }

  THandheldDriver driver;
  CNumPadDlg pad;
};

TEST_P(NumPadTest, TypesDigitsUpToTheLimitAndOkReturnsThem) {
  ThenTap({kKey1, kKey2, kDot, kKey0});
  ThenExpectDisplay(u"12.0");
  ThenTap({CNumPadDlg::kBackspaceKey, kKey7});
  ThenExpectDisplay(u"12.7");
  // After the four characters of "12.7", the limit of 19 given to Run lets fifteen of these twenty
  // presses through.
  for (int i = 0; i < 20; ++i) ThenTap({kKey1});
  ThenExpectDisplay(u"12.7111111111111111");  // 19 characters: the twentieth press adds nothing
  driver.Then([this] { SaveScreenshot(driver, Pad(), "numpad", GetParam()); });
  ThenTap({CNumPadDlg::kOkKey});

  // Returns once the queued OK tap has closed the pad; the result is the display as it stood at
  // OK.
  pad.Run(u"Enter your code", 19);

  EXPECT_EQ(pad.Result(), u"12.7111111111111111");
  EXPECT_FALSE(driver.Starved());
}

TEST_P(NumPadTest, CancelGivesAnEmptyResult) {
  ThenTap({kKey7, CNumPadDlg::kCancelKey});
  pad.Run(u"Enter password", 19);
  EXPECT_EQ(pad.Result(), u"");
  EXPECT_FALSE(driver.Starved());
}

TEST_P(NumPadTest, DefaultTextShowsInTheNextPadOnly) {
  SetNumPadDefaultText(u"12");
  ThenExpectDisplay(u"12");
  ThenTap({kKey7, CNumPadDlg::kOkKey});
  // The display starts with the default "12" and the 7 is appended to it, giving "127".
  pad.Run(u"Table", 19);
  EXPECT_EQ(pad.Result(), u"127");

  // By the second Run the default was used up, so this pad starts empty and NumPadDefaultText
  // reads empty afterwards.
  ThenExpectDisplay(u"");
  ThenTap({CNumPadDlg::kOkKey});
  pad.Run(u"Enter your code", 19);
  EXPECT_EQ(pad.Result(), u"");
  EXPECT_EQ(NumPadDefaultText(), u"");
  EXPECT_FALSE(driver.Starved());
}

TEST_P(NumPadTest, ChangeCalculatorShowsTheChangeAndStaysOpenUntilCancel) {
  // Before any key, the second label shows the amount text exactly as passed to
  // RunChangeCalculator.
  driver.Then([this] { EXPECT_EQ(WindowText(GetDlgItem(Pad(), CNumPadDlg::kSecondLabelId)), u"To pay 12.50"); });
  ThenTap({CNumPadDlg::kOkKey});  // nothing typed: nothing changes
  driver.Then([this] { EXPECT_EQ(WindowText(GetDlgItem(Pad(), CNumPadDlg::kCaptionId)), u"Sum"); });
  ThenTap({kKey2, kKey0, CNumPadDlg::kOkKey});
  driver.Then([this] {
    // Asserted first so the caption check never reads a closed pad: OK on a sum must leave the
    // window open.
    ASSERT_TRUE(IsWindow(Pad()));
    // Worked: 20 typed against 12.5 to pay gives 7.5; "%10.2f" pads "7.50" to ten places with six
    // spaces, after the format's own space.
    EXPECT_EQ(WindowText(GetDlgItem(Pad(), CNumPadDlg::kCaptionId)), u"Change:       7.50");
  });
  ThenTap({CNumPadDlg::kCancelKey});

  // Only Cancel ends the calculator, so the result stays empty even though a sum was confirmed.
  pad.RunChangeCalculator(u"Sum", u"To pay 12.50", 12.5, u"Change: %10.2f");

  EXPECT_EQ(pad.Result(), u"");
  EXPECT_FALSE(driver.Starved());
}

// Every test runs once per layout; the name generator turns the parameter into the suffix Normal
// or HighRes.
INSTANTIATE_TEST_SUITE_P(Layouts, NumPadTest, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
