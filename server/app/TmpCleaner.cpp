// TMP cleaning and the program's folders.
#include "server/app/TmpCleaner.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/Paths.h"
#include "server/foundation/Settings.h"

namespace fs = std::filesystem;

namespace {

// Each pass waits one second first, then ten minutes (600,000 ms) before the next.
constexpr auto kPauseBeforePass = std::chrono::milliseconds(1000);
constexpr auto kPauseBetweenPasses = std::chrono::milliseconds(600000);

// Reads the file's last-write time, turns it into local time with milliseconds, and stamps it; ok
// is false and 0 returned when stat fails.
std::int64_t FileMinuteStamp(const fs::path& file, bool& ok) {
  struct stat info {};
  ok = ::stat(file.c_str(), &info) == 0;
  if (!ok) return 0;
  os::DateTime dt = os::FromTimeT(info.st_mtim.tv_sec);
  dt.millisecond = static_cast<int>(info.st_mtim.tv_nsec / 1000000);
  return MinuteStamp(dt);
}

}  // namespace

void CreateDirs() {
  std::error_code ec;
  fs::create_directories(os::MapPath("TMP"), ec);
  fs::create_directories(os::MapPath("XMLs"), ec);
}

std::int64_t MinuteStamp(const os::DateTime& dt) {
  // For 13:45:30.500 this is 49,530,500 ms, which gives 825 minutes.
  const std::int64_t msOfDay = dt.hour * 3600000LL + dt.minute * 60000LL + dt.second * 1000LL + dt.millisecond;
  return os::DaysFromYearOne(dt) * 1440 + msOfDay / 60000;
}

void ClearTMP() {
  std::error_code ec;
  fs::directory_iterator entries(os::MapPath("TMP"), ec);
  if (ec) return;
  const std::int64_t now = MinuteStamp(os::Now());
  const std::int64_t limit = g_LOG.fsClearTMPMin;
  for (const auto& entry : entries) {
    // Directories stay in TMP, and so do their contents.
    if (entry.is_directory(ec)) continue;
    bool ok = false;
    const std::int64_t stamp = FileMinuteStamp(entry.path(), ok);
    // The absolute difference also removes files stamped in the future. With ClearTMPMin 60, a
    // file 61 minutes away goes and one 60 minutes away stays.
    if (ok && std::llabs(now - stamp) > limit) fs::remove(entry.path(), ec);
  }
}

void TClearTMPThread::Start() { m_thread = std::thread(&TClearTMPThread::Execute, this); }

void TClearTMPThread::Stop() {
  {
    std::lock_guard guard(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  // The destructor calls Stop too, so a thread that was never started has nothing to join.
  if (m_thread.joinable()) m_thread.join();
}

bool TClearTMPThread::SleepOrStop(std::chrono::milliseconds time) {
  std::unique_lock lock(m_lock);
  // The predicate makes a stop set before the wait begins return true at once instead of sleeping.
  return m_wake.wait_for(lock, time, [this] { return m_stop; });
}

void TClearTMPThread::Execute() {
  for (;;) {
    // Stop is checked only between passes, so a running pass finishes before Stop returns.
    if (SleepOrStop(kPauseBeforePass)) return;
    ClearTMP();
    if (SleepOrStop(kPauseBetweenPasses)) return;
  }
}
