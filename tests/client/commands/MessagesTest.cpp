// Messages from the POS server: the MSGS answer read into the queue, the eleven-second poll and the beeper on a set
// clock, the message boxes; and the link monitor with a fake echo and with the real one against loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include "client/core/LinkMonitor.h"
#include "platform/os/Socket.h"
#include "client/core/ServerConnection.h"
#include "client/core/ServerMessages.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/AnswerBytes.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/HandheldPeer.h"

#if defined(__SANITIZE_ADDRESS__)
// The font library keeps the caches the message boxes make for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace commandstest {
namespace {

std::vector<std::string> Texts(const std::vector<CServerMessage>& messages) {
  std::vector<std::string> out;
  for (const CServerMessage& m : messages)
    out.push_back(std::to_string(m.Ident) + "/" + std::to_string(m.Type) + "/" + std::to_string(m.Param) + " " +
                  WideToUtf8String(m.Time) + " " + WideToUtf8String(m.Text));
  return out;
}

TEST(MessageAnswer, LinesAreReadUpToTheFirstOneThatIsNotWhole) {
  const os::DateTime arrival{2026, 12, 13, 9, 5, 7};
  struct TCase {
    const char* answer;
    std::vector<std::string> messages;
  } cases[] = {
      {"MSGS:", {}},
      {"no messages here", {}},
      {"MSGS:12:0:3:Table 5: the bill, please\n\r13:0:0:\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F\n\r",
       {"12/0/3 09.05:007 Table 5: the bill, please", "13/0/0 09.05:007 \xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F"}},
      {"MSGS:1:0:0:first\n\r2:0:0:no carriage return\n3:0:0:after it\n\r", {"1/0/0 09.05:007 first"}},
      {"MSGS:1:0:two separators only\n\r2:0:0:after it\n\r", {}},
      {"MSGS:1:0:0:no line feed", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Texts(ParseMessageAnswer(c.answer, arrival)), c.messages) << c.answer;
}

class MessagesTest : public TClientTest {
 protected:
  void SetUp() override {
    TClientTest::SetUp();
    PointAt(m_peer.Port());
    ClearMessageQueue();
  }
  void TearDown() override {
    StopMessageThreads();
    SetMessageThreadSleeper(nullptr);
    ClearMessageQueue();
    TClientTest::TearDown();
  }
  // The threads' clock: seconds of the poll are counted and end the poll thread after `seconds`; the beeper's
  // pauses pass at once in real time.
  void RunPollFor(int seconds) {
    auto counted = std::make_shared<std::atomic<int>>(0);
    SetMessageThreadSleeper([counted, seconds](std::chrono::milliseconds ms) {
      if (ms == std::chrono::seconds(1)) return ++*counted < seconds;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    });
    StartMessageThreads();
  }
  int Beeps(EStatusBeep sound) const { return m_status.Beeps(sound); }
  THandheldPeer m_peer;
};

TEST_F(MessagesTest, ThePollAsksEveryEleventhSecondAndTheBeeperSoundsWhileMessagesWait) {
  os::SetNow(os::DateTime{2026, 12, 13, 21, 30, 15});
  m_peer.Answer("MSGS", "MSGS:7:0:0:Table 5 wants the bill\n\r");
  m_peer.Answer("MSGS", "MSGS:");
  // 25 seconds: the first pause, then polls at the seconds 0, 11 and 22 of the loop.
  RunPollFor(25);
  for (int i = 0; i < 2000 && m_peer.Requests("MSGS").size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < 2000 && Beeps(EStatusBeep::Asterisk) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::vector<CServerMessage> queued = QueuedMessages();
  StopMessageThreads();
  os::UseSystemClock();

  const std::vector<TPeerRequest> polls = m_peer.Requests("MSGS");
  ASSERT_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[0].header.FullLength, 30);
  EXPECT_EQ(DatagramWaiterNum(polls[0].header), "1002");
  EXPECT_EQ(Texts(queued), std::vector<std::string>{"7/0/0 21.30:015 Table 5 wants the bill"});
  EXPECT_EQ(UnreadMessageCount(), 0) << "stopping empties the queue";
  EXPECT_GE(Beeps(EStatusBeep::Asterisk), 2);
  EXPECT_GE(Beeps(EStatusBeep::Exclamation), 1);
}

TEST_F(MessagesTest, NobodyLoggedInMeansNoPoll) {
  m_session->SetWaiterCode("");
  m_peer.Answer("MSGS", "MSGS:");
  RunPollFor(15);
  StopMessageThreads();
  EXPECT_TRUE(m_peer.Requests().empty());
  EXPECT_EQ(Beeps(EStatusBeep::Asterisk), 0);
}

// A poll waits for its answer on a connection of its own: the session's lock stays free and the waiter's command goes
// through meanwhile; the poll that never got its answer queues nothing.
TEST_F(MessagesTest, ASlowPollNeverHoldsUpTheWaitersCommand) {
  handheldserver::TScriptedServer server;
  ASSERT_TRUE(server.Start());
  PointAt(server.Port());
  // The MSGS answer is cut: the poll waits for the rest, the server for the next request.
  server.SetReplyBytes("MSGS", clienttest::AnswerBytes("MSGS", "MSGS:", DATAGRAM_SEQ_REPLY, 200));
  server.SetReplyText("ADDPLS", "0;");
  OpenTable(0, u"5", 11, 21);

  std::atomic<int> polled{-1};
  std::thread poll([&] { polled = m_session->PollMessages(); });
  ASSERT_TRUE(server.WaitRequests(1, 20000));
  std::u16string error;
  EXPECT_EQ(m_session->AddSeat(*m_session->m_pTables->At(0), "C", error), 1) << WideToUtf8String(error);
  EXPECT_EQ(polled.load(), -1) << "the poll still waits";
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"MSGS", "ADDPLS"}));
  server.Stop();
  poll.join();
  EXPECT_EQ(polled.load(), 0);
  EXPECT_EQ(UnreadMessageCount(), 0);
  EXPECT_TRUE(m_status.Errors().empty()) << "a background poll reports to nobody";
}

// The messages of a poll belong to the log-in that asked: a log-off or a new log-in before they arrive drops them,
// a log-in empties the queue, and while a log-in runs there is nobody to poll for.
TEST_F(MessagesTest, MessagesReachOnlyTheWaiterWhoseLogInAskedForThem) {
  CServerMessage message;
  message.Text = u"Table 5 wants the bill";
  const std::vector<CServerMessage> arrived{message};
  std::string code;
  std::uint32_t login = 0;
  ASSERT_TRUE(m_session->WaiterForPoll(code, login));
  EXPECT_EQ(code, "1002");
  QueueServerMessages(arrived, [&] { return m_session->IsLoginInForce(login); });
  EXPECT_EQ(UnreadMessageCount(), 1);

  m_session->SetWaiterCode("");  // the log-off
  std::uint32_t none = 0;
  EXPECT_FALSE(m_session->WaiterForPoll(code, none)) << "nobody logged in";
  QueueServerMessages(arrived, [&] { return m_session->IsLoginInForce(login); });
  EXPECT_EQ(UnreadMessageCount(), 1) << "a poll answered after the log-off";

  m_session->BeginLogin();
  EXPECT_EQ(UnreadMessageCount(), 0) << "a log-in begins with an empty queue";
  EXPECT_FALSE(m_session->WaiterForPoll(code, login));
  m_session->SetWaiterCode("1008");  // REGIS answered
  EXPECT_FALSE(m_session->WaiterForPoll(code, login)) << "no poll while the log-in runs";
  m_session->EndLogin(true);
  ASSERT_TRUE(m_session->WaiterForPoll(code, login));
  EXPECT_EQ(code, "1008");

  m_session->BeginLogin();
  m_session->SetWaiterCode("1009");
  m_session->EndLogin(false);
  EXPECT_TRUE(m_session->m_WaiterCode.empty()) << "a log-in that did not reach the main screen";
  EXPECT_FALSE(m_session->WaiterForPoll(code, login));
  QueueServerMessages(arrived, [&] { return m_session->IsLoginInForce(login); });
  EXPECT_EQ(UnreadMessageCount(), 0);
}

TEST_F(MessagesTest, QueuedMessagesAreShownInBoxesOfSmnMessages) {
  g_Settings.MSGQ.SMN = 2;
  for (int i = 1; i <= 5; ++i) {
    CServerMessage m;
    m.Ident = i;
    m.Text = u"message " + std::u16string(1, u'0' + i);
    m.Time = u"12.00:000";
    QueueServerMessage(m);
  }
  // The boxes the screen shows: text and title.
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
  const auto show = [&boxes](std::u16string_view text, std::u16string_view title) {
    boxes.emplace_back(text, title);
  };
  EXPECT_EQ(ShowQueuedMessages(show), 1);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].second, u"Message");
  EXPECT_EQ(boxes[0].first, u"12.00:000\nmessage 1\n\n12.00:000\nmessage 2");
  EXPECT_EQ(boxes[2].first, u"12.00:000\nmessage 5");
  EXPECT_EQ(UnreadMessageCount(), 0);
  EXPECT_EQ(ShowQueuedMessages(show), 0);
  EXPECT_EQ(DropFirstMessage(), 0);

  // The box's title is the language's.
  SetLanguageSlot(0);
  CServerMessage m;
  m.Ident = 6;
  m.Text = u"message 6";
  QueueServerMessage(m);
  EXPECT_EQ(ShowQueuedMessages(show), 1);
  SetLanguageSlot(12);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[3].second, u"Сообщение");
}

// ---- link monitor ----

// An echo that answers as told: `answerOnTry` counts from 1, 0 never.
class TFakeProbe : public ILinkProbe {
 public:
  TFakeProbe(int answerOnTry, bool opens, std::atomic<int>* tries) : answerOn_(answerOnTry), opens_(opens), tries_(tries) {}
  bool Open() override { return opens_; }
  bool Try(const std::string&, int) override { return ++*tries_ == answerOn_; }
  void Close() override {}
  std::string Describe() const override { return "fake echo"; }

 private:
  int answerOn_;
  bool opens_;
  std::atomic<int>* tries_;
};

class LinkMonitorTest : public TClientTest {
 protected:
  void TearDown() override {
    StopLinkMonitor();
    SetLinkProbeFactory(nullptr);
    TClientTest::TearDown();
  }
  void UseFake(int answerOnTry, bool opens = true) {
    SetLinkProbeFactory([this, answerOnTry, opens](std::uint16_t) {
      m_tries = 0;
      return std::make_unique<TFakeProbe>(answerOnTry, opens, &m_tries);
    });
  }
  std::atomic<int> m_tries{0};
};

TEST_F(LinkMonitorTest, AnEchoTestTriesAsOftenAsConfigured) {
  struct TCase {
    const char* what;
    int tries, answerOn;
    bool opens;
    const char* target;
    int result, triesMade;
  } cases[] = {
      {"answer on the third of three tries", 3, 3, true, "127.0.0.1", 0, 3},
      {"no answer in two tries", 2, 3, true, "127.0.0.1", 1, 2},
      {"no tries at all", 0, 1, true, "127.0.0.1", 1, 0},
      {"the echo cannot be opened", 3, 1, false, "127.0.0.1", -2, 0},
      {"a target that is no address", 3, 1, true, "no-such-host.invalid", -1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartLinkMonitor(TLinkMonitorConfig{c.target, 0, c.tries});
    UseFake(c.answerOn, c.opens);
    EXPECT_EQ(PingServer(c.target), c.result);
    EXPECT_EQ(m_tries.load(), c.triesMade);
    EXPECT_EQ(IsServerReachable(), 1) << "with the monitor off the server always counts as reachable";
  }
}

TEST_F(LinkMonitorTest, TheStateFollowsTheEchoAndHoldsWhileARequestRuns) {
  std::atomic<bool> answering{false};
  SetLinkProbeFactory([&](std::uint16_t) {
    m_tries = 0;
    return std::make_unique<TFakeProbe>(answering ? 1 : 0, true, &m_tries);
  });
  StartLinkMonitor(TLinkMonitorConfig{"127.0.0.1", 5, 1});
  auto waitFor = [](int state) {
    for (int i = 0; i < 4000 && IsServerReachable() != state; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return IsServerReachable() == state;
  };
  EXPECT_TRUE(waitFor(0));
  answering = true;
  EXPECT_TRUE(waitFor(1));
  answering = false;
  EXPECT_TRUE(waitFor(0));

  // While a request's connection exists no echo is sent: the test answers with the state as it stands.
  StopLinkMonitor();
  m_tries = 0;
  CServerConnection connection;
  SetLinkState(1);
  EXPECT_EQ(PingServer("127.0.0.1"), 0);
  SetLinkState(0);
  EXPECT_EQ(PingServer("127.0.0.1"), 1);
  EXPECT_EQ(m_tries.load(), 0);
}

// The order server's version responder on loopback: it answers each datagram with the answer it holds.
class TVersionResponder {
 public:
  TVersionResponder() {
    const os::NetAddress any = os::NetAddress::Loopback(0);
    socket_ = os::Socket::Udp(&any);
    if (!socket_.Valid()) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        unsigned char probe[8];
        os::NetAddress from;
        if (socket_.RecvFrom(probe, sizeof probe, &from, os::Deadline::In(20)) <= 0) continue;
        ++probes;
        std::lock_guard<std::mutex> hold(lock_);
        socket_.SendTo(from, answer_.data(), answer_.size());
      }
    });
  }
  ~TVersionResponder() { Stop(); }
  bool Valid() const { return thread_.joinable(); }
  // The handheld port of the server whose responder this is: the responder listens on the next one.
  std::uint16_t ServerPort() const { return static_cast<std::uint16_t>(socket_.LocalAddress().port - 1); }
  void Answer(std::string answer) {
    std::lock_guard<std::mutex> hold(lock_);
    answer_ = std::move(answer);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    socket_.Close();
  }
  std::atomic<int> probes{0};

 private:
  os::Socket socket_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string answer_{"\x07\x00", 2};
  std::thread thread_;
};

// Where ICMP echo is not allowed the monitor asks the version responder on the port after the server's: the server
// answers a datagram, and nothing else (a closed port, a wrong answer, a silent host) counts as the server.
TEST_F(LinkMonitorTest, TheVersionProbeTakesOnlyTheRespondersAnswer) {
  TVersionResponder responder;
  ASSERT_TRUE(responder.Valid());
  const std::uint16_t serverPort = responder.ServerPort();

  std::unique_ptr<ILinkProbe> probe = MakeVersionProbe(serverPort);
  ASSERT_TRUE(probe->Open());
  EXPECT_EQ(probe->Describe(), "UDP version probe of port " + std::to_string(serverPort + 1));
  EXPECT_TRUE(probe->Try("127.0.0.1", 5000));
  EXPECT_EQ(responder.probes.load(), 1);
  responder.Answer("Connected");
  EXPECT_FALSE(probe->Try("127.0.0.1", 200));
  responder.Stop();
  EXPECT_FALSE(probe->Try("127.0.0.1", 200));

  std::unique_ptr<ILinkProbe> best = MakeBestLinkProbe(serverPort);
  EXPECT_EQ(best->Describe(),
            IcmpEchoAllowed() ? "ICMP echo" : "UDP version probe of port " + std::to_string(serverPort + 1));
}

// Only the order server has a version responder: with that probe the monitor asks the server (SERV IP and PORT)
// whatever PING IP names, so an address of another host, or one that no longer exists, cannot keep the log-in
// hidden. The echo of the other probes goes where PING IP says.
TEST_F(LinkMonitorTest, TheVersionProbeAsksTheServerWhateverPingIpNames) {
  TVersionResponder responder;
  ASSERT_TRUE(responder.Valid());
  PointAt(responder.ServerPort());
  SetLinkProbeFactory([](std::uint16_t port) { return MakeVersionProbe(port); });
  for (const char* pingIp : {"192.0.2.1", "no-such-host.invalid", "127.0.0.1"}) {
    SCOPED_TRACE(pingIp);
    EXPECT_EQ(PingServer(pingIp), 0);
  }
  EXPECT_EQ(responder.probes.load(), 3);

  StartLinkMonitor(TLinkMonitorConfig{"192.0.2.1", 5, 1});
  SetLinkState(0);
  for (int i = 0; i < 4000 && IsServerReachable() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(IsServerReachable(), 1) << "the log-in shows while the server answers";
  StopLinkMonitor();

  UseFake(1);  // an echo that any host answers
  EXPECT_EQ(PingServer("no-such-host.invalid"), -1) << "an echo goes where PING IP says";
}

// However many tries the settings ask for, stopping the monitor (the program's end) does not wait for them.
TEST_F(LinkMonitorTest, AStopEndsTheTriesOfAnEchoTest) {
  UseFake(0);  // never answers
  StartLinkMonitor(TLinkMonitorConfig{"127.0.0.1", 5, 2147483647});
  for (int i = 0; i < 4000 && m_tries.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(m_tries.load(), 3);
  StopLinkMonitor();
  const int made = m_tries.load();
  EXPECT_LT(made, 2147483647);
}

TEST_F(LinkMonitorTest, TheIcmpEchoReachesLoopbackWhereTheSystemAllowsIt) {
  if (!IcmpEchoAllowed()) GTEST_SKIP() << "this system allows no ICMP echo over a datagram socket";
  std::unique_ptr<ILinkProbe> icmp = MakeIcmpEchoProbe();
  ASSERT_TRUE(icmp->Open());
  EXPECT_TRUE(icmp->Try("127.0.0.1", 500));
}

}  // namespace
}  // namespace commandstest
