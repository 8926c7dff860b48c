// The reference refresh thread: once a second it counts; when [VQ7SERV] RefUpdateTime seconds have passed since its
// last read it reads the staff and the menu into lists of its own, without the reference lock, and puts them in
// place of the shared lists under the lock. A failed read is tried again at the next tick. It also triggers the
// one-time loading of the hall plans.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "server/refdata/RefLoader.h"

// The hall-plan loading the refresh thread runs under g_vq7CS at every read (it loads the halls only while the hall
// list is empty). The hall service installs it; until then nothing is loaded.
using ReadPlansFunc = std::function<void()>;
void SetReadPlansHook(ReadPlansFunc hook);
// Runs the installed hall-plan loading, if any, under g_vq7CS.
void CallReadPlans();

class TRefReadThread {
 public:
  TRefReadThread();
  ~TRefReadThread();
  TRefReadThread(const TRefReadThread&) = delete;
  TRefReadThread& operator=(const TRefReadThread&) = delete;

  // One tick: counts, or reads and swaps when the interval has passed. Never raises. Returns whether it read.
  bool Tick();
  // Seconds counted since the last read.
  int32_t TimeCount() const { return m_iTimeCount; }

  // Runs ticks one second apart on a thread of its own until Stop.
  void Start();
  // Asks the thread to stop and waits for it: it sees the request at once while it sleeps, or when the read in
  // progress ends.
  void Stop();
  // The same, waiting at most `wait`; false when the thread is still inside a POS request then (it is left to end
  // on its own and this object must then outlive it).
  bool StopWithin(std::chrono::milliseconds wait);
  bool Running() const { return m_thread.joinable(); }
  // Whether the thread's loop has ended (also for a thread left to end on its own).
  bool Finished() {
    std::lock_guard<std::mutex> lock(m_stopLock);
    return m_finished;
  }

  // How long the last swap held g_vq7CS, in nanoseconds (what the handhelds waited at most).
  int64_t LastSwapNanoseconds() const { return m_lastSwapNs.load(); }

 private:
  void Execute();
  bool ReadAndSwap();

  int32_t m_iTimeCount;
  TVQ7PersonalList m_staff;
  TVQ7MenuLists m_menu;

  std::thread m_thread;
  std::mutex m_stopLock;
  std::condition_variable m_stopSignal;
  bool m_stop = false;
  bool m_finished = false;
  std::atomic<int64_t> m_lastSwapNs{0};
};

// Starts the process's refresh thread (once; later calls do nothing). Called by the program start.
void StartRefReadThread();
// Stops it and waits for it. When the process ends this runs by itself, waiting at most two seconds: a refresh
// still waiting for the POS server then does not hold up the end of the process.
void StopRefReadThread();
// The process's refresh thread, null before StartRefReadThread.
TRefReadThread* g_RefReadThread();
