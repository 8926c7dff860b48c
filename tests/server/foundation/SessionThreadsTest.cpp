// The pool of session threads: sessions open at once each have a thread, and a thread that has ended a session
// serves the next instead of a new one being made.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "server/foundation/SessionThreads.h"

namespace {

// What the jobs below share with the test (a job is a plain function of a socket number).
struct TBoard {
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  int finished = 0;
  int releaseAt = 0;  // jobs wait until this many have started
  std::set<std::thread::id> threads;
};

TBoard& Board() {
  static TBoard board;
  return board;
}

// Long enough to mean a hang, not a slow machine.
constexpr auto kHang = std::chrono::seconds(60);

void WaitingJob(int) {
  TBoard& b = Board();
  std::unique_lock lock(b.lock);
  ++b.started;
  b.threads.insert(std::this_thread::get_id());
  b.changed.notify_all();
  b.changed.wait_for(lock, kHang, [&] { return b.started >= b.releaseAt; });
  ++b.finished;
  b.changed.notify_all();
}

void ResetBoard(int releaseAt) {
  TBoard& b = Board();
  std::lock_guard lock(b.lock);
  b.started = b.finished = 0;
  b.releaseAt = releaseAt;
  b.threads.clear();
}

bool WaitFinished(int count) {
  TBoard& b = Board();
  std::unique_lock lock(b.lock);
  return b.changed.wait_for(lock, kHang, [&] { return b.finished >= count; });
}

// The pool counts a thread as waiting a moment after its job returns.
bool WaitUntilWaiting(int threads) {
  const auto until = std::chrono::steady_clock::now() + kHang;
  while (SessionThreadsWaiting() < threads) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

TEST(SessionThreads, SessionsOpenAtOnceEachHaveAThreadOfTheirOwn) {
  constexpr int kSessions = 12;
  ResetBoard(kSessions);
  // Every job waits until all have started: with fewer threads than jobs they would never all start.
  for (int i = 0; i < kSessions; ++i) RunOnSessionThread(WaitingJob, i);
  ASSERT_TRUE(WaitFinished(kSessions));
  std::lock_guard lock(Board().lock);
  EXPECT_EQ(Board().threads.size(), static_cast<size_t>(kSessions));
}

TEST(SessionThreads, AThreadThatEndedASessionServesTheNext) {
  ResetBoard(1);
  RunOnSessionThread(WaitingJob, 1);
  ASSERT_TRUE(WaitFinished(1));
  ASSERT_TRUE(WaitUntilWaiting(1));
  const int waiting = SessionThreadsWaiting();
  const int made = SessionThreadsMade();
  for (int round = 2; round <= 20; ++round) {
    ASSERT_TRUE(WaitUntilWaiting(waiting));
    RunOnSessionThread(WaitingJob, round);
    ASSERT_TRUE(WaitFinished(round));
  }
  EXPECT_EQ(SessionThreadsMade(), made);
}
