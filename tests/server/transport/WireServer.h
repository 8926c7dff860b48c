// A one-connection scripted POS server for checks at the level of bytes on the wire: the test writes what the
// server reads and sends, and so sees exactly what the transport puts on the wire.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/Pack.h"
#include "common/Scrambler.h"
#include "common/Stream.h"
#include "server/foundation/TransportProtocol.h"

class WireServer {
 public:
  // Listens on a free loopback port and runs `script` on each of the first `connections` connections it accepts,
  // one after the other, with the connection's index from 0.
  explicit WireServer(std::function<void(int fd, int index)> script, int connections = 1) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listenFd_, 4);
    socklen_t length = sizeof sa;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &length);
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this, script = std::move(script), connections] {
      for (int index = 0; index < connections; ++index) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        posio::TuneSocket(fd, 20);
        script(fd, index);
        ::close(fd);
      }
    });
  }
  ~WireServer() { Join(); }

  void Join() {
    if (thread_.joinable()) {
      ::shutdown(listenFd_, SHUT_RDWR);
      thread_.join();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Helpers for scripts.
  static uint32_t ReadU32(int fd) {
    uint8_t b[4] = {};
    int err = 0;
    posio::RecvAll(fd, b, 4, err);
    return GetU32(b);
  }
  static std::vector<uint8_t> ReadBytes(int fd, size_t n) {
    std::vector<uint8_t> bytes(n);
    int err = 0;
    bytes.resize(posio::RecvAll(fd, bytes.data(), n, err));
    return bytes;
  }
  static void SendU32(int fd, uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    int err = 0;
    posio::SendAll(fd, b, 4, err);
  }
  static void SendBytes(int fd, const std::vector<uint8_t>& bytes) {
    int err = 0;
    posio::SendAll(fd, bytes.data(), bytes.size(), err);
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
  static size_t DrainToEnd(int fd) {
    size_t total = 0;
    char c[256];
    ssize_t n;
    while ((n = ::recv(fd, c, sizeof c, 0)) > 0) total += static_cast<size_t>(n);
    return total;
  }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port on which nothing listens, held for the life of the object so that no other test (or process)
// can start listening on it meanwhile: a connect to it is refused.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t length = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length);
    port_ = ntohs(sa.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};
