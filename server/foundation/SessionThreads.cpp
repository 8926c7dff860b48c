// A pool of ready threads for handheld sessions, which grows with the connections open at once and shrinks when
// its threads have waited long without work, and which hands the jobs' freed memory back once they go quiet.
#include "server/foundation/SessionThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "server/foundation/MemoryReuse.h"

namespace {

// A thread that has waited this long without a job ends; a burst of handhelds keeps its threads for the next one.
constexpr std::chrono::seconds kIdleLife{60};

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
    for (;;) {
      ++waiting_;
      const bool hasJob = wake_.wait_for(lock, kIdleLife, [this] { return !jobs_.empty(); });
      --waiting_;
      if (!hasJob) return;
      const TJob next = jobs_.front();
      jobs_.pop_front();
      ++running_;
      peak_ = std::max(peak_, running_);
      if (running_ == Low() + 1) activity_.notify_all();
      lock.unlock();
      next.job(next.socket);
      lock.lock();
      --running_;
      endedSinceRelease_ = true;
      if (running_ <= Low()) activity_.notify_all();
    }
  }

  // Few jobs, against the most that ran since the memory was last released: a quarter of them or fewer.
  int Low() const { return peak_ / 4; }

  // Waits until the jobs have fallen to a quarter of their peak (after a burst, or at the end of a busy spell) and
  // stayed there for the quiet spell, then releases the memory; the peak starts again from what runs then. The
  // release runs outside the lock, so a job that starts meanwhile is not held up by it.
  void ReleaseWhenQuiet() {
    std::unique_lock lock(lock_);
    for (;;) {
      activity_.wait(lock, [this] { return endedSinceRelease_ && running_ <= Low(); });
      if (activity_.wait_for(lock, quiet_, [this] { return running_ > Low(); })) continue;
      endedSinceRelease_ = false;
      peak_ = running_;
      lock.unlock();
      ReleaseFreedMemory();
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;      // a job is queued
  std::condition_variable activity_;  // the jobs went quiet, or the quiet spell changed
  std::deque<TJob> jobs_;
  int waiting_ = 0;
  int made_ = 0;
  int running_ = 0;
  int peak_ = 0;  // the most jobs that ran at once since the last release
  bool endedSinceRelease_ = false;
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
