// The server log: numbered, time-stamped lines in WBX7.LOG, kept below [LOG] TruncLogSize, plus the XML dumps in
// TMP. Nothing here ever raises to its caller: a log that cannot be written must not stop the work it reports on.
#include "server/foundation/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/Paths.h"
#include "server/foundation/Settings.h"

namespace {

std::mutex g_rwcs;      // the log: counter, size test, truncation and write
int g_fs = -1;          // the open log file, or -1 when logging is off
// The log file while another process holds its lock (a server that is still ending when its successor starts):
// lines are kept in memory, up to kHeldLimit bytes, and written once the lock is ours.
int g_waitingFs = -1;
std::string g_held;
uint64_t g_openRound = 0;  // changes with every InitLog and CloseLog: a retry of an older one stops
constexpr std::size_t kHeldLimit = 1u << 20;
constexpr auto kLockRetry = std::chrono::milliseconds(200);
std::string g_logPath;  // where the log is
int32_t g_NErrors = 0;  // SaveMessage calls so far; numbers the lines
// Bytes of lines written aside (SaveMessageAside) since the log was last emptied or opened: they do not count
// towards the size limit, and may take a tenth of it.
int64_t g_asideBytes = 0;
constexpr int64_t kAsideShare = 10;
// A copy of the log that failed: the log is kept until it has grown by another TruncLogSize, then the copy is tried
// once more, and when that fails too the log is emptied without a copy so it stays bounded.
int64_t g_copyRetrySize = 0;
bool g_copyFailedOnce = false;

std::mutex g_secretLock;
// Replaced whole by SetLogSecrets, so that a line or dump being masked keeps the list it took.
std::shared_ptr<const std::vector<std::string>> g_secrets;

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.2d", v);
  return buf;
}

std::string TimeText(const os::DateTime& dt) {
  return TwoDigits(dt.hour) + ":" + TwoDigits(dt.minute) + ":" + TwoDigits(dt.second);
}

std::string Errno(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

// Writes all of `text`; false (errno set) when the file takes less.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (static_cast<unsigned char>(c) >= 0x80);
}

std::string MaskOne(std::string text, const std::string& secret) {
  const bool wholeWordsOnly = secret.size() < 4;
  size_t at = 0;
  while ((at = text.find(secret, at)) != std::string::npos) {
    const size_t end = at + secret.size();
    if (wholeWordsOnly && ((at > 0 && IsWordChar(text[at - 1])) || (end < text.size() && IsWordChar(text[end])))) {
      at = end;
      continue;
    }
    text.replace(at, secret.size(), "***");
    at += 3;
  }
  return text;
}

std::string LogFolder() {
  const size_t slash = g_logPath.rfind('/');
  return slash == std::string::npos ? std::string("./") : g_logPath.substr(0, slash + 1);
}

// Copies the first `size` bytes of the log to a new file WBX7<n>.LOG beside it, where n is the day count of now
// times 1,000. That number changes only every 86.4 seconds, so a copy name already taken gets "_1", "_2" and so on.
bool CopyLog(int64_t size, std::string& name, std::string& error) {
  const auto stamp = static_cast<int64_t>(std::trunc(os::ToDayCount(os::Now()) * 1000.0));
  const std::string folder = LogFolder();
  int out = -1;
  for (int k = 0; k < 1000 && out < 0; ++k) {
    name = "WBX7";
    name += std::to_string(stamp);
    if (k != 0) {
      name += '_';
      name += std::to_string(k);
    }
    name += ".LOG";
    out = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    error = Errno(errno);
    return false;
  }
  std::string buf(65536, '\0');
  int64_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const ssize_t n = ::pread(g_fs, buf.data(), static_cast<size_t>(std::min<int64_t>(size - done, 65536)), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the log is shorter than it was: what there is has been copied
    ok = WriteAll(out, std::string_view(buf.data(), static_cast<size_t>(n)));
    done += n;
  }
  if (!ok) error = Errno(errno);
  if (::close(out) != 0 && ok) {
    ok = false;
    error = Errno(errno);
  }
  if (!ok) ::unlink((folder + name).c_str());
  return ok;
}

// Step 2 of a log line: empties a log above its limit, after the copy when one is asked for. Texts of what went
// wrong are put in `notes`, to be written as lines of their own.
void TruncateIfFull(std::vector<std::string>& notes) {
  struct stat st {};
  if (::fstat(g_fs, &st) != 0 || st.st_size - g_asideBytes <= g_LOG.fsTruncSize) return;
  const int64_t size = st.st_size;
  if (g_LOG.bSaveTruncLog) {
    if (g_copyFailedOnce && size < g_copyRetrySize) return;
    std::string name, error;
    if (!CopyLog(size, name, error)) {
      if (!g_copyFailedOnce) {
        g_copyFailedOnce = true;
        g_copyRetrySize = size + g_LOG.fsTruncSize;
        notes.push_back("Log copy to " + name + " failed: " + error + "; the log is kept and not emptied");
        return;
      }
      notes.push_back("Log copy to " + name + " failed again: " + error + "; the log was emptied without a copy");
    }
    g_copyFailedOnce = false;
  }
  if (::ftruncate(g_fs, 0) != 0) {
    notes.push_back("The log could not be emptied: " + Errno(errno));
    return;
  }
  g_asideBytes = 0;
}

// The run header that precedes the first line of a run.
std::string RunHeader(const os::DateTime& now) {
  return "\r\n//-- " + TwoDigits(now.day) + "." + TwoDigits(now.month) + "." + std::to_string(now.year) + " " +
         TimeText(now) + "  -----------------------------\r\n\r\n";
}

std::string NumberedLine(int32_t number, const os::DateTime& now, const std::string& msg) {
  char head[48];
  const int n = std::snprintf(head, sizeof head, "%d  %.2d:%.2d:%.2d ", number, now.hour, now.minute, now.second);
  std::string line;
  line.reserve(static_cast<size_t>(n) + msg.size() + 2);
  line.append(head, static_cast<size_t>(n));
  line += msg;
  line += "\r\n";
  return line;
}

}  // namespace

void InitLog() { InitLog(os::MapPath("WBX7.LOG")); }

namespace {

// Closes the log and any wait for its lock; under g_rwcs.
void CloseLogLocked() {
  if (g_fs >= 0) ::close(g_fs);
  if (g_waitingFs >= 0) ::close(g_waitingFs);
  g_fs = -1;
  g_waitingFs = -1;
  g_held.clear();
  ++g_openRound;
}

// Tries the lock of the log another process held, until it is ours or the log is closed or opened again: the lines
// kept meanwhile are written then, in their order, and the log is written as ever from then on.
void TakeLogWhenLetGo(uint64_t round) {
  for (;;) {
    std::this_thread::sleep_for(kLockRetry);
    std::lock_guard lock(g_rwcs);
    if (g_openRound != round || g_waitingFs < 0) return;
    if (::flock(g_waitingFs, LOCK_EX | LOCK_NB) != 0) continue;
    g_fs = g_waitingFs;
    g_waitingFs = -1;
    WriteAll(g_fs, g_held);
    std::string().swap(g_held);
    return;
  }
}

// Keeps a line while the log waits for its lock; a line beyond the limit is lost (only counted).
void HoldLine(const std::string& text) {
  if (g_held.size() + text.size() <= kHeldLimit) g_held += text;
}

}  // namespace

void InitLog(const std::string& path) {
  std::setlocale(LC_NUMERIC, "C");  // "." as the decimal separator of every number the server formats
  std::lock_guard lock(g_rwcs);
  CloseLogLocked();
  g_logPath = path;
  g_copyFailedOnce = false;
  g_asideBytes = 0;
  g_fs = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // Writing is denied to others while the server runs. A server started while the one before it still ends in the
  // same folder (its dumps still being written) takes the log once that one has let it go, with every line it made
  // meanwhile; a second server that keeps running beside the first logs nothing.
  if (g_fs >= 0 && ::flock(g_fs, LOCK_EX | LOCK_NB) != 0) {
    g_waitingFs = g_fs;
    g_fs = -1;
    std::thread(TakeLogWhenLetGo, g_openRound).detach();
  }
}

void CloseLog() {
  std::lock_guard lock(g_rwcs);
  CloseLogLocked();
}

bool LogIsOpen() {
  std::lock_guard lock(g_rwcs);
  return g_fs >= 0;
}

void SaveMessage(const std::string& Msg) {
  try {
    const std::string masked = MaskSecrets(Msg);
    std::lock_guard lock(g_rwcs);
    ++g_NErrors;
    if (g_waitingFs >= 0) {
      const os::DateTime now = os::Now();
      HoldLine((g_NErrors == 1 ? RunHeader(now) : std::string()) + NumberedLine(g_NErrors, now, masked));
      return;
    }
    if (g_fs < 0) return;
    std::vector<std::string> notes;
    TruncateIfFull(notes);
    const os::DateTime now = os::Now();
    std::string text;
    if (g_NErrors == 1) text = RunHeader(now);
    // A note about the log itself takes a number of its own, ahead of the caller's line.
    for (const auto& note : notes) text += NumberedLine(g_NErrors++, now, note);
    text += NumberedLine(g_NErrors, now, masked);
    WriteAll(g_fs, text);  // a line that cannot be written is lost; the caller goes on
  } catch (...) {
    // Out of memory while building a line: the line is lost, the caller goes on.
  }
}

bool SaveMessageAside(const std::string& Msg) {
  try {
    const std::string masked = MaskSecrets(Msg);
    std::lock_guard lock(g_rwcs);
    if (g_fs < 0 && g_waitingFs < 0) {
      ++g_NErrors;
      return true;
    }
    const os::DateTime now = os::Now();
    std::string text = g_NErrors == 0 ? RunHeader(now) : std::string();
    text += NumberedLine(g_NErrors + 1, now, masked);
    if (g_asideBytes + static_cast<int64_t>(text.size()) > g_LOG.fsTruncSize / kAsideShare) return false;
    ++g_NErrors;
    g_asideBytes += static_cast<int64_t>(text.size());
    if (g_fs >= 0) {
      WriteAll(g_fs, text);
    } else {
      HoldLine(text);
    }
    return true;
  } catch (...) {
    return false;
  }
}

int32_t LogLineCount() {
  std::lock_guard lock(g_rwcs);
  return g_NErrors;
}

void ResetLogCounter() {
  std::lock_guard lock(g_rwcs);
  g_NErrors = 0;
  g_copyFailedOnce = false;
}

std::string VQ7XMLPath(const std::string& XMLName, int32_t iNumber) {
  std::string_view name = XMLName;
  if (name.size() >= 4 && (name[0] == 'T' || name[0] == 't') && (name[1] == 'M' || name[1] == 'm') &&
      (name[2] == 'P' || name[2] == 'p') && (name[3] == '\\' || name[3] == '/'))
    name.remove_prefix(4);
  return os::MapPath("TMP\\") + os::SafeComponent(name, 200) + std::to_string(iNumber) + ".xml";
}

namespace {

std::atomic<uint64_t> g_dumpCounter{0};

// Creates the file a dump is written into before it takes its name: a name no other dump of the process is using.
int CreateDumpTemp(const std::string& folder, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + ".dump-" + std::to_string(::getpid()) + "-" + std::to_string(g_dumpCounter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the written dump its name. A rename over an existing file makes some file systems (ext4) write the new file
// out at once, which would cost every POS request a disk flush, so an old dump of that name is removed first.
bool MoveIntoPlace(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return false;
  ::unlink(path.c_str());
  return ::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

namespace {

// Writes a dump (secrets already masked) to its path: aside first, then named, so two threads dumping under one name never fail each other
// and a reader never sees half a file.
bool WriteDump(const std::string& path, const std::string& xml, std::chrono::milliseconds renameDelay) {
  try {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::string temp;
    int fd = CreateDumpTemp(folder, temp);
    if (fd < 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      fd = CreateDumpTemp(folder, temp);
    }
    if (fd < 0) {
      SaveMessage("SaveVQ7XML: cannot create " + path + ": " + Errno(errno));
      return false;
    }
    const bool written = WriteAll(fd, xml);
    const int writeErr = errno;
    const bool closed = ::close(fd) == 0;
    if (renameDelay.count() > 0) std::this_thread::sleep_for(renameDelay);
    if (!written || !closed || !MoveIntoPlace(temp, path)) {
      const int err = !written ? writeErr : errno;
      ::unlink(temp.c_str());
      SaveMessage("SaveVQ7XML: cannot write " + path + ": " + Errno(err));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    SaveMessage("SaveVQ7XML: cannot write " + path + ": " + e.what());
    return false;
  }
}

// The thread that writes every dump, in the order the dumps were made, so that a later dump of a name always
// replaces an earlier one. Never destroyed, since dumps may still be made while the process ends; FlushDumps (run
// at exit as well) waits until every dump made so far is in place.
class TDumpWriter {
 public:
  // Queues a dump; returns its number in the queue. `result`, when given, receives whether it was written, before
  // the dump counts as done. Waits while the dumps not yet written hold more than kMaxPendingBytes, or would take the
  // writer longer than the time bound at its recent pace, so that a disk slower than the requests holds the
  // sessions back instead of filling the memory, and the end of the process, which writes them all, stays short.
  uint64_t Add(std::string path, std::string xml, bool* result = nullptr) {
    std::unique_lock lock(lock_);
    if (ended_) HoldUntilTheEnd(lock);
    if (!started_) {
      std::thread([this] { Run(); }).detach();
      std::atexit([] { EndDumps(); });
      started_ = true;
    }
    if (!HasRoom()) {
      WakeLocked();
      written_.wait(lock, [this] { return ended_ || HasRoom(); });
      if (ended_) HoldUntilTheEnd(lock);
    }
    pendingBytes_ += xml.size();
    queue_.push_back({std::move(path), std::move(xml), result});
    // A dump left aside waits for a few more (or for Wake) before the writer is woken, which costs the caller a
    // system call; a busy writer takes it with the rest of the queue anyway.
    if (result != nullptr || queue_.size() >= kWakeBatch) WakeLocked();
    return ++queued_;
  }

  // Sets the writer to the dumps queued so far.
  void Wake() {
    std::lock_guard lock(lock_);
    WakeLocked();
  }

  // Waits until the dump numbered `number` and all before it are written.
  void WaitFor(uint64_t number) {
    std::unique_lock lock(lock_);
    written_.wait(lock, [&] { return done_ >= number; });
  }

  // Waits until every dump queued so far is written.
  void Flush() {
    std::unique_lock lock(lock_);
    WakeLocked();
    const uint64_t last = queued_;
    written_.wait(lock, [&] { return done_ >= last; });
  }

  // Takes no dump any more and waits until every dump queued is written. A dump the writer has begun is finished,
  // so no temporary file is left; one asked for from now on holds its thread until the process ends.
  // The log is told, once, how many dumps were still to write and how long that took.
  void End() {
    std::unique_lock lock(lock_);
    const bool first = !ended_;
    ended_ = true;
    WakeLocked();
    written_.notify_all();  // callers waiting for room are held from now on
    const uint64_t left = queued_ - done_;
    const auto began = std::chrono::steady_clock::now();
    written_.wait(lock, [this] { return done_ >= queued_; });
    if (!first) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    lock.unlock();
    char text[160];
    std::snprintf(text, sizeof text, "Exit: %llu XML dump(s) still queued were written to TMP in %.1f s",
                  static_cast<unsigned long long>(left), seconds);
    SaveMessage(text);
  }

  void SetDelay(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }
  void SetTimeBound(std::chrono::milliseconds bound) {
    std::lock_guard lock(lock_);
    timeBound_ = std::chrono::duration<double>(bound).count();
    written_.notify_all();
  }

 private:
  static constexpr std::size_t kMaxPendingBytes = 32u << 20;
  static constexpr std::size_t kWakeBatch = 8;
  // How much the latest dump weighs in the writer's pace: about the last ten dumps count.
  static constexpr double kPaceWeight = 0.1;

  // Room for another dump: the queue holds less than kMaxPendingBytes, and the writer, at its recent pace per dump
  // (or the pace of the dump it is writing now, when that is slower), needs less than the time bound for it. The
  // dumps' sizes differ, but what the end must bound is mostly the file system's cost per file (create, rename).
  bool HasRoom() const {
    if (pendingBytes_ >= kMaxPendingBytes) return false;
    double pace = pace_;
    if (writing_) {
      const std::chrono::duration<double> now = std::chrono::steady_clock::now() - writingSince_;
      pace = std::max(pace, now.count());
    }
    return static_cast<double>(queued_ - done_) * pace < timeBound_;
  }

  void WakeLocked() {
    if (writerSleeps_ && !queue_.empty()) wake_.notify_one();
  }

  // A dump asked for after the end: it is not made, and its thread does nothing more before the process ends.
  [[noreturn]] void HoldUntilTheEnd(std::unique_lock<std::mutex>& lock) {
    for (;;) endedWait_.wait(lock);
  }

  struct TDump {
    std::string path;
    std::string xml;
    bool* result;
  };

  void Run() {
    std::unique_lock lock(lock_);
    std::deque<TDump> batch;
    for (;;) {
      writerSleeps_ = true;
      wake_.wait(lock, [this] { return !queue_.empty(); });
      writerSleeps_ = false;
      batch.swap(queue_);
      lock.unlock();
      for (TDump& dump : batch) {
        lock.lock();
        writing_ = true;
        writingSince_ = std::chrono::steady_clock::now();
        lock.unlock();
        const bool ok = WriteDump(dump.path, dump.xml, std::chrono::milliseconds(delayMs_.load()));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - writingSince_).count();
        lock.lock();
        writing_ = false;
        pace_ += kPaceWeight * (took - pace_);
        if (dump.result != nullptr) *dump.result = ok;
        pendingBytes_ -= dump.xml.size();
        ++done_;
        written_.notify_all();
        lock.unlock();
      }
      batch.clear();
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::condition_variable endedWait_;  // never signalled: what holds the threads that dump after the end
  std::deque<TDump> queue_;
  uint64_t queued_ = 0;
  uint64_t done_ = 0;
  std::size_t pendingBytes_ = 0;
  bool writerSleeps_ = false;
  bool writing_ = false;
  std::chrono::steady_clock::time_point writingSince_;
  // Seconds per dump of the recent dumps; until the writer has shown its pace, that of a slow disk is taken, so
  // that a burst at the start cannot queue more than a slow disk writes within the bound.
  double pace_ = 0.05;
  double timeBound_ = 10;  // seconds the writer may need for the queue
  bool started_ = false;
  bool ended_ = false;
  std::atomic<int> delayMs_{0};
};

TDumpWriter& DumpWriter() {
  static auto* writer = new TDumpWriter;
  return *writer;
}

// The dumps of this thread are left to the writer while a TDumpsAside lives on it.
thread_local int t_asideDepth = 0;

}  // namespace

bool SaveVQ7XML(const std::string& XMLName, const std::string& xml, int32_t iNumber) {
  std::string path;
  std::string masked;
  try {
    path = VQ7XMLPath(XMLName, iNumber);
    // Masked now: the secrets in force when the dump is made are the ones it must not show.
    masked = MaskSecrets(xml);
  } catch (const std::exception& e) {
    SaveMessage("SaveVQ7XML: cannot write " + path + ": " + e.what());
    return false;
  }
  if (t_asideDepth > 0) {
    DumpWriter().Add(std::move(path), std::move(masked));
    return true;
  }
  bool written = false;
  DumpWriter().WaitFor(DumpWriter().Add(std::move(path), std::move(masked), &written));
  return written;
}

void FlushDumps() { DumpWriter().Flush(); }

void EndDumps() { DumpWriter().End(); }

void SetDumpWriteDelay(std::chrono::milliseconds delay) { DumpWriter().SetDelay(delay); }

void SetDumpQueueTimeBound(std::chrono::milliseconds bound) { DumpWriter().SetTimeBound(bound); }

TDumpsAside::TDumpsAside() { ++t_asideDepth; }

TDumpsAside::~TDumpsAside() {
  if (--t_asideDepth == 0) DumpWriter().Wake();
}

std::string DateTimeToSTR(const os::DateTime& dt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4d_%.2d_%.2d_%.2d_%.2d_%.2d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                dt.second);
  return buf;
}

void SetLogSecrets(std::vector<std::string> secrets) {
  std::erase_if(secrets, [](const std::string& s) { return s.empty(); });
  auto fresh = std::make_shared<const std::vector<std::string>>(std::move(secrets));
  std::lock_guard lock(g_secretLock);
  g_secrets = std::move(fresh);
}

std::string MaskSecrets(std::string_view text) {
  std::shared_ptr<const std::vector<std::string>> secrets;
  {
    std::lock_guard lock(g_secretLock);
    secrets = g_secrets;
  }
  std::string out(text);
  if (secrets == nullptr) return out;
  for (const auto& secret : *secrets) out = MaskOne(std::move(out), secret);
  return out;
}
