// The real WBX7 process on loopback: greeting, protocol numbers, echo, END, requests in pieces, the address limit
// with NOCOM, the version responder, the port taken from WBX7.ini or the registry, and the ways the process ends.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Socket.h"
#include "platform/os/WindowPresence.h"
#include "sim/pos/PosSimulator.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"

namespace {

using handheld::BuildRequest;
using handheld::TConnectOptions;
using handheld::THandheldConnection;
using handheld::TRequest;

std::string IniWithPort(std::uint16_t port, const std::string& more = "") {
  return "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\n[LOG]\r\nAnswer=1\r\nSendRecv=1\r\n" + more;
}

TRequest Req(const std::string& command, const std::string& data = "", std::uint16_t protocol = DATA_PROTOCOL_NO) {
  TRequest r;
  r.command = command;
  r.data = data;
  r.protocolNo = protocol;
  r.waiter = "17";
  return r;
}

class ServerProcessTest : public ::testing::Test {
 protected:
  void StartServer(const std::string& ini, std::optional<std::string> registryPort = std::nullopt) {
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = ini;
    setup.registryPort = std::move(registryPort);
    ASSERT_TRUE(m_server.Start(setup)) << m_server.Error();
  }
  void StartListening() {
    m_port = handheld::FreePortPair();
    ASSERT_NE(m_port, 0);
    StartServer(IniWithPort(m_port));
    ASSERT_TRUE(m_server.WaitListening(m_port)) << m_server.Error() << "\n" << m_server.Log();
  }
  TConnectOptions Options(const std::string& source = "") const {
    TConnectOptions o;
    o.port = m_port;
    o.sourceAddress = source;
    return o;
  }
  THandheldConnection Connect(const std::string& source = "") {
    THandheldConnection c;
    EXPECT_TRUE(c.Connect(Options(source))) << c.LastError();
    return c;
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "WBX7.LOG:\n" << m_server.Log() << "\nWBX7.out:\n" << m_server.ReadFile("WBX7.out");
  }

  handheld::TServerProcess m_server;
  std::uint16_t m_port = 0;
};

TEST_F(ServerProcessTest, ServesAHandheldSessionAndEndsOnSigterm) {
  StartListening();
  auto c = Connect();
  EXPECT_EQ(c.Greeting(), "Connected");

  // Unknown commands come back as they were sent, and the session goes on.
  for (const TRequest& r : {Req("XYZ", "first"), Req("QQ", "second")}) {
    auto reply = c.Request(r);
    ASSERT_TRUE(reply) << c.LastError();
    EXPECT_EQ(reply->bytes, BuildRequest(r));
  }
  // 0x409E is served as 158, and its reply carries 158.
  auto reply = c.Request(Req("XYZ", "high bits", 0x409E));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Header().ProtocolNo, DATA_PROTOCOL_NO);
  EXPECT_EQ(reply->DataText(), "high bits");

  // A request in several pieces is served whole.
  const std::vector<char> big = BuildRequest(Req("BILL", std::string(200000, 'b')));
  ASSERT_TRUE(c.SendInPieces(big, {7, 23, 1000, 65536}, 30));
  reply = c.Receive();
  ASSERT_TRUE(reply) << c.LastError();
  EXPECT_TRUE(reply->bytes == big);

  // END closes without a reply.
  ASSERT_TRUE(c.SendRaw(handheld::BuildEnd()));
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();

  const auto status = m_server.Stop();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const std::string log = m_server.Log();
  EXPECT_NE(log.find("Starting (7.1.18 27.08.2013, VQ 7.4.21.324 ... )"), std::string::npos);
  EXPECT_NE(log.find("received END."), std::string::npos);
  EXPECT_NE(log.find("Normal termination"), std::string::npos);
}

TEST_F(ServerProcessTest, RefusesProtocol157WithSeq133AndCloses) {
  StartListening();
  auto c = Connect();
  const TRequest request = Req("NEWORD", "1;2;3", 157);
  auto reply = c.Request(request);
  ASSERT_TRUE(reply) << c.LastError();
  std::vector<char> expected = BuildRequest(request);
  auto& h = *reinterpret_cast<TDatagramHeader*>(expected.data());
  h.Seq = DATAGRAM_SEQ_REFUSED;
  h.ProtocolNo = DATA_PROTOCOL_NO;
  EXPECT_EQ(reply->bytes, expected);
  EXPECT_TRUE(c.WaitClosed()) << c.LastError();
}

TEST_F(ServerProcessTest, The256thClientAddressIsRefusedWithNocom) {
  StartListening();
  // The start-up probe came from 127.0.0.1; 254 further addresses fill the table of 255.
  for (int i = 2; i <= 255; ++i) {
    auto c = Connect("127.0.0." + std::to_string(i));
    ASSERT_EQ(c.Greeting(), "Connected") << i;
    c.End();
  }
  auto refused = Connect("127.0.1.1");
  EXPECT_EQ(refused.Greeting(), "Connected7");
  TRequest request = Req("SYNC", "tables");
  request.currLength = 1234;
  auto reply = refused.Request(request);
  ASSERT_TRUE(reply) << refused.LastError();
  ASSERT_EQ(reply->bytes.size(), DATAGRAM_HEADER_SIZE);
  EXPECT_EQ(reply->Header().FullLength, 30);
  EXPECT_EQ(reply->Command(), "NOCOM");
  EXPECT_EQ(reply->Header().Seq, DATAGRAM_SEQ_REFUSED);
  EXPECT_EQ(reply->Header().CurrLength, 1234);
  EXPECT_EQ(reply->Header().ProtocolNo, DATA_PROTOCOL_NO);
  EXPECT_EQ(reply->WaiterNum(), "17");
  refused.Close();

  // A refused client that closes without a word gets nothing; the server goes on.
  auto silent = Connect("127.0.1.2");
  EXPECT_EQ(silent.Greeting(), "Connected7");
  silent.Close();

  // An address the table already holds is still served.
  auto known = Connect("127.0.0.200");
  EXPECT_EQ(known.Greeting(), "Connected");
  auto echoed = known.Request(Req("XYZ", "still served"));
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->DataText(), "still served");
  EXPECT_NE(m_server.Log().find("Deny start DataThread for: 127.0.1.1:"), std::string::npos);
}

// Sends a probe from a socket of its own; the socket is returned so its answer can be read later.
os::Socket SendProbe(std::uint16_t port, std::size_t size) {
  os::Socket s = os::Socket::Udp();
  const std::string probe(size, '\x01');
  EXPECT_TRUE(s.SendTo(os::NetAddress::Loopback(port), probe.data(), probe.size()));
  return s;
}

// The answer that came within `ms` milliseconds.
std::optional<std::string> Answer(const os::Socket& s, int ms) {
  char bytes[16];
  const long n = s.RecvFrom(bytes, sizeof bytes, nullptr, os::Deadline::In(ms));
  if (n < 0) return std::nullopt;
  return std::string(bytes, std::min(static_cast<std::size_t>(n), sizeof bytes));
}

TEST_F(ServerProcessTest, VersionResponderAnswersOneAndTwoBytesOnly) {
  StartListening();
  const std::uint16_t udp = m_port + 1;
  const std::string expected("\x07\x00", 2);
  for (std::size_t size : {1u, 2u}) EXPECT_EQ(Answer(SendProbe(udp, size), 20000), expected) << size << " bytes";
  // The responder takes probes one at a time: once a later probe is answered, the 3-byte one was dealt with.
  const os::Socket three = SendProbe(udp, 3);
  const os::Socket one = SendProbe(udp, 1);
  EXPECT_EQ(Answer(one, 20000), expected);
  EXPECT_EQ(Answer(three, 0), std::nullopt) << "a 3-byte probe gets no answer";
}

TEST_F(ServerProcessTest, ListensOnTheRegistryPortWhenWbx7IniHasNone) {
  m_port = handheld::FreePortPair();
  StartServer("[WBX]\r\nDTWT=0\r\n", std::to_string(m_port));
  EXPECT_TRUE(m_server.WaitListening(m_port)) << m_server.Error();
}

TEST_F(ServerProcessTest, Wbx7IniPortWinsOverTheRegistry) {
  m_port = handheld::FreePortPair();
  const std::uint16_t other = handheld::FreePortPair();
  StartServer(IniWithPort(m_port), std::to_string(other));
  EXPECT_TRUE(m_server.WaitListening(m_port)) << m_server.Error();
  THandheldConnection c;
  TConnectOptions o;
  o.port = other;
  EXPECT_FALSE(c.Connect(o));
}

TEST_F(ServerProcessTest, BindFailureIsLoggedWithItsReason) {
  // Another listener holds the port.
  const os::Socket holder = os::Socket::Listen(os::NetAddress::Any(0), 1);
  ASSERT_TRUE(holder.Valid());
  m_port = holder.LocalAddress().port;
  StartServer(IniWithPort(m_port));
  bool logged = false;
  for (int i = 0; i < 1000 && !logged; ++i) {
    logged = m_server.Log().find("Listener: cannot bind TCP port " + std::to_string(m_port) + ". Error=10048") !=
             std::string::npos;
    if (!logged) usleep(10000);
  }
  EXPECT_TRUE(logged) << m_server.Log();
}

TEST_F(ServerProcessTest, CloseRequestFromAnotherProcessEndsTheServerNormally) {
  StartListening();
  // The request goes through the window-presence registry the server registered its window in.
  ::setenv("T7_WINDOW_REGISTRY", m_server.WindowRegistry().c_str(), 1);
  EXPECT_TRUE(platform::WindowExists("WBX7"));
  EXPECT_EQ(platform::RequestWindowClose("WBX7"), 1);
  ::unsetenv("T7_WINDOW_REGISTRY");
  const auto status = m_server.WaitExit(20000);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_NE(m_server.Log().find("Normal termination"), std::string::npos);
}

TEST_F(ServerProcessTest, ReadsTheReferenceDataFromThePosSimulator) {
  // The POS simulator runs in the test; WBX7.ini points the server at it.
  simpos::SimOptions options;
  options.dataFile = T7_DEMO_DATA "/restaurant.xml";
  simpos::PosSimulator pos(options);
  pos.Start();
  m_port = handheld::FreePortPair();
  StartServer(IniWithPort(m_port, "[VQ7SERV]\r\nServAddr=" + pos.Address() + "\r\n"));
  ASSERT_TRUE(m_server.WaitListening(m_port)) << m_server.Error();
  // The reference refresh thread asks for the staff first, right after start.
  EXPECT_TRUE(pos.WaitForExchanges(1));
  EXPECT_FALSE(pos.Exchanges().empty());
}

}  // namespace
