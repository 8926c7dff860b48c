// The few socket steps the POS peers take, each with its socket error code (10061 and the like) for the caller's
// text. Kept to this one spot until the system's own socket module takes them over.
#pragma once

#include <cstddef>
#include <string>

namespace poswire {

inline constexpr int kTimedOut = 10060;

// A TCP connection to host (dotted IPv4 or a name) and port, within `seconds`; -1 with the error code otherwise
// (11001 and the like for a name that does not resolve: `resolving` is then set).
int ConnectTo(const std::string& host, int port, int seconds, int& error, bool& resolving);
// Every byte or false with the error code (0: the peer has closed). Never raises SIGPIPE.
bool SendAll(int fd, const void* data, std::size_t size, int& error);
// Exactly `size` bytes within `seconds` of quiet (0: no limit); false with the error code (0: the peer closed first,
// 10060: the time ran out).
bool RecvExactly(int fd, void* data, std::size_t size, int seconds, int& error);
void CloseSocket(int fd);

}  // namespace poswire
