// A pool of ready threads for handheld sessions, which grows with the connections open at once and shrinks when
// its threads have waited long without work.
#include "server/foundation/SessionThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
      lock.unlock();
      next.job(next.socket);
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<TJob> jobs_;
  int waiting_ = 0;
  int made_ = 0;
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
