// Starting and stopping a WBX7 in a program folder of its own.
#include "sim/handheld/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/Socket.h"
#include "sim/handheld/HandheldClient.h"

namespace fs = std::filesystem;

extern "C" char** environ;

namespace handheld {
namespace {

// A TCP port and the UDP port after it that nobody holds, as WBX7 needs them (listener and version responder).
bool PortPairFree(std::uint16_t port) {
  const os::NetAddress udp = os::NetAddress::Any(static_cast<std::uint16_t>(port + 1));
  return os::Socket::Listen(os::NetAddress::Any(port), 1).Valid() && os::Socket::Udp(&udp).Valid();
}

// The ports the kernel hands out to bind(0) and to outgoing connections; 32768-60999 when unknown.
std::pair<int, int> EphemeralRange() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  if (!(in >> low >> high) || low <= 0 || high < low || high > 65535) return {32768, 60999};
  return {low, high};
}

// A name already in the folder may be a hard link to the build's own file (the program, libLumora.so): it is
// unlinked first, so that the new bytes go into a file of the folder's own and never into the shared one.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::error_code ec;
  fs::remove(path, ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A hard link keeps the folder cheap; across file systems the program is copied.
bool PlaceProgram(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot place " + from.string() + " in " + to.parent_path().string() + ": " + ec.message();
  return !ec;
}

}  // namespace

// The port is drawn outside the ephemeral range: a port the kernel may give to any outgoing connection (of another
// test, say) between this check and the server's bind would leave the server without its listener.
std::uint16_t FreePortPair() {
  const auto [low, high] = EphemeralRange();
  int first = std::max(1024, low - 16384), last = low - 2;
  if (last - first < 1024) first = high + 1, last = std::min(65534, high + 16384);
  if (last - first < 1024) return 0;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(first, last);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto port = static_cast<std::uint16_t>(pick(random));
    if (PortPairFree(port)) return port;
  }
  return 0;
}

TServerProcess::~TServerProcess() {
  if (Running()) Stop();
  std::error_code ec;
  if (!m_keep && !m_dir.empty()) fs::remove_all(m_dir, ec);
}

bool TServerProcess::Start(const TServerSetup& setup) {
  const fs::path parent = setup.parentDir.empty() ? fs::temp_directory_path() : fs::path(setup.parentDir);
  std::error_code ec;
  fs::create_directories(parent, ec);
  std::string pattern = (parent / "wbx7-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    m_error = "cannot make a program folder under " + parent.string() + ": " + std::strerror(errno);
    return false;
  }
  m_dir = pattern + "/";
  const fs::path dir(m_dir);
  const fs::path program = dir / "WBX7";
  if (!PlaceProgram(setup.program, program, m_error)) return false;
  // The kitchen display library is looked for beside the program.
  const fs::path lumora = fs::path(setup.program).parent_path() / "libLumora.so";
  if (fs::exists(lumora, ec)) PlaceProgram(lumora, dir / "libLumora.so", m_error);

  WriteFile(dir / "WBX7.ini", setup.ini);
  if (setup.registryPort)
    WriteFile(dir / "Registry.reg", "[HKEY_LOCAL_MACHINE\\Software\\Telvra\\" + setup.title + "\\Settings]\r\n\"Port\"=\"" +
                                        *setup.registryPort + "\"\r\n");
  for (const auto& [name, bytes] : setup.files) WriteFile(dir / name, bytes);
  m_windowRegistry = setup.windowRegistry.empty() ? (dir / "windows").string() : setup.windowRegistry;
  fs::create_directories(m_windowRegistry, ec);

  // Everything the child needs is prepared before fork: after it only async-signal-safe calls are allowed.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "T7_WINDOW_REGISTRY=", 19) != 0) env.emplace_back(*e);
  env.push_back("T7_WINDOW_REGISTRY=" + m_windowRegistry);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string programPath = program.string();
  const std::string outputPath = (dir / "WBX7.out").string();
  char* argv[] = {const_cast<char*>(programPath.c_str()), nullptr};
  sigset_t none;
  sigemptyset(&none);

  m_status.reset();
  m_pid = ::fork();
  if (m_pid < 0) {
    m_error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (m_pid == 0) {
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execve(programPath.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return true;
}

bool TServerProcess::Running() {
  if (m_pid <= 0 || m_status) return false;
  int status = 0;
  const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
  if (r == m_pid) {
    m_status = status;
    return false;
  }
  return r == 0;
}

std::optional<int> TServerProcess::WaitExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_status;
}

std::optional<int> TServerProcess::Stop(int timeoutMs) {
  if (!Running()) return m_status;
  ::kill(m_pid, SIGTERM);
  if (auto status = WaitExit(timeoutMs)) return status;
  ::kill(m_pid, SIGKILL);
  WaitExit(timeoutMs);
  return std::nullopt;
}

bool TServerProcess::WaitListening(std::uint16_t port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  TConnectOptions options;
  options.port = port;
  options.timeoutMs = 2000;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) {
      m_error = "WBX7 ended before it listened on port " + std::to_string(port);
      return false;
    }
    THandheldConnection probe;
    if (probe.Connect(options)) {
      probe.End();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_error = "WBX7 did not listen on port " + std::to_string(port) + " in time";
  return false;
}

std::string TServerProcess::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(m_dir) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace handheld
