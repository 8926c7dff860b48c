// The handheld session over real loopback sockets: greeting, protocol numbers, echo, END, requests in pieces, the
// reply convention and handler failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "SessionFixture.h"
#include "TestNames.h"

using handheld::BuildRequest;
using handheld::TRequest;

namespace {

TRequest Req(const std::string& command, const std::string& data = "", std::uint16_t protocol = DATA_PROTOCOL_NO) {
  TRequest r;
  r.command = command;
  r.data = data;
  r.protocolNo = protocol;
  r.waiter = "0042";
  r.currLength = 77;
  return r;
}

}  // namespace

TEST_F(SessionTest, GreetsWithConnected) {
  auto c = Connect();
  EXPECT_EQ(c.Greeting(), "Connected");
}

struct ProtocolCase {
  std::uint16_t sent;
  bool served;
};
void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << "protocol " << c.sent; }

class SessionProtocolTest : public SessionTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(SessionProtocolTest, ServesOnlyProtocol158AfterDroppingTheHighBits) {
  const ProtocolCase& c = GetParam();
  auto conn = Connect();
  const TRequest request = Req("ABC", "payload", c.sent);
  auto reply = conn.Request(request);
  ASSERT_TRUE(reply) << conn.LastError();
  EXPECT_EQ(reply->Header().ProtocolNo, DATA_PROTOCOL_NO);
  // Apart from the protocol number (and the status byte of a refusal) the request comes back as it was sent.
  std::vector<char> expected = BuildRequest(request);
  auto& h = *reinterpret_cast<TDatagramHeader*>(expected.data());
  h.ProtocolNo = DATA_PROTOCOL_NO;
  if (!c.served) h.Seq = DATAGRAM_SEQ_REFUSED;
  EXPECT_EQ(reply->bytes, expected);
  if (c.served) {
    // The session goes on.
    EXPECT_TRUE(conn.Request(Req("ABC", "again")));
  } else {
    EXPECT_TRUE(conn.WaitClosed()) << conn.LastError();
    EXPECT_TRUE(LogHas("Error: incorrected protocol number"));
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, SessionProtocolTest,
                         ::testing::Values(ProtocolCase{158, true}, ProtocolCase{0x409E, true},
                                           ProtocolCase{0xF09E, true}, ProtocolCase{157, false},
                                           ProtocolCase{0x409D, false}, ProtocolCase{0x4000, false},
                                           ProtocolCase{0x109E, false}),
                         testnames::ByPrint{});

TEST_F(SessionTest, UnknownCommandIsEchoedUnchangedAndTheSessionGoesOn) {
  auto c = Connect();
  for (const std::string command : {"XYZ", "", "SYNC", "LMNU32X"}) {
    const TRequest request = Req(command, "data of " + command);
    auto reply = c.Request(request);
    ASSERT_TRUE(reply) << command << ": " << c.LastError();
    EXPECT_EQ(reply->bytes, BuildRequest(request)) << command;
  }
}

TEST_F(SessionTest, SevenCharacterCommandIsComparedOnAllSeven) {
  bool called = false;
  RegisterHandler("LMNU32", [&](TSessionRequest& r) {
    called = true;
    r.Reply("menu");
  });
  auto c = Connect();
  const TRequest longer = Req("LMNU32X", "x");
  auto reply = c.Request(longer);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, BuildRequest(longer));
  EXPECT_FALSE(called);
  reply = c.Request(Req("LMNU32", "x"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->DataText(), "menu");
}

// The end of the server: a session that waits for its handheld's next request ends when asked, and can be waited
// for, so nothing it uses is torn down under it.
TEST_F(SessionTest, OpenSessionsEndWhenAskedAndAreWaitedFor) {
  auto c = Connect();  // greeted: the session waits for a request
  EXPECT_GE(RunningSessions(), 1);
  EndOpenSessions();
  EXPECT_TRUE(WaitForSessionsToEnd(std::chrono::seconds(30)));
  EXPECT_EQ(RunningSessions(), 0);
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();
}

TEST_F(SessionTest, EndClosesWithoutReply) {
  g_LOG.bSendRecv = true;
  auto c = Connect();
  ASSERT_TRUE(c.SendRaw(handheld::BuildEnd()));
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();
  EXPECT_TRUE(LogHas("received END."));
}

TEST_F(SessionTest, EndAfterARequestClosesWithoutReply) {
  auto c = Connect();
  ASSERT_TRUE(c.Request(Req("ABC", "1")));
  ASSERT_TRUE(c.SendRaw(handheld::BuildEnd()));
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();
}

// A handheld that announces more bytes than it sends does not hold its session thread for ever.
TEST_F(SessionTest, ARequestThatStopsArrivingEndsTheSessionAfterTheTimeOut) {
  g_WBX.iSessionRecvTimeout = 1;
  for (const std::size_t sent : {std::size_t{10}, std::size_t{40}}) {  // inside the header, inside the data
    SCOPED_TRACE(sent);
    std::vector<char> bytes = BuildRequest(Req("BILL", std::string(100, 'x')));
    bytes.resize(sent);
    auto c = Connect();
    ASSERT_TRUE(c.SendRaw(bytes));
    EXPECT_TRUE(c.WaitClosed()) << c.LastError();
    EXPECT_TRUE(LogHas(std::to_string(sent) + " of ")) << Log();
  }
  EXPECT_TRUE(LogHas("SessionRecvTimeout")) << Log();
}

// A connection that sends nothing, or trickles a request slower than one SessionRecvTimeout for the whole, does not
// hold its session thread: each is closed after its bound and logged.
TEST_F(SessionTest, AConnectionThatWouldHoldItsSessionIsClosedAfterItsBound) {
  g_WBX.iSessionRecvTimeout = 1;
  {
    auto silent = Connect();
    EXPECT_TRUE(silent.WaitClosed()) << silent.LastError();
    EXPECT_TRUE(LogHas("no request began within 1 s (SessionRecvTimeout)")) << Log();
  }
  {
    // One byte every 400 ms: every piece comes within the time-out, the whole request does not.
    auto trickle = Connect();
    const std::vector<char> bytes = BuildRequest(Req("BILL", "1"));
    std::thread sender([&] { trickle.SendInPieces(bytes, std::vector<std::size_t>(bytes.size(), 1), 400); });
    sender.join();
    EXPECT_TRUE(LogHas(" of 30 bytes of a request arrived within 1 s")) << Log();
  }
}

// A handheld that sends requests but never reads its answers does not hold its session thread either: the answer
// that finds the connection full is given up after SessionSendTimeout, logged, and the session closed.
TEST_F(SessionTest, AHandheldThatNeverReadsItsAnswersIsClosedAfterTheSendTimeOut) {
  g_WBX.iSessionSendTimeout = 1;
  RegisterHandler("HLLST", [](TSessionRequest& r) { r.Header().FullLength = 3000000; });
  // A small receive buffer, set before connecting, so that a few answers fill the connection.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  const os::Socket client = os::Socket::Adopt(fd);
  const int small = 4096;
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(m_listener.Port());
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
  std::vector<char> requests;
  for (int i = 0; i < 4; ++i) {  // 8 MB of answers: more than the connection's buffers on both sides hold
    const std::vector<char> one = BuildRequest(Req("HLLST"));
    requests.insert(requests.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(client.SendAll(requests.data(), requests.size(), os::Deadline::In(20000)));
  EXPECT_TRUE(LogHas("bytes were not taken by the handheld within 1 s (SessionSendTimeout); the session is closed"))
      << Log();
  EXPECT_TRUE(WaitForSessionsToEnd(std::chrono::seconds(30))) << RunningSessions() << " sessions still run";
}

TEST_F(SessionTest, HandlerReplyFollowsTheConvention) {
  RegisterHandler("OPENO", [](TSessionRequest& r) { r.Reply("0;" + r.DataText() + ";" + r.WaiterNum()); });
  auto c = Connect();
  auto reply = c.Request(Req("OPENO", "T12"));
  ASSERT_TRUE(reply);
  const std::string text = "0;T12;0042";
  EXPECT_EQ(reply->DataText(), text);
  EXPECT_EQ(reply->Header().FullLength, static_cast<std::int32_t>(30 + text.size() + 1));
  EXPECT_EQ(reply->bytes.size(), 30 + text.size() + 1);
  EXPECT_EQ(reply->bytes.back(), '\0');
  EXPECT_EQ(reply->Header().Seq, DATAGRAM_SEQ_REPLY);
  EXPECT_EQ(reply->Header().ProtocolNo, DATA_PROTOCOL_NO);
  EXPECT_EQ(reply->Command(), "OPENO");
  EXPECT_EQ(reply->WaiterNum(), "0042");
  EXPECT_EQ(reply->Header().CurrLength, 77);
}

struct PiecesCase {
  std::size_t dataSize;
  std::vector<std::size_t> pieces;
};
void PrintTo(const PiecesCase& c, std::ostream* os) {
  *os << c.dataSize << " bytes cut at";
  for (const std::size_t piece : c.pieces) *os << ' ' << piece;
}

class SessionPiecesTest : public SessionTest, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(SessionPiecesTest, RequestInPiecesIsServedWhole) {
  const PiecesCase& p = GetParam();
  std::string data(p.dataSize, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  const TRequest request = Req("BILL", data);
  const std::vector<char> bytes = BuildRequest(request);
  auto c = Connect();
  ASSERT_TRUE(c.SendInPieces(bytes, p.pieces, 30));
  auto reply = c.Receive();
  ASSERT_TRUE(reply) << c.LastError();
  EXPECT_EQ(reply->bytes.size(), bytes.size());
  EXPECT_TRUE(reply->bytes == bytes);
  // Nothing of the request was left over to be taken for a second one.
  EXPECT_TRUE(c.Request(Req("ABC", "next")));
}

INSTANTIATE_TEST_SUITE_P(Splits, SessionPiecesTest,
                         ::testing::Values(PiecesCase{100, {1, 3}},        // inside FullLength
                                           PiecesCase{100, {10, 20}},      // header in two pieces
                                           PiecesCase{100, {30, 50}},      // header, then data in two
                                           PiecesCase{300000, {30, 70000, 100000}},
                                           PiecesCase{1500000, {500000}}),
                         testnames::ByPrint{});

TEST_F(SessionTest, RequestTextWithoutTerminatorIsCutWhereTheRequestEnds) {
  std::string seen;
  RegisterHandler("MSGS", [&](TSessionRequest& r) {
    seen = r.DataText();
    r.Reply(seen);
  });
  auto c = Connect();
  // A long request first, so that a buffer that kept its bytes would show them after the short one.
  TRequest first = Req("MSGS", std::string(5000, 'L'));
  ASSERT_TRUE(c.Request(first));
  TRequest second = Req("MSGS", "short");
  second.terminateData = false;
  auto reply = c.Request(second);
  ASSERT_TRUE(reply);
  EXPECT_EQ(seen, "short");
  EXPECT_EQ(reply->DataText(), "short");
}

TEST_F(SessionTest, EveryRequestStartsInABufferOfZeros) {
  // A handler that writes far into the buffer, and then finds out whether the next request sees that byte.
  RegisterHandler("DSHST", [](TSessionRequest& r) {
    char& far = r.Data()[1500000];
    const char seen = far;
    far = 'Q';
    r.As<TDatagram>().Data[40000] = 'R';
    r.Reply(std::string(1, seen ? seen : '0') + (r.Data()[40000] == 'R' ? "" : "-"));
  });
  for (int session = 0; session < 3; ++session) {  // later sessions take buffers earlier ones gave back
    auto c = Connect();
    for (int i = 0; i < 2; ++i) {
      auto reply = c.Request(Req("DSHST"));
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->DataText(), "0") << "session " << session << ", request " << i;
    }
    c.End();
  }
}

TEST_F(SessionTest, ReplyNeverGoesBeyondTheBuffer) {
  RegisterHandler("HLLST", [](TSessionRequest& r) { r.Header().FullLength = 3000000; });
  auto c = Connect();
  ASSERT_TRUE(c.Send(Req("HLLST")));
  ASSERT_TRUE(c.SendRaw(handheld::BuildEnd()));
  const auto sent = c.ReadUntilClosed();
  ASSERT_TRUE(sent) << c.LastError();
  EXPECT_EQ(*sent, kSessionBufferSize);
}

TEST_F(SessionTest, RequestLargerThanTheBufferIsServedFromItsStartAndTheSessionGoesOn) {
  auto c = Connect();
  const std::vector<char> bytes = BuildRequest(Req("ABC", std::string(kSessionBufferSize + 5000, 'z')));
  std::thread sender([&] { c.SendRaw(bytes); });
  // The echo is what the buffer held; the tail of the request was dropped, so END is read as the next request.
  sender.join();
  ASSERT_TRUE(c.SendRaw(handheld::BuildEnd()));
  const auto echoed = c.ReadUntilClosed();
  ASSERT_TRUE(echoed) << c.LastError();
  EXPECT_EQ(*echoed, kSessionBufferSize);
  EXPECT_TRUE(LogHas("request of " + std::to_string(bytes.size()) + " bytes is larger than the 2000000-byte buffer"));
}

struct FailureCase {
  std::string command;
  std::string context;
  std::string closing;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.command; }

class SessionFailureTest : public SessionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SessionFailureTest, HandlerExceptionIsLoggedAndNoReplyIsSent) {
  const FailureCase& f = GetParam();
  g_LOG.bSendRecv = true;
  const std::string message(400, 'm');
  RegisterHandler(f.command, [&](TSessionRequest&) { throw std::runtime_error(message); });
  auto c = Connect();
  ASSERT_TRUE(c.Send(Req(f.command, "x")));
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();
  const std::string line = (f.context + message).substr(0, 255);
  ASSERT_TRUE(LogHas(line));
  EXPECT_EQ(Log().find(line + "m"), std::string::npos) << "the line is cut to 255 characters";
  EXPECT_TRUE(LogHas(f.closing));
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, SessionFailureTest,
    ::testing::Values(FailureCase{"LMN325", "LoadMenu: ", " closed ( CreateMenuInfo32 Exception )."},
                      FailureCase{"LMNUBG", "LoadPrices: ", " closed ( CreateMenuInfo32 Exception )."},
                      FailureCase{"SYNCDR", "SynchroDraftTables: ", " closed ( SynchroDraftTables Exception ) ."},
                      FailureCase{"REGISE", "Registrize: ", " closed ( Registrize Exception )."},
                      FailureCase{"NORDWP", "Create order: ", " closed ( Create order )."},
                      FailureCase{"ADDPLS", "Add seat: ", " closed ( Close seat )."},
                      FailureCase{"RIGHTS", "User rights: ", " User rights."},
                      FailureCase{"CARD", "Error on GetCardData: ", " closed ( CARD )."}),
    testnames::ByPrint{});
