// The socket calls of the whole system, made once: waits by poll() against a deadline and a cancel event, the
// calls themselves never blocking, every errno turned into the system's socket error code and text here.
#include "platform/os/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/os/SocketError.h"

namespace os {
namespace {

constexpr int kInterrupted = 10004;
constexpr int kWouldBlock = 10035;
constexpr int kNotSocket = 10038;
constexpr int kReset = 10054;
constexpr int kTimedOut = 10060;

void Set(NetError* err, NetFailure failure, int code, std::string_view step) {
  if (err == nullptr) return;
  err->failure = failure;
  err->code = code;
  err->text = std::string(step) + SocketErrorText(code);
}

void SetErrno(NetError* err, std::string_view step, int savedErrno) {
  Set(err, NetFailure::Error, SocketErrorFromErrno(savedErrno), step);
}

void Clear(NetError* err) {
  if (err == nullptr) return;
  err->failure = NetFailure::None;
  err->code = 0;
  err->text.clear();
}

sockaddr_in ToSockaddr(const NetAddress& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = a.ip;
  sa.sin_port = htons(a.port);
  return sa;
}

NetAddress FromSockaddr(const sockaddr_in& sa) { return NetAddress{sa.sin_addr.s_addr, ntohs(sa.sin_port)}; }

// Waits for `events` on fd until the deadline or the cancel event. True when the socket is ready (its error, if
// any, then shows in the call that follows).
bool WaitFor(int fd, short events, const Deadline& deadline, const SocketCancel* cancel, NetError* err,
             std::string_view step) {
  if (fd < 0) {
    Set(err, NetFailure::Error, kNotSocket, step);
    return false;
  }
  for (;;) {
    if (cancel != nullptr && cancel->Cancelled()) {
      Set(err, NetFailure::Cancelled, kInterrupted, step);
      return false;
    }
    pollfd fds[2] = {{fd, events, 0}, {cancel != nullptr ? cancel->WaitHandle() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, deadline.MsLeft());
    if (ready < 0) {
      if (errno == EINTR) continue;
      SetErrno(err, step, errno);
      return false;
    }
    if (fds[1].revents != 0 || (cancel != nullptr && cancel->Cancelled())) {
      Set(err, NetFailure::Cancelled, kInterrupted, step);
      return false;
    }
    if (fds[0].revents != 0) return true;
    if (deadline.Passed()) {
      Set(err, NetFailure::TimedOut, kTimedOut, step);
      return false;
    }
  }
}

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

// How a call that may have to wait begins: by waiting, where it usually must (a receive is mostly a wait for the
// peer's answer), or by trying, where it usually need not (a send has room; an accept follows a poll of the
// caller's own), which saves a poll. A call given a cancel handle always waits first, so that the handle is seen.
enum class Begin { Waiting, Trying };

// Runs `call`, one system call that never blocks (its count, or -1 with errno), until it does not ask to be
// waited for, waiting for `events` within the deadline in between.
template <typename Call>
long WhenReady(int fd, short events, Begin begin, const Deadline& deadline, const SocketCancel* cancel,
               NetError* err, std::string_view step, Call call) {
  if (fd < 0) {
    Set(err, NetFailure::Error, kNotSocket, step);
    return -1;
  }
  for (bool wait = begin == Begin::Waiting || cancel != nullptr;; wait = true) {
    if (wait && !WaitFor(fd, events, deadline, cancel, err, step)) return -1;
    const ssize_t n = call();
    if (n >= 0) {
      Clear(err);
      return static_cast<long>(n);
    }
    if (!WouldBlock(errno)) {
      SetErrno(err, step, errno);
      return -1;
    }
  }
}

// Moves a whole record by as many calls of `some` (offset, bytes left) as it takes: each returns how many it
// moved, 0 for the peer's end (told as a reset) or -1 for a failure it has set in err. `moved` gets the count, also
// on failure.
template <typename Some>
bool Whole(std::size_t size, NetError* err, std::size_t* moved, std::string_view step, Some some) {
  std::size_t done = 0;
  long n = 1;
  while (done < size && (n = some(done, size - done)) > 0) done += static_cast<std::size_t>(n);
  if (n == 0) Set(err, NetFailure::Closed, kReset, step);
  if (moved != nullptr) *moved = done;
  if (done == size) Clear(err);
  return done == size;
}

long SendSome(int fd, const char* bytes, std::size_t size, const Deadline& deadline, const SocketCancel* cancel,
              NetError* err) {
  return WhenReady(fd, POLLOUT, Begin::Trying, deadline, cancel, err, "send",
                   [&] { return ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT); });
}

void SetOption(int fd, int level, int name, int value) { ::setsockopt(fd, level, name, &value, sizeof value); }

// A new socket of `type` (the system's flags included), or an invalid one with the step "Create socket" in err.
Socket Open(int type, int protocol, NetError* err, int family = AF_INET) {
  Socket s = Socket::Adopt(::socket(family, type | SOCK_CLOEXEC, protocol));
  if (!s.Valid()) SetErrno(err, "Create socket", errno);
  return s;
}

// Binds without touching err on success, so that the step that follows the bind ends the call's report.
bool BindStep(const Socket& s, const NetAddress& at, NetError* err, std::string_view step) {
  if (!s.Valid()) {
    Set(err, NetFailure::Error, kNotSocket, step);
    return false;
  }
  const sockaddr_in sa = ToSockaddr(at);
  if (::bind(s.Handle(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
  SetErrno(err, step, errno);
  return false;
}

// A socket of `type` bound to `at`, the address reusable at once when `reuse`; invalid on failure.
Socket OpenBound(int type, const NetAddress& at, bool reuse, NetError* err) {
  Socket s = Open(type, 0, err);
  if (!s.Valid()) return s;
  if (reuse) SetOption(s.Handle(), SOL_SOCKET, SO_REUSEADDR, 1);
  if (!BindStep(s, at, err, "bind")) return Socket();
  Clear(err);
  return s;
}

// The address of an abstract local socket: a zero byte, then the name (cut to what the address holds). `length` gets
// the address length to pass to the call.
sockaddr_un AbstractAddress(const std::string& name, socklen_t& length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::size_t size = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), size);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  return addr;
}

// One datagram to an address, whole or not at all; a full queue of a call that may not wait is told as Busy.
bool SendDatagram(int fd, const void* data, std::size_t size, int flags, const sockaddr* to, socklen_t length,
                  NetError* err) {
  ssize_t n;
  do {
    n = ::sendto(fd, data, size, flags | MSG_NOSIGNAL, to, length);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) {
    Clear(err);
    return true;
  }
  if (WouldBlock(errno)) {
    Set(err, NetFailure::Busy, kWouldBlock, "sendto");
  } else {
    SetErrno(err, "sendto", errno);
  }
  return false;
}

}  // namespace

// ---- Deadline ----

Deadline Deadline::In(int ms) {
  if (ms < 0) return Never();
  return At(Clock::now() + std::chrono::milliseconds(ms));
}

Deadline Deadline::At(Clock::time_point at) {
  Deadline d;
  d.m_Never = false;
  d.m_At = at;
  return d;
}

bool Deadline::Passed() const { return !m_Never && Clock::now() >= m_At; }

int Deadline::MsLeft() const {
  if (m_Never) return -1;
  const auto left = m_At - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

Deadline Deadline::Earlier(const Deadline& other) const {
  if (m_Never) return other;
  if (other.m_Never) return *this;
  return m_At <= other.m_At ? *this : other;
}

// ---- SocketCancel ----

SocketCancel::SocketCancel() : m_Event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketCancel::~SocketCancel() {
  if (m_Event >= 0) ::close(m_Event);
}

void SocketCancel::Cancel() {
  if (m_Event < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_Event, &one, sizeof one);
}

bool SocketCancel::Cancelled() const {
  if (m_Event < 0) return false;
  pollfd p{m_Event, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void SocketCancel::Reset() {
  if (m_Event < 0) return;
  std::uint64_t value;
  [[maybe_unused]] const ssize_t n = ::read(m_Event, &value, sizeof value);
}

// ---- NetError, NetAddress ----

std::string NetError::Text(std::string_view step) const { return std::string(step) + SocketErrorText(code); }

std::string NetError::Message() const { return SocketErrorMessage(code); }

NetAddress NetAddress::Any(std::uint16_t port) { return NetAddress{htonl(INADDR_ANY), port}; }
NetAddress NetAddress::Loopback(std::uint16_t port) { return NetAddress{htonl(INADDR_LOOPBACK), port}; }
NetAddress NetAddress::Broadcast(std::uint16_t port) { return NetAddress{htonl(INADDR_BROADCAST), port}; }

std::string NetAddress::Dotted() const {
  const auto* b = reinterpret_cast<const unsigned char*>(&ip);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

bool ResolveIPv4(const std::string& host, std::uint16_t port, NetAddress& out, NetError* err) {
  out.port = port;
  in_addr dotted{};
  if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
    out.ip = dotted.s_addr;
    Clear(err);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const int savedErrno = errno;
  if (rc != 0 || found == nullptr) {
    if (found != nullptr) ::freeaddrinfo(found);
    Set(err, NetFailure::Error, rc != 0 ? SocketErrorFromResolver(rc, savedErrno) : 11001, "gethostbyname " + host);
    return false;
  }
  out.ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  Clear(err);
  return true;
}

// ---- Socket ----

Socket::~Socket() { Close(); }

Socket::Socket(Socket&& other) noexcept : m_Fd(other.m_Fd) { other.m_Fd = -1; }

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    m_Fd = other.m_Fd;
    other.m_Fd = -1;
  }
  return *this;
}

void Socket::Close() {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
}

Socket Socket::Connect(const NetAddress& to, Deadline deadline, const SocketCancel* cancel, NetError* err,
                       const NetAddress* from) {
  const std::string step = "connect " + to.Dotted();
  Socket s = Open(SOCK_STREAM | SOCK_NONBLOCK, 0, err);
  if (!s.Valid()) return s;
  if (from != nullptr && !BindStep(s, *from, err, "bind " + from->Dotted())) return Socket();
  const sockaddr_in sa = ToSockaddr(to);
  if (::connect(s.m_Fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      SetErrno(err, step, errno);
      return Socket();
    }
    if (!WaitFor(s.m_Fd, POLLOUT, deadline, cancel, err, step)) return Socket();
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(s.m_Fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
      SetErrno(err, step, error);
      return Socket();
    }
  }
  // The calls that follow wait by poll() and never block, so the socket goes back to blocking for code that
  // reads it with a plain call of its own (none in the system, but a child process may inherit it).
  ::fcntl(s.m_Fd, F_SETFL, ::fcntl(s.m_Fd, F_GETFL, 0) & ~O_NONBLOCK);
  Clear(err);
  return s;
}

Socket Socket::Connect(const std::string& host, std::uint16_t port, Deadline deadline, const SocketCancel* cancel,
                       NetError* err) {
  NetAddress to;
  if (!ResolveIPv4(host, port, to, err)) return Socket();
  Socket s = Connect(to, deadline, cancel, err);
  if (!s.Valid() && err != nullptr && err->code != 0 && err->text.rfind("connect ", 0) == 0)
    err->text = err->Text("connect " + host);
  return s;
}

Socket Socket::ConnectPending(const NetAddress& to, NetError* err) {
  Socket s = Open(SOCK_STREAM | SOCK_NONBLOCK, 0, err);
  if (!s.Valid()) return s;
  const sockaddr_in sa = ToSockaddr(to);
  if (::connect(s.m_Fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS &&
      errno != EINTR) {
    SetErrno(err, "connect " + to.Dotted(), errno);
    return Socket();
  }
  Clear(err);
  return s;
}

Socket Socket::Listen(const NetAddress& at, int backlog, NetError* err) {
  Socket s = OpenBound(SOCK_STREAM | SOCK_NONBLOCK, at, true, err);
  if (!s.Valid()) return s;
  if (::listen(s.m_Fd, backlog) != 0) {
    SetErrno(err, "listen", errno);
    return Socket();
  }
  return s;
}

Socket Socket::Bound(const NetAddress& at, NetError* err) { return OpenBound(SOCK_STREAM, at, false, err); }

Socket Socket::Udp(const NetAddress* at, NetError* err) {
  if (at != nullptr) return OpenBound(SOCK_DGRAM, *at, true, err);
  Socket s = Open(SOCK_DGRAM, 0, err);
  if (s.Valid()) Clear(err);
  return s;
}

Socket Socket::IcmpEcho(NetError* err) {
  Socket s = Open(SOCK_DGRAM, IPPROTO_ICMP, err);
  if (s.Valid()) Clear(err);
  return s;
}

bool Socket::Pair(Socket& a, Socket& b, NetError* err) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    SetErrno(err, "socketpair", errno);
    return false;
  }
  a = Socket(fds[0]);
  b = Socket(fds[1]);
  Clear(err);
  return true;
}

Socket Socket::LocalDatagram(const std::string& name, NetError* err) {
  Socket s = Open(SOCK_DGRAM, 0, err, AF_UNIX);
  if (!s.Valid()) return s;
  if (!name.empty()) {
    socklen_t length = 0;
    const sockaddr_un addr = AbstractAddress(name, length);
    if (::bind(s.m_Fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
      SetErrno(err, "bind", errno);
      return Socket();
    }
  }
  Clear(err);
  return s;
}

Socket Socket::Accept(NetAddress* peer, Deadline deadline, const SocketCancel* cancel, NetError* err) const {
  sockaddr_in sa{};
  const long fd = WhenReady(m_Fd, POLLIN, Begin::Trying, deadline, cancel, err, "accept", [&] {
    socklen_t size = sizeof sa;
    const int accepted = ::accept4(m_Fd, reinterpret_cast<sockaddr*>(&sa), &size, SOCK_CLOEXEC);
    // Another thread took the connection, or it went before it was taken: wait for the next.
    if (accepted < 0 && (errno == ECONNABORTED || errno == EPROTO)) errno = EAGAIN;
    return accepted;
  });
  if (fd < 0) return Socket();
  if (peer != nullptr) *peer = FromSockaddr(sa);
  return Socket(static_cast<int>(fd));
}

bool Socket::SendAll(const void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel,
                     NetError* err, std::size_t* sent) const {
  const auto* bytes = static_cast<const char*>(data);
  return Whole(size, err, sent, "send", [&](std::size_t done, std::size_t left) {
    return SendSome(m_Fd, bytes + done, left, deadline, cancel, err);
  });
}

bool Socket::RecvExactly(void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel,
                         NetError* err, std::size_t* got) const {
  auto* bytes = static_cast<char*>(data);
  return Whole(size, err, got, "recv", [&](std::size_t done, std::size_t left) {
    return RecvSome(bytes + done, left, deadline, cancel, err);
  });
}

long Socket::RecvSome(void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel,
                      NetError* err) const {
  return WhenReady(m_Fd, POLLIN, Begin::Waiting, deadline, cancel, err, "recv",
                   [&] { return ::recv(m_Fd, data, size, MSG_DONTWAIT); });
}

bool Socket::WaitReadable(Deadline deadline, const SocketCancel* cancel, NetError* err) const {
  if (!WaitFor(m_Fd, POLLIN, deadline, cancel, err, "select")) return false;
  Clear(err);
  return true;
}

bool Socket::PeerHasDropped() const {
  if (m_Fd < 0) return true;
  pollfd p{m_Fd, POLLIN | POLLRDHUP, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n != 0;
}

bool Socket::SendTo(const NetAddress& to, const void* data, std::size_t size, NetError* err) const {
  const sockaddr_in sa = ToSockaddr(to);
  return SendDatagram(m_Fd, data, size, 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa, err);
}

bool Socket::SendToLocal(const std::string& name, const void* data, std::size_t size, NetError* err) const {
  socklen_t length = 0;
  const sockaddr_un addr = AbstractAddress(name, length);
  return SendDatagram(m_Fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr), length, err);
}

long Socket::RecvFrom(void* data, std::size_t size, NetAddress* from, Deadline deadline, const SocketCancel* cancel,
                      NetError* err) const {
  sockaddr_in sa{};
  const long n = WhenReady(m_Fd, POLLIN, Begin::Waiting, deadline, cancel, err, "recvfrom", [&] {
    socklen_t length = sizeof sa;
    return ::recvfrom(m_Fd, data, size, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
  });
  if (n >= 0 && from != nullptr) *from = FromSockaddr(sa);
  return n;
}

void Socket::ShutdownWrite() const {
  if (m_Fd >= 0) ::shutdown(m_Fd, SHUT_WR);
}

void Socket::ShutdownBoth() const {
  if (m_Fd >= 0) ::shutdown(m_Fd, SHUT_RDWR);
}

void Socket::ResetOnClose() const {
  if (m_Fd < 0) return;
  const linger reset{1, 0};
  ::setsockopt(m_Fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

void Socket::SetNoDelay() const {
  if (m_Fd >= 0) SetOption(m_Fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

void Socket::SetBroadcast(bool on) const {
  if (m_Fd >= 0) SetOption(m_Fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

void Socket::SetReceiveBuffer(int bytes) const {
  if (m_Fd >= 0) SetOption(m_Fd, SOL_SOCKET, SO_RCVBUF, bytes);
}

NetAddress Socket::LocalAddress() const {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  if (m_Fd < 0 || ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0) return NetAddress{};
  return FromSockaddr(sa);
}

bool Bind(const Socket& socket, const NetAddress& at, NetError* err) {
  if (!BindStep(socket, at, err, "bind")) return false;
  Clear(err);
  return true;
}

}  // namespace os
