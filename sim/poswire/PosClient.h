// The peers' client of a POS server (vq7call, vq7order, the waiter toolkit's proof): one XML request in, one XML
// reply out over the POS transport, on a connection kept open between requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/Socket.h"
#include "sim/poswire/Wire.h"

namespace poswire {

struct ClientOptions {
  std::string key;          // the scrambler key; empty: nothing is scrambled
  int replySeconds = 30;    // the longest a connect, a request or a reply may take
  int handshakeSeconds = 10;
};

class PosClient {
 public:
  // `address` is host or host:port (port 2233 when none). A port that is not a number throws
  // std::invalid_argument when the first request is made.
  explicit PosClient(std::string address, ClientOptions options = {});
  ~PosClient();
  PosClient(const PosClient&) = delete;
  PosClient& operator=(const PosClient&) = delete;

  // The versioned protocol with the symmetric scrambler; when that fails before the server took the request, or the
  // server speaks only the old protocol, the old one. False with the failing step's text in `error`.
  bool Call(std::string_view request, std::string& reply, std::string& error);
  // The versioned protocol with the two-pass scrambler, nothing else.
  bool CallTwoPass(std::string_view request, std::string& reply, std::string& error);

  // What the last exchange agreed, and the request number the server gave (0 in the old protocol).
  const Agreement& Agreed() const { return agreed_; }
  std::int32_t RequestNumber() const { return requestNumber_; }
  void Close();

 private:
  bool Exchange(std::int32_t flags, std::string_view request, std::string& reply, std::string& error);
  bool Connect(std::int32_t flags, std::string& error);
  bool Handshake(std::int32_t flags, std::string& error);
  bool Receive(void* data, std::size_t size, int seconds, const char* step, std::string& error);

  std::string address_;
  ClientOptions options_;
  os::Socket socket_;
  Agreement agreed_;
  bool serverIsOld_ = false;
  std::int32_t requestNumber_ = 0;
};

}  // namespace poswire
