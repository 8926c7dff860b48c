// The listener's address table, the pause before new sessions, and its end.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/os/Socket.h"
#include "server/foundation/Listener.h"
#include "server/foundation/Settings.h"
#include "sim/handheld/ServerProcess.h"
#include "TestNames.h"

namespace {

// Connects to the port on loopback; true when the connection was taken.
bool Connects(std::uint16_t port) {
  return os::Socket::Connect(os::NetAddress::Loopback(port), os::Deadline::In(30000)).Valid();
}

// Sessions the listener started, counted.
struct TServed {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;
  bool letGo = false;
};

TServed& Served() {
  static TServed served;
  return served;
}

// Counts the session, then holds it (and its address's share) until the test lets sessions go.
void CountingSession(int socket) {
  std::unique_lock lock(Served().lock);
  ++Served().count;
  Served().changed.notify_all();
  Served().changed.wait(lock, [] { return Served().letGo; });
  os::Socket::Adopt(socket).Close();
}

std::uint32_t Ip(int n) { return htonl(0x7F000000u + static_cast<std::uint32_t>(n)); }

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    InitListenerState();
  }
  void TearDown() override {
    InitListenerState();
    ResetSettings();
  }
};

TEST_F(ListenerTest, TableHoldsTheFirst255AddressesOnce) {
  for (int i = 1; i <= 255; ++i) {
    // The server admits an address that is known or that it can still add; a second visit takes no entry.
    EXPECT_TRUE(FindIPConnection(Ip(i)) || AddIPConnection(Ip(i)));
    EXPECT_TRUE(FindIPConnection(Ip(i)) || AddIPConnection(Ip(i)));
  }
  EXPECT_EQ(ConnectedIPCount(), 255);
  EXPECT_FALSE(FindIPConnection(Ip(256)));
  EXPECT_FALSE(AddIPConnection(Ip(256)));
  EXPECT_EQ(ConnectedIPCount(), 255);
  EXPECT_TRUE(FindIPConnection(Ip(100)));
}

TEST_F(ListenerTest, DottedAddressReadsTheNetworkOrder) {
  EXPECT_EQ(DottedAddress(htonl(0xC0A80105u)), "192.168.1.5");
}

struct PauseCase {
  int dtmc, dtwt;
  std::vector<int> pauses;  // for sessions 1, 2, 3, 4
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << "DTMC " << c.dtmc << ", DTWT " << c.dtwt; }

class ListenerPauseTest : public ListenerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(ListenerPauseTest, PausesFromTheConfiguredSessionOn) {
  const PauseCase& c = GetParam();
  g_WBX.iDataThreadMaxCount = c.dtmc;
  g_WBX.iDataThreadWait = c.dtwt;
  std::vector<int> pauses;
  for (int count = 1; count <= 4; ++count) pauses.push_back(DataThreadPauseMs(count));
  EXPECT_EQ(pauses, c.pauses);
}

INSTANTIATE_TEST_SUITE_P(Settings, ListenerPauseTest,
                         ::testing::Values(PauseCase{3, 5, {0, 0, 500, 500}},      // the first two start at once
                                           PauseCase{0, 1, {100, 100, 100, 100}},  // the defaults of WBX7.ini
                                           PauseCase{0, 0, {0, 0, 0, 0}},          // DTWT 0: no session waits
                                           PauseCase{2, -3, {0, 0, 0, 0}}),
                         testnames::ByPrint{});

}  // namespace

// One address holds at most MaxSessionsPerAddress sessions: a further connection is closed at once, and taken again
// once a session has ended. At the end of the process the listener stops: no handheld is taken any more, and its
// thread has ended by the time StopListening returns.
TEST_F(ListenerTest, OneAddressHoldsAtMostItsShareAndAStoppedListenerTakesNoMore) {
  const std::uint16_t port = handheld::FreePortPair();
  ASSERT_NE(port, 0);
  g_WBX.iPortNumber = port;
  g_WBX.iDataThreadWait = 0;
  g_WBX.iMaxSessionsPerAddress = 2;
  CallListen(CountingSession);
  ReleaseListenPort();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ListeningPort() != port && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(ListeningPort(), port);
  auto servedCount = [](int count, int waitMs = 30000) {
    std::unique_lock lock(Served().lock);
    return Served().changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return Served().count == count; });
  };
  const os::NetAddress server = os::NetAddress::Loopback(port);
  const auto patience = [] { return os::Deadline::In(30000); };
  os::Socket first = os::Socket::Connect(server, patience());
  os::Socket second = os::Socket::Connect(server, patience());
  ASSERT_TRUE(servedCount(2));
  os::Socket third = os::Socket::Connect(server, patience());
  char byte;
  EXPECT_EQ(third.RecvSome(&byte, 1, patience()), 0) << "the third connection of the address is closed";
  {
    std::lock_guard lock(Served().lock);
    EXPECT_EQ(Served().count, 2);
  }
  {
    std::lock_guard lock(Served().lock);
    Served().letGo = true;
  }
  Served().changed.notify_all();
  EXPECT_EQ(first.RecvSome(&byte, 1, patience()), 0);
  EXPECT_EQ(second.RecvSome(&byte, 1, patience()), 0);
  // The sessions have ended (their sockets are closed); the address may hold new ones.
  bool servedAgain = false;
  for (int attempt = 0; attempt < 100 && !servedAgain; ++attempt) {
    os::Socket again = os::Socket::Connect(server, patience());
    servedAgain = servedCount(3, 300);
  }
  EXPECT_TRUE(servedAgain);
  StopListening();
  EXPECT_EQ(ListeningPort(), 0);
  EXPECT_FALSE(Connects(port));
}
