// The socket layer over loopback: whole records both ways, one deadline over a trickled read, the peer's end, the
// cancel handle, and the error texts the callers log.
#include "platform/os/Socket.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using os::Deadline;
using os::NetAddress;
using os::NetError;
using os::NetFailure;
using os::Socket;
using os::SocketCancel;

constexpr int kPatience = 20000;  // a bound that only a broken call reaches

struct Loopback {
  Loopback() {
    listener = Socket::Listen(NetAddress::Loopback(0), 8);
    client = Socket::Connect(NetAddress::Loopback(listener.LocalAddress().port), Deadline::In(kPatience));
    server = listener.Accept(&peer, Deadline::In(kPatience));
  }
  Socket listener, client, server;
  NetAddress peer;
};

TEST(SocketTest, WholeRecordsCrossBothWaysByteForByte) {
  Loopback link;
  ASSERT_TRUE(link.client.Valid());
  ASSERT_TRUE(link.server.Valid());
  EXPECT_EQ(link.peer.Dotted(), "127.0.0.1");
  EXPECT_EQ(link.peer.port, link.client.LocalAddress().port);

  // Larger than the system's buffers, so both sides wait on each other part way.
  std::vector<unsigned char> record(4 << 20);
  std::iota(record.begin(), record.end(), 0);
  std::thread writer([&] { EXPECT_TRUE(link.client.SendAll(record.data(), record.size(), Deadline::In(kPatience))); });
  std::vector<unsigned char> got(record.size());
  NetError err;
  EXPECT_TRUE(link.server.RecvExactly(got.data(), got.size(), Deadline::In(kPatience), nullptr, &err)) << err.text;
  writer.join();
  EXPECT_EQ(got, record);
  EXPECT_EQ(err.failure, NetFailure::None);
}

TEST(SocketTest, OneDeadlineBoundsATrickledRead) {
  Loopback link;
  // Ten bytes trickled one at a time arrive whole within a deadline that allows it.
  std::thread trickle([&] {
    for (char c = '0'; c <= '9'; ++c) {
      link.client.SendAll(&c, 1, Deadline::In(kPatience));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  char ten[10];
  EXPECT_TRUE(link.server.RecvExactly(ten, sizeof ten, Deadline::In(kPatience)));
  trickle.join();
  EXPECT_EQ(std::string(ten, sizeof ten), "0123456789");

  // Bytes that are already there are taken even once the deadline has passed: a poller reads with no wait at all.
  link.client.SendAll("xy", 2, Deadline::In(kPatience));
  ASSERT_TRUE(link.server.WaitReadable(Deadline::In(kPatience)));
  char two[2];
  EXPECT_TRUE(link.server.RecvExactly(two, sizeof two, Deadline::In(0)));
  EXPECT_EQ(link.server.RecvSome(two, sizeof two, Deadline::In(0)), -1) << "nothing more came";

  // Three bytes of four, then silence: the deadline ends the read with what came counted.
  link.client.SendAll("abc", 3, Deadline::In(kPatience));
  char four[4];
  NetError err;
  std::size_t got = 0;
  EXPECT_FALSE(link.server.RecvExactly(four, sizeof four, Deadline::In(50), nullptr, &err, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(err.failure, NetFailure::TimedOut);
  EXPECT_EQ(err.code, 10060);
  EXPECT_EQ(err.text, "recv. Error=10060 Connection timed out");
  EXPECT_EQ(err.Text("recv Result XML length"), "recv Result XML length. Error=10060 Connection timed out");
}

TEST(SocketTest, APeerThatClosesEarlyShowsAsReset) {
  Loopback link;
  link.client.SendAll("ab", 2, Deadline::In(kPatience));
  link.client.Close();
  char four[4];
  NetError err;
  std::size_t got = 0;
  EXPECT_FALSE(link.server.RecvExactly(four, sizeof four, Deadline::In(kPatience), nullptr, &err, &got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(err.failure, NetFailure::Closed);
  EXPECT_EQ(err.text, "recv. Error=10054 Connection reset by peer");
  EXPECT_EQ(link.server.RecvSome(four, sizeof four, Deadline::In(kPatience)), 0);
  EXPECT_TRUE(link.server.PeerHasDropped());
}

TEST(SocketTest, TheCancelHandleEndsWaitsFromAnotherThread) {
  Loopback link;
  SocketCancel cancel;
  EXPECT_FALSE(cancel.Cancelled());
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel.Cancel();
  });
  char byte;
  NetError err;
  EXPECT_FALSE(link.server.RecvExactly(&byte, 1, Deadline::Never(), &cancel, &err));
  canceller.join();
  EXPECT_EQ(err.failure, NetFailure::Cancelled);
  EXPECT_EQ(err.code, 10004);

  // Cancelled stays cancelled: later waits, connects and accepts fail at once, even with data ready.
  link.client.SendAll("x", 1, Deadline::In(kPatience));
  EXPECT_FALSE(link.server.RecvExactly(&byte, 1, Deadline::Never(), &cancel, &err));
  EXPECT_FALSE(Socket::Connect(NetAddress::Loopback(link.listener.LocalAddress().port), Deadline::Never(), &cancel,
                               &err).Valid());
  EXPECT_FALSE(link.listener.Accept(nullptr, Deadline::Never(), &cancel, &err).Valid());
  EXPECT_EQ(err.failure, NetFailure::Cancelled);

  cancel.Reset();
  EXPECT_TRUE(link.server.RecvExactly(&byte, 1, Deadline::In(kPatience), &cancel, &err));
  EXPECT_EQ(byte, 'x');
}

TEST(SocketTest, FailedStepsCarryTheSystemsCodeAndText) {
  // A port nobody listens on: take a free one and let it go.
  std::uint16_t port;
  {
    Socket taken = Socket::Listen(NetAddress::Loopback(0), 1);
    port = taken.LocalAddress().port;
  }
  NetError err;
  EXPECT_FALSE(Socket::Connect(NetAddress::Loopback(port), Deadline::In(kPatience), nullptr, &err).Valid());
  EXPECT_EQ(err.failure, NetFailure::Error);
  EXPECT_EQ(err.text, "connect 127.0.0.1. Error=10061 Connection refused");
  EXPECT_FALSE(Socket::Connect("localhost", port, Deadline::In(kPatience), nullptr, &err).Valid());
  EXPECT_EQ(err.text, "connect localhost. Error=10061 Connection refused");
  EXPECT_EQ(err.Message(), "Connection refused");

  NetAddress resolved;
  EXPECT_FALSE(os::ResolveIPv4("", 610, resolved, &err));
  EXPECT_EQ(err.code, 11001);
  EXPECT_TRUE(os::ResolveIPv4("10.0.0.5", 610, resolved, &err));
  EXPECT_EQ(resolved.Dotted(), "10.0.0.5");

  Socket closed;
  char byte;
  EXPECT_FALSE(closed.RecvExactly(&byte, 1, Deadline::Never(), nullptr, &err));
  EXPECT_EQ(err.code, 10038);
  EXPECT_FALSE(closed.SendAll("x", 1, Deadline::Never(), nullptr, &err));
  EXPECT_EQ(err.code, 10038);

  // Nothing to accept: the deadline ends the wait.
  Socket listener = Socket::Listen(NetAddress::Loopback(0), 1);
  EXPECT_FALSE(listener.Accept(nullptr, Deadline::In(20), nullptr, &err).Valid());
  EXPECT_EQ(err.text, "accept. Error=10060 Connection timed out");
  // A second listener on a taken port.
  EXPECT_FALSE(Socket::Listen(listener.LocalAddress(), 1, &err).Valid());
  EXPECT_EQ(err.text, "bind. Error=10048 Address already in use");
}

TEST(SocketTest, ABoundPortThatDoesNotListenRefusesConnectsAndCannotBeTaken) {
  NetError err;
  Socket held = Socket::Bound(NetAddress::Loopback(0), &err);
  ASSERT_TRUE(held.Valid()) << err.text;
  const NetAddress at = NetAddress::Loopback(held.LocalAddress().port);
  EXPECT_NE(at.port, 0);
  EXPECT_FALSE(Socket::Connect(at, Deadline::In(kPatience), nullptr, &err).Valid());
  EXPECT_EQ(err.text, "connect 127.0.0.1. Error=10061 Connection refused");
  EXPECT_FALSE(Socket::Listen(at, 1, &err).Valid());
  EXPECT_EQ(err.text, "bind. Error=10048 Address already in use");
}

TEST(SocketTest, ASendToAPeerThatNeverReadsEndsAtItsDeadline) {
  Loopback link;
  std::vector<char> flood(64 << 20);
  NetError err;
  std::size_t sent = 0;
  EXPECT_FALSE(link.client.SendAll(flood.data(), flood.size(), Deadline::In(100), nullptr, &err, &sent));
  EXPECT_EQ(err.failure, NetFailure::TimedOut);
  EXPECT_LT(sent, flood.size());
  EXPECT_EQ(err.text, "send. Error=10060 Connection timed out");
}

TEST(SocketTest, PendingConnectsFillAQueueOfNoLengthSoTheNextConnectWaits) {
  Socket listener = Socket::Listen(NetAddress::Loopback(0), 0);
  const NetAddress at = NetAddress::Loopback(listener.LocalAddress().port);
  Socket first = Socket::ConnectPending(at);
  Socket second = Socket::ConnectPending(at);
  ASSERT_TRUE(first.Valid());
  ASSERT_TRUE(second.Valid());
  NetError err;
  EXPECT_FALSE(Socket::Connect(at, Deadline::In(200), nullptr, &err).Valid());
  EXPECT_EQ(err.failure, NetFailure::TimedOut);
  // The connection that got into the queue is there to be taken.
  EXPECT_TRUE(listener.Accept(nullptr, Deadline::In(kPatience)).Valid());
}

TEST(SocketTest, DatagramsGoWholeAndTheirSenderIsKnown) {
  const NetAddress any = NetAddress::Loopback(0);
  Socket responder = Socket::Udp(&any);
  Socket asker = Socket::Udp();
  ASSERT_TRUE(responder.Valid() && asker.Valid());
  const NetAddress to = NetAddress::Loopback(responder.LocalAddress().port);
  EXPECT_TRUE(asker.SendTo(to, "\x01\x02", 2));
  char buffer[16];
  NetAddress from;
  EXPECT_EQ(responder.RecvFrom(buffer, sizeof buffer, &from, Deadline::In(kPatience)), 2);
  EXPECT_TRUE(responder.SendTo(from, "\x07\x00", 2));
  EXPECT_EQ(asker.RecvFrom(buffer, sizeof buffer, nullptr, Deadline::In(kPatience)), 2);
  EXPECT_EQ(buffer[0], 7);

  // A datagram longer than the buffer tells its whole length.
  EXPECT_TRUE(asker.SendTo(to, "0123456789", 10));
  EXPECT_EQ(responder.RecvFrom(buffer, 2, nullptr, Deadline::In(kPatience)), 10);

  NetError err;
  EXPECT_EQ(asker.RecvFrom(buffer, sizeof buffer, nullptr, Deadline::In(10), nullptr, &err), -1);
  EXPECT_EQ(err.failure, NetFailure::TimedOut);
}

// The programs of one machine find each other by name: a name is held once, a name nobody holds refuses, and a
// receiver that reads nothing is told apart from one that is gone.
TEST(SocketTest, LocalDatagramsReachTheirNameWhileItsOwnerLives) {
  const std::string name = "t7-socket-test-" + std::to_string(::getpid());
  NetError err;
  Socket owner = Socket::LocalDatagram(name, &err);
  ASSERT_TRUE(owner.Valid()) << err.text;
  EXPECT_FALSE(Socket::LocalDatagram(name, &err).Valid());
  EXPECT_EQ(err.text, "bind. Error=10048 Address already in use");

  const Socket sender = Socket::LocalDatagram();
  EXPECT_TRUE(sender.SendToLocal(name, "CLOSE", 5, &err)) << err.text;
  char buffer[16];
  EXPECT_EQ(owner.RecvSome(buffer, sizeof buffer, Deadline::In(kPatience)), 5);
  EXPECT_EQ(std::string(buffer, 5), "CLOSE");

  // The owner stops reading: its queue fills, and the sender never waits for it.
  bool sent = true;
  for (int i = 0; i < 100000 && sent; ++i) sent = sender.SendToLocal(name, "PROBE", 5, &err);
  EXPECT_FALSE(sent);
  EXPECT_EQ(err.failure, NetFailure::Busy);
  EXPECT_EQ(err.code, 10035);

  owner.Close();
  EXPECT_FALSE(sender.SendToLocal(name, "PROBE", 5, &err));
  EXPECT_EQ(err.failure, NetFailure::Error);
  EXPECT_EQ(err.code, 10061);
}

TEST(SocketTest, Deadlines) {
  EXPECT_TRUE(Deadline::In(-1).IsNever());
  EXPECT_EQ(Deadline::Never().MsLeft(), -1);
  EXPECT_FALSE(Deadline::Never().Passed());
  EXPECT_TRUE(Deadline::In(0).Passed());
  EXPECT_EQ(Deadline::In(0).MsLeft(), 0);
  const Deadline soon = Deadline::In(1000);
  const Deadline later = Deadline::In(kPatience);
  EXPECT_LE(soon.MsLeft(), 1000);
  EXPECT_LE(later.Earlier(soon).MsLeft(), 1000);
  EXPECT_FALSE(Deadline::Never().Earlier(soon).IsNever());
  EXPECT_FALSE(soon.Earlier(Deadline::Never()).IsNever());
}

}  // namespace
