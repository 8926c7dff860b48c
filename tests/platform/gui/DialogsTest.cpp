// Dialogs: nested modal loops with their owners disabled, a timer firing inside a message box, sending from another
// thread into a modal loop, end results, empty templates, the dialog manager's keys, and the message box.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "TestNames.h"

using namespace gui;

namespace {

// These are the command ids of the outer and the inner dialog's single button.
constexpr int kAsk = 100;
constexpr int kInner = 200;

// A function-local static log is used because the dialog procedures are plain functions that
// cannot capture; SetUp clears it before each test.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// The template is a visible 200 x 120 captioned popup with one "Go" push button at (10, 10), 80 x
// 30, carrying `id`; extraStyle is ORed into the dialog's style.
DialogTemplate WithButton(const char16_t* caption, int id, DWORD extraStyle = 0) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | extraStyle;
  t.cx = 200;
  t.cy = 120;
  t.caption = caption;
  DialogItemTemplate b;
  b.className = WC_BUTTON;
  b.text = u"Go";
  b.id = id;
  b.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  b.x = 10;
  b.y = 10;
  b.cx = 80;
  b.cy = 30;
  t.items.push_back(b);
  return t;
}

// Returning 0 for any other message leaves it to the dialog manager; the inner dialog ends with 5
// only on its own button's command.
LRESULT InnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    Events().push_back("inner opened");
    return 1;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == kInner) {
    EndDialog(hwnd, 5);
    return 1;
  }
  return 0;
}

LRESULT OuterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // Timer 1 with 100 ms is what the test's ThenAdvance(100) makes fire.
      SetTimer(hwnd, 1, 100, nullptr);
      return 1;
    case WM_TIMER: {
      // The timer is killed before the nested dialog opens, so no further tick can reach this case
      // while that dialog's loop runs and open a second inner dialog.
      KillTimer(hwnd, 1);
      // The timer is expected to arrive while the message box owned by this dialog is open, so the
      // dialog reads as disabled.
      Events().push_back(std::string("timer, outer enabled=") + (IsWindowEnabled(hwnd) ? "yes" : "no"));
      // DialogBoxIndirectParam blocks here in a third nested modal loop until the inner dialog
      // ends.
      INT_PTR inner = DialogBoxIndirectParam(nullptr, WithButton(u"Inner", kInner), hwnd, InnerProc, 0);
      Events().push_back("inner ended " + std::to_string(inner));
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kAsk) {
        int answer = MessageBox(hwnd, u"Sure?", u"Question", MB_YESNO);
        Events().push_back("box answered " + std::to_string(answer));
        // The outer dialog ends with 42 only after the message box has returned.
        EndDialog(hwnd, 42);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Each test gets its own driver; Find looks up a top-level window by its caption only.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  HWND Find(const char16_t* caption) { return FindWindow(nullptr, caption); }
  test::Driver driver;
};

TEST_F(DialogsTest, TimerFiresInsideAMessageBoxAndOpensAThirdLoop) {
  // The script runs in the order given: tap Ask to open the box, advance the clock 100 ms so the
  // timer opens Inner, tap Inner's button, then answer the box.
  driver.Then([&] { driver.TapCentre(GetDlgItem(Find(u"Outer"), kAsk)); });
  driver.ThenAdvance(100);
  driver.Then([&] { driver.TapCentre(GetDlgItem(Find(u"Inner"), kInner)); });
  driver.ThenAnswer(IDYES);

  INT_PTR result = DialogBoxIndirectParam(nullptr, WithButton(u"Outer", kAsk), nullptr, OuterProc, 0);

  EXPECT_EQ(result, 42);
  // The 6 in the last entry is IDYES, the scripted answer.
  EXPECT_EQ(Events(), (std::vector<std::string>{"timer, outer enabled=no", "inner opened", "inner ended 5",
                                                "box answered 6"}));
  // Starved would be true had a loop been left waiting with nothing scripted, as the last test of
  // this file shows.
  EXPECT_FALSE(driver.Starved());
  EXPECT_TRUE(driver.Problems().empty());
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].text, u"Sure?");
  EXPECT_EQ(driver.MessageBoxes()[0].answer, IDYES);
}

TEST_F(DialogsTest, OwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
  HWND owner = CreateWindow(u"#32770", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
  bool enabledInside = true;
  driver.Then([&] {
    // The owner's state is read while the dialog is running, before the same step ends that dialog
    // with 7.
    enabledInside = IsWindowEnabled(owner);
    EndDialog(Find(u"Child"), 7);
  });
  INT_PTR result = DialogBoxIndirectParam(nullptr, WithButton(u"Child", kInner), owner,
                                          [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 0);
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // After the dialog closes, activation is expected to go back to its owner.
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogsTest, MessageSentFromAWorkerIsServedInsideAModalLoop) {
  // The value is atomic because the worker thread writes it and the main thread reads it.
  std::atomic<LRESULT> answer{0};
  std::thread worker;
  struct Proc {
    static LRESULT Run(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
      if (msg == WM_APP) {
        // DWL_MSGRESULT is what the worker's SendMessage receives, 9 + 1 = 10.
        SetWindowLongPtr(hwnd, DWL_MSGRESULT, LONG_PTR(wParam + 1));
        EndDialog(hwnd, 1);
        return 1;
      }
      return 0;
    }
  };
  // The worker sends while the dialog waits; nothing else is scripted, so the loop must serve the send to end.
  driver.Then([&] {
    HWND dialog = Find(u"Busy");
    // The dialog handle is captured by value and answer by reference; answer stays alive because
    // the thread is joined before the test returns.
    worker = std::thread([&answer, dialog] { answer = SendMessage(dialog, WM_APP, 9, 0); });
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, WithButton(u"Busy", kInner), nullptr, Proc::Run, 0), 1);
  // The join must come before reading answer, and before the std::thread is destroyed, because
  // destroying a joinable thread calls std::terminate.
  worker.join();
  EXPECT_EQ(answer, 10);
  EXPECT_FALSE(driver.Starved());
}

TEST_F(DialogsTest, EmptyTemplateMakesAPopupAsLargeAsTheScreenWithoutControls) {
  // Resource id 201 is expected to yield an empty template, giving a 480 x 640 popup that matches
  // the default driver's screen and has no child windows.
  HWND dialog = CreateDialogParam(nullptr, 201, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 0);
  ASSERT_NE(dialog, nullptr);
  RECT r;
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r, (RECT{0, 0, 480, 640}));
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(ClassNameOf(dialog), u"#32770");
}

TEST_F(DialogsTest, EnterAndEscapeBecomeOkAndCancelCommands) {
  struct Proc {
    static LRESULT Run(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
      if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // Enter is expected to arrive as IDOK and give 11, and Escape as IDCANCEL and give 22.
        EndDialog(hwnd, LOWORD(wParam) == IDOK ? 11 : 22);
        return 1;
      }
      return 0;
    }
  };
  driver.Then([&] { driver.Key(VK_RETURN); });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, WithButton(u"Keys", kInner), nullptr, Proc::Run, 0), 11);
  driver.Then([&] { driver.Key(VK_ESCAPE); });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, WithButton(u"Keys", kInner), nullptr, Proc::Run, 0), 22);
}

TEST_F(DialogsTest, ModelessDialogLivesInTheProgramsOwnLoop) {
  // The counter is static because the captureless lambda used as the procedure cannot reach
  // locals; it is reset because the static survives across test runs.
  static int commands = 0;
  commands = 0;
  HWND dialog = CreateDialogIndirectParam(nullptr, WithButton(u"Modeless", kInner), nullptr,
                                          [](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
                                            if (msg == WM_COMMAND && LOWORD(wParam) == kInner) commands++;
                                            return 0;
                                          },
                                          0);
  // Pump delivers pending messages such as the dialog's first paint before the tap, with no modal
  // loop involved.
  driver.Pump();
  driver.TapCentre(GetDlgItem(dialog, kInner));
  EXPECT_EQ(commands, 1);
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(DialogsTest, QuitRequestEndsNestedLoopsAndStaysForTheOuterLoop) {
  driver.Then([] { PostQuitMessage(8); });
  INT_PTR result = DialogBoxIndirectParam(nullptr, WithButton(u"Quit", kInner), nullptr,
                                          [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, 0);
  // A quit request ends the modal loop with 0. The WM_QUIT with its code 8 must then still be
  // queued for the program's own loop.
  EXPECT_EQ(result, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 8u);
}

// `buttons` lists the expected ids in the fixed order the test probes them, not in screen order;
// `name` names each instance through testnames::ByName.
struct BoxCase {
  const char* name;
  UINT type;
  int press;
  std::vector<int> buttons;
};

class MessageBoxTest : public DialogsTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTest, OffersItsButtonsAndAnswersThePressedOne) {
  const BoxCase& c = GetParam();
  std::vector<int> found;
  driver.Then([&] {
    HWND box = driver.TopMessageBox();
    // Probing in this fixed order explains why YesNoCancel expects {IDCANCEL, IDYES, IDNO}.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
      if (GetDlgItem(box, id)) found.push_back(id);
    }
    driver.Answer(c.press);
  });
  EXPECT_EQ(MessageBox(nullptr, u"Text that the box shows", u"Title", c.type), c.press);
  EXPECT_EQ(found, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxTest,
                         ::testing::Values(BoxCase{"Ok", MB_OK, IDOK, {IDOK}},
                                           BoxCase{"OkCancel", MB_OKCANCEL, IDCANCEL, {IDOK, IDCANCEL}},
                                           BoxCase{"YesNo", MB_YESNO, IDNO, {IDYES, IDNO}},
                                           BoxCase{"YesNoCancel", MB_YESNOCANCEL, IDYES, {IDCANCEL, IDYES, IDNO}},
                                           BoxCase{"RetryCancel", MB_RETRYCANCEL, IDRETRY, {IDCANCEL, IDRETRY}}),
                         testnames::ByName{});

// The program gives the buttons their texts; a button it has no text for keeps the window system's own, and the
// button grows to hold a long text.
TEST_F(DialogsTest, ButtonTextsComeFromTheProgramsSource) {
  // An empty string means there is no text for that id, so the button keeps its default text, as
  // IDCANCEL's "Cancel" shows.
  SetMessageBoxLabelSource([](int id) -> std::u16string {
    if (id == IDYES) return u"Да";
    if (id == IDNO) return u"Нет, оставить как было";
    return {};
  });
  auto text = [](HWND button) {
    char16_t buffer[64] = {};
    GetWindowText(button, buffer, 64);
    return std::u16string(buffer);
  };
  auto width = [](HWND button) {
    RECT r;
    GetWindowRect(button, &r);
    return r.right - r.left;
  };
  int longWidth = 0;
  driver.Then([&] {
    HWND box = driver.TopMessageBox();
    EXPECT_EQ(text(GetDlgItem(box, IDYES)), u"Да");
    EXPECT_EQ(text(GetDlgItem(box, IDNO)), u"Нет, оставить как было");
    EXPECT_EQ(text(GetDlgItem(box, IDCANCEL)), u"Cancel");
    longWidth = width(GetDlgItem(box, IDNO));
    driver.Answer(IDNO);
  });
  EXPECT_EQ(MessageBox(nullptr, u"Save order?", u"Bill", MB_YESNOCANCEL), IDNO);
  // Passing nullptr removes the source, so later boxes go back to "Yes" and "No".
  SetMessageBoxLabelSource(nullptr);
  driver.Then([&] {
    EXPECT_EQ(text(GetDlgItem(driver.TopMessageBox(), IDYES)), u"Yes");
    // Buttons share the width of the longest text, so once the long "No" text is gone, Yes is
    // narrower than that earlier No.
    EXPECT_LT(width(GetDlgItem(driver.TopMessageBox(), IDYES)), longWidth) << "buttons as wide as the longest text";
    driver.Answer(IDYES);
  });
  EXPECT_EQ(MessageBox(nullptr, u"Save order?", u"Bill", MB_YESNO), IDYES);
}

TEST_F(DialogsTest, OkBoxAnswersEnterAndDrawsItsTextInsideTheScreen) {
  std::string saved = ::testing::TempDir() + "/message_box.png";
  driver.Then([&] {
    HWND box = driver.TopMessageBox();
    RECT r;
    GetWindowRect(box, &r);
    // The box must fit within the default 480-pixel screen width.
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 480);
    EXPECT_TRUE(driver.SavePng(box, saved));
    // The box is saved while it is still open, and Enter then answers it as IDOK.
    driver.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBox(nullptr, u"Sentiro7 not is running. WBX7 will work unreliably!!", u"WBX7", MB_OK), IDOK);
}

TEST_F(DialogsTest, NothingScriptedEndsTheLoopInsteadOfHanging) {
  // With no step and no answer scripted, the box returns 0 instead of blocking, and the driver
  // reports Starved.
  EXPECT_EQ(MessageBox(nullptr, u"Nobody answers", u"Title", MB_OK), 0);
  EXPECT_TRUE(driver.Starved());
}

}  // namespace
