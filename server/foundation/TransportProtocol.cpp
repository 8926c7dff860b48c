// Whole-record socket I/O for both ends of the POS transport: the errno dance is done here once.
#include "server/foundation/TransportProtocol.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "platform/os/SocketError.h"

namespace posio {

namespace {

constexpr int kTimedOut = 10060;

// A time-out of SO_RCVTIMEO or SO_SNDTIMEO shows as EAGAIN; the system reports it as a timed-out connection.
int ErrorOfErrno(int err) {
  if (err == EAGAIN || err == EWOULDBLOCK) return kTimedOut;
  return os::SocketErrorFromErrno(err);
}

}  // namespace

bool SendAll(int fd, const void* data, size_t size, int& error, size_t* sent) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const auto* const first = bytes;
  error = 0;
  while (size != 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? ErrorOfErrno(errno) : 0;
      if (sent != nullptr) *sent = static_cast<size_t>(bytes - first);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  if (sent != nullptr) *sent = static_cast<size_t>(bytes - first);
  return true;
}

size_t RecvAll(int fd, void* data, size_t size, int& error) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, bytes + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorOfErrno(errno);
      return done;
    }
    if (n == 0) return done;
    done += static_cast<size_t>(n);
  }
  return done;
}

void TuneSocket(int fd, int seconds) {
  timeval tv{};
  tv.tv_sec = seconds;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool PeerHasDropped(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return true;
  if (n == 0) return false;
  // An idle connection has nothing to read; whatever is there (an end, a reset, stray bytes) makes it unusable.
  return true;
}

}  // namespace posio
