// Window-presence registry: caption files in a shared folder, each naming an abstract socket its owner listens on.
#include "platform/os/WindowPresence.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/FileReplace.h"
#include "platform/os/Socket.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The two datagrams a window's socket receives: the listener runs the close handler only for an
// exact "CLOSE", and ignores "PROBE", which is sent only to learn whether anyone still receives on
// the socket.
constexpr std::string_view kCloseRequest = "CLOSE";
constexpr std::string_view kProbe = "PROBE";
constexpr const char* kFileSuffix = ".window";

struct Entry {
  fs::path file;
  pid_t pid = 0;
  std::string socketName;  // abstract name, without the leading zero byte
  std::string caption;
};

// Reads the layout WriteFile writes: the pid on line one, the socket name on line two, and
// everything after as the caption, newlines included. A missing line, a pid that atol reads as
// zero or less (as for non-numeric text), or an empty socket name gives nullopt.
std::optional<Entry> ReadEntry(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  Entry e;
  e.file = file;
  std::string pidLine;
  if (!std::getline(in, pidLine) || !std::getline(in, e.socketName)) return std::nullopt;
  e.pid = static_cast<pid_t>(std::atol(pidLine.c_str()));
  std::ostringstream rest;
  rest << in.rdbuf();
  e.caption = rest.str();
  if (e.pid <= 0 || e.socketName.empty()) return std::nullopt;
  return e;
}

std::vector<Entry> ListEntries() {
  std::vector<Entry> entries;
  std::error_code ec;
  // The error_code form makes a missing folder an empty list instead of an exception.
  for (const auto& item : fs::directory_iterator(WindowRegistryDir(), ec)) {
    if (item.path().extension() != kFileSuffix) continue;
    if (auto e = ReadEntry(item.path())) entries.push_back(std::move(*e));
  }
  return entries;
}

// Sends one datagram to a window's socket; false when nobody listens there any more.
bool SendTo(const std::string& socketName, std::string_view message) {
  const os::Socket sender = os::Socket::LocalDatagram();
  os::NetError err;
  if (sender.SendToLocal(socketName, message.data(), message.size(), &err)) return true;
  // A full queue still means the owner is alive; it is only busy.
  return err.failure == os::NetFailure::Busy;
}

// The live windows with this caption; files of owners that no longer answer are removed on the way.
std::vector<Entry> LiveWindows(std::string_view caption) {
  std::vector<Entry> live;
  for (auto& e : ListEntries()) {
    // Signal 0 only tests whether the pid exists; any error other than ESRCH (such as EPERM) still
    // counts as alive. Every entry is checked, whatever its caption, so stale files of other
    // captions are removed too.
    const bool ownerGone = ::kill(e.pid, 0) != 0 && errno == ESRCH;
    if (ownerGone || !SendTo(e.socketName, kProbe)) {
      std::error_code ec;
      fs::remove(e.file, ec);
      continue;
    }
    if (e.caption == caption) live.push_back(std::move(e));
  }
  return live;
}

// Gives each registration in this process its own serial: the second one in process 1234 uses
// socket "telvra7-window-1234-1" and file "1234-1.window".
std::atomic<unsigned> g_registrationCounter{0};

}  // namespace

std::string WindowRegistryDir() {
  // Without the override and with XDG_RUNTIME_DIR unset, uid 1000 gives
  // "/tmp/telvra7-windows-1000".
  if (const char* dir = std::getenv("T7_WINDOW_REGISTRY"); dir && *dir) return dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/telvra7-windows-" + std::to_string(::getuid());
}

struct WindowPresence::State {
  mutable std::mutex lock;
  std::string caption;
  std::function<void()> onCloseRequest;
  std::string socketName;
  fs::path file;
  os::Socket socket;
  os::SocketCancel stop;
  std::thread listener;

  // Creates the folder and limits it to its owner, then writes pid, socket name and caption in the
  // order ReadEntry expects. SetCaption calls this under the lock; the constructor calls it before
  // the listener exists.
  void WriteFile() {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    os::ReplaceFile(file.string(), std::to_string(::getpid()) + '\n' + socketName + '\n' + caption);
  }

  // Ends when the registration goes (its cancel handle) or the socket fails.
  void Listen() {
    char message[64];
    for (;;) {
      // A negative count ends the thread; per Listen's own comment this happens on cancellation
      // through stop or a socket failure.
      const long n = socket.RecvSome(message, sizeof message, os::Deadline::Never(), &stop);
      if (n < 0) return;
      if (std::string_view(message, static_cast<std::size_t>(n)) == kCloseRequest && onCloseRequest) onCloseRequest();
    }
  }
};

WindowPresence::WindowPresence(std::string caption, std::function<void()> onCloseRequest)
    : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.caption = std::move(caption);
  s.onCloseRequest = std::move(onCloseRequest);
  const unsigned serial = g_registrationCounter++;
  s.socketName = "telvra7-window-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
  s.file = fs::path(WindowRegistryDir()) /
           (std::to_string(::getpid()) + "-" + std::to_string(serial) + kFileSuffix);

  os::NetError err;
  // The socket is bound before the file is written, so a written file only names a socket that
  // exists; when binding fails the constructor throws before any file or thread exists.
  s.socket = os::Socket::LocalDatagram(s.socketName, &err);
  if (!s.socket.Valid()) throw std::runtime_error("window registry socket: " + err.text);
  s.WriteFile();
  // The listener holds a reference to State, which keeps its address because the unique_ptr owns
  // it.
  s.listener = std::thread([&s] { s.Listen(); });
}

WindowPresence::~WindowPresence() {
  State& s = *m_state;
  std::error_code ec;
  // The file goes first so other processes stop finding the window; the listener is then cancelled
  // and joined before State, which it references, is destroyed.
  fs::remove(s.file, ec);
  s.stop.Cancel();
  if (s.listener.joinable()) s.listener.join();
}

void WindowPresence::SetCaption(std::string caption) {
  std::lock_guard guard(m_state->lock);
  m_state->caption = std::move(caption);
  m_state->WriteFile();
}

std::string WindowPresence::Caption() const {
  std::lock_guard guard(m_state->lock);
  return m_state->caption;
}

bool WindowExists(std::string_view caption) { return !LiveWindows(caption).empty(); }

void WatchCloseSignals(std::function<void()> onClose) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The thread is detached and loops forever, so onClose stays callable for the life of the
  // process.
  std::thread([set, onClose = std::move(onClose)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0 && onClose) onClose();
    }
  }).detach();
}

int RequestWindowClose(std::string_view caption) {
  int asked = 0;
  // LiveWindows has already probed each entry; a send that fails now is not counted, while a busy
  // queue is.
  for (const auto& e : LiveWindows(caption))
    if (SendTo(e.socketName, kCloseRequest)) ++asked;
  return asked;
}

}  // namespace platform
