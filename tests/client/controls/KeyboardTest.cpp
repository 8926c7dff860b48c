// The on-screen keyboard typing into an edit box of another window, its shift and caps modes and its command keys.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "client/controls/EditBox.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/KeyboardLayout.h"
#include "client/controls/WindowClasses.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

// Control id given to the edit box the keyboard types into; the tests never look it up again.
constexpr UINT kEditId = 4014;

// Each test runs once per screen size passed to INSTANTIATE_TEST_SUITE_P, and each run builds its
// own ControlScreen from GetParam().
class KeyboardTest : public ::testing::TestWithParam<controlstest::ScreenSize> {
 protected:
  // The order is needed: the edit is created and focused before ShowKeyboard gets its handle as
  // the target, and Instance() is read only after showing. The Pump and ClearLog mean a test's
  // message log holds only what its own presses cause.
  void SetUp() override {
    edit = std::make_unique<CEditBox>(screen.parent, kEditId, 10, 10, 200, 40, 18, FW_BOLD);
    SetFocus(edit->hwnd);
    CKeyboardDlg::ShowKeyboard(edit->hwnd);
    keyboard = CKeyboardDlg::Instance();
    screen.driver.Pump();
    screen.ClearLog();
  }
  // A failed ASSERT here returns from this helper only, so the test goes on; the key id is
  // streamed into the failure message.
  void Press(UINT id) {
    ASSERT_NE(keyboard->Key(id), nullptr) << id;
    screen.driver.TapCentre(keyboard->Key(id)->hwnd);
  }
  void PressAll(std::initializer_list<UINT> ids) {
    for (UINT id : ids) Press(id);
  }
  std::u16string Text() { return edit->Text(); }

  // Members are destroyed in reverse order, so the edit goes before the screen whose parent window
  // it lives in.
  ControlScreen screen{GetParam()};
  std::unique_ptr<CEditBox> edit;
  // Not owned: the pointer comes from CKeyboardDlg::Instance().
  CKeyboardDlg* keyboard = nullptr;
};

// The expected texts below show what each key types: kQ 'q', kW 'w', kA 'a', kOne '1'.
constexpr UINT kQ = 6020, kW = 6021, kA = 6040, kOne = 6001;

// Key 6000 ends the expected text "q1 a0", so it types '0'.
TEST_P(KeyboardTest, TypesIntoTheFocusedEditOfAnotherWindowAndNeverTakesTheFocus) {
  PressAll({kQ, kOne, CKeyboardDlg::kSpaceKey, kA, 6000});
  EXPECT_EQ(Text(), u"q1 a0");
  EXPECT_EQ(GetFocus(), edit->hwnd);
  EXPECT_TRUE(CKeyboardDlg::IsKeyboardVisible());
}

// One case starts from an emptied edit, presses keys in order, then checks the text typed and the
// mode left behind.
struct ModeCase {
  const char* name;
  std::vector<UINT> keys;
  std::u16string typed;
  int modeAfter;
};

TEST_P(KeyboardTest, ShiftIsForOneCharacterAndCapsStays) {
  const ModeCase cases[] = {
      {"shift then two letters", {CKeyboardDlg::kShiftKey, kQ, kW}, u"Qw", CKeyboardDlg::kNormal},
      {"caps then two letters", {CKeyboardDlg::kCapsKey, kQ, kW}, u"QW", CKeyboardDlg::kCaps},
      {"a digit ends shift", {CKeyboardDlg::kShiftKey, kOne, kQ}, u"1q", CKeyboardDlg::kNormal},
      {"shift twice is normal", {CKeyboardDlg::kShiftKey, CKeyboardDlg::kShiftKey, kQ}, u"q", CKeyboardDlg::kNormal},
      {"caps twice is normal", {CKeyboardDlg::kCapsKey, CKeyboardDlg::kCapsKey, kQ}, u"q", CKeyboardDlg::kNormal},
      {"shift in caps mode", {CKeyboardDlg::kCapsKey, CKeyboardDlg::kShiftKey, kQ, kW}, u"Qw", CKeyboardDlg::kNormal},
  };
  // After each case the check marks and mode are put back by hand, so every case starts in normal
  // mode whatever the one before it left.
  for (const ModeCase& c : cases) {
    edit->SetText(u"");
    for (UINT id : c.keys) Press(id);
    EXPECT_EQ(Text(), c.typed) << c.name;
    EXPECT_EQ(keyboard->mode(), c.modeAfter) << c.name;
    // The shift key shows checked exactly when the mode is kShift, and the caps key exactly when
    // it is kCaps.
    EXPECT_EQ(keyboard->Key(CKeyboardDlg::kShiftKey)->checked, keyboard->mode() == CKeyboardDlg::kShift) << c.name;
    EXPECT_EQ(keyboard->Key(CKeyboardDlg::kCapsKey)->checked, keyboard->mode() == CKeyboardDlg::kCaps) << c.name;
    keyboard->Key(CKeyboardDlg::kShiftKey)->checked = 0;
    keyboard->Key(CKeyboardDlg::kCapsKey)->checked = 0;
    keyboard->SetMode(CKeyboardDlg::kNormal);
  }
}

// Shift is pressed first, then caps: caps wins and the shift key's check is cleared.
TEST_P(KeyboardTest, CapsWhileShiftIsOnReleasesShift) {
  PressAll({CKeyboardDlg::kShiftKey, CKeyboardDlg::kCapsKey});
  EXPECT_EQ(keyboard->mode(), CKeyboardDlg::kCaps);
  EXPECT_EQ(keyboard->Key(CKeyboardDlg::kShiftKey)->checked, 0);
  EXPECT_EQ(keyboard->Key(CKeyboardDlg::kCapsKey)->checked, 1);
}

// A finger that slides off the shift key before lifting gives no key press: the key must not show shift on.
TEST_P(KeyboardTest, ModeKeyReleasedOffTheKeyChangesNothing) {
  // The press is at (5, 5) inside the key; the move and release are at (-200, -100) in the key's
  // coordinates, well outside it.
  HWND shift = keyboard->Key(CKeyboardDlg::kShiftKey)->hwnd;
  screen.driver.Press(shift, 5, 5);
  screen.driver.Move(shift, -200, -100);
  screen.driver.Release(shift, -200, -100);
  EXPECT_EQ(keyboard->mode(), CKeyboardDlg::kNormal);
  EXPECT_EQ(keyboard->Key(CKeyboardDlg::kShiftKey)->checked, 0);
  // A following letter still comes out lower case, so no shift is pending either.
  Press(kQ);
  EXPECT_EQ(Text(), u"q");
}

// Trace: q w a gives "qwa" with the caret at the end. Left puts it between w and a, and backspace
// deletes w, giving "qa" with the caret after q. Left then right brings it back there, so '1'
// gives "q1a".
TEST_P(KeyboardTest, CommandKeysWorkTheEditAndEnterReachesItsParent) {
  PressAll({kQ, kW, kA, CKeyboardDlg::kCaretLeftKey, CKeyboardDlg::kBackspaceKey});
  EXPECT_EQ(Text(), u"qa");
  PressAll({CKeyboardDlg::kCaretLeftKey, CKeyboardDlg::kCaretRightKey, kOne});
  EXPECT_EQ(Text(), u"q1a");
  Press(CKeyboardDlg::kEnterKey);
  // Messages of this kind that reached the parent since SetUp cleared the log; Enter must send
  // exactly one.
  const auto keys = screen.Of(WM_FRQ_KEYBOARD);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, KBD_ENTER);
}

// Once hidden, the keyboard has no target, so calling OnKey directly for Enter sends the parent
// nothing.
TEST_P(KeyboardTest, HiddenKeyboardHasNoTarget) {
  CKeyboardDlg::HideKeyboard();
  EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
  EXPECT_EQ(keyboard->target(), nullptr);
  EXPECT_FALSE(IsWindowVisible(keyboard->hwnd));
  keyboard->OnKey(CKeyboardDlg::kEnterKey);
  EXPECT_TRUE(screen.Of(WM_FRQ_KEYBOARD).empty());
}

// The window is expected to reach one pixel past the left, right and bottom screen edges, while
// every key must lie within 0..width and above height, with a positive width.
TEST_P(KeyboardTest, FortyThreeKeysAlongTheBottomAllOnTheScreen) {
  const int width = GetParam().width;
  const int height = GetParam().height;
  RECT window;
  GetWindowRect(keyboard->hwnd, &window);
  EXPECT_EQ(window, (RECT{-1, height - keyboard->KeyboardHeight() + 1, width + 1, height + 1}));
  int keys = 0;
  for (const auto& row : KeyboardRows()) {
    for (const KeyboardKeyDef& def : row) {
      ++keys;
      RECT r;
      GetWindowRect(keyboard->Key(def.id)->hwnd, &r);
      EXPECT_GE(r.left, 0) << def.id;
      EXPECT_LE(r.right, width) << def.id;
      EXPECT_LE(r.bottom, height) << def.id;
      EXPECT_GT(r.Width(), 0) << def.id;
    }
  }
  // The count covers every key in KeyboardRows(), so a layout change that adds or drops a key
  // fails here.
  EXPECT_EQ(keys, 43);
  // Pictures of the keyboard before and after shift, to compare how the keys look in each mode.
  screen.Screenshot(keyboard->hwnd, "keyboard");
  Press(CKeyboardDlg::kShiftKey);
  screen.Screenshot(keyboard->hwnd, "keyboard_shift");
  // The whole screen with the edit above the keyboard.
  edit->SetText(u"Wq1");
  // Saved under the layout's name, so the two screen sizes write separate files.
  SaveScreenImage("screens/keyboard_screen_" + std::string(GetParam().name) + ".png");
}

// Names come from the width: 480 gives "HighRes", anything else "Normal", so two sizes sharing a
// width would get the same test name.
INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTest, ::testing::Values(controlstest::kHighRes, controlstest::kNormal),
                         [](const auto& info) { return std::string(info.param.width == 480 ? "HighRes" : "Normal"); });

}  // namespace
