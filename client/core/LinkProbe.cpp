// ICMP echo over a datagram socket, or a datagram to the server's version responder, each bounded by a time-out.
#include "client/core/LinkProbe.h"

#include <netinet/ip_icmp.h>

#include <cstring>

#include "platform/os/Socket.h"

namespace {

class TIcmpEchoProbe : public ILinkProbe {
 public:
  bool Open() override {
    socket_ = os::Socket::IcmpEcho();
    return socket_.Valid();
  }

  bool Try(const std::string& address, int timeoutMs) override {
    os::NetAddress to;
    if (!socket_.Valid() || !os::ResolveIPv4(address, 0, to)) return false;
    // Echo request with 32 zero bytes; the kernel sets the identifier and the checksum of a datagram ICMP socket.
    unsigned char packet[sizeof(icmphdr) + 32] = {};
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(++sequence_);
    std::memcpy(packet, &header, sizeof header);
    if (!socket_.SendTo(to, packet, sizeof packet)) return false;
    const os::Deadline deadline = os::Deadline::In(timeoutMs);
    unsigned char reply[896];
    for (;;) {
      const long n = socket_.RecvFrom(reply, sizeof reply, nullptr, deadline);
      if (n < static_cast<long>(sizeof(icmphdr))) return false;
      icmphdr got{};
      std::memcpy(&got, reply, sizeof got);
      // A late reply to an earlier try is skipped.
      if (got.type == ICMP_ECHOREPLY && got.un.echo.sequence == htons(sequence_)) return true;
    }
  }

  void Close() override { socket_.Close(); }

  std::string Describe() const override { return "ICMP echo"; }

 private:
  os::Socket socket_;
  std::uint16_t sequence_ = 0;
};

class TVersionProbe : public ILinkProbe {
 public:
  explicit TVersionProbe(std::uint16_t serverPort) : port_(static_cast<std::uint16_t>(serverPort + 1)) {}

  bool Open() override {
    socket_ = os::Socket::Udp();
    return socket_.Valid();
  }

  bool Try(const std::string& address, int timeoutMs) override {
    os::NetAddress to;
    if (!socket_.Valid() || !os::ResolveIPv4(address, port_, to)) return false;
    static constexpr unsigned char kProbe[1] = {0};
    if (!socket_.SendTo(to, kProbe, sizeof kProbe)) return false;
    const os::Deadline deadline = os::Deadline::In(timeoutMs);
    for (;;) {
      unsigned char answer[8];
      os::NetAddress from;
      const long n = socket_.RecvFrom(answer, sizeof answer, &from, deadline);
      if (n < 0) return false;
      // Only the responder's own answer counts; a stray datagram from elsewhere is skipped.
      if (from == to && n == 2 && answer[0] == 7 && answer[1] == 0) return true;
    }
  }

  void Close() override { socket_.Close(); }

  std::string Describe() const override { return "UDP version probe of port " + std::to_string(port_); }
  bool AsksTheServer() const override { return true; }

 private:
  std::uint16_t port_;
  os::Socket socket_;
};

}  // namespace

bool IcmpEchoAllowed() { return os::Socket::IcmpEcho().Valid(); }

std::unique_ptr<ILinkProbe> MakeIcmpEchoProbe() { return std::make_unique<TIcmpEchoProbe>(); }

std::unique_ptr<ILinkProbe> MakeVersionProbe(std::uint16_t serverPort) {
  return std::make_unique<TVersionProbe>(serverPort);
}

std::unique_ptr<ILinkProbe> MakeBestLinkProbe(std::uint16_t serverPort) {
  if (IcmpEchoAllowed()) return MakeIcmpEchoProbe();
  return MakeVersionProbe(serverPort);
}
