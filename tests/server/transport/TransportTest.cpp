// The POS transport on loopback: against the POS simulator for whole exchanges, and against a scripted server
// where the bytes on the wire are the point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Scrambler.h"
#include "common/Stream.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "sim/pos/PosSimulator.h"
#include "server/transport/WireServer.h"

namespace {

using simpos::PosSimulator;
using simpos::ProtocolMode;
using simpos::SimOptions;

// Builds a SimFill request. The tests expect the simulator's reply to be exactly size bytes long,
// so the size of the reply identifies the request it answers.
std::string FillRequest(long long size, const char* pattern = "records") {
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="SimFill" Size=")" + std::to_string(size) +
         R"(" Pattern=")" + pattern + R"("/></VQ7Query>)";
}

const std::string kSmallRequest = FillRequest(300);
const std::string kOkReply = R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"/>)";

struct CallResult {
  int32_t ok = 0;
  std::string reply;
  std::string error;
};

// Calls the transport with a MemoryStream as the destination. The error buffer starts as
// "untouched", so the result shows whether the call wrote to it; on success the buffer is expected
// to be empty.
CallResult CallStream(const std::string& address, const std::string& request) {
  MemoryStream out;
  char error[512] = "untouched";
  CallResult r;
  r.ok = CallVQ7XMLRPCToStream(address.c_str(), request.data(), static_cast<int32_t>(request.size()), &out, error,
                               sizeof error);
  r.reply = out.Text();
  r.error = error;
  return r;
}

// Makes the two-pass call. requestNum and connectName may be null. A non-zero number going in is
// sent as the client's own number.
CallResult CallTwo(const std::string& address, const std::string& request, int32_t* requestNum = nullptr,
                   const char* connectName = nullptr) {
  MemoryStream out;
  char error[512] = "untouched";
  CallResult r;
  r.ok = CallVQ7XMLRPC2(address.c_str(), connectName, request.data(), static_cast<int32_t>(request.size()),
                        requestNum, &out, error, sizeof error);
  r.reply = out.Text();
  r.error = error;
  return r;
}

// Reads the file in binary mode so the reply bytes are compared unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Includes the process id so that test runs happening at the same time use different files in the
// shared temp directory.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("transport_test_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Has the transport write the reply to path, then reads the file back so it can be compared like a
// stream reply.
CallResult CallFile(const std::string& address, const std::string& request, const std::string& path) {
  char error[512] = "untouched";
  CallResult r;
  r.ok = CallVQ7XMLRPC(address.c_str(), request.data(), static_cast<int32_t>(request.size()), path.c_str(), error,
                       sizeof error);
  r.reply = ReadFile(path);
  r.error = error;
  return r;
}

class TransportTest : public ::testing::Test {
 protected:
  // SetCryptKey(nullptr) clears the client key, so a key left over from the previous test cannot
  // scramble this one.
  void SetUp() override {
    g_VQ7SERV.iRecvTimeout = 20;
    SetCryptKey(nullptr);
  }
  // Pooled connections are closed before the simulator stops. Both the key and the timeout are
  // reset, because they are process-wide settings.
  void TearDown() override {
    CloseConnects();
    if (sim_) sim_->Stop();
    SetCryptKey(nullptr);
    g_VQ7SERV.iRecvTimeout = 300;
  }
  // The fixture owns the simulator, so TearDown can stop it even when an assertion ends the test
  // early.
  PosSimulator& StartSim(SimOptions options = {}) {
    sim_ = std::make_unique<PosSimulator>(std::move(options));
    sim_->Start();
    return *sim_;
  }
  // Gives the simulator and the client the same key. The client key is global, so it stays set
  // until TearDown clears it.
  SimOptions WithKey(const std::string& key) {
    SimOptions options;
    options.key = key;
    SetCryptKey(key.c_str());
    return options;
  }

  std::unique_ptr<PosSimulator> sim_;
};

// --- whole exchanges in both protocols, with and without key, packing on and off ---

enum class Via { Stream, File, Two };

struct RoundTripCase {
  const char* name;
  ProtocolMode protocol;
  bool pack;
  const char* key;
  Via via;
  // The flags the simulator records for the exchange. In the table, packing shows as 0x40 (0xC2
  // against 0x82), the two-pass scrambler clears 0x80 (0x42), and versioned rows end in 2 where
  // old rows end in 0.
  int32_t flagsInForce;
  // One connection when the pooled connection is reused for the second request, two when each
  // request needs its own.
  int connectionsForTwoRequests;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class TransportRoundTrip : public TransportTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(TransportRoundTrip, ReplyArrivesWholeAndTheConnectionIsReused) {
  const RoundTripCase& c = GetParam();
  SimOptions options = WithKey(c.key);
  options.protocol = c.protocol;
  options.pack = c.pack;
  PosSimulator& sim = StartSim(options);
  const std::string path = TempPath(std::string(c.name) + ".xml");

  // The two rounds ask for 5000 and 5001 bytes. A reply left over from the first round would then
  // fail the size check in the second.
  for (int round = 0; round < 2; ++round) {
    const std::string request = FillRequest(5000 + round);
    CallResult r;
    if (c.via == Via::Stream) r = CallStream(sim.Address(), request);
    if (c.via == Via::File) r = CallFile(sim.Address(), request, path);
    if (c.via == Via::Two) r = CallTwo(sim.Address(), request);
    ASSERT_EQ(r.ok, 1) << r.error;
    EXPECT_EQ(r.error, "");
    // The call can return before the simulator has recorded the exchange, so the test waits for
    // the record before reading it.
    ASSERT_TRUE(sim.WaitForExchanges(round + 1));
    const simpos::SimExchange ex = sim.Exchanges().back();
    EXPECT_EQ(ex.request, request);
    EXPECT_EQ(r.reply, ex.reply);
    EXPECT_EQ(r.reply.size(), 5000u + round);
    EXPECT_EQ(ex.flags, c.flagsInForce);
    EXPECT_EQ(ex.versioned, (c.flagsInForce & FlagVersionMask) > 0);
  }
  // A versioned connection is reused. An old-protocol call asks for flags 0, whose scrambler bit differs from the
  // 0xC0 an old connection is pooled with, so every old-protocol request gets a connection of its own.
  EXPECT_EQ(sim.ConnectionsAccepted(), c.connectionsForTwoRequests);
  // The pooled connection reports the version part of the flags that were agreed. For the old rows
  // this is 0.
  EXPECT_EQ(ConnectVersion(sim.Address().c_str()), c.flagsInForce & FlagVersionMask);
  std::remove(path.c_str());
}

// OldIsAlwaysPacked sets pack to false, yet it still expects 0xC0: the old protocol packs whatever
// the option says.
const RoundTripCase kRoundTrips[] = {
    {"VersionedPackedKey", ProtocolMode::Versioned, true, "k3y!", Via::Stream, 0xC2, 1},
    {"VersionedPackedNoKey", ProtocolMode::Versioned, true, "", Via::Stream, 0xC2, 1},
    {"VersionedPlainKey", ProtocolMode::Versioned, false, "k3y!", Via::Stream, 0x82, 1},
    {"VersionedPlainNoKey", ProtocolMode::Versioned, false, "", Via::Stream, 0x82, 1},
    {"VersionedOneCharKeyToFile", ProtocolMode::Versioned, true, "x", Via::File, 0xC2, 1},
    {"TwoPassPackedLongKey", ProtocolMode::Versioned, true, "a longer key, with blanks and more", Via::Two, 0x42, 1},
    {"TwoPassPlainKey", ProtocolMode::Versioned, false, "abc", Via::Two, 0x02, 1},
    {"TwoPassNoKey", ProtocolMode::Versioned, true, "", Via::Two, 0x42, 1},
    {"OldKey", ProtocolMode::Old, true, "k3y!", Via::Stream, 0xC0, 2},
    {"OldNoKey", ProtocolMode::Old, true, "", Via::Stream, 0xC0, 2},
    {"OldKeyToFile", ProtocolMode::Old, true, "secret", Via::File, 0xC0, 2},
    {"OldIsAlwaysPacked", ProtocolMode::Old, false, "secret", Via::Stream, 0xC0, 2},
};

INSTANTIATE_TEST_SUITE_P(Protocols, TransportRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulator keeps "one" while the client switches to "two". The call must fail with an error
// text instead of returning bytes that were descrambled with the wrong key.
TEST_F(TransportTest, ADifferentKeyOnEachSideFails) {
  SimOptions options = WithKey("one");
  PosSimulator& sim = StartSim(options);
  SetCryptKey("two");
  const CallResult r = CallStream(sim.Address(), kSmallRequest);
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(r.error, "");
}

// The two-pass call has no old-protocol path. Against an old server it throws std::logic_error,
// whose message contains "Assertion failure".
TEST_F(TransportTest, TwoPassCallToAnOldProtocolServerIsAnAssertionFailure) {
  SimOptions options;
  options.protocol = ProtocolMode::Old;
  PosSimulator& sim = StartSim(options);
  try {
    CallTwo(sim.Address(), kSmallRequest);
    FAIL() << "no assertion failure";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Assertion failure"), std::string::npos) << e.what();
  }
}

// --- the bytes on the wire ---

TEST_F(TransportTest, EmptyKeySendsAndReceivesPlainBytesInTheVersionedProtocol) {
  // The handler plays the server step by step. It reads the hello and the flags, answers with
  // versioned flags 0x82 and seed 0x5EED, reads one length-prefixed block, sends request number
  // 77, the reply length and the reply, then reads the one-byte acknowledgement.
  const std::string reply = R"(<VQ7QueryResult Status="Ok">plain</VQ7QueryResult>)";
  std::vector<uint8_t> block;
  uint8_t ack = 0;
  WireServer server([&](const os::Socket& conn, int) {
    EXPECT_EQ(WireServer::ReadU32(conn), HelloVersioned);
    EXPECT_EQ(WireServer::ReadU32(conn), static_cast<uint32_t>(DefaultFlags));
    WireServer::SendU32(conn, HandshakeAnswerVersioned);
    // 0x82 lacks the packing bit 0x40. Since the key is also empty, the block and the reply travel
    // exactly as they are.
    WireServer::SendU32(conn, 0x82);  // no packing
    WireServer::SendU32(conn, 0x5EED);
    block = WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
    WireServer::SendU32(conn, 77);
    WireServer::SendU32(conn, static_cast<uint32_t>(reply.size()));
    WireServer::SendBytes(conn, std::vector<uint8_t>(reply.begin(), reply.end()));
    const std::vector<uint8_t> last = WireServer::ReadBytes(conn, 1);
    if (!last.empty()) ack = last[0];
  });
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  server.Join();
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, reply);
  // The block is a six-byte header followed by the request text. With no packing and no key, it
  // must match byte for byte.
  std::vector<uint8_t> expected = {0, RequestTypeNumbered, 0, 0, 0, 0};
  expected.insert(expected.end(), kSmallRequest.begin(), kSmallRequest.end());
  EXPECT_EQ(block, expected) << "header (no connect name, type 1, request number 0) and the request as it stands";
  EXPECT_EQ(ack, OkRes);
}

TEST_F(TransportTest, AnOldProtocolAnswerMeansNoHeaderOnePackedScrambledBlockAndNoAcknowledgement) {
  SetCryptKey("k");
  std::string requestSeen;
  size_t bytesAfterReply = 99;
  // An old-protocol server answers the hello with HandshakeAnswerOld and sends no flags and no
  // seed. The client must then send one packed block, scrambled with seed 0.
  WireServer server([&](const os::Socket& conn, int) {
    EXPECT_EQ(WireServer::ReadU32(conn), HelloVersioned);
    // The client's flags are read and ignored, because an old server does not answer them.
    WireServer::ReadU32(conn);
    WireServer::SendU32(conn, HandshakeAnswerOld);
    std::vector<uint8_t> block = WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
    // EncodeDecode both scrambles and descrambles, so one call with the shared key and seed 0
    // restores the packed block.
    EncodeDecode(block.data(), static_cast<int32_t>(block.size()), "k", 0);
    requestSeen = WireServer::Unpacked(block.data(), block.size());
    std::vector<uint8_t> body = WireServer::Packed(kOkReply);
    EncodeDecode(body.data(), static_cast<int32_t>(body.size()), "k", 0);
    WireServer::SendU32(conn, static_cast<uint32_t>(body.size()));
    WireServer::SendBytes(conn, body);
    // Counts every byte the client sends after the reply until the connection closes. The expected
    // count of 0 rules out a request number and an acknowledgement.
    bytesAfterReply = WireServer::DrainToEnd(conn);
  });
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, kOkReply);
  EXPECT_EQ(ConnectVersion(server.Address().c_str()), 0);
  // DrainToEnd returns only when the client closes the connection. Without closing the pool here,
  // Join would wait forever.
  CloseConnects();  // the server reads to the end of the connection
  server.Join();
  EXPECT_EQ(requestSeen, kSmallRequest);
  EXPECT_EQ(bytesAfterReply, 0u) << "no request number is read and no \"O\" is sent in the old protocol";
}

// The case gives the flags the server announces and the scrambler it uses to match them:
// EncodeDecode with 0x82 and Encode2 with 0x02.
struct PieceCase {
  const char* name;
  int32_t serverFlags;
  TScrambleProc scramble;  // what the server applies to each piece
  bool twoPass;            // the client calls CallVQ7XMLRPC2
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class ReplyPieces : public TransportTest, public ::testing::WithParamInterface<PieceCase> {};

// The reply is exactly 70000 bytes: letters up to 69982, the 17-byte end tag (making 69999), then
// one padding space from resize.
TEST_P(ReplyPieces, A70000ByteReplyIsDescrambledAsTwoPiecesEachWithItsOwnLength) {
  const PieceCase& c = GetParam();
  SetCryptKey("piece key");
  std::string reply = R"(<VQ7QueryResult Status="Ok">)";
  while (reply.size() < 70000 - 18) reply += static_cast<char>('a' + reply.size() % 26);
  reply += "</VQ7QueryResult>";
  reply.resize(70000, ' ');
  WireServer server([&](const os::Socket& conn, int) {
    WireServer::ReadU32(conn);
    WireServer::ReadU32(conn);
    WireServer::SendU32(conn, HandshakeAnswerVersioned);
    WireServer::SendU32(conn, static_cast<uint32_t>(c.serverFlags));
    WireServer::SendU32(conn, 987654321);
    WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
    std::vector<uint8_t> body(reply.begin(), reply.end());
    // Each piece is scrambled on its own, 65536 bytes and then 4464 bytes, so the scrambler starts
    // again at the second piece. The client must descramble in the same pieces, or the bytes from
    // 65536 on come out wrong.
    c.scramble(body.data(), 65536, "piece key", 987654321);
    c.scramble(body.data() + 65536, 4464, "piece key", 987654321);
    // The request number 1 and the length 70000 come before the body. The body is then sent in a
    // single write, so the pieces exist only in how it was scrambled.
    WireServer::SendU32(conn, 1);
    WireServer::SendU32(conn, 70000);
    WireServer::SendBytes(conn, body);
    WireServer::ReadBytes(conn, 1);
  });
  // Only the two-pass case uses CallTwo, because Encode2 is the scrambler agreed with flags 0x02.
  const CallResult r = c.twoPass ? CallTwo(server.Address(), kSmallRequest) : CallStream(server.Address(), kSmallRequest);
  server.Join();
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, reply);
}

const PieceCase kPieceCases[] = {
    {"Symmetric", 0x82, EncodeDecode, false},
    {"TwoPass", 0x02, Encode2, true},
};

INSTANTIATE_TEST_SUITE_P(Scramblers, ReplyPieces, ::testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Packing is turned off, so the 70000 bytes cross the wire scrambled in pieces, as in the scripted
// test above, but this time from the real simulator code.
TEST_F(TransportTest, A70000ByteReplyFromTheSimulatorArrivesWhole) {
  SimOptions options = WithKey("sim key");
  options.pack = false;
  PosSimulator& sim = StartSim(options);
  const CallResult r = CallStream(sim.Address(), FillRequest(70000, "noise"));
  ASSERT_EQ(r.ok, 1) << r.error;
  ASSERT_EQ(r.reply.size(), 70000u);
  EXPECT_EQ(r.reply, sim.Exchanges().back().reply);
}

// Describes the reply length on the wire and whether the client is expected to buffer the reply in
// a temporary file instead of memory.
struct BufferCase {
  const char* name;
  bool versioned;
  uint32_t length;     // the reply length R on the wire
  bool inFile;         // buffered in a temporary file
};
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class ReplyBuffer : public TransportTest, public ::testing::WithParamInterface<BufferCase> {};

// The XML reply is small. The length on the wire is set by padding the packed body with zeros, so
// only c.length decides between memory and file.
TEST_P(ReplyBuffer, RepliesFromOneMillionBytesAreBufferedInATemporaryFile) {
  const BufferCase& c = GetParam();
  const std::string key = "buffer key";
  SetCryptKey(key.c_str());
  std::string reply = R"(<VQ7QueryResult Status="Ok"><Fill>)";
  for (int i = 0; i < 400; ++i) reply += "record " + std::to_string(i) + "; ";
  reply += "</Fill></VQ7QueryResult>";
  WireServer server([&](const os::Socket& conn, int) {
    WireServer::ReadU32(conn);
    WireServer::ReadU32(conn);
    if (c.versioned) {
      WireServer::SendU32(conn, HandshakeAnswerVersioned);
      WireServer::SendU32(conn, DefaultFlags);
      WireServer::SendU32(conn, 4242);
    } else {
      WireServer::SendU32(conn, HandshakeAnswerOld);
    }
    WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
    // The packed reply, then bytes after its end code up to the length wanted; unpacking stops at the end code.
    std::vector<uint8_t> body = WireServer::Packed(reply);
    // The zeros after the end code count toward the length, but unpacking stops at the end code,
    // so the reply still comes out equal to the original text.
    body.resize(c.length, 0);
    if (c.versioned) {
      // The versioned protocol scrambles each ReceivePieceSize piece separately with seed 4242.
      // The old protocol scrambles the whole body at once with seed 0.
      for (size_t at = 0; at < body.size(); at += ReceivePieceSize) {
        const size_t n = std::min(ReceivePieceSize, body.size() - at);
        EncodeDecode(body.data() + at, static_cast<int32_t>(n), key, 4242);
      }
      // Only the versioned protocol sends a request number before the length, and only it reads an
      // acknowledgement at the end.
      WireServer::SendU32(conn, 5);
    } else {
      EncodeDecode(body.data(), static_cast<int32_t>(body.size()), key, 0);
    }
    WireServer::SendU32(conn, c.length);
    WireServer::SendBytes(conn, body);
    if (c.versioned) WireServer::ReadBytes(conn, 1);
  });
  // The counter of file-buffered replies is global, so the test compares the increase instead of
  // the absolute value.
  const int64_t before = TransportFileBufferedReplies();
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  server.Join();
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, reply);
  // 999999 bytes stay in memory, while 1000000 bytes add exactly one file-buffered reply, in both
  // protocols.
  EXPECT_EQ(TransportFileBufferedReplies() - before, c.inFile ? 1 : 0);
}

const BufferCase kBufferCases[] = {
    {"Versioned999999InMemory", true, 999999, false},
    {"Versioned1000000InFile", true, 1000000, true},
    {"Old999999InMemory", false, 999999, false},
    {"Old1000000InFileDescrambledWhileRead", false, 1000000, true},
};

INSTANTIATE_TEST_SUITE_P(Limits, ReplyBuffer, ::testing::ValuesIn(kBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply of 3000000 bytes crosses the file limit, so it must come through the temporary file and
// still match the simulator's reply exactly.
TEST_F(TransportTest, ALargePackedReplyFromTheSimulatorArrivesWhole) {
  PosSimulator& sim = StartSim(WithKey("large"));
  const int64_t before = TransportFileBufferedReplies();
  const CallResult r = CallStream(sim.Address(), FillRequest(3000000, "noise"));
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply.size(), 3000000u);
  EXPECT_EQ(r.reply, sim.Exchanges().back().reply);
  EXPECT_EQ(TransportFileBufferedReplies() - before, 1);
}

TEST_F(TransportTest, AReplyThatFailsToUnpackIsAFailure) {
  WireServer server([&](const os::Socket& conn, int) {
    WireServer::ReadU32(conn);
    WireServer::ReadU32(conn);
    WireServer::SendU32(conn, HandshakeAnswerVersioned);
    WireServer::SendU32(conn, DefaultFlags);
    WireServer::SendU32(conn, 0);
    WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
    // Packing two replies and then halving the result cuts off the end code. The unpacker then
    // runs out of input and never reaches the end.
    std::vector<uint8_t> body = WireServer::Packed(kOkReply + kOkReply);
    body.resize(body.size() / 2);  // no end code
    WireServer::SendU32(conn, 9);
    WireServer::SendU32(conn, static_cast<uint32_t>(body.size()));
    WireServer::SendBytes(conn, body);
    WireServer::ReadBytes(conn, 1);
  });
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  server.Join();
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "unpack Result XML body: the packed reply is damaged");
}

// A handshake case: what the server sends after reading the hello and the flags, and the exact
// error the client must report.
struct HandshakeCase {
  const char* name;
  std::function<void(const os::Socket& conn)> answer;
  const char* error;
};
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

class Handshake : public TransportTest, public ::testing::WithParamInterface<HandshakeCase> {};

// CallTwo is used, so no old-protocol fall-back can hide a broken handshake. The error must name
// what was wrong.
TEST_P(Handshake, AFaultyAnswerNamesWhatWasWrong) {
  const HandshakeCase& c = GetParam();
  WireServer server([&](const os::Socket& conn, int) {
    WireServer::ReadU32(conn);
    WireServer::ReadU32(conn);
    c.answer(conn);
  });
  const CallResult r = CallTwo(server.Address(), kSmallRequest);
  server.Join();
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, c.error);
}

const HandshakeCase kHandshakeCases[] = {
    {"UnknownAnswer", [](const os::Socket& conn) { WireServer::SendU32(conn, 0x12345678); },
     "Illegal handshake received"},
    {"FlagsWithoutSeed",
     [](const os::Socket& conn) {
       // The flags arrive but the seed does not, because the handler returns and the connection
       // closes. This counts as illegal handshake information, not as an unknown answer.
       WireServer::SendU32(conn, HandshakeAnswerVersioned);
       WireServer::SendU32(conn, 0x42);
     },
     "Illegal handshake information received"},
    {"ClosedWithoutAnswer", [](const os::Socket&) {}, "recv handshake. Error=10054 Connection reset by peer"},
};

INSTANTIATE_TEST_SUITE_P(Answers, Handshake, ::testing::ValuesIn(kHandshakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- stale pooled connections ---

TEST_F(TransportTest, AStalePooledConnectionIsReplacedAndTheRequestGoesThrough) {
  // Packing is turned on explicitly, so the pooled connection is a packed one when it goes stale.
  SimOptions options = WithKey("stale key");
  options.pack = true;
  PosSimulator& sim = StartSim(options);
  // The simulator closes the first connection while it sits idle after its exchange. This happens
  // once.
  sim.InjectFault("drop-idle*1");
  ASSERT_EQ(CallStream(sim.Address(), kSmallRequest).ok, 1);
  // The test waits until the simulator has closed the connection, so the second call surely meets
  // a stale connection.
  ASSERT_TRUE(sim.WaitForClosedConnections(1));
  // The client has not noticed the close yet, so the pool still reports version 2 for this
  // address.
  EXPECT_EQ(ConnectVersion(sim.Address().c_str()), 2) << "the dropped connection is still in the pool";

  const std::string second = FillRequest(777);
  const CallResult r = CallStream(sim.Address(), second);
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply.size(), 777u);
  // A second accepted connection and exactly two exchanges show that the request was sent again on
  // a fresh connection, and not counted twice.
  EXPECT_EQ(sim.ConnectionsAccepted(), 2);
  const auto exchanges = sim.Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_TRUE(exchanges[1].versioned) << "the new connection speaks the versioned protocol, no fall-back";
  EXPECT_EQ(exchanges[1].request, second);
}

TEST_F(TransportTest, TheRequestIsRebuiltForTheNewConnectionsFlagsAndSeed) {
  SetCryptKey("rebuild");
  std::atomic<bool> firstClosed{false};
  std::vector<uint8_t> secondBlock;
  // The handler runs once for each connection, with index 0 and then 1. The second argument lets
  // the server accept two connections.
  WireServer server(
      [&](const os::Socket& conn, int index) {
        EXPECT_EQ(WireServer::ReadU32(conn), HelloVersioned);
        WireServer::ReadU32(conn);
        WireServer::SendU32(conn, HandshakeAnswerVersioned);
        // First connection: packed, seed 111. Second: not packed, seed 222.
        WireServer::SendU32(conn, index == 0 ? 0xC2 : 0x82);
        WireServer::SendU32(conn, index == 0 ? 111 : 222);
        std::vector<uint8_t> block = WireServer::ReadBytes(conn, WireServer::ReadU32(conn));
        // The block is descrambled with the seed of its own connection. A block scrambled for the
        // first connection would not come out right with seed 222.
        EncodeDecode(block.data(), static_cast<int32_t>(block.size()), "rebuild", index == 0 ? 111 : 222);
        // Only the second block is kept for the check below.
        if (index == 1) secondBlock = block;
        std::vector<uint8_t> body = index == 0 ? WireServer::Packed(kOkReply)
                                               : std::vector<uint8_t>(kOkReply.begin(), kOkReply.end());
        EncodeDecode(body.data(), static_cast<int32_t>(body.size()), "rebuild", index == 0 ? 111 : 222);
        WireServer::SendU32(conn, 1);
        WireServer::SendU32(conn, static_cast<uint32_t>(body.size()));
        WireServer::SendBytes(conn, body);
        WireServer::ReadBytes(conn, 1);
        // The first connection is shut down after its full exchange. The client's pooled copy
        // becomes stale, and the next request must go out on connection 1.
        if (index == 0) {
          conn.ShutdownBoth();
          firstClosed = true;
        }
      },
      2);
  // The first call must succeed before the wait loop below, so that the loop waits for the close
  // that follows a completed exchange.
  ASSERT_EQ(CallStream(server.Address(), kSmallRequest).ok, 1);
  while (!firstClosed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The pooled connection is packed with seed 111, but the new connection is plain with seed 222,
  // so the client has to rebuild the block from the original request.
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  server.Join();
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, kOkReply);
  std::vector<uint8_t> expected = {0, RequestTypeNumbered, 0, 0, 0, 0};
  expected.insert(expected.end(), kSmallRequest.begin(), kSmallRequest.end());
  // The second block is the plain header and request, not the packed bytes built for the first
  // connection. The client therefore rebuilt the block for the second connection's flags.
  EXPECT_EQ(secondBlock, expected) << "the block is unpacked and scrambled with the second connection's seed";
}

// --- the old-protocol fall-back ---

TEST_F(TransportTest, AServerThatRejectsTheVersionedHelloGetsTheOldProtocolAtOnceAfterwards) {
  PosSimulator& sim = StartSim(WithKey("fallback"));
  // The simulator refuses the versioned hello, so the first call has to fall back to the old
  // protocol on a new connection.
  sim.InjectFault("reject-hello");
  ASSERT_EQ(CallStream(sim.Address(), kSmallRequest).ok, 1);
  // The address is now marked as old protocol (version 0). Later calls go straight to the old
  // hello.
  EXPECT_EQ(ConnectVersion(sim.Address().c_str()), 0);
  ASSERT_EQ(CallStream(sim.Address(), kSmallRequest).ok, 1);
  const auto exchanges = sim.Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_FALSE(exchanges[0].versioned);
  EXPECT_FALSE(exchanges[1].versioned);
  EXPECT_EQ(sim.ConnectionsAccepted(), 3) << "the rejected connection and two old-protocol connections, no second "
                                             "versioned attempt";
}

// The server read the request and closed without a word: it may have run it, so it is not sent again.
TEST_F(TransportTest, ARequestThatWentOutIsNotSentAgainInTheOldProtocol) {
  // The injected fault makes the simulator read the request and close the connection without a
  // reply.
  PosSimulator& sim = StartSim(WithKey("fallback"));
  sim.InjectFault("drop*1");
  const CallResult r = CallStream(sim.Address(), kSmallRequest);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "recv Result Request Number. Error=10054 Connection reset by peer");
  // LastRequestWentOut tells the caller that the request may have run on the server, even though
  // the call failed.
  EXPECT_TRUE(LastRequestWentOut());
  EXPECT_EQ(sim.ExchangeCount(), 1u);
  EXPECT_EQ(sim.ConnectionsAccepted(), 1);
}

// A server that answers the versioned hello with flags of version 0 (0xC0) confirms no request number. When its
// large packed reply then fails to unpack, the call fails: the request is not run a second time in the old
// protocol, whose reply would otherwise follow the damaged bytes in the destination and pass for a good reply.
TEST_F(TransportTest, AServerOfVersionZeroWhoseLargeReplyFailsToUnpackGetsItsRequestOnce) {
  // Counts the requests the server actually read. It must stay at 1 even though the handler may
  // run for two connections.
  std::atomic<int> requests{0};
  WireServer server(
      [&](const os::Socket& conn, int index) {
        // A versioned hello is followed by flags, which must be read. An old hello is followed
        // directly by the block length.
        const bool versionedHello = WireServer::ReadU32(conn) == HelloVersioned;
        if (versionedHello) WireServer::ReadU32(conn);
        // Only the first connection gets a versioned answer, and with version-0 flags and seed 0.
        // Any later connection gets the old answer.
        if (versionedHello && index == 0) {
          WireServer::SendU32(conn, HandshakeAnswerVersioned);
          WireServer::SendU32(conn, OldProtocolFlags);
          WireServer::SendU32(conn, 0);
        } else {
          WireServer::SendU32(conn, HandshakeAnswerOld);
        }
        // A connection that closes before sending a request ends the handler without counting a
        // request.
        if (WireServer::ReadBytes(conn, WireServer::ReadU32(conn)).empty()) return;
        ++requests;
        std::vector<uint8_t> body = WireServer::Packed(kOkReply);
        if (index == 0) {
          body = WireServer::Packed(kOkReply + kOkReply);
          body.resize(body.size() / 2);     // no end code ...
          // Padding the damaged body to UseTempFileLimit makes the client buffer it in a file, the
          // case where a repeated old-protocol reply would follow the damaged bytes.
          body.resize(UseTempFileLimit, 0);  // ... and zeros up to the size of a reply buffered in a file
        }
        WireServer::SendU32(conn, static_cast<uint32_t>(body.size()));
        WireServer::SendBytes(conn, body);
        WireServer::DrainToEnd(conn);
      },
      2);
  const int64_t buffered = TransportFileBufferedReplies();
  const CallResult r = CallStream(server.Address(), kSmallRequest);
  // The handler drains the connection to its end, so the pool must be closed first for Join to
  // return.
  CloseConnects();
  server.Join();
  EXPECT_EQ(r.ok, 0) << "a reply of " << r.reply.size() << " bytes passed for good";
  EXPECT_EQ(r.error, "unpack Result XML body: the packed reply is damaged");
  // Exactly one request read, together with one file-buffered reply, proves that the failure did
  // not set off a second old-protocol attempt.
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(TransportFileBufferedReplies() - buffered, 1);
}

TEST_F(TransportTest, AFailureAfterTheServerConfirmedTheRequestIsNotRepeated) {
  PosSimulator& sim = StartSim(WithKey("fallback"));
  // The simulator confirms the request and then cuts the 200000-byte reply short, once.
  sim.InjectFault("cut-reply*1");
  const CallResult r = CallStream(sim.Address(), FillRequest(200000, "noise"));
  EXPECT_EQ(r.ok, 0);
  // The error starts with the step that failed, "Disconnected receiving reply: ". The rest of it
  // is not fixed.
  EXPECT_EQ(r.error.rfind("Disconnected receiving reply: ", 0), 0u) << r.error;
  EXPECT_EQ(sim.ExchangeCount(), 1u);
  EXPECT_EQ(sim.ConnectionsAccepted(), 1);
}

// After the dropped request, CallTwo fails without trying the old protocol, and the simulator saw
// one exchange.
TEST_F(TransportTest, TheTwoPassCallHasNoFallback) {
  PosSimulator& sim = StartSim(WithKey("fallback"));
  sim.InjectFault("drop*1");
  const CallResult r = CallTwo(sim.Address(), kSmallRequest);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "recv Result Request Number. Error=10054 Connection reset by peer");
  EXPECT_EQ(sim.ExchangeCount(), 1u);
}

// --- addresses and errors ---

TEST_F(TransportTest, AConnectToAClosedPortNamesTheStepAndTheSocketError) {
  // RefusingPort gives an address on which connecting is refused.
  const RefusingPort closed;
  const std::string address = closed.Address();
  const CallResult r = CallStream(address, kSmallRequest);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "connect 127.0.0.1. Error=10061 Connection refused");
  // A connection that failed is not pooled, so ConnectVersion reports -1.
  EXPECT_EQ(ConnectVersion(address.c_str()), -1);
}

TEST_F(TransportTest, APortThatIsNotANumberRaisesAConversionError) {
  // The addresses have a non-numeric port, an empty port, trailing characters, a negative port and
  // a port above 65535. Each must throw EConvertError rather than return an error code.
  for (const char* address : {"pos:abc", "127.0.0.1:", "127.0.0.1:12x", "127.0.0.1:-1", "127.0.0.1:70000"}) {
    EXPECT_THROW(CallStream(address, kSmallRequest), EConvertError) << address;
  }
}

TEST_F(TransportTest, AnAddressWithoutPortUsesPort2233) {
  SimOptions options;
  options.port = DefaultPosPort;
  sim_ = std::make_unique<PosSimulator>(options);
  try {
    sim_->Start();
  } catch (const std::exception& e) {
    // Another process may already hold the fixed port. In that case the test is skipped rather
    // than failed.
    GTEST_SKIP() << "port 2233 is taken here: " << e.what();
  }
  const CallResult r = CallStream("127.0.0.1", kSmallRequest);
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(sim_->ExchangeCount(), 1u);
}

TEST_F(TransportTest, AServerThatNeverAnswersTimesOutWithAStepNamedError) {
  // A receive timeout of 1 together with the "silent" fault keeps the wait short. The error must
  // name the step that waited, and the timeout error.
  g_VQ7SERV.iRecvTimeout = 1;
  PosSimulator& sim = StartSim();
  sim.InjectFault("silent");
  const CallResult r = CallTwo(sim.Address(), kSmallRequest);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "recv Result Request Number. Error=10060 Connection timed out");
}

TEST_F(TransportTest, TheErrorTextIsCutToTheBufferAndTheBufferIsEmptiedOnSuccess) {
  const RefusingPort closed;
  const std::string address = closed.Address();
  // An 8-byte buffer holds 7 characters and the terminator, so the longer message is cut to
  // "connect".
  char small[8];
  MemoryStream out;
  EXPECT_EQ(CallVQ7XMLRPCToStream(address.c_str(), kSmallRequest.data(), static_cast<int32_t>(kSmallRequest.size()),
                                  &out, small, sizeof small),
            0);
  EXPECT_STREQ(small, "connect");
  // A null buffer with size 0 is accepted, and the call still reports failure with 0.
  EXPECT_EQ(CallVQ7XMLRPCToStream(address.c_str(), kSmallRequest.data(), static_cast<int32_t>(kSmallRequest.size()),
                                  &out, nullptr, 0),
            0);

  PosSimulator& sim = StartSim();
  // The buffer starts with text in it. A successful call must leave it empty.
  char buffer[64] = "left over";
  EXPECT_EQ(CallVQ7XMLRPCToStream(sim.Address().c_str(), kSmallRequest.data(),
                                  static_cast<int32_t>(kSmallRequest.size()), &out, buffer, sizeof buffer),
            1);
  EXPECT_STREQ(buffer, "");
}

// --- the pool ---

TEST_F(TransportTest, ThePoolKeepsOneConnectionPerAddressWithoutRegardToCase) {
  // The two addresses differ only in case. If the pool matched them case-sensitively, the second
  // call would open a second connection.
  PosSimulator& sim = StartSim();
  const std::string lower = "localhost:" + std::to_string(sim.Port());
  const std::string upper = "LOCALHOST:" + std::to_string(sim.Port());
  // Before any call, no connection is pooled for this address, so ConnectVersion reports -1.
  EXPECT_EQ(ConnectVersion(lower.c_str()), -1);
  ASSERT_EQ(CallStream(lower, kSmallRequest).ok, 1);
  // The connection was opened under the lower-case name and is found under the upper-case one.
  EXPECT_EQ(ConnectVersion(upper.c_str()), 2);
  ASSERT_EQ(CallStream(upper, kSmallRequest).ok, 1);
  EXPECT_EQ(sim.ConnectionsAccepted(), 1);
  CloseConnects();
  EXPECT_EQ(ConnectVersion(lower.c_str()), -1);
}

// The scrambler is agreed per connection, so each keeps a pooled connection of its own: requests that alternate
// between them (the bill exchange's) never reconnect.
TEST_F(TransportTest, EachScramblerKeepsAPooledConnectionOfItsOwn) {
  // Calls alternate between CallStream (flags 0xC2) and CallTwo (flags 0x42), three times each.
  PosSimulator& sim = StartSim(WithKey("pool"));
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(CallStream(sim.Address(), kSmallRequest).ok, 1);
    ASSERT_EQ(CallTwo(sim.Address(), kSmallRequest).ok, 1);
  }
  // Two connections with none closed show that switching scramblers never evicts the other
  // scrambler's pooled connection.
  EXPECT_EQ(sim.ConnectionsAccepted(), 2);
  EXPECT_EQ(sim.ConnectionsClosed(), 0);
  const auto exchanges = sim.Exchanges();
  ASSERT_EQ(exchanges.size(), 6u);
  for (size_t i = 0; i < exchanges.size(); ++i) {
    SCOPED_TRACE(i);
    // The even-numbered exchanges share the connection of exchange 0, and the odd-numbered ones
    // share that of exchange 1.
    EXPECT_EQ(exchanges[i].flags, i % 2 == 0 ? 0xC2 : 0x42);
    EXPECT_EQ(exchanges[i].connection, exchanges[i % 2].connection);
  }
  EXPECT_NE(exchanges[0].connection, exchanges[1].connection);
}

// Six threads make 15 calls each, while another thread keeps setting the same key. The key setter
// runs at the same time as the calls.
TEST_F(TransportTest, ConcurrentCallersEachGetTheirOwnReply) {
  PosSimulator& sim = StartSim(WithKey("threads"));
  std::atomic<bool> stop{false};
  std::thread keySetter([&] {
    while (!stop) SetCryptKey("threads");
  });
  std::vector<std::future<int>> results;
  for (int t = 0; t < 6; ++t) {
    results.push_back(std::async(std::launch::async, [&, t] {
      int good = 0;
      for (int i = 0; i < 15; ++i) {
        // The sizes are 1000 + t*100 + i, with i below 15, so no two calls ask for the same size.
        // Each reply's length identifies the request it answers.
        const size_t size = 1000 + static_cast<size_t>(t * 100 + i);
        const CallResult r = CallStream(sim.Address(), FillRequest(static_cast<long long>(size)));
        if (r.ok == 1 && r.reply.size() == size) ++good;
      }
      return good;
    }));
  }
  for (auto& f : results) EXPECT_EQ(f.get(), 15);
  stop = true;
  keySetter.join();
}

// --- request numbers, connect names, destinations ---

TEST_F(TransportTest, TheTwoPassCallCarriesTheRequestNumberAndConnectName) {
  // On the first call number is 0 going in, so no client number is sent. The server's number for
  // the request is written back into number.
  PosSimulator& sim = StartSim(WithKey("numbers"));
  int32_t number = 0;
  ASSERT_EQ(CallTwo(sim.Address(), kSmallRequest, &number, "station7").ok, 1);
  const simpos::SimExchange first = sim.Exchanges().back();
  // The number written back must be the one the simulator recorded for the exchange, and it must
  // be above 0.
  EXPECT_GT(number, 0);
  EXPECT_EQ(number, first.requestNumber);
  EXPECT_EQ(first.clientRequestNumber, 0);
  EXPECT_EQ(first.connectName, "station7");

  // A non-zero number is sent as the client's request number and is left unchanged afterwards.
  number = 4711;
  ASSERT_EQ(CallTwo(sim.Address(), kSmallRequest, &number).ok, 1);
  EXPECT_EQ(sim.Exchanges().back().clientRequestNumber, 4711);
  EXPECT_EQ(number, 4711);
}

// The old file holds 10000 bytes, more than the 500-byte reply. Equality after the call proves the
// file was truncated, not overwritten only at its start.
TEST_F(TransportTest, TheReplyFileIsCreatedAnew) {
  PosSimulator& sim = StartSim();
  const std::string path = TempPath("anew.xml");
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(10000, 'x');
  }
  const CallResult r = CallFile(sim.Address(), FillRequest(500), path);
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.reply, sim.Exchanges().back().reply);
  std::remove(path.c_str());
}

// The exchange count of 0 shows that the reply file is created before anything is sent to the
// server.
TEST_F(TransportTest, AReplyFileThatCannotBeCreatedIsAFailureWithTheFileName) {
  PosSimulator& sim = StartSim();
  const CallResult r = CallFile(sim.Address(), kSmallRequest, "/no/such/folder/reply.xml");
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.error, "Cannot create file /no/such/folder/reply.xml");
  EXPECT_EQ(sim.ExchangeCount(), 0u);
}

TEST_F(TransportTest, AHandleStreamGetsTheReplyFromItsStartAndIsLeftAfterIt) {
  PosSimulator& sim = StartSim(WithKey("handle"));
  const std::string path = TempPath("handle.xml");
  FileStream file(path, FileModeCreate);
  // Ten bytes are written first, so the stream's position is 10 before the call.
  file.WriteBuffer("0123456789", 10);
  char error[256];
  const std::string request = FillRequest(70000);
  ASSERT_EQ(CallVQ7XMLRPC2(sim.Address().c_str(), nullptr, request.data(), static_cast<int32_t>(request.size()),
                           nullptr, &file, error, sizeof error),
            1)
      << error;
  // Position 70000, not 70010, and file contents equal to the reply show that the reply was
  // written from the start of the stream, over the ten bytes, and that the position is left at the
  // reply's end.
  EXPECT_EQ(file.Position(), 70000);
  EXPECT_EQ(ReadFile(path), sim.Exchanges().back().reply);
  std::remove(path.c_str());
}

}  // namespace
