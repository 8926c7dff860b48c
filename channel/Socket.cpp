// Socket calls of the channel, each wrapped once so that callers see a status and a result code.
#include "channel/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "channel/Frame.h"
#include "platform/os/SocketError.h"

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

bool ResolveHost(const std::string& host, in_addr& out) {
    if (inet_pton(AF_INET, host.c_str(), &out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

Connection ConnectTo(std::string_view address, int32_t addressError) {
    Connection c;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        c.error = os::SocketErrorFromErrno(errno);
        return c;
    }
    const size_t colon = address.find(':');
    uint16_t port = 0;
    in_addr host{};
    if (colon == std::string_view::npos || !ParsePort(address.substr(colon + 1), port) ||
        !ResolveHost(std::string(address.substr(0, colon)), host)) {
        ::close(fd);
        c.error = addressError;
        return c;
    }
    timeval timeout{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = host;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        c.error = os::SocketErrorFromErrno(errno);
        ::close(fd);
        return c;
    }
    c.fd = fd;
    return c;
}

void CloseSocket(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool RecvAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const uint8_t* p, size_t n) {
    // MSG_NOSIGNAL: a peer that has gone away must fail the send, not end the process that loaded us.
    while (n > 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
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
