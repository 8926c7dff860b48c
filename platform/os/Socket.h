// Basic TCP and UDP socket stuff made a bit less boring: every socket system call of the system is made here once,
// each wait bounded by a deadline and wakeable by a cancel handle, each failure leaving its socket error code and
// text beside the result, so that no caller repeats the errno dance.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The moment a socket wait gives up. One deadline can span several calls, so that a record read in pieces has one
// bound for the whole of it rather than one per piece.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // `ms` from now; a negative `ms` never passes.
  static Deadline In(int ms);
  static Deadline Never() { return Deadline(); }
  static Deadline At(Clock::time_point at);

  bool IsNever() const { return m_Never; }
  bool Passed() const;
  // Milliseconds left, rounded up (0 once passed); -1 for a deadline that never passes.
  int MsLeft() const;
  // The earlier of the two.
  Deadline Earlier(const Deadline& other) const;

 private:
  Deadline() = default;
  bool m_Never = true;
  Clock::time_point m_At{};
};

// A cancel handle: Cancel() from any thread wakes every wait that was given this handle, and every later wait with
// it fails at once, until Reset(). A watchdog or a stopping server ends the calls it guards this way instead of
// closing a socket under another thread's feet.
class SocketCancel {
 public:
  SocketCancel();
  ~SocketCancel();
  SocketCancel(const SocketCancel&) = delete;
  SocketCancel& operator=(const SocketCancel&) = delete;

  void Cancel();
  bool Cancelled() const;
  void Reset();
  // What waits poll besides their socket; -1 when the system gave no event (then only Cancelled() is seen).
  int WaitHandle() const { return m_Event; }

 private:
  int m_Event = -1;
};

enum class NetFailure {
  None,
  TimedOut,   // the deadline passed (code 10060)
  Cancelled,  // the cancel handle fired (code 10004)
  Closed,     // the peer closed before the bytes asked for had come (code 10054)
  Busy,       // the receiver's queue is full, and a call that must not wait gave up (code 10035)
  Error,      // the system refused the call (its own code)
};

// What a failed socket call leaves for its caller: the kind of failure, the socket error code, and the text of the
// step that failed in the system's form, "connect 10.0.0.5. Error=10061 Connection refused".
struct NetError {
  NetFailure failure = NetFailure::None;
  int code = 0;
  std::string text;

  // The same failure told under the caller's own step name: step + ". Error=" + code + " " + its text.
  std::string Text(std::string_view step) const;
  // The socket error code's English text alone.
  std::string Message() const;
};

// An IPv4 address and port; the address in network byte order as the socket library hands it out.
struct NetAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;

  static NetAddress Any(std::uint16_t port);
  static NetAddress Loopback(std::uint16_t port);
  static NetAddress Broadcast(std::uint16_t port);
  // Four decimals joined by ".".
  std::string Dotted() const;
  bool operator==(const NetAddress& o) const { return ip == o.ip && port == o.port; }
};

// A dotted IPv4 address as it stands, or a host name resolved to its first IPv4 address. A name that cannot be
// resolved fails with the resolver's code (11001 "Host not found").
bool ResolveIPv4(const std::string& host, std::uint16_t port, NetAddress& out, NetError* err = nullptr);

// One socket, owned: closed when the value goes. The calls that wait take a deadline and an optional cancel handle;
// a call on a socket that is not open fails with code 10038.
class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // A TCP connection to `to`, made within the deadline, from the local address `from` when given. Failure gives an
  // invalid socket.
  static Socket Connect(const NetAddress& to, Deadline deadline, const SocketCancel* cancel = nullptr,
                        NetError* err = nullptr, const NetAddress* from = nullptr);
  // The same to a host name or dotted address (resolved first; the error names the step "connect " + host).
  static Socket Connect(const std::string& host, std::uint16_t port, Deadline deadline,
                        const SocketCancel* cancel = nullptr, NetError* err = nullptr);
  // A TCP connection to `to` begun and not waited for: the socket stays in the system's hands while it is made (or
  // never is, for a peer whose queue is full). Failure to begin gives an invalid socket.
  static Socket ConnectPending(const NetAddress& to, NetError* err = nullptr);
  // A TCP socket listening on `at` (port 0 takes a free one), the address reusable at once.
  static Socket Listen(const NetAddress& at, int backlog, NetError* err = nullptr);
  // A TCP socket bound to `at` (port 0 takes a free one) and not listening: it holds the port, so that a connect
  // to it is refused and nobody else can listen there while it lives.
  static Socket Bound(const NetAddress& at, NetError* err = nullptr);
  // A UDP socket, bound to `at` when given (the address reusable at once).
  static Socket Udp(const NetAddress* at = nullptr, NetError* err = nullptr);
  // A datagram socket for ICMP echo, where the system lets unprivileged programs have one.
  static Socket IcmpEcho(NetError* err = nullptr);
  // The two ends of a local stream, for programs that feed a reader without a network.
  static bool Pair(Socket& a, Socket& b, NetError* err = nullptr);
  // A datagram socket between the system's own processes on this machine, under an abstract name (nothing left on
  // disk when its owner dies): bound to `name` when one is given, so that others can send to it. A name another
  // socket holds is refused (code 10048).
  static Socket LocalDatagram(const std::string& name = {}, NetError* err = nullptr);

  // Takes over a handle the system gave to other code, and gives it back: for code that keeps its connections by
  // their handle numbers.
  static Socket Adopt(int handle) { return Socket(handle); }
  int Release() {
    const int handle = m_Fd;
    m_Fd = -1;
    return handle;
  }

  bool Valid() const { return m_Fd >= 0; }
  // The system's handle number, for log lines that name a connection.
  int Handle() const { return m_Fd; }
  void Close();

  // The next connection waiting on a listening socket, within the deadline; `peer` gets its address.
  Socket Accept(NetAddress* peer, Deadline deadline, const SocketCancel* cancel = nullptr,
                NetError* err = nullptr) const;

  // Sends every byte within the deadline; `sent` (when given) gets how many went out, also on failure.
  bool SendAll(const void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel = nullptr,
               NetError* err = nullptr, std::size_t* sent = nullptr) const;
  // Receives exactly `size` bytes within the deadline; `got` (when given) gets how many came, also on failure.
  bool RecvExactly(void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel = nullptr,
                   NetError* err = nullptr, std::size_t* got = nullptr) const;
  // Receives what has come, at most `size` bytes, waiting within the deadline for the first: the count (> 0), 0
  // when the peer has closed, -1 on failure.
  long RecvSome(void* data, std::size_t size, Deadline deadline, const SocketCancel* cancel = nullptr,
                NetError* err = nullptr) const;
  // Waits until there is something to read (or the peer's end) within the deadline.
  bool WaitReadable(Deadline deadline, const SocketCancel* cancel = nullptr, NetError* err = nullptr) const;
  // An idle connection that has anything to read (an end, a reset, stray bytes) is no longer usable.
  bool PeerHasDropped() const;

  // One datagram to `to`; the whole datagram or nothing.
  bool SendTo(const NetAddress& to, const void* data, std::size_t size, NetError* err = nullptr) const;
  // One datagram to the local socket named `name`, never waiting: false when nobody holds the name (code 10061),
  // and a Busy failure when its owner is alive but has not read what it was sent before.
  bool SendToLocal(const std::string& name, const void* data, std::size_t size, NetError* err = nullptr) const;
  // One datagram within the deadline, at most `size` bytes of it kept: its whole length (more than `size` when the
  // rest was cut off), or -1 on failure.
  long RecvFrom(void* data, std::size_t size, NetAddress* from, Deadline deadline,
                const SocketCancel* cancel = nullptr, NetError* err = nullptr) const;

  // No more sending: the peer reads the end of the stream after what was sent.
  void ShutdownWrite() const;
  // Makes the calls of other threads on this socket return (their next read sees the end). Thread-safe.
  void ShutdownBoth() const;
  // Closing sends a reset instead of the orderly end, and leaves no connection waiting in the system.
  void ResetOnClose() const;
  void SetNoDelay() const;
  void SetBroadcast(bool on) const;
  void SetReceiveBuffer(int bytes) const;
  // The address the socket is bound to (its port after a bind to port 0).
  NetAddress LocalAddress() const;

 private:
  explicit Socket(int fd) : m_Fd(fd) {}
  int m_Fd = -1;
};

// Binds `socket` to `at` as the system binds by default, the address not shared: a port another socket holds is
// refused (code 10048). Socket::Listen and Socket::Udp share theirs; a sender that must be its port's one owner, as
// the kitchen display sender is, binds this way.
bool Bind(const Socket& socket, const NetAddress& at, NetError* err = nullptr);

}  // namespace os
