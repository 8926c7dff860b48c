// The pool of session threads: sessions open at once each have a thread, a thread that has ended a session serves
// the next instead of a new one being made, and the memory a burst of sessions freed goes back once they are quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/foundation/MemoryReuse.h"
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

// What a session's requests do to the heap, a few times over: blocks of a few hundred kilobytes (POS replies, their
// documents), written, and freed once every job holds its own. Nothing else is allocated between them, so once
// freed they are all free memory at the top of the thread's heap, the part the C library is slowest to give back.
constexpr std::size_t kBlock = 256 * 1024;
constexpr int kBlocksPerJob = 40;

// The jobs hold their blocks until all of them hold theirs (so each runs on a thread, and a heap, of its own);
// waiting here allocates nothing.
struct TAllHold {
  std::mutex lock;
  std::condition_variable changed;
  int holding = 0;
};

TAllHold& AllHold() {
  static TAllHold all;
  return all;
}

void AllocatingJob(int jobs) {
  {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocksPerJob);
    for (int i = 0; i < kBlocksPerJob; ++i) {
      blocks.emplace_back(new char[kBlock]);
      std::memset(blocks.back().get(), 1, kBlock);
    }
    TAllHold& all = AllHold();
    std::unique_lock lock(all.lock);
    ++all.holding;
    all.changed.notify_all();
    all.changed.wait_for(lock, kHang, [&] { return all.holding >= jobs; });
  }
  WaitingJob(0);
}

// A session that stays open while the others come and go, until the test lets it end.
struct THolder {
  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;
  bool release = false;
};

THolder& Holder() {
  static THolder holder;
  return holder;
}

void HoldingJob(int) {
  THolder& h = Holder();
  std::unique_lock lock(h.lock);
  h.holding = true;
  h.changed.notify_all();
  h.changed.wait_for(lock, kHang, [&] { return h.release; });
  h.holding = false;
  h.changed.notify_all();
}

std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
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

// Without the release, the heaps would keep the peak's memory for the life of the process (the server keeps freed
// memory for reuse, for speed); once the sessions have fallen well below their peak for a while, it goes back to
// the system, though a session still runs.
TEST(SessionThreads, MemoryABurstOfSessionsFreedGoesBackOnceTheyAreFew) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own allocators keep freed memory their own way";
#endif
  constexpr int kJobs = 8;
  constexpr std::int64_t kFreed = static_cast<std::int64_t>(kJobs) * kBlocksPerJob * kBlock;
  KeepFreedMemoryForReuse();
  SetQuietBeforeMemoryRelease(std::chrono::seconds(1));
  const std::int64_t releases = FreedMemoryReleases();
  const std::int64_t base = ResidentBytes();
  RunOnSessionThread(HoldingJob, 0);
  {
    std::unique_lock lock(Holder().lock);
    ASSERT_TRUE(Holder().changed.wait_for(lock, kHang, [] { return Holder().holding; }));
  }
  ResetBoard(kJobs);
  for (int i = 0; i < kJobs; ++i) RunOnSessionThread(AllocatingJob, kJobs);
  ASSERT_TRUE(WaitFinished(kJobs));
  const std::int64_t kept = ResidentBytes() - base;
  if (FreedMemoryReleases() == releases) {
    EXPECT_GT(kept, kFreed / 2) << "the heaps keep what the sessions freed, for the next ones";
  }
  const auto until = std::chrono::steady_clock::now() + kHang;
  while (FreedMemoryReleases() == releases && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::int64_t after = ResidentBytes() - base;
  {
    std::lock_guard lock(Holder().lock);
    Holder().release = true;
  }
  Holder().changed.notify_all();
  ASSERT_GT(FreedMemoryReleases(), releases) << "no release after the sessions became few";
  EXPECT_LT(after, kFreed / 4) << "of " << kFreed << " bytes freed, " << kept << " were kept";
}
