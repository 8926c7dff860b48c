// The listener's address table, the pause before new sessions, and its end.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Datagram.h"
#include "platform/os/Clock.h"
#include "platform/os/Socket.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Listener.h"
#include "server/foundation/Log.h"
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
  CloseCountedSocket(socket);
}

// A request datagram of the handheld protocol: its header only.
TDatagramHeader Request(const char* command) {
  TDatagramHeader h{};
  h.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
  h.ProtocolNo = DATA_PROTOCOL_NO;
  SetDatagramCommand(h, command);
  return h;
}

// What a refused handheld reads: the greeting "Connected7" and, to its request, the NOCOM refusal (Seq 133); or, in
// a flood, a connection closed at once. "closed", "NOCOM", or what else came.
std::string RefusalSeen(const os::Socket& handheld, bool sendRequest) {
  const auto patience = [] { return os::Deadline::In(30000); };
  char greeting[10] = {};
  std::size_t got = 0;
  if (!handheld.RecvExactly(greeting, sizeof greeting, patience(), nullptr, nullptr, &got))
    return got == 0 ? "closed" : "cut greeting";
  if (std::string(greeting, sizeof greeting) != "Connected7") return "greeting " + std::string(greeting, got);
  if (!sendRequest) return "greeted";
  const TDatagramHeader request = Request("SYNC");
  if (!handheld.SendAll(&request, sizeof request, patience())) return "request not taken";
  TDatagramHeader answer{};
  if (!handheld.RecvExactly(&answer, sizeof answer, patience())) return "no answer";
  if (answer.FullLength != static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE) || answer.Seq != DATAGRAM_SEQ_REFUSED)
    return "answer " + DatagramCommand(answer) + " Seq " + std::to_string(answer.Seq);
  return DatagramCommand(answer);
}

// A session as a handheld's exchange uses it: greets, answers each request with its own header, ends on END or the
// handheld's close.
void Echo(const os::Socket& socket) {
  const auto patience = [] { return os::Deadline::In(30000); };
  if (!socket.SendAll("Connected", 9, patience())) return;
  TDatagramHeader h{};
  while (socket.RecvExactly(&h, sizeof h, patience()) && DatagramCommand(h) != "END")
    if (!socket.SendAll(&h, sizeof h, patience())) return;
}

void EchoSession(int handle) {
  os::Socket socket = os::Socket::Adopt(handle);
  Echo(socket);
  socket.Release();
  CloseCountedSocket(handle);
}

std::uint32_t Ip(int n) { return htonl(0x7F000000u + static_cast<std::uint32_t>(n)); }

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    InitListenerState();
  }
  void TearDown() override {
    CloseLog();
    os::UseSystemClock();
    InitListenerState();
    ResetSettings();
  }
  // Starts the listener with the counting session on a free port, no session held yet and none let go; the port,
  // or 0 when it did not listen.
  static std::uint16_t StartCountingListener() { return StartListener(CountingSession); }
  static std::uint16_t StartListener(TSessionFunc session) {
    {
      std::lock_guard lock(Served().lock);
      Served().count = 0;
      Served().letGo = false;
    }
    const std::uint16_t port = handheld::FreePortPair();
    if (port == 0) return 0;
    g_WBX.iPortNumber = port;
    g_WBX.iDataThreadWait = 0;
    CallListen(session);
    ReleaseListenPort();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ListeningPort() != port && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ListeningPort() == port ? port : 0;
  }
  // Waits until the listener has started `count` sessions.
  static bool ServedCount(int count, int waitMs = 30000) {
    std::unique_lock lock(Served().lock);
    return Served().changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return Served().count == count; });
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

// One address holds at most MaxSessionsPerAddress sessions: a further connection is refused (NOCOM), and taken
// again once a session has ended. At the end of the process the listener stops: no handheld is taken any more, and its
// thread has ended by the time StopListening returns.
TEST_F(ListenerTest, OneAddressHoldsAtMostItsShareAndAStoppedListenerTakesNoMore) {
  g_WBX.iMaxSessionsPerAddress = 2;
  const std::uint16_t port = StartCountingListener();
  ASSERT_NE(port, 0);
  const os::NetAddress server = os::NetAddress::Loopback(port);
  const auto patience = [] { return os::Deadline::In(30000); };
  os::Socket first = os::Socket::Connect(server, patience());
  os::Socket second = os::Socket::Connect(server, patience());
  ASSERT_TRUE(ServedCount(2));
  os::Socket third = os::Socket::Connect(server, patience());
  EXPECT_EQ(RefusalSeen(third, true), "NOCOM") << "the third connection of the address is refused";
  char byte;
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
    servedAgain = ServedCount(3, 300);
  }
  EXPECT_TRUE(servedAgain);
  StopListening();
  EXPECT_EQ(ListeningPort(), 0);
  EXPECT_FALSE(Connects(port));
}

namespace {

// The lines of the log that tell connections closed for their address's share, from "Handheld" on.
std::vector<std::string> RefusalLines(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    if (line.find("(MaxSessionsPerAddress)") != std::string::npos) lines.push_back(line.substr(line.find("Handheld")));
  }
  return lines;
}

std::string Told(int count, const char* since) {
  return "Handheld 127.0.0.1 holds 3 sessions already (MaxSessionsPerAddress): " + std::to_string(count) +
         (count == 1 ? " connection" : " connections") + " closed since " + since;
}

}  // namespace

// One address floods the server with connections it keeps open: it keeps the share a handheld needs (three
// sessions) and no more, every further connection is refused, and the log tells them once a minute with their count, without ever
// pushing the log's older lines out.
TEST_F(ListenerTest, AFloodFromOneAddressKeepsItsShareAndIsToldOnceAMinuteBesideTheLogsOwnLines) {
  TempDir dir;
  ResetLogCounter();
  InitLog(dir.File("WBX7.LOG"));
  os::SetNow({2026, 12, 14, 10, 0, 0, 0});
  g_LOG.fsTruncSize = 4000;
  SaveMessage("head of the log");
  SaveMessage(std::string(3600, 'f'));
  const std::uint16_t port = StartCountingListener();
  ASSERT_NE(port, 0);
  const auto patience = [] { return os::Deadline::In(30000); };
  const auto connectFrom = [&](std::uint32_t hostOrder) {
    const os::NetAddress from{htonl(hostOrder), 0};
    return os::Socket::Connect(os::NetAddress::Loopback(port), patience(), nullptr, nullptr, &from);
  };
  // Connections that the server refuses, each seen greeted as refused (or closed at once) and closed by the flood
  // before the next is made.
  const auto flood = [&](int connections) {
    for (int i = 0; i < connections; ++i) {
      os::Socket refused = connectFrom(0x7F000001u);
      const std::string seen = RefusalSeen(refused, false);
      ASSERT_TRUE(seen == "greeted" || seen == "closed") << "connection " << i << ": " << seen;
    }
  };
  const auto log = [&] { return dir.Read("WBX7.LOG"); };

  std::vector<os::Socket> held;
  for (int i = 0; i < 3; ++i) held.push_back(connectFrom(0x7F000001u));
  ASSERT_TRUE(ServedCount(3));
  flood(50);
  EXPECT_EQ(RefusalLines(log()), std::vector<std::string>{Told(1, "10:00:00")}) << "the first at once, then counted";
  os::AdvanceNow(std::chrono::seconds(59));
  flood(10);
  EXPECT_EQ(RefusalLines(log()).size(), 1u);
  os::AdvanceNow(std::chrono::seconds(1));
  flood(1);
  os::AdvanceNow(std::chrono::seconds(60));
  flood(5);
  EXPECT_EQ(RefusalLines(log()),
            (std::vector<std::string>{Told(1, "10:00:00"), Told(60, "10:00:00"), Told(1, "10:02:00")}));
  {
    std::lock_guard lock(Served().lock);
    EXPECT_EQ(Served().count, 3) << "the address held no more than its share";
  }
  // A minute on, any connection lets the listener tell what is due; here the lines aside have used their tenth of
  // the log's size, so the four are kept for a later line.
  os::AdvanceNow(std::chrono::seconds(60));
  os::Socket other = connectFrom(0x7F000002u);
  ASSERT_TRUE(ServedCount(4)) << "another address is served";
  EXPECT_EQ(RefusalLines(log()).size(), 3u);
  // The log's own lines are still below its limit: the next one keeps the head, though the file is above it.
  SaveMessage("after the flood");
  EXPECT_GT(log().size(), 4000u);
  EXPECT_NE(log().find("1  10:00:00 head of the log\r\n"), std::string::npos);
  // Once the log's own lines pass the limit it is emptied as ever; the count kept is told in full.
  SaveMessage(std::string(600, 'g'));
  SaveMessage("emptied before this line");
  EXPECT_EQ(log().find("head of the log"), std::string::npos);
  os::AdvanceNow(std::chrono::seconds(60));
  flood(1);
  EXPECT_EQ(RefusalLines(log()), std::vector<std::string>{Told(5, "10:02:00")});

  {
    std::lock_guard lock(Served().lock);
    Served().letGo = true;
  }
  Served().changed.notify_all();
  StopListening();
}

// A handheld whose request waits on a slow POS server gives up and hangs up, retries, and its message poll comes
// meanwhile: the sessions it hung up on go on (for the POS server's answer) but no longer count for its address, so
// none of its connections is refused. Connections it keeps open still count.
TEST_F(ListenerTest, SessionsAHandheldHungUpOnDoNotCountForItsAddress) {
  const std::uint16_t port = StartCountingListener();
  ASSERT_NE(port, 0);
  const os::NetAddress server = os::NetAddress::Loopback(port);
  const auto patience = [] { return os::Deadline::In(30000); };
  int served = 0;
  for (int round = 0; round < 4; ++round) {
    // A SYNC and the poll beside it: both wait on the POS server, then the handheld gives up on both.
    os::Socket sync = os::Socket::Connect(server, patience());
    os::Socket poll = os::Socket::Connect(server, patience());
    served += 2;
    ASSERT_TRUE(ServedCount(served)) << "round " << round;
    sync.Close();
    poll.Close();
  }
  {
    std::lock_guard lock(Served().lock);
    EXPECT_EQ(Served().count, 8) << "every session still waits on the POS server";
  }
  std::vector<os::Socket> open;
  for (int i = 0; i < 3; ++i) open.push_back(os::Socket::Connect(server, patience()));
  ASSERT_TRUE(ServedCount(11));
  os::Socket fourth = os::Socket::Connect(server, patience());
  EXPECT_EQ(RefusalSeen(fourth, true), "NOCOM") << "three open connections are the address's share";
  {
    std::lock_guard lock(Served().lock);
    Served().letGo = true;
  }
  Served().changed.notify_all();
  StopListening();
}

// Handhelds exchange back to back, each from an address of its own held to one session: the session of an exchange
// the handheld has ended (END and closed) no longer counts when its next exchange comes, however soon.
TEST_F(ListenerTest, BackToBackExchangesAreNeverRefused) {
  g_WBX.iMaxSessionsPerAddress = 1;
  const std::uint16_t port = StartListener(EchoSession);
  ASSERT_NE(port, 0);
  constexpr int kHandhelds = 8;
  constexpr int kExchanges = 100;
  std::atomic<int> refused{0};
  std::vector<std::thread> handhelds;
  for (int n = 1; n <= kHandhelds; ++n)
    handhelds.emplace_back([&, n] {
      const os::NetAddress from{htonl(0x7F000000u + static_cast<std::uint32_t>(n)), 0};
      const auto patience = [] { return os::Deadline::In(30000); };
      for (int i = 0; i < kExchanges; ++i) {
        os::Socket s = os::Socket::Connect(os::NetAddress::Loopback(port), patience(), nullptr, nullptr, &from);
        char greeting[9];
        const TDatagramHeader request = Request("MSGS");
        TDatagramHeader answer{};
        const bool exchanged = s.RecvExactly(greeting, sizeof greeting, patience()) &&
                               std::string(greeting, sizeof greeting) == "Connected" &&
                               s.SendAll(&request, sizeof request, patience()) &&
                               s.RecvExactly(&answer, sizeof answer, patience()) && DatagramCommand(answer) == "MSGS";
        if (!exchanged) {
          ++refused;
          continue;
        }
        const TDatagramHeader end = Request("END");
        s.SendAll(&end, sizeof end, patience());
        s.ShutdownWrite();
      }
    });
  for (std::thread& t : handhelds) t.join();
  EXPECT_EQ(refused.load(), 0);
  StopListening();
}
