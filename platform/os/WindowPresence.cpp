// Window-presence registry: caption files in a shared folder, each naming an abstract socket its owner listens on.
#include "platform/os/WindowPresence.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr std::string_view kCloseRequest = "CLOSE";
constexpr std::string_view kProbe = "PROBE";
constexpr const char* kFileSuffix = ".window";

struct Entry {
  fs::path file;
  pid_t pid = 0;
  std::string socketName;  // abstract name, without the leading zero byte
  std::string caption;
};

// The abstract address for a socket name; returns the address length to pass to bind and sendto.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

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
  for (const auto& item : fs::directory_iterator(WindowRegistryDir(), ec)) {
    if (item.path().extension() != kFileSuffix) continue;
    if (auto e = ReadEntry(item.path())) entries.push_back(std::move(*e));
  }
  return entries;
}

// Sends one datagram to a window's socket; false when nobody listens there any more.
bool SendTo(const std::string& socketName, std::string_view message) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  const socklen_t length = AbstractAddress(socketName, addr);
  const ssize_t sent = ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<sockaddr*>(&addr), length);
  // A full queue (EAGAIN) still means the owner is alive; it is only busy.
  const bool alive = sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
  ::close(fd);
  return alive;
}

// The live windows with this caption; files of owners that no longer answer are removed on the way.
std::vector<Entry> LiveWindows(std::string_view caption) {
  std::vector<Entry> live;
  for (auto& e : ListEntries()) {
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

std::atomic<unsigned> g_registrationCounter{0};

}  // namespace

std::string WindowRegistryDir() {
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
  int socketFd = -1;
  int stopFd = -1;
  std::thread listener;

  void WriteFile() {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    const fs::path temp = file.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << ::getpid() << '\n' << socketName << '\n' << caption;
    }
    fs::rename(temp, file, ec);
  }

  void Listen() {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    char message[64];
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const ssize_t n = ::recv(socketFd, message, sizeof message, MSG_DONTWAIT);
      if (n <= 0) continue;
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

  s.socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  const socklen_t length = AbstractAddress(s.socketName, addr);
  if (s.socketFd < 0 || ::bind(s.socketFd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    const int error = errno;
    if (s.socketFd >= 0) ::close(s.socketFd);
    throw std::system_error(error, std::generic_category(), "window registry socket");
  }
  s.stopFd = ::eventfd(0, EFD_CLOEXEC);
  s.WriteFile();
  s.listener = std::thread([&s] { s.Listen(); });
}

WindowPresence::~WindowPresence() {
  State& s = *m_state;
  std::error_code ec;
  fs::remove(s.file, ec);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(s.stopFd, &one, sizeof one);
  if (s.listener.joinable()) s.listener.join();
  ::close(s.socketFd);
  ::close(s.stopFd);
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
  std::thread([set, onClose = std::move(onClose)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0 && onClose) onClose();
    }
  }).detach();
}

int RequestWindowClose(std::string_view caption) {
  int asked = 0;
  for (const auto& e : LiveWindows(caption))
    if (SendTo(e.socketName, kCloseRequest)) ++asked;
  return asked;
}

}  // namespace platform
