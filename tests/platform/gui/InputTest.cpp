// Input: the keyboard hook and a key-target window, characters from keys and from a soft keyboard, focus, capture,
// activation by a tap, disabled windows, and the device calls that are only written down.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/TestDriver.h"

using namespace gui;
using guitest::Filtered;
using guitest::Log;

namespace {

// The hook reads this on every key, so a test sets it before installing the hook.
HWND g_keyTarget = nullptr;

// The handheld's hook: every key is consumed, and releases are posted to the key target (F6 and F7 as presses).
LRESULT Hook(int code, WPARAM message, LPARAM data) {
  // data carries the low-level key record; message is not used.
  auto* key = reinterpret_cast<KBDLLHOOKSTRUCT*>(data);
  // Only releases are forwarded, so one full Key() yields one posted message and presses are
  // dropped.
  if (code == HC_ACTION && (key->flags & LLKHF_UP)) {
    // F6 and F7 are posted as WM_KEYDOWN and every other key as WM_KEYUP, with the key code in
    // wParam and 0 in lParam.
    bool press = key->vkCode == VK_F6 || key->vkCode == VK_F7;
    PostMessage(g_keyTarget, press ? WM_KEYDOWN : WM_KEYUP, key->vkCode, 0);
  }
  (void)message;
  // Returning nonzero for every call means no key reaches the focused window the normal way while
  // the hook is installed.
  return 1;
}

class InputTest : public ::testing::Test {
 protected:
  // Every test starts with an empty shared log.
  void SetUp() override { Log().clear(); }
  test::Driver driver;
};

TEST_F(InputTest, KeyboardHookConsumesKeysAndPostsThemToTheKeyTarget) {
  HWND focusHolder = guitest::CreateRecorder(0, 0, 100, 100);
  g_keyTarget = guitest::CreateRecorder(0, 200, 100, 100);
  SetFocus(focusHolder);
  HHOOK hook = SetWindowsHookEx(WH_KEYBOARD_LL, Hook, nullptr, 0);
  // Drops creation and focus messages so only key traffic is checked.
  Log().clear();
  // A key other than F6 or F7 arrives at the key target as WM_KEYUP, and F6 as WM_KEYDOWN; no
  // WM_CHAR appears because the hook consumed both keys.
  driver.Key(0xC1);
  driver.Key(VK_F6);
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& r : Log()) {
    if (r.msg == WM_KEYDOWN || r.msg == WM_KEYUP || r.msg == WM_CHAR) seen.emplace_back(r.hwnd, r.msg);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{g_keyTarget, WM_KEYUP}, {g_keyTarget, WM_KEYDOWN}}));
  // Once unhooked, keys take the normal path to the focus holder with a character in between.
  UnhookWindowsHookEx(hook);
  Log().clear();
  driver.Key('A');
  EXPECT_EQ(Filtered({WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  // Relies on the second logged entry being one of the key messages, all of which go to
  // focusHolder.
  EXPECT_EQ(Log()[1].hwnd, focusHolder);
}

TEST_F(InputTest, KeysBecomeCharactersWithShiftAndCapsLock) {
  HWND w = guitest::CreateRecorder();
  SetFocus(w);
  // Gathers the wParam of each WM_CHAR in log order; the other messages add nothing.
  auto chars = [&] {
    std::u16string out;
    for (auto& r : Log()) {
      if (r.msg == WM_CHAR) out.push_back(char16_t(r.wParam));
    }
    return out;
  };
  // Traced: 'A' unshifted gives 'a'; with Shift held 'B' gives 'B' and '1' gives '!'; after Shift
  // is released and Caps Lock is toggled, 'C' gives 'C'; Return gives a carriage return.
  driver.Key('A');
  driver.KeyDown(VK_SHIFT);
  driver.Key('B');
  driver.Key('1');
  driver.KeyUp(VK_SHIFT);
  driver.Key(VK_CAPITAL);
  driver.Key('C');
  driver.Key(VK_RETURN);
  EXPECT_EQ(chars(), u"aB!C\r");
}

TEST_F(InputTest, SoftKeyboardCharactersGoToTheFocusedWindow) {
  HWND other = guitest::CreateRecorder(0, 0, 50, 50);
  HWND focused = guitest::CreateRecorder(100, 0, 50, 50);
  SetFocus(focused);
  Log().clear();
  // Both arrays hold one entry per character, matching the count of 2 passed below.
  UINT shift[] = {3, 3};
  UINT chars[] = {u'Q', u'w'};
  // Sent to HWND_BROADCAST, yet every resulting WM_CHAR must land on the focused window and none
  // on other.
  PostKeybdMessage(HWND_BROADCAST, 0, 3, 2, shift, chars);
  driver.Pump();
  std::u16string got;
  for (auto& r : Log()) {
    if (r.msg == WM_CHAR) {
      EXPECT_EQ(r.hwnd, focused);
      got.push_back(char16_t(r.wParam));
    }
  }
  EXPECT_EQ(got, u"Qw");
  (void)other;
}

TEST_F(InputTest, TapActivatesTheTopLevelAndGoesToTheChildUnderIt) {
  HWND a = guitest::CreateRecorder(0, 0, 200, 200);
  HWND child = guitest::CreateRecorderChild(a, 1, 50, 50, 40, 40);
  HWND b = guitest::CreateRecorder(300, 0, 100, 100);
  // The most recently created top-level window is active before the tap.
  EXPECT_EQ(GetActiveWindow(), b);
  Log().clear();
  // Screen point (60,70) lies inside child, which sits at (50,50) in a at the origin, so the child
  // gets client coordinates (10,20).
  driver.Tap(60, 70);
  EXPECT_EQ(GetActiveWindow(), a);
  bool childGotIt = false;
  for (auto& r : Log()) {
    if (r.msg == WM_LBUTTONDOWN && r.hwnd == child) {
      childGotIt = true;
      EXPECT_EQ(GET_X_LPARAM(r.lParam), 10);
      EXPECT_EQ(GET_Y_LPARAM(r.lParam), 20);
    }
  }
  EXPECT_TRUE(childGotIt);
}

TEST_F(InputTest, CaptureKeepsThePointerWithOneWindow) {
  HWND a = guitest::CreateRecorder(0, 0, 100, 100);
  HWND b = guitest::CreateRecorder(200, 0, 100, 100);
  // With capture on a, a tap over b at (250,50) still goes to a.
  SetCapture(a);
  Log().clear();
  driver.Tap(250, 50);
  EXPECT_EQ(Filtered({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(Log().back().hwnd, a);
  for (auto& r : Log()) {
    if (r.msg == WM_LBUTTONUP) {
      // a sits at the origin, so the captured release keeps x at 250 in a's coordinates.
      EXPECT_EQ(GET_X_LPARAM(r.lParam), 250);
    }
  }
  ReleaseCapture();
  (void)b;
}

TEST_F(InputTest, DisabledWindowTakesNoTaps) {
  HWND w = guitest::CreateRecorder(0, 0, 100, 100);
  // A zero second argument disables the window; the tap then produces no button messages at all.
  EnableWindow(w, 0);
  Log().clear();
  driver.Tap(10, 10);
  EXPECT_TRUE(Filtered({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(InputTest, ShellCallsAreWrittenDown) {
  HWND w = guitest::CreateRecorder();
  // Clears calls recorded during creation so the count covers only the loop and SHFullScreen.
  ClearRecordedCalls();
  // Three rounds of two calls plus SHFullScreen make seven records; calls[1] is the first
  // RegisterHotKey, whose id argument is 193.
  for (UINT vk = 193; vk <= 195; ++vk) {
    UnregisterFunc1(MOD_WIN, vk);
    RegisterHotKey(w, int(vk), MOD_WIN, vk);
  }
  SHFullScreen(w, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  auto calls = RecordedCalls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].name, "UnregisterFunc1");
  EXPECT_EQ(calls[1].name, "RegisterHotKey");
  EXPECT_EQ(calls[1].args[1], 193);
  EXPECT_EQ(calls[6].name, "SHFullScreen");
  EXPECT_EQ(calls[6].args[1], static_cast<long long>(SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
}

TEST_F(InputTest, FocusMovesWithKillBeforeSet) {
  HWND w = guitest::CreateRecorder(0, 0, 200, 200);
  HWND a = guitest::CreateRecorderChild(w, 1, 0, 0, 50, 50);
  HWND b = guitest::CreateRecorderChild(w, 2, 60, 0, 50, 50);
  SetFocus(a);
  Log().clear();
  // SetFocus answers the window that held focus before.
  EXPECT_EQ(SetFocus(b), a);
  // The losing window hears WM_KILLFOCUS before the gaining window hears WM_SETFOCUS.
  EXPECT_EQ(Filtered({WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  EXPECT_EQ(GetFocus(), b);
  // Hiding the focused window leaves no focus at all rather than moving it to a sibling or the
  // parent.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace

namespace {

// The on-screen keyboard's pattern: a window that is never activated, whose buttons type into the focused edit.
TEST_F(InputTest, KeysOfAWindowThatNeverActivatesTypeIntoTheFocusedEdit) {
  HWND screen = guitest::CreateRecorder(0, 0, 480, 400);
  HWND edit = CreateWindowEx(0, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 30, screen,
                             ControlId(5000), nullptr, nullptr);
  SetFocus(edit);
  // Each button's control id is the character it types, so a click posts LOWORD(wParam) as one
  // soft-keyboard character.
  struct Keyboard {
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        UINT shift = 3;
        UINT ch = UINT(LOWORD(wParam));
        // As in the broadcast test above, the character goes to the focused window, here the edit.
        PostKeybdMessage(HWND_BROADCAST, 0, 3, 1, &shift, &ch);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
  };
  WNDCLASS wc;
  wc.lpfnWndProc = Keyboard::Proc;
  wc.lpszClassName = u"SoftKeyboard";
  RegisterClass(wc);
  // WS_EX_NOACTIVATE keeps taps on the keyboard from activating it, so screen stays active and the
  // edit keeps focus.
  HWND keyboard = CreateWindowEx(WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"SoftKeyboard", u"", WS_POPUP | WS_VISIBLE, 0, 420,
                                 480, 220, nullptr, nullptr, nullptr, nullptr);
  HWND q = CreateWindowEx(0, WC_BUTTON, u"Q", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, keyboard, ControlId(u'Q'), nullptr,
                          nullptr);
  HWND w = CreateWindowEx(0, WC_BUTTON, u"w", WS_CHILD | WS_VISIBLE, 60, 10, 40, 40, keyboard, ControlId(u'w'), nullptr,
                          nullptr);
  EXPECT_EQ(GetActiveWindow(), screen);
  // The tap lands on button q, whose BN_CLICKED reaches Keyboard::Proc as WM_COMMAND.
  driver.TapCentre(q);
  driver.TapCentre(w);
  EXPECT_EQ(WindowText(edit), u"Qw");
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), screen);
}

}  // namespace
