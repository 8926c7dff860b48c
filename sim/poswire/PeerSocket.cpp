// Socket steps of the POS peers.
#include "sim/poswire/PeerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/SocketError.h"

namespace poswire {

namespace {

// Zero or fewer seconds wait forever; a timeout sets kTimedOut, and an interrupted poll restarts
// with the full time.
bool WaitFor(int fd, short events, int seconds, int& error) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, seconds > 0 ? seconds * 1000 : -1);
    if (n > 0) return true;
    if (n == 0) {
      error = kTimedOut;
      return false;
    }
    if (errno != EINTR) {
      error = os::LastSocketError();
      return false;
    }
  }
}

bool Resolve(const std::string& host, in_addr& address, int& error) {
  // A dotted IPv4 address is used as given; otherwise the resolver is asked for IPv4 stream
  // addresses and the first one returned is taken.
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    // A resolver success with no result gets the fixed code 11001.
    error = rc != 0 ? os::SocketErrorFromResolver(rc, errno) : 11001;
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

}  // namespace

int ConnectTo(const std::string& host, int port, int seconds, int& error, bool& resolving) {
  error = 0;
  // resolving stays true only when the lookup fails, telling the caller which step broke.
  resolving = true;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  if (!Resolve(host, sa.sin_addr, error)) return -1;
  resolving = false;
  // Non-blocking so that poll can bound the connect by seconds; the socket is made blocking again
  // once connected.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = os::LastSocketError();
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      error = os::LastSocketError();
      ::close(fd);
      return -1;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    // SO_ERROR gives the connect's own result once the socket is writable; a timeout or poll
    // failure has already set error, so it is derived here only while still zero.
    if (!WaitFor(fd, POLLOUT, seconds, error) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 ||
        pending != 0) {
      if (error == 0) error = os::SocketErrorFromErrno(pending != 0 ? pending : errno);
      ::close(fd);
      return -1;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // TCP_NODELAY sends small writes at once instead of holding them back to gather more.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool SendAll(int fd, const void* data, std::size_t size, int& error) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE; a send
    // that returns 0 ends the loop with error 0.
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? os::LastSocketError() : 0;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool RecvExactly(int fd, void* data, std::size_t size, int seconds, int& error) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    // The timeout bounds each wait for more bytes, not the whole read; a closed peer (recv
    // returning 0) gives false with error 0.
    if (!WaitFor(fd, POLLIN, seconds, error)) return false;
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? os::LastSocketError() : 0;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void CloseSocket(int fd) {
  // A negative descriptor, as ConnectTo returns on failure, is ignored.
  if (fd >= 0) ::close(fd);
}

}  // namespace poswire
