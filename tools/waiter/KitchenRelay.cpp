// The relay that gives the kitchen's order server a copy of every bill exchange.
#include "tools/waiter/KitchenRelay.h"

#include <cstring>
#include <optional>
#include <vector>

#include "common/Datagram.h"
#include "sim/handheld/HandheldClient.h"

namespace waiter {

namespace {

// Forwarded connections wait up to 60 seconds for an answer from either order server.
constexpr int kAnswerWaitMs = 60000;
constexpr int kVersionWaitMs = 500;
constexpr int kPortPairTries = 50;
// The cap is 16777216 bytes; a request whose FullLength is larger drops the handheld's connection.
constexpr std::int32_t kLargestRequest = 1 << 24;

// One request datagram from the handheld: the header, then the rest of its FullLength bytes.
std::optional<std::string> ReadRequest(const os::Socket& client, const os::SocketCancel& stop) {
  std::string bytes(DATAGRAM_HEADER_SIZE, '\0');
  // The read blocks until the whole header arrives or the stop token is cancelled.
  if (!client.RecvExactly(bytes.data(), bytes.size(), os::Deadline::Never(), &stop)) return std::nullopt;
  TDatagramHeader header;
  std::memcpy(&header, bytes.data(), DATAGRAM_HEADER_SIZE);
  if (header.FullLength > kLargestRequest) return std::nullopt;
  // A FullLength no larger than the header gives the header alone; otherwise the string grows in
  // place, keeping the header bytes, and the rest is read after them.
  if (header.FullLength > std::int32_t(DATAGRAM_HEADER_SIZE)) {
    bytes.resize(std::size_t(header.FullLength));
    if (!client.RecvExactly(bytes.data() + DATAGRAM_HEADER_SIZE, bytes.size() - DATAGRAM_HEADER_SIZE,
                            os::Deadline::Never(), &stop))
      return std::nullopt;
  }
  return bytes;
}

std::string CommandOf(const std::string& request) {
  // The request is at least a header long, since ReadRequest always returns that many bytes.
  TDatagramHeader header;
  std::memcpy(&header, request.data(), DATAGRAM_HEADER_SIZE);
  return DatagramCommand(header);
}

handheld::TConnectOptions Options(const TAddress& address) {
  handheld::TConnectOptions options;
  options.host = address.host;
  options.port = address.port;
  options.timeoutMs = kAnswerWaitMs;
  return options;
}

}  // namespace

TKitchenRelay::TKitchenRelay(TAddress orderServer, TAddress kitchenServer)
    : orderServer_(std::move(orderServer)), kitchenServer_(std::move(kitchenServer)) {}

TKitchenRelay::~TKitchenRelay() { Stop(); }

// The relay is the handhelds' order server, so it answers for the version responder on its port plus one too
// (the handhelds' link monitor asks there): port 0 takes a free pair.
bool TKitchenRelay::Start(std::uint16_t port, std::string& error) {
  os::NetError err;
  // With port 0 the system picks a free port, but its port plus one may already be taken, so the
  // pair is retried up to 50 times. A fixed port gets one try.
  for (int attempt = 0; attempt < (port == 0 ? kPortPairTries : 1); ++attempt) {
    listener_ = os::Socket::Listen(os::NetAddress::Loopback(port), 16, &err);
    if (!listener_.Valid()) break;
    const os::NetAddress versionPort = os::NetAddress::Loopback(static_cast<std::uint16_t>(
        listener_.LocalAddress().port + 1));
    version_ = os::Socket::Udp(&versionPort, &err);
    if (version_.Valid()) break;
    // The listener is closed before the next try so a fresh port is picked.
    listener_.Close();
  }
  if (!listener_.Valid() || !version_.Valid()) {
    error = "the kitchen relay cannot listen: " + err.text;
    listener_.Close();
    return false;
  }
  // The actual port is kept, which matters when 0 was asked for.
  port_ = listener_.LocalAddress().port;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  versionThread_ = std::thread([this] { VersionLoop(); });
  return true;
}

void TKitchenRelay::Stop() {
  // The exchange makes Stop run once, although the destructor calls it again.
  if (stopping_.exchange(true)) return;
  // Cancelling wakes the accept, version and serve loops, which all wait on stop_.
  stop_.Cancel();
  if (acceptThread_.joinable()) acceptThread_.join();
  if (versionThread_.joinable()) versionThread_.join();
  listener_.Close();
  version_.Close();
  std::list<std::thread> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The threads are swapped out under the lock but joined outside it, because Serve threads take
    // lock_ in CopyToKitchen and would deadlock against a join made while holding it. AcceptLoop
    // is already joined, so no thread is added after the swap.
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
}

std::string TKitchenRelay::Problem() const {
  std::lock_guard<std::mutex> hold(lock_);
  return problem_;
}

void TKitchenRelay::AcceptLoop() {
  for (;;) {
    os::NetError err;
    os::Socket client = listener_.Accept(nullptr, os::Deadline::Never(), &stop_, &err);
    // Only cancellation ends the loop; any other accept failure is retried.
    if (err.failure == os::NetFailure::Cancelled) return;
    if (!client.Valid()) continue;
    std::lock_guard<std::mutex> hold(lock_);
    connections_.emplace_back([this, c = std::move(client)]() mutable { Serve(std::move(c)); });
  }
}

void TKitchenRelay::Serve(os::Socket client) {
  handheld::THandheldConnection server;
  // The real order server is reached first and its greeting is passed on, so the handheld sees
  // that server's greeting.
  if (server.Connect(Options(orderServer_)) &&
      client.SendAll(server.Greeting().data(), server.Greeting().size(), os::Deadline::Never(), &stop_)) {
    while (std::optional<std::string> request = ReadRequest(client, stop_)) {
      const std::string command = CommandOf(*request);
      if (!server.SendRaw(request->data(), request->size())) break;
      // END is forwarded but not answered, since the session ends there.
      if (command == "END") break;
      const std::optional<handheld::TReply> reply = server.Receive();
      if (!reply || !client.SendAll(reply->bytes.data(), reply->bytes.size(), os::Deadline::Never(), &stop_)) break;
      // The copy is made on this thread after the handheld has its reply, so the handheld's next
      // request waits until the kitchen's server has answered.
      if (command == "SYNC") CopyToKitchen(*request);
    }
  }
  server.Close();
}

// Each probe is passed to the order server's own responder and its answer back, so the link the handheld sees is
// the order server's.
void TKitchenRelay::VersionLoop() {
  os::NetAddress responder;
  // The responder is taken to be at the order server's port plus one; if that host cannot be
  // resolved, no probes are answered.
  if (!os::ResolveIPv4(orderServer_.host, static_cast<std::uint16_t>(orderServer_.port + 1), responder)) return;
  for (;;) {
    unsigned char probe[2];
    os::NetAddress from;
    os::NetError err;
    const long n = version_.RecvFrom(probe, sizeof probe, &from, os::Deadline::Never(), &stop_, &err);
    if (err.failure == os::NetFailure::Cancelled) return;
    // Only probes of one or two bytes are relayed.
    if (n < 1 || n > 2) continue;
    const os::Socket ask = os::Socket::Udp();
    unsigned char answer[2];
    // Each probe uses a fresh socket, and only a two-byte answer within 500 ms is returned to the
    // asker; anything else is dropped.
    if (ask.SendTo(responder, probe, static_cast<std::size_t>(n)) &&
        ask.RecvFrom(answer, sizeof answer, nullptr, os::Deadline::In(kVersionWaitMs), &stop_) == 2)
      version_.SendTo(from, answer, sizeof answer);
  }
}

void TKitchenRelay::CopyToKitchen(const std::string& request) {
  handheld::THandheldConnection kitchen;
  std::string problem;
  if (!kitchen.Connect(Options(kitchenServer_))) {
    // Each copy opens its own connection. A failure is recorded in problem_, where the latest one
    // replaces the earlier, and a later success does not clear it.
    problem = "the kitchen's order server does not answer: " + kitchen.LastError();
  } else if (!kitchen.SendRaw(request.data(), request.size()) || !kitchen.Receive()) {
    problem = "the kitchen's order server did not take a bill: " + kitchen.LastError();
  } else {
    kitchen.End();
    ++copied_;
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  problem_ = problem;
}

}  // namespace waiter
