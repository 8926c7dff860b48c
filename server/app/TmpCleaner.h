// The folders beside the server program, and the thread that keeps its TMP folder small.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os/Clock.h"

// Creates TMP and XMLs in the program folder when they do not exist; a folder that cannot be made is not reported
// (the writes into it fail where they happen).
void CreateDirs();

// Minute stamp of a local date and time: days since 1 January of year 1 (that day being 1) times 1,440, plus the
// minutes since midnight.
std::int64_t MinuteStamp(const os::DateTime& dt);

// One cleaning pass over TMP: deletes every file whose last-write time is more than [LOG] ClearTMPMin minutes away
// from now, in either direction. Files that cannot be deleted stay; a missing or empty folder ends the pass.
void ClearTMP();

// The cleaning thread: one pass about a second after start, then one every ten minutes, for the life of the process.
class TClearTMPThread {
 public:
  TClearTMPThread() = default;
  ~TClearTMPThread() { Stop(); }
  TClearTMPThread(const TClearTMPThread&) = delete;
  TClearTMPThread& operator=(const TClearTMPThread&) = delete;

  void Start();
  void Stop();

 private:
  void Execute();
  // Waits for the time or a stop request; true when stopped.
  bool SleepOrStop(std::chrono::milliseconds time);

  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};
