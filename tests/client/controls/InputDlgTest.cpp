// The text input dialog run as the new-order dialog runs it: typed on the on-screen keyboard, ended with OK, Cancel
// or the keyboard's Enter; and the edit box's own keyboard commands.
#include <gtest/gtest.h>

#include <functional>

#include "ControlsTestSupport.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/EditBox.h"
#include "client/controls/InputDlg.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/controls/WindowClasses.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

// Keyboard key ids that the tests type: kQ gives "q", kW "w", kOne "1", kTwo "2", as the expected
// texts show.
constexpr UINT kQ = 6020, kW = 6021, kOne = 6001, kTwo = 6002;

// Runs each test on both layouts.
class InputDlgTest : public ::testing::TestWithParam<controlstest::ScreenSize> {
 protected:
  // Needs the keyboard instance to exist, so it can only be used inside a step while the dialog is
  // open.
  void Key(UINT id) { screen.driver.TapCentre(CKeyboardDlg::Instance()->Key(id)->hwnd); }
  void Tap(UINT id) { screen.driver.TapCentre(GetDlgItem(dialog.hwnd, int(id))); }
  // Runs the dialog; the steps run one by one while it is open, each after what the last one caused was delivered.
  INT_PTR Run(std::initializer_list<std::function<void()>> steps) {
    // Steps are queued before Run because Run only returns once a step has ended the dialog.
    for (const auto& step : steps) screen.driver.Then(step);
    return dialog.Run();
  }

  ControlScreen screen{GetParam()};
  // Starts with "12" and a length limit of 4: two typed characters fill it.
  CInputDlg dialog{screen.parent, 0, Hr(60), ScreenWidth() - Hr(20), 0, 4, u"Seat label", u"12"};
};

TEST_P(InputDlgTest, OpensWithTheTextAndTheKeyboardForItsEdit) {
  bool keyboardForEdit = false;
  std::u16string shown;
  const INT_PTR answer = Run({[&] {
                                // Captured inside the step, since the keyboard is hidden once Run
                                // returns.
                                keyboardForEdit = CKeyboardDlg::IsKeyboardVisible() &&
                                                  CKeyboardDlg::Instance()->target() == dialog.edit()->hwnd;
                                shown = dialog.edit()->Text();
                                Key(kQ);  // typed after the initial text: the caret starts at its end
                              },
                              [&] {
                                screen.Screenshot(dialog.hwnd, "input_dialog");
                                // Saves the whole screen as well, so the keyboard appears next to
                                // the dialog.
                                SaveScreenImage(std::string("screens/input_dialog_screen_") + GetParam().name +
                                                ".png");
                                Tap(CInputDlg::kOkId);
                              }});
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(keyboardForEdit);
  EXPECT_EQ(shown, u"12");
  EXPECT_EQ(dialog.GetText(), u"12q");
  EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
}

TEST_P(InputDlgTest, MaximumLengthRefusesTheFifthCharacter) {
  // Traced: "12" plus w gives "12w", plus 1 gives "12w1" (4 characters), the 2 is refused, and
  // Enter ends the dialog with 0 as OK does.
  const INT_PTR answer =
      Run({[&] { Key(kW); }, [&] { Key(kOne); }, [&] { Key(kTwo); }, [&] { Key(CKeyboardDlg::kEnterKey); }});
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(dialog.GetText(), u"12w1");
}

TEST_P(InputDlgTest, OkOnAnEmptiedEditGivesAnEmptyText) {
  // Clear empties the box, and OK still answers 0 with an empty text.
  const INT_PTR answer = Run({[&] { Tap(CInputDlg::kClearId); }, [&] { Tap(CInputDlg::kOkId); }});
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(dialog.GetText(), u"");
}

TEST_P(InputDlgTest, CancelAnswersMinusOneAndHidesTheKeyboard) {
  // Cancel answers -1 even after typing.
  const INT_PTR answer = Run({[&] { Key(kQ); }, [&] { Tap(CInputDlg::kCancelId); }});
  EXPECT_EQ(answer, -1);
  EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
}

TEST_P(InputDlgTest, ButtonsAndEditLieInsideTheDialog) {
  RECT client;
  // Measured inside a step because the dialog's window only exists while Run is active.
  Run({[&] {
    GetClientRect(dialog.hwnd, &client);
    for (UINT id : {CInputDlg::kEditId, CInputDlg::kOkId, CInputDlg::kCancelId, CInputDlg::kClearId}) {
      RECT r;
      GetWindowRect(GetDlgItem(dialog.hwnd, int(id)), &r);
      POINT bottomRight{r.right, r.bottom};
      // Converts the control's bottom-right to dialog client coordinates so it can be compared
      // with the client rect.
      ScreenToClient(dialog.hwnd, &bottomRight);
      EXPECT_LE(bottomRight.x, client.right) << id;
      EXPECT_LE(bottomRight.y, client.bottom) << id;
    }
    Tap(CInputDlg::kCancelId);
  }});
}

// How wide a title stands in the bold Arial of a caption font height, measured on the dialog's own window.
int TitleWidth(HWND dialog, const std::u16string& title, int fontHeight) {
  // Selects a fresh bold control font, measures, then restores the old font, deletes the new one
  // and releases the DC.
  HDC hdc = GetDC(dialog);
  HFONT font = CreateControlFont(fontHeight, FW_BOLD);
  HGDIOBJ old = SelectObject(hdc, font);
  SIZE size{};
  GetTextExtentPoint32(hdc, title.c_str(), int(title.size()), &size);
  SelectObject(hdc, old);
  DeleteObject(font);
  ReleaseDC(dialog, hdc);
  return int(size.cx);
}

// The new-order dialog asks for a seat label's new name on 0.6 of the screen's width: its title, in either language,
// stands whole on the caption's line, in a font smaller than a short title's only where the short title's font would
// cut it.
TEST_P(InputDlgTest, ALongTitleStandsWholeOnTheCaptionInASmallerFontOnlyWhereNeeded) {
  // The short title's font height is taken from the fixture dialog first and used as the upper
  // bound for the long titles.
  int shortTitleFont = 0;
  Run({[&] {
    shortTitleFont = dialog.TitleFontHeight();
    EXPECT_LE(TitleWidth(dialog.hwnd, u"Seat label", shortTitleFont), dialog.TitleTextRect().Width());
    Tap(CInputDlg::kCancelId);
  }});
  struct Case {
    const char* language;
    std::u16string title;
  };
  const Case cases[] = {{"en", u"Rename the label"}, {"ru", u"Переименовать метку"}};
  for (const Case& c : cases) {
    // At 480 wide the dialog is int(480 * 0.6) = 288 pixels; at 240 it is 144. The limit is 10
    // characters.
    CInputDlg rename{screen.parent, 0, 0, int(ScreenWidth() * 0.6), 0, 10, c.title, u"Ann"};
    RECT room{};
    int font = 0;
    int width = 0;
    int widthInShortTitleFont = 0;
    // Queued before rename.Run so it runs while that dialog is open, then cancels it.
    screen.driver.Then([&] {
      room = rename.TitleTextRect();
      font = rename.TitleFontHeight();
      width = TitleWidth(rename.hwnd, c.title, font);
      widthInShortTitleFont = TitleWidth(rename.hwnd, c.title, shortTitleFont);
      SaveScreenImage(std::string("screens/input_dialog_rename_") + c.language + "_" + GetParam().name + ".png");
      screen.driver.TapCentre(GetDlgItem(rename.hwnd, int(CInputDlg::kCancelId)));
    });
    EXPECT_EQ(rename.Run(), -1) << c.language;
    EXPECT_LE(width, room.Width()) << c.language;
    EXPECT_GE(font, SmallestLabelFont()) << c.language;
    EXPECT_LE(font, shortTitleFont) << c.language;
    // A font smaller than the short title's is only justified when the short title's font would
    // overflow the room.
    if (font < shortTitleFont) {
      EXPECT_GT(widthInShortTitleFont, room.Width()) << c.language;
    }
  }
}

// Names the instances by width: 480 is HighRes, anything else Normal.
INSTANTIATE_TEST_SUITE_P(Layouts, InputDlgTest, ::testing::Values(controlstest::kHighRes, controlstest::kNormal),
                         [](const auto& info) { return std::string(info.param.width == 480 ? "HighRes" : "Normal"); });

class EditBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Edit id 4014 at 10,10, 200 by 40, with an 18-high bold font.
    edit = std::make_unique<CEditBox>(screen.parent, kEditId, 10, 10, 200, 40, 18, FW_BOLD);
    // Delivers the creation messages before each test.
    screen.driver.Pump();
  }
  void Select(int start, int end) { SendMessage(edit->hwnd, EM_SETSEL, WPARAM(start), LPARAM(end)); }
  std::pair<int, int> Selection() {
    DWORD start = 0, end = 0;
    SendMessage(edit->hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {int(start), int(end)};
  }

  static constexpr UINT kEditId = 4014;
  ControlScreen screen{controlstest::kHighRes};
  std::unique_ptr<CEditBox> edit;
};

TEST_F(EditBoxTest, DeleteBackRemovesTheSelectionOrTheCharacterBeforeTheCaret) {
  struct Case {
    int start, end;
    std::u16string after;
    int caret;
  };
  // "abc" with the caret at 2 loses "b" ("ac", caret 1). Selection 1-3 loses "bc" ("a", caret 1).
  // The caret at 0 removes nothing.
  const Case cases[] = {{2, 2, u"ac", 1}, {1, 3, u"a", 1}, {0, 0, u"abc", 0}};
  for (const Case& c : cases) {
    edit->SetText(u"abc");
    // Focus is moved away first, so the check on GetFocus shows that DeleteBack took it.
    SetFocus(screen.parent);
    Select(c.start, c.end);
    edit->DeleteBack(false);
    EXPECT_EQ(edit->Text(), c.after) << c.start << "-" << c.end;
    EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret)) << c.start << "-" << c.end;
    EXPECT_EQ(GetFocus(), edit->hwnd) << "the box takes the focus even when nothing was removed";
  }
}

TEST_F(EditBoxTest, TellsItsParentOfFocusAndTapsAndPassesEnterOn) {
  // Clears the log so only the tap's messages are counted.
  screen.ClearLog();
  screen.driver.TapCentre(edit->hwnd);
  for (UINT msg : {WM_SETFOCUS, WM_LBUTTONDOWN}) {
    const auto told = screen.Of(msg);
    ASSERT_EQ(told.size(), 1u) << msg;
    EXPECT_EQ(told[0].wParam, kEditId);
  }
  // Enter from the keyboard is passed on to the parent with KBD_ENTER unchanged.
  SendMessage(edit->hwnd, WM_FRQ_KEYBOARD, KBD_ENTER, 0);
  ASSERT_EQ(screen.Of(WM_FRQ_KEYBOARD).size(), 1u);
  EXPECT_EQ(screen.Of(WM_FRQ_KEYBOARD)[0].wParam, KBD_ENTER);
}

TEST_F(EditBoxTest, CaretStopsAtBothEnds) {
  edit->SetText(u"ab");
  Select(0, 0);
  // CaretLeft at 0 stays at 0; three CaretRight calls on two characters stop at 2.
  edit->CaretLeft();
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
  edit->CaretRight();
  edit->CaretRight();
  edit->CaretRight();
  EXPECT_EQ(Selection(), std::make_pair(2, 2));
}

}  // namespace
