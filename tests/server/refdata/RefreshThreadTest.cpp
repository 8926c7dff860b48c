// The refresh thread driven tick by tick: when it reads, what a failed read keeps, and what survives a swap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "RefTestSupport.h"
#include "server/refdata/RefreshThread.h"

namespace {

using reftest::ErrorReply;
using reftest::RefReply;

// Each test starts with the small restaurant loaded into the simulated POS and a refresh interval
// of 60. Most tests call Tick themselves, so ticks are counted rather than waited for.
class Refresh : public reftest::RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    reftest::LoadSmallRestaurant(m_pos);
    // With 60, the reads fall on ticks 1, 62 and 123. A read is due on the 61st tick after the
    // previous one, that is, once the ticks since it exceed the interval.
    g_VQ7SERV.iRefUpdateTime = 60;
  }
  // Ticks until the thread reads; returns the number of ticks taken.
  int TicksToRead(TRefReadThread& thread, int limit = 5000) {
    // Counting from 1 makes a read on the very first tick return 1. A result of -1 means no read
    // came within the limit, which is far above the 61 ticks an interval of 60 needs.
    for (int tick = 1; tick <= limit; ++tick)
      if (thread.Tick()) return tick;
    return -1;
  }
  std::string WaiterName(const std::string& code) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    const TVQ7PersonalItem* waiter = g_VQ7PersonalList.GetByCode(code);
    return waiter ? waiter->Name : "<none>";
  }
};

TEST_F(Refresh, FirstReadAtOnceThenEverySixtyOneTicks) {
  TRefReadThread thread;
  std::vector<int> reads;
  for (int tick = 1; tick <= 130; ++tick)
    if (thread.Tick()) reads.push_back(tick);
  EXPECT_EQ(reads, (std::vector<int>{1, 62, 123}));
  // The thread made one Employees request for each of the three reads.
  EXPECT_EQ(m_pos.Count("Employees"), 3);
  std::string code, name, alt;
  int32_t categ = 0;
  EXPECT_TRUE(GetMenuItemInfo(101, code, name, alt, categ));
  EXPECT_EQ(name, "Tea");
  EXPECT_EQ(GetCourceNumber(), 2);
}

TEST_F(Refresh, WithThePosServerDownEveryTickTriesAndTheGettersKeepTheirData) {
  TRefReadThread thread;
  ASSERT_EQ(TicksToRead(thread), 1);
  m_pos.FailAll(true);
  for (int i = 0; i < 60; ++i) thread.Tick();  // the next read is due after these
  // Clears the simulator's request log, so the counts below cover only the five failing ticks and
  // not the good read at tick 1.
  m_pos.ClearLog();
  // A failed read leaves the read due, so each of these ticks tries again instead of waiting
  // another 61.
  for (int tick = 0; tick < 5; ++tick) EXPECT_TRUE(thread.Tick());
  EXPECT_EQ(m_pos.Count("Employees"), 5);
  EXPECT_EQ(m_pos.Count("CategList"), 0);  // the staff request fails first
  std::string code, name, alt;
  int32_t categ = 0;
  // The getters still answer from the lists of the last good read.
  EXPECT_TRUE(GetMenuItemInfo(201, code, name, alt, categ));
  EXPECT_EQ(WaiterName("123"), "Smith");
  EXPECT_EQ(LogCount(R"(Error: CallVQ7XMLRPC on CMD="Employees" RefName="Employees")"), 5);

  m_pos.FailAll(false);
  // Once the server answers, this tick reads and the count restarts, so the tick after it does not
  // read.
  EXPECT_TRUE(thread.Tick());
  EXPECT_FALSE(thread.Tick());
}

TEST_F(Refresh, AChangedIntervalTakesEffectAtTheNextTick) {
  TRefReadThread thread;
  ASSERT_EQ(TicksToRead(thread), 1);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(thread.Tick());
  // Ten ticks after the read, lowering the interval to 10 makes the eleventh tick a read at once.
  g_VQ7SERV.iRefUpdateTime = 10;
  EXPECT_TRUE(thread.Tick());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(thread.Tick());
  // Raising the interval leaves TimeCount counting the ticks since that read: 10, then 1 more.
  g_VQ7SERV.iRefUpdateTime = 3600;
  EXPECT_FALSE(thread.Tick());
  EXPECT_EQ(thread.TimeCount(), 11);
}

TEST_F(Refresh, AFailedMenuReadSwapsNothingNotEvenTheStaff) {
  TRefReadThread thread;
  ASSERT_EQ(TicksToRead(thread), 1);
  m_pos.Set("Employees", RefReply(R"(<Item Ident="1" Status="3" Code="123" Name="Smith-Jones"/>)"));
  // The staff reply now renames 123 and leaves out 456, but the course read fails. The whole read
  // is then dropped, including the staff it had already read.
  m_pos.Set("Kurses", ErrorReply(7, "Courses locked"));
  // The result is 61 because the count starts after the read at tick 1: 60 quiet ticks, then the
  // due one.
  ASSERT_EQ(TicksToRead(thread), 61);
  EXPECT_EQ(WaiterName("123"), "Smith");
  EXPECT_EQ(WaiterName("456"), "Jones");
  EXPECT_EQ(GetCourceNumber(), 2);

  // The next tick tries again and, with the courses back, swaps everything.
  m_pos.Set("Kurses", RefReply(R"(<Item Ident="1" Manually="1" Name="Only" Code="1"/>)"));
  EXPECT_TRUE(thread.Tick());
  EXPECT_EQ(WaiterName("123"), "Smith-Jones");
  // 456 was not in the new staff reply, so the swap dropped that waiter.
  EXPECT_EQ(WaiterName("456"), "<none>");
  EXPECT_EQ(GetCourceNumber(), 1);
}

TEST_F(Refresh, WhatTheRegistrationStoredInAWaiterSurvivesTheSwap) {
  TRefReadThread thread;
  ASSERT_EQ(TicksToRead(thread), 1);
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7PersonalItem* smith = g_VQ7PersonalList.GetByCode("123");
    // Operations, Tables and TableCount are filled as a registration would fill them, under the
    // same lock the swap takes.
    smith->Operations[0] = 3;
    smith->Operations[1] = 65;
    smith->Tables[0] = 5;
    smith->Tables[1] = 7;
    smith->TableCount = 2;
  }
  // The new reply keeps code 123 (same ident) under a new name, adds 789 and leaves out 456.
  m_pos.Set("Employees", RefReply(R"(<Item Ident="1" Status="3" Code="123" Name="Smith-Jones"/>)"
                                  R"(<Item Ident="3" Status="3" Code="789" Name="Brown"/>)"));
  ASSERT_EQ(TicksToRead(thread), 61);
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7PersonalItem* smith = g_VQ7PersonalList.GetByCode("123");
  ASSERT_NE(smith, nullptr);
  EXPECT_EQ(smith->Name, "Smith-Jones");
  // The name comes from the new reply, while the registration fields were carried over from the
  // old item.
  EXPECT_EQ(smith->Operations[0], 3);
  EXPECT_EQ(smith->Operations[1], 65);
  EXPECT_EQ(smith->TableCount, 2);
  EXPECT_EQ(smith->Tables[1], 7);
  const TVQ7PersonalItem* brown = g_VQ7PersonalList.GetByCode("789");
  ASSERT_NE(brown, nullptr);
  // A waiter who is new in this read starts with no tables and no operations.
  EXPECT_EQ(brown->TableCount, 0);
  EXPECT_EQ(brown->Operations[0], 0);
}

TEST_F(Refresh, TheHallLoadingRunsUnderTheLockAndItsErrorsDoNotStopTheRead) {
  int calls = 0;
  bool lockHeld = false;
  SetReadPlansHook([&] {
    ++calls;
    // The check runs on another thread because g_vq7CS is recursive: try_lock from the hook's own
    // thread would succeed even while that thread holds it. A failed try_lock elsewhere means the
    // reading thread holds the lock.
    lockHeld = std::async(std::launch::async, [] {
                 const bool free = g_vq7CS.try_lock();
                 if (free) g_vq7CS.unlock();
                 return !free;
               }).get();
    // The throw shows that a hall-plan error is only logged and the rest of the read goes on.
    throw RefValueError("hall code \"x\" is not a decimal number");
  });
  TRefReadThread thread;
  EXPECT_TRUE(thread.Tick());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lockHeld);
  // The six menu items of the small restaurant were swapped in despite the hook's error.
  EXPECT_EQ(g_VQ7Menu.Count(), 6);
  EXPECT_EQ(LogCount(R"(Error: hall plans: hall code "x" is not a decimal number)"), 1);
}

TEST_F(Refresh, NothingTheReadMeetsEndsTheThread) {
  // Every kind of bad input at once; the thread must still be ticking afterwards.
  g_iSortMenuBy = 1;
  // With g_iSortMenuBy at 1, one menu item has a Code that is not a number, and the hook below
  // adds a picture error as well.
  m_pos.Set("MenuItems", RefReply(R"(<Item Ident="1" Code="5"/><Item Ident="2" Code="five"/>)"));
  SetReadPlansHook([] { throw std::runtime_error("picture is not a bitmap"); });
  TRefReadThread thread;
  // Start runs the real thread, so the test waits on the clock. Two Employees requests show that
  // the thread went on to another read after meeting these errors.
  thread.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m_pos.Count("Employees") < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(thread.Running());
  thread.Stop();
  EXPECT_FALSE(thread.Running());
  EXPECT_GE(m_pos.Count("Employees"), 2);
  // None of the reads swapped a menu in.
  EXPECT_TRUE(g_VQ7Menu.Empty());
}

TEST_F(Refresh, StopsPromptlyWhileWaitingForTheNextTick) {
  TRefReadThread thread;
  thread.Start();
  // The first read has swapped its lists in: the thread now waits for its next tick. (A stop asked for while the
  // read is still running would rightly swap nothing.)
  const auto menuCount = [] {
    // The count is read under g_vq7CS because the running thread swaps the menu under that lock.
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    return g_VQ7Menu.Count();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (menuCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stop must return here without waiting out the interval, and it must leave the swapped-in menu
  // in place.
  thread.Stop();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(g_VQ7Menu.Count(), 6);
  EXPECT_GE(thread.LastSwapNanoseconds(), 0);
}

TEST_F(Refresh, AThreadStuckInAPosRequestDoesNotHoldUpTheEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inside{false};
  // Replaces the POS call: the thread blocks inside it until release is set, then gets the
  // simulator's usual answer.
  SetRefPosCall([&](const std::string& request, const std::string& file, std::string& error) {
    inside = true;
    released.wait();  // a POS server that never answers, until the test lets it
    return m_pos.Call(request, file, error);
  });
  TRefReadThread thread;
  thread.Start();
  while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // StopWithin gives up after 100 ms and reports false while the thread is still blocked, yet
  // Running already reads false.
  EXPECT_FALSE(thread.StopWithin(std::chrono::milliseconds(100)));
  EXPECT_FALSE(thread.Running());
  // Letting the request return lets the thread run to its end. Finished is then polled for up to
  // 60 seconds.
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!thread.Finished() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(g_VQ7Menu.Empty());  // asked to stop, it read on but swapped nothing in
}

}  // namespace
