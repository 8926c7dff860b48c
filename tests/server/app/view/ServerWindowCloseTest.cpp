// The real WBX7 with its window on a display (run under xvfb-run): SIGTERM and a close request of another process
// end it normally. Without its watchdog the server opens the "not running" message box while it starts, so both
// close it while that box waits for a user who never comes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/WindowPresence.h"
#include "sim/handheld/ServerProcess.h"

namespace {

// Generous: only there so that a server that never ends fails the test instead of hanging it.
constexpr int kEndTimeoutMs = 30000;

class ServerWindowCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run it under xvfb-run";
    const std::uint16_t port = handheld::FreePortPair();
    ASSERT_NE(port, 0);
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\n";
    ASSERT_TRUE(m_server.Start(setup)) << m_server.Error();
    ASSERT_TRUE(m_server.WaitListening(port)) << m_server.Error() << "\n" << m_server.Log();
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "WBX7.LOG:\n" << m_server.Log() << "\nWBX7.out:\n" << m_server.ReadFile("WBX7.out");
  }

  // The server ended by itself with code 0 after logging its normal end, and its start-up message went to a box on
  // the display, not to the log as it does without one.
  void ExpectNormalEnd(const std::optional<int>& status) {
    ASSERT_TRUE(status) << "WBX7 did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    const std::string log = m_server.Log();
    EXPECT_NE(log.find("Normal termination"), std::string::npos);
    EXPECT_EQ(log.find("Sentiro7 not is running"), std::string::npos) << "the server ran headless";
  }

  handheld::TServerProcess m_server;
};

TEST_F(ServerWindowCloseTest, SigtermEndsTheServer) { ExpectNormalEnd(m_server.Stop(kEndTimeoutMs)); }

TEST_F(ServerWindowCloseTest, CloseRequestOfAnotherProcessEndsTheServer) {
  ::setenv("T7_WINDOW_REGISTRY", m_server.WindowRegistry().c_str(), 1);
  // The window takes the caption of WBX7.ini while it starts; it is registered under it at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndTimeoutMs);
  while (!platform::WindowExists("WBX7") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(platform::RequestWindowClose("WBX7"), 1);
  ::unsetenv("T7_WINDOW_REGISTRY");
  ExpectNormalEnd(m_server.WaitExit(kEndTimeoutMs));
}

}  // namespace
