// Messages: the order a loop receives them in, sending across threads, posting, quitting, timers, destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "platform/gui/TestDriver.h"

using namespace gui;
using guitest::Filtered;
using guitest::Log;

namespace {

// Numbers in the application range: kPosted goes through PostMessage, kSent through a SendMessage
// from another thread.
constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSent = WM_APP + 2;

class MessagingTest : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  test::Driver driver;
};

TEST_F(MessagingTest, LoopDeliversSentThenPostedThenInputThenPaintThenTimers) {
  HWND w = guitest::CreateRecorder(10, 10, 100, 100);
  driver.Pump();
  Log().clear();

  // The sender thread stays blocked inside SendMessage until this thread pumps.
  std::thread sender([w] { SendMessage(w, kSent, 0, 0); });
  // Waits up to 5000 for the sent message, so the order check does not race the sender thread.
  ASSERT_TRUE(WaitForMessageFor(5000));  // the sent message is waiting in the queue now
  SetTimer(w, 7, 10, nullptr);
  // Moves the manual clock by the whole interval so the timer is due before the pump.
  AdvanceManualClock(10);
  InvalidateRect(w, nullptr, 1);
  InjectPointerDown(50, 50);
  PostMessage(w, kPosted, 0, 0);

  // One pump finds all five pending, and the loop's priority decides the order, not the order they
  // were queued in.
  driver.Pump();
  // Joined after the pump because the sender returns only once its message has been handled.
  sender.join();
  EXPECT_EQ(Filtered({kSent, kPosted, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}),
            (std::vector<UINT>{kSent, kPosted, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(MessagingTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndReturnsItsAnswer) {
  struct Handler {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == kSent) {
        handledOn() = std::this_thread::get_id();
        return LRESULT(w * 2);
      }
      return DefWindowProc(h, m, w, l);
    }
    static std::thread::id& handledOn() {
      static std::thread::id id;
      return id;
    }
  };
  WNDCLASS wc;
  wc.lpfnWndProc = Handler::Proc;
  wc.lpszClassName = u"Doubler";
  RegisterClass(wc);
  HWND w = CreateWindow(u"Doubler", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

  std::atomic<LRESULT> answer{0};
  std::thread worker([&] { answer = SendMessage(w, kSent, 21, 0); });
  // The handler answers 42, so the loop ends as soon as the cross-thread send is served by a pump
  // here.
  while (answer == 0) {
    WaitForMessageFor(100);
    driver.Pump();
  }
  worker.join();
  EXPECT_EQ(answer, 42);
  // The handler ran on the test's thread, not on the worker's.
  EXPECT_EQ(Handler::handledOn(), std::this_thread::get_id());
}

TEST_F(MessagingTest, QuitComesAfterThePostedMessagesAndCarriesItsCode) {
  HWND w = guitest::CreateRecorder();
  driver.Pump();
  Log().clear();
  PostMessage(w, kPosted, 1, 0);
  // The quit sits between two posts, yet RunMessageLoop handles both kPosted messages and returns
  // the code 3.
  PostQuitMessage(3);
  PostMessage(w, kPosted, 2, 0);
  EXPECT_EQ(RunMessageLoop(), 3);
  EXPECT_EQ(Filtered({kPosted}).size(), 2u);
}

TEST_F(MessagingTest, PostingToNullReachesTheThreadQueue) {
  // A null window posts to the calling thread's queue; PeekMessage with no filter takes it back
  // with a null hwnd.
  PostMessage(nullptr, kPosted, 5, 6);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, kPosted);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(MessagingTest, TimerFiresOnTheSetClockAndOnlyOncePerWait) {
  HWND w = guitest::CreateRecorder();
  driver.Pump();
  Log().clear();
  SetTimer(w, 1, 100, nullptr);
  // After 99 of the 100 units nothing has fired; one more unit fires exactly once.
  driver.Advance(99);
  EXPECT_TRUE(Filtered({WM_TIMER}).empty());
  driver.Advance(1);
  EXPECT_EQ(Filtered({WM_TIMER}).size(), 1u);
  driver.Advance(1000);  // many intervals passed, one message
  EXPECT_EQ(Filtered({WM_TIMER}).size(), 2u);
  // After KillTimer no further WM_TIMER arrives however far the clock moves.
  KillTimer(w, 1);
  driver.Advance(1000);
  EXPECT_EQ(Filtered({WM_TIMER}).size(), 2u);
}

TEST_F(MessagingTest, TimerProcedureRunsInsteadOfTheWindow) {
  static int calls = 0;
  calls = 0;
  HWND w = guitest::CreateRecorder();
  // The procedure runs in place of WM_TIMER and adds the timer id each time, so calls of 4 means
  // exactly one run for id 4.
  SetTimer(w, 4, 10, [](HWND, UINT, UINT_PTR id, DWORD) { calls += int(id); });
  driver.Pump();
  Log().clear();
  driver.Advance(10);
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(Filtered({WM_TIMER}).empty());
}

TEST_F(MessagingTest, RegisteredMessagesAreStableAndAboveTheFixedOnes) {
  UINT a = RegisterWindowMessage(u"TaskbarCreated");
  // Registered numbers are 0xC000 or above, and the same name always maps to the same number.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(u"TaskbarCreated"), a);
  EXPECT_NE(RegisterWindowMessage(u"Other"), a);
}

TEST_F(MessagingTest, DestroyTellsParentsFirstAndFreesChildrenFirst) {
  HWND parent = guitest::CreateRecorder();
  HWND child = guitest::CreateRecorderChild(parent, 5, 0, 0, 10, 10);
  Log().clear();
  // Destroying the parent takes its child with it.
  DestroyWindow(parent);
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& r : Log()) {
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
  }
  // WM_DESTROY reaches the parent before the child, while WM_NCDESTROY reaches the child before
  // the parent.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(SendMessage(child, WM_APP, 0, 0), 0);  // a stale handle is simply not found
  EXPECT_FALSE(PostMessage(parent, WM_APP, 0, 0));
}

TEST_F(MessagingTest, CreationMessagesComeInTheSystemsOrder) {
  Log().clear();
  HWND w = guitest::CreateRecorder();
  // Filtered keeps repeats, so only the first five entries are checked in order.
  auto order = Filtered({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_SHOWWINDOW, WM_ACTIVATE});
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], WM_NCCREATE);
  EXPECT_EQ(order[1], WM_CREATE);
  EXPECT_EQ(order[2], WM_SIZE);
  EXPECT_EQ(order[3], WM_SHOWWINDOW);
  EXPECT_EQ(order[4], WM_ACTIVATE);
  EXPECT_EQ(GetActiveWindow(), w);
}

}  // namespace
