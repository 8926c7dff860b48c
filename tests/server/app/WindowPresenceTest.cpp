// The window-presence registry: captions found while their owner lives, close requests delivered, and the files of
// owners that are gone ignored and removed.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/TempDir.h"
#include "platform/os/WindowPresence.h"

namespace {

class WindowPresenceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("T7_WINDOW_REGISTRY", m_dir.File("windows").c_str(), 1); }
  void TearDown() override { ::unsetenv("T7_WINDOW_REGISTRY"); }

  void WriteStaleEntry(const std::string& file, pid_t pid, const std::string& caption) {
    std::filesystem::create_directories(m_dir.File("windows"));
    std::ofstream(m_dir.File("windows/" + file)) << pid << "\ntelvra7-window-nobody-listens-" << file << "\n"
                                                 << caption;
  }

  TempDir m_dir;
};

TEST_F(WindowPresenceTest, ACaptionExistsWhileItsWindowIsRegistered) {
  EXPECT_FALSE(platform::WindowExists("Sentiro7"));
  {
    platform::WindowPresence window("Sentiro7", nullptr);
    EXPECT_TRUE(platform::WindowExists("Sentiro7"));
    EXPECT_FALSE(platform::WindowExists("sentiro7"));
    EXPECT_FALSE(platform::WindowExists("Sentiro"));
    window.SetCaption("WBX7");
    EXPECT_FALSE(platform::WindowExists("Sentiro7"));
    EXPECT_TRUE(platform::WindowExists("WBX7"));
  }
  EXPECT_FALSE(platform::WindowExists("WBX7"));
}

TEST_F(WindowPresenceTest, CloseRequestReachesEveryWindowOfTheCaption) {
  std::atomic<int> closes{0};
  platform::WindowPresence a("WBX7", [&] { ++closes; });
  platform::WindowPresence b("WBX7", [&] { ++closes; });
  platform::WindowPresence other("Other", [&] { closes += 100; });
  EXPECT_EQ(platform::RequestWindowClose("WBX7"), 2);
  for (int i = 0; i < 2000 && closes < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(platform::RequestWindowClose("Nobody"), 0);
}

TEST_F(WindowPresenceTest, EntriesOfOwnersThatAreGoneAreIgnoredAndRemoved) {
  // An owner that ended without unregistering (its pid is free again)...
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  WriteStaleEntry("dead.window", child, "WBX7");
  // ...and a live pid whose socket nobody listens on (the pid was taken by another program).
  WriteStaleEntry("reused.window", ::getpid(), "WBX7");
  EXPECT_FALSE(platform::WindowExists("WBX7"));
  EXPECT_EQ(platform::RequestWindowClose("WBX7"), 0);
  EXPECT_FALSE(m_dir.Exists("windows/dead.window"));
  EXPECT_FALSE(m_dir.Exists("windows/reused.window"));
}

}  // namespace
