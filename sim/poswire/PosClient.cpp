// A POS transport client of the peers' own: handshake, sealed request, reply in pieces, acknowledgement.
#include "sim/poswire/PosClient.h"

#include <stdexcept>
#include <vector>

namespace poswire {

namespace {

// Replies beyond this are taken for a garbled length word.
constexpr std::uint32_t kLongestReply = 1u << 30;

// Parses the whole text as a port from 0 to 65535. Any std::stoi exception is swallowed, so every
// bad form ends in the same std::invalid_argument naming the text: no digits, out of int range, or
// trailing characters (for "22x", used is 2 of 3).
int PortOf(const std::string& text) {
  std::size_t used = 0;
  int port = -1;
  try {
    port = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || port < 0 || port > 65535)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return port;
}

// Zero or less means no deadline; 30 gives one 30000 ms from the moment of the call, so each call
// starts a fresh limit.
os::Deadline After(int seconds) { return seconds > 0 ? os::Deadline::In(seconds * 1000) : os::Deadline::Never(); }

}  // namespace

PosClient::PosClient(std::string address, ClientOptions options)
    : address_(std::move(address)), options_(std::move(options)) {}

PosClient::~PosClient() { Close(); }

void PosClient::Close() { socket_.Close(); }

// Exchange resets requestNumber_ to 0 and sets it only once the server's number word arrives. A
// versioned failure therefore falls back to flags 0 only if the server never took the request.
// Close does not clear serverIsOld_, so after one old answer every later call goes straight to the
// old protocol.
bool PosClient::Call(std::string_view request, std::string& reply, std::string& error) {
  if (!serverIsOld_) {
    if (Exchange(kClientFlags, request, reply, error)) return true;
    if (requestNumber_ != 0) return false;  // the server has the request: it is not sent again
  }
  return Exchange(0, request, reply, error);
}

// There is no fallback: Exchange refuses to send when the server's agreement is not versioned and
// two-pass.
bool PosClient::CallTwoPass(std::string_view request, std::string& reply, std::string& error) {
  return Exchange(kTwoPassFlags, request, reply, error);
}

// Each receive gets its own deadline, and the socket error becomes text prefixed by `step`.
bool PosClient::Receive(void* data, std::size_t size, int seconds, const char* step, std::string& error) {
  os::NetError failed;
  if (socket_.RecvExactly(data, size, After(seconds), nullptr, &failed)) return true;
  error = failed.Text(step);
  return false;
}

// The address is split at its first colon: "pos1:2300" gives host "pos1" and port 2300, and "pos1"
// alone gives port 2233. A non-numeric port throws out of PortOf here, through Exchange and Call.
bool PosClient::Connect(std::int32_t flags, std::string& error) {
  const std::size_t colon = address_.find(':');
  const std::string host = address_.substr(0, colon);
  const int port = colon == std::string::npos ? kDefaultPort : PortOf(address_.substr(colon + 1));
  os::NetAddress to;
  os::NetError failed;
  if (!os::ResolveIPv4(host, static_cast<std::uint16_t>(port), to, &failed)) {
    error = failed.Text("Decode address " + address_);
    return false;
  }
  socket_ = os::Socket::Connect(to, After(options_.replySeconds), nullptr, &failed);
  if (!socket_.Valid()) {
    error = failed.Text("connect " + host);
    return false;
  }
  socket_.SetNoDelay();
  if (Handshake(flags, error)) return true;
  // A socket whose handshake failed is dropped, so the next request reconnects instead of reusing
  // it.
  Close();
  return false;
}

// The hello is one magic word, plus the flags as a second word when any version bit is set. For
// 0xC2 (0xC2 & 0x3F = 2) that is 8 bytes; for 0 it is 4. An old answer ends the handshake with
// kOldFlags and seed 0. A versioned one is followed by 8 bytes: the agreed flags, then the seed.
bool PosClient::Handshake(std::int32_t flags, std::string& error) {
  std::uint8_t hello[8];
  const bool versioned = (flags & kVersionBits) != 0;
  PutLe32(hello, versioned ? kHelloVersioned : kHelloOld);
  PutLe32(hello + 4, static_cast<std::uint32_t>(flags));
  os::NetError failed;
  if (!socket_.SendAll(hello, versioned ? 8 : 4, After(options_.replySeconds), nullptr, &failed)) {
    error = failed.Text("send handshake");
    return false;
  }
  std::uint8_t answer[8];
  if (!Receive(answer, 4, options_.handshakeSeconds, "recv handshake", error)) return false;
  if (GetLe32(answer) == kAnswerOld) {
    agreed_ = Agreement{kOldFlags, 0};
    serverIsOld_ = true;
    return true;
  }
  if (GetLe32(answer) != kAnswerVersioned) {
    error = "Illegal handshake received";
    return false;
  }
  if (!socket_.RecvExactly(answer, 8, After(options_.handshakeSeconds))) {
    error = "Illegal handshake information received";
    return false;
  }
  agreed_ = Agreement{static_cast<std::int32_t>(GetLe32(answer)), GetLe32(answer + 4)};
  return true;
}

// An open connection is reused only if the peer has not dropped and its agreement fits the wanted
// flags. With flags 0 the agreement must be unversioned; a symmetric connection is reopened for
// CallTwoPass.
bool PosClient::Exchange(std::int32_t flags, std::string_view request, std::string& reply, std::string& error) {
  reply.clear();
  error.clear();
  requestNumber_ = 0;
  const bool wantVersioned = (flags & kVersionBits) != 0;
  const bool wantSymmetric = (flags & kSymmetric) != 0;
  const auto fits = [&] {
    return wantVersioned ? agreed_.Versioned() && agreed_.Symmetric() == wantSymmetric : !agreed_.Versioned();
  };
  if (socket_.Valid() && (socket_.PeerHasDropped() || !fits())) Close();
  if (!socket_.Valid() && !Connect(flags, error)) return false;

  // Every failure after connecting closes the socket, so no later request reads leftovers of a
  // half-finished exchange.
  const auto fail = [&](std::string text) {
    error = std::move(text);
    Close();
    return false;
  };
  // The two-pass scrambler needs a server that agreed to it; nothing is sent to one that did not.
  if (wantVersioned && !wantSymmetric && !fits()) return fail("the POS server did not agree to the two-pass scrambler");
  // The request leaves connectName empty and number 0, so a versioned header carries an empty name
  // and number 0.
  Request sealed;
  sealed.text = std::string(request);
  const std::vector<std::uint8_t> block = SealRequest(sealed, agreed_, options_.key);
  std::uint8_t word[4];
  PutLe32(word, static_cast<std::uint32_t>(block.size()));
  // One deadline covers both sends: the length word and the body together must go within
  // replySeconds.
  const os::Deadline sending = After(options_.replySeconds);
  os::NetError failed;
  if (!socket_.SendAll(word, 4, sending, nullptr, &failed)) return fail(failed.Text("send request size"));
  if (!socket_.SendAll(block.data(), block.size(), sending, nullptr, &failed))
    return fail(failed.Text("send request body"));

  if (agreed_.Versioned()) {
    if (!Receive(word, 4, options_.replySeconds, "recv Result Request Number", error)) return fail(error);
    requestNumber_ = static_cast<std::int32_t>(GetLe32(word));
  }
  if (!Receive(word, 4, options_.replySeconds, "recv Result XML length", error)) return fail(error);
  const std::uint32_t length = GetLe32(word);
  // The announced length is checked before the buffer of that size is allocated.
  if (length > kLongestReply) return fail("recv Result XML length: " + std::to_string(length) + " bytes announced");
  std::vector<std::uint8_t> body(length);
  if (!socket_.RecvExactly(body.data(), body.size(), After(options_.replySeconds), nullptr, &failed))
    return fail("Disconnected receiving reply: " + failed.Message());
  // The 'O' acknowledgement follows the complete body, before the body is opened. Its send result
  // is ignored, so it cannot fail the call.
  if (agreed_.Versioned()) {
    const std::uint8_t ok = kAcknowledge;
    socket_.SendAll(&ok, 1, After(options_.replySeconds));
  }
  std::string problem;
  if (!OpenReply(std::move(body), agreed_, options_.key, reply, problem)) return fail("recv Result XML body: " + problem);
  return true;
}

}  // namespace poswire
