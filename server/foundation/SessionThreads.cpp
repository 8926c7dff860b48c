// A pool of ready threads for handheld sessions, which grows with the connections open at once and shrinks when
// its threads have waited long without work, and which hands the jobs' freed memory back once they go quiet.
#include "server/foundation/SessionThreads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
      ++started_;
      lock.unlock();
      next.job(next.socket);
      lock.lock();
      --running_;
      endedSinceRelease_ = true;
      if (running_ == 0) activity_.notify_all();
    }
  }

  // Waits for the jobs to go quiet after a burst: none running and none started for the quiet spell. The release
  // runs outside the lock, so a job that starts meanwhile is not held up by it.
  void ReleaseWhenQuiet() {
    std::unique_lock lock(lock_);
    for (;;) {
      activity_.wait(lock, [this] { return running_ == 0 && endedSinceRelease_; });
      const std::int64_t started = started_;
      if (activity_.wait_for(lock, quiet_, [&] { return started_ != started || running_ > 0; })) continue;
      endedSinceRelease_ = false;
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
  std::int64_t started_ = 0;
  bool endedSinceRelease_ = false;
  bool releaser_ = false;
  std::chrono::milliseconds quiet_{5000};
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
