// A one-connection scripted POS server for checks at the level of bytes on the wire: the test writes what the
// server reads and sends, and so sees exactly what the transport puts on the wire.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/Pack.h"
#include "common/Scrambler.h"
#include "common/Stream.h"
#include "platform/os/Socket.h"
#include "server/foundation/TransportProtocol.h"

class WireServer {
 public:
  // A bound on every wait of a script, reached only when the transport under test is broken.
  static constexpr int kPatienceMs = 20000;

  // Listens on a free loopback port and runs `script` on each of the first `connections` connections it accepts,
  // one after the other, with the connection's index from 0.
  explicit WireServer(std::function<void(const os::Socket& conn, int index)> script, int connections = 1)
      : listener_(os::Socket::Listen(os::NetAddress::Loopback(0), 4)), port_(listener_.LocalAddress().port) {
    thread_ = std::thread([this, script = std::move(script), connections] {
      for (int index = 0; index < connections; ++index) {
        const os::Socket conn = listener_.Accept(nullptr, os::Deadline::Never(), &stop_);
        if (!conn.Valid()) return;
        script(conn, index);
      }
    });
  }
  ~WireServer() { Join(); }

  // Waits for the script of the connection in hand; a connection not yet accepted is no longer waited for.
  void Join() {
    if (thread_.joinable()) {
      stop_.Cancel();
      thread_.join();
    }
    listener_.Close();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Helpers for scripts.
  static uint32_t ReadU32(const os::Socket& conn) {
    uint8_t b[4] = {};
    conn.RecvExactly(b, 4, Patience());
    return GetU32(b);
  }
  // Up to n bytes: fewer when the client closes or goes silent first.
  static std::vector<uint8_t> ReadBytes(const os::Socket& conn, size_t n) {
    std::vector<uint8_t> bytes(n);
    size_t got = 0;
    conn.RecvExactly(bytes.data(), n, Patience(), nullptr, nullptr, &got);
    bytes.resize(got);
    return bytes;
  }
  static void SendU32(const os::Socket& conn, uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    conn.SendAll(b, 4, Patience());
  }
  static void SendBytes(const os::Socket& conn, const std::vector<uint8_t>& bytes) {
    conn.SendAll(bytes.data(), bytes.size(), Patience());
  }
  static std::vector<uint8_t> Packed(const std::string& text) {
    BufferStream source(text.data(), text.size());
    MemoryStream out;
    Pack(source, out);
    return out.TakeBytes();
  }
  static std::string Unpacked(const uint8_t* data, size_t size) {
    BufferStream source(data, size);
    MemoryStream out;
    UnPack(source, out);
    return out.Text();
  }
  // Bytes read until the client closes its end.
  static size_t DrainToEnd(const os::Socket& conn) {
    size_t total = 0;
    char c[256];
    long n;
    while ((n = conn.RecvSome(c, sizeof c, Patience())) > 0) total += static_cast<size_t>(n);
    return total;
  }

 private:
  static os::Deadline Patience() { return os::Deadline::In(kPatienceMs); }

  os::Socket listener_;
  int port_ = 0;
  os::SocketCancel stop_;
  std::thread thread_;
};

// A loopback port on which nothing listens, held for the life of the object so that no other test (or process)
// can start listening on it meanwhile: a connect to it is refused.
class RefusingPort {
 public:
  RefusingPort() : held_(os::Socket::Bound(os::NetAddress::Loopback(0))), port_(held_.LocalAddress().port) {}

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  os::Socket held_;
  int port_ = 0;
};
