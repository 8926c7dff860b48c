// A loopback listener that runs the real session thread for every connection, a log of its own in a scratch folder,
// and the handheld simulator as the client.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/os/Socket.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/Session.h"
#include "sim/handheld/HandheldClient.h"

class TSessionListener {
 public:
  TSessionListener() {
    m_listener = os::Socket::Listen(os::NetAddress::Loopback(0), 64);
    if (!m_listener.Valid()) throw std::runtime_error("test listener");
    m_port = m_listener.LocalAddress().port;
    m_thread = std::thread([this] {
      for (;;) {
        os::Socket client = m_listener.Accept(nullptr, os::Deadline::Never(), &m_stop);
        if (!client.Valid()) return;
        ++m_accepted;
        std::thread(VQ7DataThreadFunc, client.Release()).detach();
      }
    });
  }
  ~TSessionListener() {
    m_stop.Cancel();
    m_thread.join();
  }
  std::uint16_t Port() const { return m_port; }

 private:
  os::Socket m_listener;
  os::SocketCancel m_stop;
  std::uint16_t m_port = 0;
  std::atomic<int> m_accepted{0};
  std::thread m_thread;
};

// Settings and the command table as at start, and a log of the test's own.
class ServerLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ResetHandlers();
    InitLog(m_dir.File("WBX7.LOG"));
    ResetLogCounter();
  }
  void TearDown() override {
    CloseLog();
    ResetHandlers();
    ResetSettings();
  }

  std::string Log() const { return m_dir.Read("WBX7.LOG"); }

  TempDir m_dir;
};

class SessionTest : public ServerLogTest {
 protected:
  void TearDown() override {
    // The settings and the log are reset only once no session thread reads them any more.
    EndOpenSessions();
    EXPECT_TRUE(WaitForSessionsToEnd(std::chrono::seconds(30))) << RunningSessions() << " sessions still run";
    ServerLogTest::TearDown();
  }

  handheld::TConnectOptions Options() const {
    handheld::TConnectOptions o;
    o.port = m_listener.Port();
    o.timeoutMs = 20000;
    return o;
  }

  handheld::THandheldConnection Connect() {
    handheld::THandheldConnection c;
    EXPECT_TRUE(c.Connect(Options())) << c.LastError();
    return c;
  }

  // Waits (bounded) until the log holds the text; session threads write it after the client has seen the result.
  bool LogHas(const std::string& text) const {
    for (int i = 0; i < 500; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TSessionListener m_listener;
};
