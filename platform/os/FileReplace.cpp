// The one way a file that must survive a crash is replaced: beside, flush, rename, flush the folder.
#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace os {
namespace {

// Numbers the copies made in this process; together with the pid in the name, no two replaces
// running at once share a copy.
std::atomic<unsigned> g_copies{0};
std::mutex g_faultLock;
// The armed fault: one step and a path suffix, taken back by the first Injected call that matches
// them.
EReplaceStep g_failAt = EReplaceStep::None;
std::string g_failName;

// True when a test asked this step of a replace of `path` to fail (once).
bool Injected(EReplaceStep step, const std::string& path) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  // Suffix match on the path, so an empty g_failName matches every path.
  if (g_failAt != step || path.size() < g_failName.size() ||
      path.compare(path.size() - g_failName.size(), g_failName.size(), g_failName) != 0)
    return false;
  g_failAt = EReplaceStep::None;
  // Sets errno as a failing system call would, so the caller reports EIO through its usual path.
  errno = EIO;
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "a" gives ".", "/a" gives "/", "/x/y" gives "/x".
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write cut by a signal is retried; a write of zero bytes counts as a failure so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A short write continues from where it stopped.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

const char* ReplaceStepName(EReplaceStep step) {
  switch (step) {
    case EReplaceStep::None: return "";
    case EReplaceStep::Create: return "create";
    case EReplaceStep::Write: return "write";
    case EReplaceStep::Flush: return "flush";
    case EReplaceStep::Rename: return "rename";
    case EReplaceStep::FlushFolder: return "flush the folder of";
  }
  // Reached only by a value outside the listed ones.
  return "";
}

std::string TReplaceResult::Text(const std::string& path) const {
  if (failed == EReplaceStep::None) return {};
  std::string text = std::string("Cannot ") + ReplaceStepName(failed) + " ";
  // Before the rename the failure concerns the copy beside the file, hence "(its new copy)"; from
  // the rename on it concerns the file itself.
  text += failed == EReplaceStep::Rename || failed == EReplaceStep::FlushFolder ? path : path + " (its new copy)";
  text += ": ";
  text += std::strerror(error);
  text += failed == EReplaceStep::FlushFolder ? "; the new copy is in place but may not survive a power loss"
                                              : "; " + path + " is kept as it was";
  return text;
}

TReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, unsigned mode) {
  TReplaceResult result;
  const auto fail = [&result](EReplaceStep step, int error) {
    result.failed = step;
    // An errno of 0 is reported as EIO, so a failed result never carries error 0.
    result.error = error ? error : EIO;
    return result;
  };
  // A name of its own for every copy, so two writers of one file never write into each other's copy.
  const std::string beside =
      path + ".new~" + std::to_string(::getpid()) + "_" + std::to_string(g_copies.fetch_add(1));
  const int fd = Injected(EReplaceStep::Create, path) ? -1
                                                : ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail(EReplaceStep::Create, errno);
  const auto drop = [&](EReplaceStep step, int error) {
    ::close(fd);
    ::unlink(beside.c_str());
    return fail(step, error);
  };
  if (Injected(EReplaceStep::Write, path) || !WriteAll(fd, bytes)) return drop(EReplaceStep::Write, errno);
  // On the disk before it takes the old copy's place: a stop after the rename finds the whole new copy.
  if (Injected(EReplaceStep::Flush, path) || ::fsync(fd) != 0) return drop(EReplaceStep::Flush, errno);
  // close can report a delayed write error, so it counts as a Flush failure and the copy is
  // removed.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(beside.c_str());
    return fail(EReplaceStep::Flush, error);
  }
  // The copy sits in the same folder as the file, so rename puts it in place in one step; on
  // failure the old file is untouched.
  if (Injected(EReplaceStep::Rename, path) || std::rename(beside.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(beside.c_str());
    return fail(EReplaceStep::Rename, error);
  }
  // No unlink here: after the rename the new copy already is the file.
  if (Injected(EReplaceStep::FlushFolder, path) || !FlushFolderOf(path)) return fail(EReplaceStep::FlushFolder, errno);
  return result;
}

bool FlushFolderOf(const std::string& path) {
  // When open fails, errno is left as open set it, for the caller to report.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool flushed = ::fsync(dir) == 0;
  // fsync's errno is kept across close, so the caller sees why the flush failed, not close's
  // result.
  const int error = errno;
  ::close(dir);
  errno = error;
  return flushed;
}

void FailNextReplaceAt(EReplaceStep step, std::string fileName) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  // A later call replaces the armed fault; only one is pending at a time.
  g_failAt = step;
  g_failName = std::move(fileName);
}

}  // namespace os
