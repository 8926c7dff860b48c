// The real Sentiro7 beside a real WBX7 in a program folder of their own: the watchdog starts the server by its full
// path, starts it again after it was killed, closes it when asked to close itself, and ends both at the close time.
// Also the launcher on its own, and the test clock the end-to-end runs use.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/os/TempDir.h"
#include "platform/os/WindowPresence.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "watchdog/SentiroApp.h"
#include "watchdog/ServerLauncher.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern "C" char** environ;

namespace {

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// True while the process runs; a zombie waiting for its parent counts as ended.
bool ProcessRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The processes running the program at `path`.
std::vector<pid_t> ProcessesOf(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code ec;
  const std::string program = fs::weakly_canonical(path, ec).string();
  for (const auto& item : fs::directory_iterator("/proc", ec)) {
    const std::string name = item.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    if (fs::read_symlink(item.path() / "exe", linkError).string() == program)
      found.push_back(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return found;
}

void MakeScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
}

TEST(ServerLauncher, StartsTheProgramByItsFullPathInItsOwnFolder) {
  TempDir dir;
  dir.Write("bin/.keep", "");
  MakeScript(dir.File("bin/WBX7"), "pwd > started.txt");
  TServerLauncher launcher(dir.File("bin/WBX7"));
  ASSERT_TRUE(launcher.Start()) << launcher.Error();
  ASSERT_TRUE(WaitFor([&] { return !ProcessRuns(launcher.LastPid()) && dir.Exists("bin/started.txt"); }, 10s));
  std::string folder = dir.Read("bin/started.txt");
  if (!folder.empty() && folder.back() == '\n') folder.pop_back();
  EXPECT_EQ(fs::canonical(folder), fs::canonical(dir.File("bin")));
  // Reaped: nothing is left for the parent to collect.
  EXPECT_TRUE(WaitFor(
      [&] {
        launcher.Reap();
        return ::waitpid(launcher.LastPid(), nullptr, WNOHANG) < 0 && errno == ECHILD;
      },
      10s));
}

// A server that has not shown its window yet is still starting until it ends or its grace runs out.
TEST(ServerLauncher, TheServerStartedLastIsStartingWhileItRunsWithinItsGrace) {
  TempDir dir;
  MakeScript(dir.File("WBX7"), "sleep 60");
  TServerLauncher launcher(dir.File("WBX7"));
  EXPECT_FALSE(launcher.Starting(std::chrono::hours(1)));  // nothing started yet
  ASSERT_TRUE(launcher.Start()) << launcher.Error();
  EXPECT_TRUE(launcher.Starting(std::chrono::hours(1)));
  EXPECT_FALSE(launcher.Starting(std::chrono::seconds(0)));
  ASSERT_EQ(::kill(launcher.LastPid(), SIGKILL), 0);
  EXPECT_TRUE(WaitFor([&] { return !launcher.Starting(std::chrono::hours(1)); }, 10s));
  // Collected by Reap first, it is no longer taken for running either.
  ASSERT_TRUE(launcher.Start()) << launcher.Error();
  ASSERT_EQ(::kill(launcher.LastPid(), SIGKILL), 0);
  EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(launcher.LastPid()); }, 10s));
  launcher.Reap();
  EXPECT_FALSE(launcher.Starting(std::chrono::hours(1)));
}

TEST(ServerLauncher, ANameWithoutItsPathIsRefused) {
  // A program of that name on PATH must never be what runs.
  TempDir dir;
  MakeScript(dir.File("WBX7"), "touch " + dir.File("decoy-ran"));
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.Dir() + ":" + oldPath).c_str(), 1);
  TServerLauncher launcher("WBX7");
  EXPECT_FALSE(launcher.Start());
  EXPECT_NE(launcher.Error().find("full path"), std::string::npos) << launcher.Error();
  ::setenv("PATH", oldPath.c_str(), 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(dir.Exists("decoy-ran"));

  TServerLauncher missing(dir.File("none/WBX7"));
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(missing.Error().find("cannot start"), std::string::npos) << missing.Error();
}

TEST(WatchdogClock, StartsAtTheGivenTimeAndRunsOn) {
  const auto clock = MakeWatchdogClock("2024-05-01 04:29:58");
  const os::DateTime first = clock();
  EXPECT_EQ(first.year, 2024);
  EXPECT_EQ(first.month, 5);
  EXPECT_EQ(first.day, 1);
  EXPECT_EQ(first.hour, 4);
  EXPECT_EQ(first.minute, 29);
  EXPECT_GE(first.second, 58);
  EXPECT_TRUE(WaitFor([&] { return clock().minute == 30; }, 10s));

  for (const char* bad : {"", "2024-05-01", "2024-13-01 00:00:00", "2024-05-01 24:00:00", "tomorrow"})
    EXPECT_FALSE(ParseDateTimeText(bad)) << bad;
  EXPECT_TRUE(ParseDateTimeText("2024-05-01 23:59:59"));
}

// A program folder with WBX7 and Sentiro7 side by side, and the watchdog running in it.
class WatchdogProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_port = handheld::FreePortPair();
    ASSERT_NE(m_port, 0);
    for (const char* program : {"WBX7", "Sentiro7"})
      fs::copy_file(fs::path(T7_BIN_DIR) / program, m_dir.File(program));
    // The server's libraries travel with it.
    for (const auto& item : fs::directory_iterator(T7_BIN_DIR))
      if (item.path().extension() == ".so") fs::copy_file(item.path(), m_dir.File(item.path().filename()));
    m_registry = m_dir.File("windows");
    fs::create_directories(m_registry);
    ::setenv("T7_WINDOW_REGISTRY", m_registry.c_str(), 1);
    // A program called WBX7 on PATH, which the watchdog must never start.
    m_dir.Write("decoy/.keep", "");
    MakeScript(m_dir.File("decoy/WBX7"), "touch " + m_dir.File("decoy-ran") + "; sleep 60");
    m_dir.Write("elsewhere/.keep", "");
  }
  void TearDown() override {
    if (HasFailure())
      std::cerr << "WBX7.LOG:\n" << m_dir.Read("WBX7.LOG") << "\nSentiro7 output:\n" << m_dir.Read("Sentiro7.out");
    if (m_watchdog > 0) {
      ::kill(m_watchdog, SIGKILL);
      ::waitpid(m_watchdog, nullptr, 0);
    }
    // Servers the watchdog started for this test, found by the pids they registered, and any other process running
    // this folder's WBX7 (one that never registered), so that none outlives the test.
    for (pid_t pid : m_servers)
      if (ProcessRuns(pid)) ::kill(pid, SIGKILL);
    for (pid_t pid : ProcessesOf(m_dir.File("WBX7"))) ::kill(pid, SIGKILL);
    ::unsetenv("T7_WINDOW_REGISTRY");
  }

  void WriteIni(const std::string& more = "") {
    m_dir.Write("WBX7.ini", "[WBX]\r\nPort=" + std::to_string(m_port) + "\r\nDTWT=0\r\n" + more);
  }

  // Starts Sentiro7 from a folder that is not its own, with a decoy WBX7 first on PATH and without a display.
  void StartWatchdog(const std::string& testNow = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      const bool replaced = entry.starts_with("PATH=") || entry.starts_with("T7_TEST_NOW=") ||
                            entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=");
      if (!replaced) env.emplace_back(entry);
    }
    env.push_back("PATH=" + m_dir.File("decoy") + ":/usr/bin:/bin");
    if (!testNow.empty()) env.push_back("T7_TEST_NOW=" + testNow);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = m_dir.File("Sentiro7");
    const std::string output = m_dir.File("Sentiro7.out");
    const std::string elsewhere = m_dir.File("elsewhere");
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    m_watchdog = ::fork();
    ASSERT_GE(m_watchdog, 0);
    if (m_watchdog == 0) {
      if (::chdir(elsewhere.c_str()) != 0) ::_exit(126);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
  }

  // The pid of the live WBX7 window other than `other`, once there is one.
  std::optional<pid_t> WaitForServer(pid_t other = -1, std::chrono::milliseconds timeout = 30s) {
    std::optional<pid_t> found;
    WaitFor(
        [&] {
          if (!platform::WindowExists("WBX7")) return false;
          for (const auto& item : fs::directory_iterator(m_registry)) {
            if (item.path().extension() != ".window") continue;
            std::ifstream in(item.path());
            std::string pid, socket, caption;
            std::getline(in, pid);
            std::getline(in, socket);
            std::getline(in, caption);
            const pid_t p = static_cast<pid_t>(std::atol(pid.c_str()));
            if (caption == "WBX7" && p != other && ProcessRuns(p)) found = p;
          }
          return found.has_value();
        },
        timeout);
    if (found) m_servers.push_back(*found);
    return found;
  }

  void ExpectListening() {
    handheld::TConnectOptions options;
    options.port = m_port;
    options.timeoutMs = 2000;
    EXPECT_TRUE(WaitFor(
        [&] {
          handheld::THandheldConnection c;
          if (!c.Connect(options)) return false;
          c.End();
          return c.Greeting() == "Connected";
        },
        30s))
        << "no server on port " << m_port;
  }

  std::optional<int> WaitWatchdogExit(std::chrono::milliseconds timeout) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(m_watchdog, &status, WNOHANG) == m_watchdog; }, timeout)) return std::nullopt;
    m_watchdog = -1;
    return status;
  }

  TempDir m_dir;
  std::uint16_t m_port = 0;
  std::string m_registry;
  pid_t m_watchdog = -1;
  std::vector<pid_t> m_servers;
};

TEST_F(WatchdogProcessTest, StartsTheServerAgainAfterAKillAndClosesItWhenItCloses) {
  WriteIni();
  StartWatchdog();
  const auto first = WaitForServer();
  ASSERT_TRUE(first) << "the watchdog did not start WBX7";
  ExpectListening();
  ASSERT_TRUE(platform::WindowExists("Sentiro7"));

  ASSERT_EQ(::kill(*first, SIGKILL), 0);
  const auto killedAt = std::chrono::steady_clock::now();
  const auto second = WaitForServer(*first);
  ASSERT_TRUE(second) << "WBX7 was not started again";
  std::cout << "WBX7 started again "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killedAt).count()
            << " ms after the kill (window registered)" << std::endl;
  ExpectListening();

  // A close request to the watchdog's window closes the server first, then the watchdog.
  EXPECT_EQ(platform::RequestWindowClose("Sentiro7"), 1);
  const auto status = WaitWatchdogExit(30s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(*second); }, 30s));

  const std::string log = m_dir.Read("WBX7.LOG");
  EXPECT_NE(log.find("Normal termination"), std::string::npos);
  // The watchdog's window was there before the server looked for it.
  EXPECT_EQ(log.find("Sentiro7 not is running"), std::string::npos);
  EXPECT_FALSE(m_dir.Exists("decoy-ran")) << "a WBX7 on PATH was started";
  EXPECT_NE(m_dir.Read("Sentiro7.out").find("Call for WBX7.EXE"), std::string::npos);
}

TEST_F(WatchdogProcessTest, TheCloseTimeEndsTheServerAndTheWatchdog) {
  WriteIni("[Close]\r\nTime=10:01\r\n");
  // Twenty seconds before the close minute: time enough for a server under the sanitizers on a busy machine to
  // show its window before the close time comes.
  StartWatchdog("2024-05-01 10:00:40");
  const auto server = WaitForServer(-1, 18s);
  ASSERT_TRUE(server) << "the watchdog did not start WBX7 before the close time";

  const auto status = WaitWatchdogExit(60s);
  ASSERT_TRUE(status) << "the watchdog did not end at the close time";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(*server); }, 30s)) << "WBX7 still runs";
  EXPECT_FALSE(platform::WindowExists("WBX7"));
  EXPECT_NE(m_dir.Read("WBX7.LOG").find("Normal termination"), std::string::npos);
}

}  // namespace
