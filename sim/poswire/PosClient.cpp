// A POS transport client of the peers' own: handshake, sealed request, reply in pieces, acknowledgement.
#include "sim/poswire/PosClient.h"

#include <poll.h>

#include <stdexcept>
#include <vector>

#include "platform/os/SocketError.h"
#include "sim/poswire/PeerSocket.h"

namespace poswire {

namespace {

// Replies beyond this are taken for a garbled length word.
constexpr std::uint32_t kLongestReply = 1u << 30;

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

// A connection that has been idle and is readable was closed or spoken on by the server: it cannot carry a request.
bool Dropped(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

}  // namespace

PosClient::PosClient(std::string address, ClientOptions options)
    : address_(std::move(address)), options_(std::move(options)) {}

PosClient::~PosClient() { Close(); }

void PosClient::Close() {
  CloseSocket(fd_);
  fd_ = -1;
}

bool PosClient::Call(std::string_view request, std::string& reply, std::string& error) {
  if (!serverIsOld_) {
    if (Exchange(kClientFlags, request, reply, error)) return true;
    if (requestNumber_ != 0) return false;  // the server has the request: it is not sent again
  }
  return Exchange(0, request, reply, error);
}

bool PosClient::CallTwoPass(std::string_view request, std::string& reply, std::string& error) {
  return Exchange(kTwoPassFlags, request, reply, error);
}

bool PosClient::Receive(void* data, std::size_t size, int seconds, const char* step, std::string& error) {
  int code = 0;
  if (RecvExactly(fd_, data, size, seconds, code)) return true;
  error = step + os::SocketErrorText(code);
  return false;
}

bool PosClient::Connect(std::int32_t flags, std::string& error) {
  const std::size_t colon = address_.find(':');
  const std::string host = address_.substr(0, colon);
  const int port = colon == std::string::npos ? kDefaultPort : PortOf(address_.substr(colon + 1));
  int code = 0;
  bool resolving = false;
  fd_ = ConnectTo(host, port, options_.replySeconds, code, resolving);
  if (fd_ < 0) {
    error = (resolving ? "Decode address " + address_ : "connect " + host) + os::SocketErrorText(code);
    return false;
  }
  if (Handshake(flags, error)) return true;
  Close();
  return false;
}

bool PosClient::Handshake(std::int32_t flags, std::string& error) {
  std::uint8_t hello[8];
  const bool versioned = (flags & kVersionBits) != 0;
  PutLe32(hello, versioned ? kHelloVersioned : kHelloOld);
  PutLe32(hello + 4, static_cast<std::uint32_t>(flags));
  int code = 0;
  if (!SendAll(fd_, hello, versioned ? 8 : 4, code)) {
    error = "send handshake" + os::SocketErrorText(code);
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
  if (!RecvExactly(fd_, answer, 8, options_.handshakeSeconds, code)) {
    error = "Illegal handshake information received";
    return false;
  }
  agreed_ = Agreement{static_cast<std::int32_t>(GetLe32(answer)), GetLe32(answer + 4)};
  return true;
}

bool PosClient::Exchange(std::int32_t flags, std::string_view request, std::string& reply, std::string& error) {
  reply.clear();
  error.clear();
  requestNumber_ = 0;
  const bool wantVersioned = (flags & kVersionBits) != 0;
  const bool wantSymmetric = (flags & kSymmetric) != 0;
  const auto fits = [&] {
    return wantVersioned ? agreed_.Versioned() && agreed_.Symmetric() == wantSymmetric : !agreed_.Versioned();
  };
  if (fd_ >= 0 && (Dropped(fd_) || !fits())) Close();
  if (fd_ < 0 && !Connect(flags, error)) return false;

  const auto fail = [&](std::string text) {
    error = std::move(text);
    Close();
    return false;
  };
  // The two-pass scrambler needs a server that agreed to it; nothing is sent to one that did not.
  if (wantVersioned && !wantSymmetric && !fits()) return fail("the POS server did not agree to the two-pass scrambler");
  Request sealed;
  sealed.text = std::string(request);
  const std::vector<std::uint8_t> block = SealRequest(sealed, agreed_, options_.key);
  std::uint8_t word[4];
  PutLe32(word, static_cast<std::uint32_t>(block.size()));
  int code = 0;
  if (!SendAll(fd_, word, 4, code)) return fail("send request size" + os::SocketErrorText(code));
  if (!SendAll(fd_, block.data(), block.size(), code)) return fail("send request body" + os::SocketErrorText(code));

  if (agreed_.Versioned()) {
    if (!Receive(word, 4, options_.replySeconds, "recv Result Request Number", error)) return fail(error);
    requestNumber_ = static_cast<std::int32_t>(GetLe32(word));
  }
  if (!Receive(word, 4, options_.replySeconds, "recv Result XML length", error)) return fail(error);
  const std::uint32_t length = GetLe32(word);
  if (length > kLongestReply) return fail("recv Result XML length: " + std::to_string(length) + " bytes announced");
  std::vector<std::uint8_t> body(length);
  if (!RecvExactly(fd_, body.data(), body.size(), options_.replySeconds, code))
    return fail("Disconnected receiving reply: " + os::SocketErrorMessage(code == 0 ? 10054 : code));
  if (agreed_.Versioned()) {
    const std::uint8_t ok = kAcknowledge;
    SendAll(fd_, &ok, 1, code);
  }
  std::string problem;
  if (!OpenReply(std::move(body), agreed_, options_.key, reply, problem)) return fail("recv Result XML body: " + problem);
  return true;
}

}  // namespace poswire
