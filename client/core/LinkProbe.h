// The echo tests of the link monitor: an ICMP echo over an unprivileged datagram socket where the system allows it,
// otherwise a datagram to the order server's version responder on the port after its handheld port, which answers
// without a session, a thread or a log line on the server (a TCP probe of the handheld port would cost all three).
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
  // What the probe is, for the log: "ICMP echo" or "UDP version probe of port 611".
  virtual std::string Describe() const = 0;
  // True when only the order server can answer the probe (its version responder): the monitor then asks the server
  // whatever other address the settings name.
  virtual bool AsksTheServer() const { return false; }
};

// True when this process may send ICMP echo requests over a datagram socket (net.ipv4.ping_group_range admits it).
bool IcmpEchoAllowed();

std::unique_ptr<ILinkProbe> MakeIcmpEchoProbe();
// The probe of the version responder of a server whose handheld port is `serverPort` (it listens on the next port):
// one datagram of one byte, answered by the two bytes 7 and 0.
std::unique_ptr<ILinkProbe> MakeVersionProbe(std::uint16_t serverPort);
// The ICMP echo when the system allows it, otherwise the version probe.
std::unique_ptr<ILinkProbe> MakeBestLinkProbe(std::uint16_t serverPort);
