// The echo tests of the link monitor: an ICMP echo over an unprivileged datagram socket where the system allows it,
// otherwise a TCP probe of the server's port (a connection accepted or refused both show that the host answers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ILinkProbe {
 public:
  virtual ~ILinkProbe() = default;
  // Opens what the probe needs; false when it cannot (the echo test then fails with -2).
  virtual bool Open() = 0;
  // One try against an IPv4 address in dotted form: true when an answer came within `timeoutMs`.
  virtual bool Try(const std::string& address, int timeoutMs) = 0;
  virtual void Close() = 0;
  // What the probe is, for the log: "ICMP echo" or "TCP probe of port 610".
  virtual std::string Describe() const = 0;
};

// True when this process may send ICMP echo requests over a datagram socket (net.ipv4.ping_group_range admits it).
bool IcmpEchoAllowed();

std::unique_ptr<ILinkProbe> MakeIcmpEchoProbe();
std::unique_ptr<ILinkProbe> MakeTcpProbe(std::uint16_t port);
// The ICMP echo when the system allows it, otherwise the TCP probe of `port`.
std::unique_ptr<ILinkProbe> MakeBestLinkProbe(std::uint16_t port);
