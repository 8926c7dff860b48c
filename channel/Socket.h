// Blocking TCP helpers for the channel: connect to "host:port", and receive or send exactly n bytes or one frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace marrow {

constexpr int kReceiveTimeoutMs = 5000;

// Outcome of opening a connection: the socket, or the result code for the caller.
struct Connection {
    int fd = -1;
    int32_t error = 0;
};

// Parses "host:port" (port after the first ':', blanks trimmed, decimal), resolves the host (dotted IPv4 or a
// name, its first IPv4 address), sets the receive time-out and connects. An address that cannot be used gives
// addressError; a failed socket or connect the socket error code of the system.
Connection ConnectTo(std::string_view address, int32_t addressError);

void CloseSocket(int fd);

bool RecvAll(int fd, uint8_t* p, size_t n);
bool SendAll(int fd, const uint8_t* p, size_t n);

// Receives one frame (length 3 to 4,096) into frame; len is its total length.
bool ReceiveFrame(int fd, uint8_t* frame, size_t& len);

}  // namespace marrow
