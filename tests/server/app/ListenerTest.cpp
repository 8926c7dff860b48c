// The listener's address table, the pause before new sessions, and its end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/foundation/Listener.h"
#include "server/foundation/Settings.h"
#include "sim/handheld/ServerProcess.h"

namespace {

// Connects to the port on loopback; true when the connection was taken.
bool Connects(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return connected;
}

// Sessions the listener started, counted.
struct TServed {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;
};

TServed& Served() {
  static TServed served;
  return served;
}

void CountingSession(int socket) {
  ::close(socket);
  std::lock_guard lock(Served().lock);
  ++Served().count;
  Served().changed.notify_all();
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
                                           PauseCase{2, -3, {0, 0, 0, 0}}));

}  // namespace

// At the end of the process the listener stops: no handheld is taken any more, and its thread has ended by the
// time StopListening returns.
TEST_F(ListenerTest, AStoppedListenerTakesNoMoreHandhelds) {
  const std::uint16_t port = handheld::FreePortPair();
  ASSERT_NE(port, 0);
  g_WBX.iPortNumber = port;
  g_WBX.iDataThreadWait = 0;
  CallListen(CountingSession);
  ReleaseListenPort();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ListeningPort() != port && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(ListeningPort(), port);
  ASSERT_TRUE(Connects(port));
  {
    std::unique_lock lock(Served().lock);
    EXPECT_TRUE(Served().changed.wait_for(lock, std::chrono::seconds(30), [] { return Served().count == 1; }));
  }
  StopListening();
  EXPECT_EQ(ListeningPort(), 0);
  EXPECT_FALSE(Connects(port));
}
