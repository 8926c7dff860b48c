// ICMP echo over a datagram socket, or a TCP connection attempt, each bounded by a time-out.
#include "client/core/LinkProbe.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

bool ToSockaddr(const std::string& address, std::uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

// Milliseconds left until `deadline`, never below 0.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

class TIcmpEchoProbe : public ILinkProbe {
 public:
  ~TIcmpEchoProbe() override { Close(); }

  bool Open() override {
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    return fd_ >= 0;
  }

  bool Try(const std::string& address, int timeoutMs) override {
    sockaddr_in to{};
    if (fd_ < 0 || !ToSockaddr(address, 0, to)) return false;
    // Echo request with 32 zero bytes; the kernel sets the identifier and the checksum of a datagram ICMP socket.
    unsigned char packet[sizeof(icmphdr) + 32] = {};
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(++sequence_);
    std::memcpy(packet, &header, sizeof header);
    if (sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    unsigned char reply[896];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, MsLeft(deadline)) <= 0) return false;
      ssize_t n = recv(fd_, reply, sizeof reply, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < static_cast<ssize_t>(sizeof(icmphdr))) return false;
      icmphdr got{};
      std::memcpy(&got, reply, sizeof got);
      // A late reply to an earlier try is skipped.
      if (got.type == ICMP_ECHOREPLY && got.un.echo.sequence == htons(sequence_)) return true;
    }
  }

  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string Describe() const override { return "ICMP echo"; }

 private:
  int fd_ = -1;
  std::uint16_t sequence_ = 0;
};

class TTcpProbe : public ILinkProbe {
 public:
  explicit TTcpProbe(std::uint16_t port) : port_(port) {}

  bool Open() override { return true; }

  bool Try(const std::string& address, int timeoutMs) override {
    sockaddr_in to{};
    if (!ToSockaddr(address, port_, to)) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      answered = true;
    } else if (errno == ECONNREFUSED) {
      answered = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, timeoutMs) > 0) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        answered = error == 0 || error == ECONNREFUSED;
      }
    }
    // Reset rather than close politely: one probe a second must not leave connections waiting in TIME_WAIT.
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    return answered;
  }

  void Close() override {}

  std::string Describe() const override { return "TCP probe of port " + std::to_string(port_); }

 private:
  std::uint16_t port_;
};

}  // namespace

bool IcmpEchoAllowed() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<ILinkProbe> MakeIcmpEchoProbe() { return std::make_unique<TIcmpEchoProbe>(); }

std::unique_ptr<ILinkProbe> MakeTcpProbe(std::uint16_t port) { return std::make_unique<TTcpProbe>(port); }

std::unique_ptr<ILinkProbe> MakeBestLinkProbe(std::uint16_t port) {
  if (IcmpEchoAllowed()) return MakeIcmpEchoProbe();
  return MakeTcpProbe(port);
}
