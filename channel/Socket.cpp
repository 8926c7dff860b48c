// Socket calls of the channel, each wrapped once so that callers see a status and a result code.
#include "channel/Socket.h"

#include <charconv>
#include <string>

#include "channel/Frame.h"
#include "platform/os/Socket.h"

namespace marrow {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool ParsePort(std::string_view text, uint16_t& port) {
    text = TrimBlanks(text);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

// The channel keeps its connection by handle number (the packet channel's functions pass it around); the socket
// layer is lent the handle for each call.
Connection ConnectTo(std::string_view address, int32_t addressError) {
    Connection c;
    const size_t colon = address.find(':');
    uint16_t port = 0;
    os::NetAddress to;
    if (colon == std::string_view::npos || !ParsePort(address.substr(colon + 1), port) ||
        !os::ResolveIPv4(std::string(address.substr(0, colon)), port, to)) {
        c.error = addressError;
        return c;
    }
    os::NetError err;
    os::Socket s = os::Socket::Connect(to, os::Deadline::Never(), nullptr, &err);
    if (!s.Valid()) {
        c.error = err.code;
        return c;
    }
    c.fd = s.Release();
    return c;
}

void CloseSocket(int fd) {
    if (fd >= 0)
        os::Socket::Adopt(fd).Close();
}

// Each receive waits at most kReceiveTimeoutMs for the card server.
bool RecvAll(int fd, uint8_t* p, size_t n) {
    os::Socket s = os::Socket::Adopt(fd);
    const bool ok = s.RecvExactly(p, n, os::Deadline::In(kReceiveTimeoutMs));
    s.Release();
    return ok;
}

// A peer that has gone away must fail the send, not end the process that loaded us: the socket layer never raises
// the broken-pipe signal.
bool SendAll(int fd, const uint8_t* p, size_t n) {
    os::Socket s = os::Socket::Adopt(fd);
    const bool ok = s.SendAll(p, n, os::Deadline::Never());
    s.Release();
    return ok;
}

bool ReceiveFrame(int fd, uint8_t* frame, size_t& len) {
    if (!RecvAll(fd, frame, 2))
        return false;
    len = FrameLength(frame);
    if (len < kFrameMin || len > kFrameMax)
        return false;
    return RecvAll(fd, frame + 2, len - 2);
}

}  // namespace marrow
