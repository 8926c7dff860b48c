// The handheld's server connection against the scripted server: the normal exchange and every fault an answer or a
// server can show, each ending in a clear failure code instead of a hang or an overflow.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/ClientSettings.h"
#include "client/core/ServerConnection.h"
#include "client/core/WaiterSession.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace {

using handheldserver::TFault;
using handheldserver::TScriptedServer;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Saved = g_Settings;
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.TIMES.ST = 1;  // a silent server is given up after one second
    g_Settings.ConPar.CWT = 10;
  }
  void TearDown() override {
    m_Server.Stop();
    g_Settings = m_Saved;
    CServerConnection::s_WatchdogMs = 8000;
  }
  void StartServer(TFault fault) {
    m_Server.SetFault(fault);
    ASSERT_TRUE(m_Server.Start());
    g_Settings.SERV.PORT = m_Server.Port();
  }
  static std::vector<char> MsgsRequest() { return MakeRequestPacket("MSGS", std::string("\0", 1), "1"); }

  // One request to a server of its own that shows `fault`, and the receive of its answer.
  struct TExchange {
    std::unique_ptr<CServerConnection> connection;
    int sent = 0;
    int received = 0;
  };
  static TExchange ExchangeWith(TFault fault, const std::vector<char>& request = MsgsRequest()) {
    TScriptedServer server;
    server.SetFault(fault);
    TExchange e;
    if (!server.Start()) return e;
    g_Settings.SERV.PORT = server.Port();
    e.connection = std::make_unique<CServerConnection>();
    e.sent = e.connection->Request(request);
    e.received = e.sent ? e.connection->Receive() : 0;
    return e;
  }

  TScriptedServer m_Server;
  CClientSettings m_Saved;
};

TEST_F(ConnectionTest, AnswerIsStoredBehindItsLengthAndEndsTheExchange) {
  m_Server.SetReplyText("MSGS", "0;hello");
  StartServer(TFault::None);
  CServerConnection c;
  ASSERT_EQ(c.Request(MsgsRequest()), 1);
  ASSERT_EQ(c.Receive(), 1) << c.m_iError;
  const std::int32_t length = 30 + 8;
  std::int32_t stored;
  std::memcpy(&stored, c.StoredAnswer(), 4);
  EXPECT_EQ(stored, length + 5);
  EXPECT_EQ(c.StoredLength(), length + 5);
  EXPECT_STREQ(c.AnswerData(), "0;hello");
  EXPECT_EQ(c.AnswerSeq(), 5);
  EXPECT_EQ(c.StoredAnswer()[ANSWER_SEQ_OFFSET], 5);
  EXPECT_FALSE(c.IsErrorAnswer());
  c.SendEndAndClose();
  ASSERT_TRUE(m_Server.WaitRequests(2, 10000));
  EXPECT_EQ(m_Server.Commands(), (std::vector<std::string>{"MSGS", "END"}));
  const std::vector<char> end = m_Server.Requests()[1];
  ASSERT_EQ(end.size(), 30u);
  TDatagramHeader h;
  std::memcpy(&h, end.data(), 30);
  EXPECT_EQ(h.FullLength, 30);
  EXPECT_EQ(h.CurrLength, 30);
  EXPECT_EQ(h.Seq, 5);
  EXPECT_EQ(h.ProtocolNo, DATA_PROTOCOL_NO);
}

// What a request looks like on the wire: the lengths, Seq and the waiter field by command.
TEST(RequestPacketTest, FieldsFollowTheCommand) {
  struct Case {
    const char* command;
    bool framed;
    bool waiter;
  } cases[] = {{"MSGS", false, true},  {"LMN325", true, true}, {"SYNC", true, true},  {"HLLST", true, true},
               {"HLPOS", true, true},  {"HLIMG", true, true},  {"END", true, false},  {"REGIS", false, false},
               {"NEWORD", false, false}, {"LMNU33", false, false}};
  for (const Case& c : cases) {
    const std::vector<char> p = MakeTextRequest(c.command, "ab", "1234");
    TDatagramHeader h;
    std::memcpy(&h, p.data(), 30);
    EXPECT_EQ(h.FullLength, 33) << c.command;
    EXPECT_EQ(h.CurrLength, c.framed ? 33 : 0) << c.command;
    EXPECT_EQ(h.Seq, c.framed ? 5 : 0) << c.command;
    EXPECT_EQ(DatagramWaiterNum(h), c.waiter ? "1234" : "") << c.command;
    EXPECT_EQ(DatagramCommand(h), c.command);
    EXPECT_EQ(h.ProtocolNo, DATA_PROTOCOL_NO);
    EXPECT_EQ(std::string(p.data() + 30, 3), std::string("ab\0", 3));
  }
}

// Answers that must not be used: each fails the receive with code 8 ("no or faulty answer") and closes.
TEST_F(ConnectionTest, FaultyAnswersFailTheReceive) {
  for (TFault fault : {TFault::Silence, TFault::ShortAnswer, TFault::TinyAnswer, TFault::NegativeLength,
                       TFault::HeaderLength, TFault::HugeLength, TFault::Close}) {
    SCOPED_TRACE(handheldserver::FaultName(fault));
    const TExchange e = ExchangeWith(fault);
    ASSERT_EQ(e.sent, 1);
    EXPECT_EQ(e.received, 0);
    EXPECT_EQ(e.connection->m_iError, TCP_ERR_RECEIVE);
    EXPECT_EQ(e.connection->StoredAnswer(), nullptr);
    EXPECT_FALSE(e.connection->m_bConnected);
  }
}

// Answers that arrive whole but say something is wrong: the connection stores them, the commands judge them.
TEST_F(ConnectionTest, RefusalWrongProtocolAndEchoArriveAsTheyAre) {
  const TExchange refused = ExchangeWith(TFault::Refused);
  ASSERT_EQ(refused.received, 1);
  EXPECT_EQ(refused.connection->AnswerSeq(), 133);
  EXPECT_TRUE(refused.connection->IsErrorAnswer());

  const TExchange wrong = ExchangeWith(TFault::WrongProtocol);
  ASSERT_EQ(wrong.received, 1);
  EXPECT_NE(wrong.connection->AnswerProtocolNo(), DATA_PROTOCOL_NO);
  EXPECT_FALSE(wrong.connection->IsErrorAnswer());

  const std::vector<char> request = MsgsRequest();
  const TExchange echo = ExchangeWith(TFault::Echo, request);
  ASSERT_EQ(echo.received, 1);
  ASSERT_EQ(echo.connection->StoredLength(), static_cast<int>(request.size()) + 5);
  EXPECT_EQ(std::memcmp(echo.connection->StoredAnswer() + 4, request.data(), request.size()), 0);
  EXPECT_EQ(echo.connection->AnswerSeq(), 0);
}

TEST_F(ConnectionTest, GreetingIsRefusedOnlyWhenConnectedStandsFromItsFifthByte) {
  struct Case {
    std::string greeting;
    int connected;
    int error;
  } cases[] = {{"Connected", 1, TCP_ERR_NONE},
               {"Connected7", 1, TCP_ERR_NONE},
               {"1234Connected", 0, TCP_ERR_GREETING},
               {"1234Connected7", 1, TCP_ERR_NONE},
               {"x", 1, TCP_ERR_NONE}};
  for (const Case& k : cases) {
    TScriptedServer server;
    server.SetGreeting(k.greeting);
    ASSERT_TRUE(server.Start());
    g_Settings.SERV.PORT = server.Port();
    CTcpClient c;
    c.m_iPort = server.Port();
    c.m_sServerAddress = "127.0.0.1";
    EXPECT_EQ(c.Connect(), k.connected) << k.greeting;
    EXPECT_EQ(c.m_iError, k.error) << k.greeting;
  }
}

TEST_F(ConnectionTest, ServerThatNeverGreetsFailsTheConnect) {
  StartServer(TFault::NoGreeting);
  CServerConnection c;
  EXPECT_EQ(c.Request(MsgsRequest()), 0);
  EXPECT_EQ(c.m_iState, CONN_STATE_CONNECT_FAILED);
  EXPECT_EQ(c.m_iError, TCP_ERR_RECEIVE);
}

TEST_F(ConnectionTest, NoServerFailsTheConnect) {
  TScriptedServer server;
  ASSERT_TRUE(server.Start());
  g_Settings.SERV.PORT = server.Port();
  server.Stop();  // the port is closed now
  CServerConnection c;
  EXPECT_EQ(c.Request(MsgsRequest()), 0);
  EXPECT_EQ(c.m_iError, TCP_ERR_CONNECT);
}

TEST_F(ConnectionTest, UnknownServerNameFailsTheConnect) {
  g_Settings.SERV.IP = "no-such-host.invalid";
  CServerConnection c;
  EXPECT_EQ(c.Request(MsgsRequest()), 0);
  EXPECT_EQ(c.m_iError, TCP_ERR_RESOLVE);
}

// A connect that never completes is given up after ConPar CWT; the watchdog ends it sooner when it is shorter.
TEST_F(ConnectionTest, ConnectThatHangsIsEnded) {
  StartServer(TFault::Unreachable);
  CServerConnection c;
  EXPECT_EQ(c.Request(MsgsRequest()), 0);
  EXPECT_EQ(c.m_iError, TCP_ERR_CONNECT);

  g_Settings.ConPar.CWT = 100;
  CServerConnection::s_WatchdogMs = 300;
  CServerConnection d;
  EXPECT_EQ(d.Request(MsgsRequest()), 0);
  EXPECT_EQ(d.m_iError, TCP_ERR_CONNECT);
  EXPECT_FALSE(g_bRequestInProgress);
}

// A send that cannot finish (the server reads nothing) is ended by the watchdog and fails the request.
TEST_F(ConnectionTest, SendThatHangsIsEndedByTheWatchdog) {
  StartServer(TFault::NoRead);
  CServerConnection::s_WatchdogMs = 500;
  CServerConnection c;
  const std::vector<char> big = MakeRequestPacket("SYNC", std::string(64 << 20, 'x'), "1");
  EXPECT_EQ(c.Request(big), 0);
  EXPECT_EQ(c.m_iState, CONN_STATE_SEND_FAILED);
  EXPECT_FALSE(g_bRequestInProgress);
}

// An answer larger than the receive buffer, arriving in pieces, is stored whole.
TEST_F(ConnectionTest, LongAnswerInPiecesIsStoredWhole) {
  std::vector<char> answer(DATAGRAM_HEADER_SIZE + 900000);
  for (std::size_t i = DATAGRAM_HEADER_SIZE; i < answer.size(); ++i) answer[i] = static_cast<char>('a' + i % 26);
  TDatagramBuffer view(answer.data(), answer.size());
  view.Header().FullLength = static_cast<std::int32_t>(answer.size());
  view.Header().Seq = 5;
  view.Header().ProtocolNo = DATA_PROTOCOL_NO;
  m_Server.SetReplyBytes("LMN325", answer);
  m_Server.SetAnswerPieces(100000, 5);
  StartServer(TFault::None);
  CServerConnection c;
  ASSERT_EQ(c.Request(MakeRequestPacket("LMN325", {}, "1")), 1);
  ASSERT_EQ(c.Receive(), 1);
  ASSERT_EQ(c.StoredLength(), static_cast<int>(answer.size()) + 5);
  EXPECT_EQ(std::memcmp(c.StoredAnswer() + 4, answer.data(), answer.size()), 0);
  EXPECT_EQ(c.StoredAnswer()[c.StoredLength() - 1], 0);
}

// An answer has one deadline, TIMES ST, however it arrives: trickled a byte at a time it is read whole while it
// comes in time (its length word too, read on until complete), and given up with a time-out once the deadline has
// passed, as an answer that comes too late is.
TEST_F(ConnectionTest, TheWholeAnswerHasOneDeadline) {
  struct TCase {
    const char* what;
    TFault fault;
    int pauseMs;
    int received;
  };
  for (const TCase& k : {TCase{"trickled in time", TFault::Trickle, 5, 1},
                         TCase{"trickled past the deadline", TFault::Trickle, 100, 0},
                         TCase{"late", TFault::Late, 0, 0}, TCase{"short", TFault::ShortAnswer, 0, 0}}) {
    SCOPED_TRACE(k.what);
    TScriptedServer server;
    server.SetFault(k.fault);
    server.SetReplyText("MSGS", "0;hello");
    server.SetAnswerPieces(1, k.pauseMs);
    ASSERT_TRUE(server.Start());
    g_Settings.SERV.PORT = server.Port();
    CServerConnection c;
    ASSERT_EQ(c.Request(MsgsRequest()), 1);
    EXPECT_EQ(c.Receive(), k.received);
    if (k.received) {
      EXPECT_STREQ(c.AnswerData(), "0;hello");
    } else {
      EXPECT_EQ(c.m_iError, TCP_ERR_RECEIVE);
      EXPECT_EQ(c.StoredAnswer(), nullptr);
    }
    if (k.fault == TFault::Trickle && !k.received) {
      EXPECT_EQ(c.m_sErrorText, "recv. Error=10060 Connection timed out");
    }
  }
}

// The session holds the connection of a request as a value. A failed request closes it and leaves it in place; the
// exchange that owns it tells the session, which lets it go.
TEST_F(ConnectionTest, AFailedRequestLeavesTheConnectionToTheExchange) {
  StartServer(TFault::NoGreeting);
  CWaiterSession session;
  session.m_pConnection.emplace();
  EXPECT_TRUE(ConnectionObjectExists());
  EXPECT_EQ(session.m_pConnection->Request(MsgsRequest()), 0);
  ASSERT_TRUE(session.m_pConnection.has_value());
  EXPECT_EQ(session.m_pConnection->m_iState, CONN_STATE_CONNECT_FAILED);
  EXPECT_FALSE(session.m_pConnection->m_bConnected);
  session.OnConnectionLost();
  EXPECT_FALSE(session.m_pConnection.has_value());
  EXPECT_FALSE(ConnectionObjectExists());
}

TEST_F(ConnectionTest, EndAndCloseSendsEndAndClosesWithoutLettingGo) {
  StartServer(TFault::None);
  CWaiterSession session;
  session.m_pConnection.emplace();
  ASSERT_EQ(session.m_pConnection->Request(MsgsRequest()), 1);
  ASSERT_EQ(session.m_pConnection->Receive(), 1);
  session.m_pConnection->SendEndAndClose();
  ASSERT_TRUE(session.m_pConnection.has_value());
  EXPECT_FALSE(session.m_pConnection->m_bConnected);
  ASSERT_TRUE(m_Server.WaitRequests(2, 10000));
  EXPECT_EQ(m_Server.Commands().back(), "END");
  session.m_pConnection.reset();
  EXPECT_FALSE(ConnectionObjectExists());
}

}  // namespace
