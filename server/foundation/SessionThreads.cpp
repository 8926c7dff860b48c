// A pool of ready threads for handheld sessions, which grows with the connections open at once and shrinks when
// its threads have waited long without work, and which hands the jobs' freed memory back once they go quiet.
#include "server/foundation/SessionThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "server/foundation/MemoryReuse.h"

namespace {

// A thread that has waited this long without a job ends; a burst of handhelds keeps its threads for the next one
// close behind it.
constexpr std::chrono::seconds kIdleLife{15};
// While the load stays high, what the jobs freed is still handed back this often: it holds the memory of the recent
// peak, not of the highest of the whole load.
constexpr std::chrono::seconds kBusyRelease{30};
// How long a release waits for the waiting threads to shrink their heaps.
constexpr std::chrono::seconds kShrinkWait{2};

struct TJob {
  TSocketJob job;
  int socket;
};

class TSessionThreadPool {
 public:
  void Run(TSocketJob job, int socket) {
    {
      std::lock_guard lock(lock_);
      jobs_.push_back({job, socket});
      if (!releaser_) {
        releaser_ = true;
        std::thread([this] { ReleaseWhenQuiet(); }).detach();
      }
      // Every waiting thread takes one job; only a job beyond them needs a new thread.
      if (waiting_ >= static_cast<int>(jobs_.size())) {
        wake_.notify_one();
        return;
      }
      ++made_;
    }
    std::thread([this] { Work(); }).detach();
  }

  int Made() {
    std::lock_guard lock(lock_);
    return made_;
  }

  int Waiting() {
    std::lock_guard lock(lock_);
    return waiting_;
  }

  void SetQuiet(std::chrono::milliseconds quiet) {
    std::lock_guard lock(lock_);
    quiet_ = quiet;
    activity_.notify_all();
  }

 private:
  void Work() {
    std::unique_lock lock(lock_);
    std::int64_t shrinkSeen = shrinkRound_;
    for (;;) {
      ++waiting_;
      const bool woken =
          wake_.wait_for(lock, kIdleLife, [&] { return !jobs_.empty() || shrinkRound_ != shrinkSeen; });
      --waiting_;
      if (!woken) return;
      if (jobs_.empty()) {
        // A release asks every waiting thread to let its heap shrink.
        shrinkSeen = shrinkRound_;
        lock.unlock();
        ShrinkOwnHeap();
        lock.lock();
        ++shrunk_;
        activity_.notify_all();
        continue;
      }
      const TJob next = jobs_.front();
      jobs_.pop_front();
      ++running_;
      peak_ = std::max(peak_, running_);
      spellPeak_ = std::max(spellPeak_, running_);
      lock.unlock();
      next.job(next.socket);
      lock.lock();
      --running_;
      endedSinceRelease_ = true;
    }
  }

  // Looks at the jobs once per quiet spell, so that a session costs the pool no more than its counters: when jobs
  // ended since the last release and no more than a quarter of their peak (since that release) ran at once during
  // the whole spell, or kBusyRelease has passed since the last release, the memory is released and the peak starts
  // again from what runs then. The release runs outside the lock, so a job that starts meanwhile is not held up by
  // it.
  void ReleaseWhenQuiet() {
    std::unique_lock lock(lock_);
    for (;;) {
      const std::chrono::milliseconds spell = quiet_;
      activity_.wait_for(lock, spell, [&] { return quiet_ != spell; });
      if (quiet_ != spell) continue;
      const bool few = spellPeak_ <= peak_ / 4;
      spellPeak_ = running_;
      const auto now = std::chrono::steady_clock::now();
      if (!endedSinceRelease_ || (!few && now - lastRelease_ < kBusyRelease)) continue;
      endedSinceRelease_ = false;
      lastRelease_ = now;
      peak_ = running_;
      lock.unlock();
      ReleaseFreedMemory([this] { ShrinkEveryHeap(); });
      lock.lock();
    }
  }

  // Has every waiting thread shrink its heap, and waits (briefly) until they have; a thread busy with a job is
  // passed over.
  void ShrinkEveryHeap() {
    std::unique_lock lock(lock_);
    const int asked = waiting_;
    shrunk_ = 0;
    ++shrinkRound_;
    wake_.notify_all();
    activity_.wait_for(lock, kShrinkWait, [&] { return shrunk_ >= asked; });
  }

  std::mutex lock_;
  std::condition_variable wake_;      // a job is queued
  std::condition_variable activity_;  // the quiet spell changed, or a thread shrank its heap
  std::deque<TJob> jobs_;
  int waiting_ = 0;
  int made_ = 0;
  int running_ = 0;
  int peak_ = 0;       // the most jobs that ran at once since the last release
  int spellPeak_ = 0;  // the most that ran at once during the current quiet spell
  std::int64_t shrinkRound_ = 0;  // asks the waiting threads to shrink their heaps when it changes
  int shrunk_ = 0;                // threads that did in this round
  bool endedSinceRelease_ = false;
  std::chrono::steady_clock::time_point lastRelease_ = std::chrono::steady_clock::now();
  bool releaser_ = false;
  std::chrono::milliseconds quiet_{2000};
};

// Never destroyed: its threads may still wait on it while the process ends.
TSessionThreadPool& Pool() {
  static auto* pool = new TSessionThreadPool;
  return *pool;
}

}  // namespace

void RunOnSessionThread(TSocketJob job, int socket) { Pool().Run(job, socket); }

int SessionThreadsMade() { return Pool().Made(); }

int SessionThreadsWaiting() { return Pool().Waiting(); }

void SetQuietBeforeMemoryRelease(std::chrono::milliseconds quiet) { Pool().SetQuiet(quiet); }
