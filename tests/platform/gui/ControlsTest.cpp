// Standard controls as a person uses them: buttons, check boxes and radio groups, statics that let taps through,
// typing into an edit with a limit, a caret, a selection and a password character, and picking in a combo box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "platform/gui/TestDriver.h"

using namespace gui;
using guitest::Log;

namespace {

// Each test starts with an empty message log and a fresh 400 x 300 recorder window as the parent;
// controls are created as its children, so their notifications can be read back from Log() under
// the parent's handle.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    parent = guitest::CreateRecorder(0, 0, 400, 300);
  }
  // WS_CHILD and WS_VISIBLE are always added, and the id passes through ControlId into the menu
  // slot; it comes back as the low word of WM_COMMAND's wParam, which is what Commands() and
  // Notified() match on.
  HWND Child(const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, ControlId(UINT_PTR(id)),
                          nullptr, nullptr);
  }
  // Command notifications the parent received, as (control id, code).
  std::vector<std::pair<int, int>> Commands() {
    // Pairs are kept in the order the parent received them, so a test can compare the whole
    // sequence, as the push-button test does.
    std::vector<std::pair<int, int>> out;
    for (auto& r : Log()) {
      if (r.hwnd == parent && r.msg == WM_COMMAND) out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
    }
    return out;
  }
  // Looks at everything logged since the last Log().clear(), so tests clear the log before the
  // action they check to keep creation-time notifications from counting.
  bool Notified(int id, int code) {
    for (auto& c : Commands()) {
      if (c.first == id && c.second == code) return true;
    }
    return false;
  }
  test::Driver driver;
  HWND parent = nullptr;
};

TEST_F(ControlsTest, PushButtonClicksOnReleaseInsideOnly) {
  HWND b = Child(WC_BUTTON, u"OK", BS_PUSHBUTTON, 10, 10, 10, 80, 30);
  // Pumping first and then clearing drops the messages that creating the button sends, so exactly
  // one BN_CLICKED is expected below.
  driver.Pump();
  Log().clear();
  driver.Press(b, 5, 5);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  driver.Release(b, 5, 5);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{10, BN_CLICKED}}));
  Log().clear();
  driver.Press(b, 5, 5);
  // (200, 200) lies outside the 80 x 30 button, so the release there must produce no command,
  // while the earlier press still leaves the focus on the button.
  driver.Move(b, 200, 200);
  driver.Release(b, 200, 200);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(ControlsTest, AutomaticCheckBoxTogglesAndRadioGroupKeepsOneChecked) {
  HWND check = Child(WC_BUTTON, u"Opens at once", BS_AUTOCHECKBOX, 410, 10, 10, 150, 24);
  // WS_GROUP on a starts the group that b joins; after carries WS_GROUP too, so it starts a second
  // group.
  HWND a = Child(WC_BUTTON, u"By code", BS_AUTORADIOBUTTON | WS_GROUP, 3001, 10, 40, 150, 24);
  HWND b = Child(WC_BUTTON, u"By name", BS_AUTORADIOBUTTON, 3002, 10, 70, 150, 24);
  HWND after = Child(WC_BUTTON, u"Other group", BS_AUTORADIOBUTTON | WS_GROUP, 3003, 10, 100, 150, 24);
  driver.Pump();
  driver.TapCentre(check);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  driver.TapCentre(check);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  // Checking the other group's button first shows that tapping a and then b clears only a, and
  // leaves after checked.
  SendMessage(after, BM_SETCHECK, BST_CHECKED, 0);
  driver.TapCentre(a);
  driver.TapCentre(b);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessage(after, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));  // another group is left alone
  EXPECT_TRUE(Notified(3002, BN_CLICKED));
}

TEST_F(ControlsTest, OwnerDrawnButtonAsksItsParentToDrawIt) {
  HWND b = Child(WC_BUTTON, u"", BS_OWNERDRAW, 404, 10, 10, 60, 20);
  driver.Pump();
  bool drawn = false;
  // drawn takes the result of the last WM_DRAWITEM the parent got, so the test passes when that
  // message names control id 404 in wParam.
  for (auto& r : Log()) {
    if (r.hwnd != parent || r.msg != WM_DRAWITEM) continue;
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(r.lParam);
    (void)dis;
    drawn = r.wParam == 404;
  }
  EXPECT_TRUE(drawn);
  (void)b;
}

TEST_F(ControlsTest, StaticLetsTapsThroughUnlessItAsksToBeTold) {
  HWND label = Child(WC_STATIC, u"Password: ", SS_LEFT, 1, 10, 10, 100, 20);
  HWND notify = Child(WC_STATIC, u"Tap me", SS_LEFT | SS_NOTIFY, 2, 10, 40, 100, 20);
  driver.Pump();
  Log().clear();
  // The plain label has no SS_NOTIFY, so the tap should fall through as WM_LBUTTONDOWN on the
  // parent rather than be eaten by the static.
  driver.Tap(label, 5, 5);
  bool parentGotTap = false;
  for (auto& r : Log()) parentGotTap = parentGotTap || (r.hwnd == parent && r.msg == WM_LBUTTONDOWN);
  EXPECT_TRUE(parentGotTap);
  driver.Tap(notify, 5, 5);
  EXPECT_TRUE(Notified(2, STN_CLICKED));
}

TEST_F(ControlsTest, EditTypesUpToItsLimitAndTellsWhenFull) {
  HWND edit = Child(WC_EDIT, u"", WS_BORDER | ES_AUTOHSCROLL, 5000, 10, 10, 200, 30);
  // With a limit of 4, typing "abcdef" keeps "abcd" and sends EN_MAXTEXT. Backspace leaves "abc"
  // with the caret at 3, two left arrows move it to 1, and "X" gives "aXbc" with the caret at 2.
  SendMessage(edit, EM_LIMITTEXT, 4, 0);
  driver.TapCentre(edit);
  EXPECT_EQ(GetFocus(), edit);
  driver.Type(u"abcdef");
  EXPECT_EQ(WindowText(edit), u"abcd");
  EXPECT_TRUE(Notified(5000, EN_MAXTEXT));
  EXPECT_TRUE(Notified(5000, EN_CHANGE));
  driver.Key(VK_BACK);
  EXPECT_EQ(WindowText(edit), u"abc");
  driver.Key(VK_LEFT);
  driver.Key(VK_LEFT);
  driver.Type(u"X");
  EXPECT_EQ(WindowText(edit), u"aXbc");
  DWORD start = 0;
  DWORD end = 0;
  // An empty selection at the caret: both ends report 2, just after the inserted X.
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
}

TEST_F(ControlsTest, TypingReplacesTheSelectionAndTheLimitCountsWhatIsLeft) {
  HWND edit = Child(WC_EDIT, u"1234", WS_BORDER, 7, 10, 10, 200, 30);
  SendMessage(edit, EM_LIMITTEXT, 4, 0);
  driver.TapCentre(edit);
  // Selecting 1 to 3 covers "23". Typing deletes it first, leaving "14", so the limit of 4 has
  // room for only two characters: "xy" goes in, "z" is dropped, and the text becomes "1xy4".
  SendMessage(edit, EM_SETSEL, 1, 3);
  driver.Type(u"xyz");
  EXPECT_EQ(WindowText(edit), u"1xy4");
  // Start 0 and end -1 select all the text, so Delete empties it.
  SendMessage(edit, EM_SETSEL, 0, -1);
  driver.Key(VK_DELETE);
  EXPECT_EQ(WindowText(edit), u"");
}

TEST_F(ControlsTest, PasswordEditShowsStarsAndKeepsTheText) {
  HWND edit = Child(WC_EDIT, u"", WS_BORDER | ES_PASSWORD, 8, 10, 10, 200, 30);
  // ES_PASSWORD alone gives '*' as the display character before any is set, and the window text
  // keeps the real characters.
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), LRESULT(u'*'));
  driver.TapCentre(edit);
  driver.Type(u"plumbot");
  EXPECT_EQ(WindowText(edit), u"plumbot");
  SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(ControlsTest, TapInAnEditPutsTheCaretNearThePoint) {
  HWND edit = Child(WC_EDIT, u"0123456789", WS_BORDER, 9, 10, 10, 300, 30);
  // x = 2 lies before the first character, so the caret goes to 0; x = 290 is past the end of the
  // ten digits in a 300-wide edit, so it goes to 10.
  driver.Tap(edit, 2, 10);
  // Preset to 99 so a reply that leaves start untouched cannot pass as 0.
  DWORD start = 99;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(start, 0u);
  driver.Tap(edit, 290, 10);
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(start, 10u);
}

TEST_F(ControlsTest, DisabledEditTakesNoTyping) {
  HWND edit = Child(WC_EDIT, u"610", WS_BORDER, 11, 10, 10, 200, 30);
  // A disabled edit neither takes focus from the tap nor changes on typing.
  EnableWindow(edit, 0);
  driver.TapCentre(edit);
  driver.Type(u"9");
  EXPECT_EQ(WindowText(edit), u"610");
  EXPECT_NE(GetFocus(), edit);
}

TEST_F(ControlsTest, ComboDropsDownAndPicksTheTappedItem) {
  HWND combo = Child(WC_COMBOBOX, u"", WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, 403, 10, 10, 150, 200);
  for (const char16_t* s : {u"New", u"12.1", u"12.2"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  RECT field;
  GetWindowRect(combo, &field);
  // The combo box was created 200 tall, but its window is only the selection field; the 200 is
  // kept as the list's height.
  EXPECT_LT(field.Height(), 60);  // the window is the selection field; the height given is the list's
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  driver.TapCentre(combo);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  HWND list = FindWindow(WC_COMBOLBOX, nullptr);
  ASSERT_NE(list, nullptr);
  int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  // The y is the middle of the second row: with an item height of 20 it is 30, so item 1, "12.1",
  // is picked, and the list closes with CBN_SELCHANGE and CBN_CLOSEUP.
  driver.Tap(list, 20, itemHeight + itemHeight / 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_TRUE(Notified(403, CBN_SELCHANGE));
  EXPECT_TRUE(Notified(403, CBN_CLOSEUP));
  EXPECT_EQ(WindowText(combo), u"12.1");
}

// As the system's drop-down list does, a combo box given a size by a move keeps its field's height: the height given
// is the field and its dropped list together. The list drops below the field with every row that fits that height,
// above the field where the screen has no room below, and each row is picked by a tap.
TEST_F(ControlsTest, AMovedComboKeepsItsFieldAndDropsItsListToTheHeightGiven) {
  HWND combo = Child(WC_COMBOBOX, u"", WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, 403, 10, 10, 100, 140);
  const std::vector<std::u16string> items = {u"New", u"Table 5", u"Table 5.1", u"Table 5.2"};
  for (const std::u16string& s : items) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  RECT created;
  GetWindowRect(combo, &created);
  // Measured right after creation, so every later move can be checked against this field height.
  const int fieldHeight = created.Height();
  const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_LT(fieldHeight, 60);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* what;
    int top;
    int height;
    int rows;
    bool above;
  };
  // Each height is the field plus rows times item height plus 2, and the shown list is expected to
  // be rows * itemHeight + 2. For example, field 24 and item 18 give 62 for "two rows" and a list
  // 38 tall. A height of the field alone still shows one row. At the foot, only 4 pixels remain
  // below the field, so the list opens above it.
  const Case cases[] = {
      {"every row", 20, fieldHeight + 4 * itemHeight + 2, 4, false},
      {"two rows", 20, fieldHeight + 2 * itemHeight + 2, 2, false},
      {"no room for a list: one row", 20, fieldHeight, 1, false},
      {"at the foot of the screen", screenHeight - fieldHeight - 4, fieldHeight + 4 * itemHeight + 2, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveWindow(combo, 30, c.top, 120, c.height, 1);
    RECT field;
    GetWindowRect(combo, &field);
    EXPECT_EQ(field.Height(), fieldHeight);
    EXPECT_EQ(field.Width(), 120);
    RECT dropped{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The dropped rect reports the whole height the move gave, field and list together, even
    // though the window itself keeps only the field's height.
    EXPECT_EQ(dropped.Height(), c.height);
    SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
    HWND list = FindWindow(WC_COMBOLBOX, nullptr);
    ASSERT_NE(list, nullptr);
    RECT shown;
    GetWindowRect(list, &shown);
    EXPECT_EQ(shown.Height(), c.rows * itemHeight + 2);
    // Below the field, the list's top meets the field's bottom; above it, the list's bottom meets
    // the field's top.
    EXPECT_EQ(c.above ? shown.bottom : shown.top, c.above ? field.top : field.bottom);
    // Closed after each case so the next FindWindow sees that case's list.
    SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
  }
  // Back where all four rows fit below the field, so a tap can reach every row.
  MoveWindow(combo, 30, 20, 120, fieldHeight + 4 * itemHeight + 2, 1);
  for (int row = 0; row < int(items.size()); ++row) {
    SCOPED_TRACE(row);
    driver.TapCentre(combo);
    HWND list = FindWindow(WC_COMBOLBOX, nullptr);
    ASSERT_NE(list, nullptr);
    driver.Tap(list, 20, row * itemHeight + itemHeight / 2);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), row);
    EXPECT_EQ(WindowText(combo), items[std::size_t(row)]);
  }
}

TEST_F(ControlsTest, TapOutsideAnOpenComboClosesItWithoutChoosing) {
  HWND combo = Child(WC_COMBOBOX, u"", WS_BORDER | CBS_DROPDOWNLIST, 6, 10, 10, 150, 200);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"One"));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  driver.Pump();
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  // Cleared after opening, so only the outside tap's notifications are checked.
  Log().clear();
  // (380, 280) is on the parent, away from both the 150-wide combo at x = 10 and its list; the
  // selection stays at 0 and only CBN_SELENDCANCEL is sent.
  driver.Tap(parent, 380, 280);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Notified(6, CBN_SELENDCANCEL));
  EXPECT_FALSE(Notified(6, CBN_SELCHANGE));
}

TEST_F(ControlsTest, ComboFindsAndSortsCaseInsensitively) {
  HWND combo = Child(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_SORT, 6, 10, 10, 150, 200);
  // With CBS_SORT the order ignores case: Apple, banana, pear, so index 1 is "banana" and "PEAR"
  // is found exactly at 2.
  for (const char16_t* s : {u"pear", u"Apple", u"banana"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char16_t buffer[16];
  SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer));
  EXPECT_EQ(std::u16string(buffer), u"banana");
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"PEAR")), 2);
  // A start of -1 searches from the top; "app" selects index 0 as a case-blind prefix of "Apple".
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"app")), 0);
  // Item data goes by the sorted index, so 77 belongs to "pear".
  SendMessage(combo, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 77);
}

}  // namespace
