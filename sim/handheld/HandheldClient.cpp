// The handheld simulator's connection: plain blocking sockets with a poll-bounded wait before every read.
#include "sim/handheld/HandheldClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

namespace handheld {
namespace {
// The server's session buffer: no reply can be longer.
constexpr std::int32_t kMaxDatagram = 2000000;
}  // namespace

std::vector<char> BuildRequest(const TRequest& request) {
  const std::size_t dataSize = request.data.size() + (request.terminateData ? 1 : 0);
  std::vector<char> bytes(DATAGRAM_HEADER_SIZE + dataSize, 0);
  auto& h = *reinterpret_cast<TDatagramHeader*>(bytes.data());
  h.FullLength = request.fullLength.value_or(static_cast<std::int32_t>(bytes.size()));
  h.CurrLength = request.currLength.value_or(0);
  h.ProtocolNo = request.protocolNo;
  SetDatagramCommand(h, request.command);
  h.Seq = request.seq;
  SetDatagramWaiterNum(h, request.waiter);
  std::memcpy(bytes.data() + DATAGRAM_HEADER_SIZE, request.data.data(), request.data.size());
  return bytes;
}

std::vector<char> BuildEnd() {
  TRequest end;
  end.command = "END";
  end.terminateData = false;
  end.seq = DATAGRAM_SEQ_REPLY;
  end.currLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
  return BuildRequest(end);
}

std::string TReply::DataText() const {
  if (bytes.size() <= DATAGRAM_HEADER_SIZE) return {};
  const char* data = bytes.data() + DATAGRAM_HEADER_SIZE;
  const std::size_t size = bytes.size() - DATAGRAM_HEADER_SIZE;
  return std::string(data, std::find(data, data + size, '\0'));
}

std::string TReply::Describe() const {
  std::ostringstream out;
  if (bytes.size() < DATAGRAM_HEADER_SIZE) {
    out << "short reply of " << bytes.size() << " bytes";
    return out.str();
  }
  const TDatagramHeader& h = Header();
  out << "reply " << Command() << " full=" << h.FullLength << " curr=" << h.CurrLength << " proto=" << h.ProtocolNo
      << " seq=" << static_cast<int>(h.Seq) << " waiter=\"" << WaiterNum() << "\" data=\"" << DataText() << "\"";
  return out.str();
}

THandheldConnection::~THandheldConnection() { Close(); }

THandheldConnection::THandheldConnection(THandheldConnection&& other) noexcept { *this = std::move(other); }

THandheldConnection& THandheldConnection::operator=(THandheldConnection&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_timeoutMs = other.m_timeoutMs;
    m_greeting = std::move(other.m_greeting);
    m_error = std::move(other.m_error);
  }
  return *this;
}

bool THandheldConnection::Connect(const TConnectOptions& options) {
  Close();
  m_timeoutMs = options.timeoutMs;
  m_greeting.clear();

  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(options.port);
  const std::string port = std::to_string(options.port);
  // A dotted address is used as it stands; only a name goes through the resolver.
  if (::inet_pton(AF_INET, options.host.c_str(), &server.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
      m_error = "cannot resolve " + options.host + ": " + ::gai_strerror(rc);
      return false;
    }
    std::memcpy(&server, found->ai_addr, sizeof server);
    ::freeaddrinfo(found);
  }

  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    m_error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!options.sourceAddress.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, options.sourceAddress.c_str(), &local.sin_addr) != 1) {
      m_error = "not an IPv4 address: " + options.sourceAddress;
      Close();
      return false;
    }
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      m_error = "bind " + options.sourceAddress + ": " + std::strerror(errno);
      Close();
      return false;
    }
  }
  if (::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    m_error = "connect " + options.host + ":" + port + ": " + std::strerror(errno);
    Close();
    return false;
  }

  // The greeting is "Connected" or "Connected7", sent in one piece; read until the word is whole.
  char greeting[256];
  std::size_t got = 0;
  while (got < 9) {
    if (!WaitReadable()) return false;
    const ssize_t n = ::recv(m_fd, greeting + got, sizeof greeting - got, 0);
    if (n <= 0) {
      m_error = n == 0 ? "closed before the greeting" : std::string("greeting: ") + std::strerror(errno);
      Close();
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  m_greeting.assign(greeting, got);
  return true;
}

bool THandheldConnection::WaitReadable() {
  pollfd p{m_fd, POLLIN, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, m_timeoutMs);
    if (rc > 0) return true;
    if (rc < 0 && errno == EINTR) continue;
    m_error = rc == 0 ? "timed out waiting for the server" : std::string("poll: ") + std::strerror(errno);
    return false;
  }
}

bool THandheldConnection::ReadExactly(char* bytes, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (!WaitReadable()) return false;
    const ssize_t n = ::recv(m_fd, bytes + got, size - got, 0);
    if (n == 0) {
      m_error = "closed by the server";
      return false;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      m_error = std::string("recv: ") + std::strerror(errno);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool THandheldConnection::SendRaw(const void* bytes, std::size_t size) {
  if (m_fd < 0) {
    m_error = "not connected";
    return false;
  }
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_error = std::string("send: ") + std::strerror(errno);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool THandheldConnection::SendInPieces(const std::vector<char>& bytes, const std::vector<std::size_t>& pieces,
                                       int pauseMs) {
  std::size_t offset = 0;
  for (const std::size_t piece : pieces) {
    const std::size_t size = std::min(piece, bytes.size() - offset);
    if (!SendRaw(bytes.data() + offset, size)) return false;
    offset += size;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return offset == bytes.size() || SendRaw(bytes.data() + offset, bytes.size() - offset);
}

std::optional<TReply> THandheldConnection::Receive() {
  if (m_fd < 0) {
    m_error = "not connected";
    return std::nullopt;
  }
  TReply reply;
  reply.bytes.resize(DATAGRAM_HEADER_SIZE);
  if (!ReadExactly(reply.bytes.data(), DATAGRAM_HEADER_SIZE)) return std::nullopt;
  const std::int32_t full = reply.Header().FullLength;
  if (full > kMaxDatagram) {
    m_error = "the server announced " + std::to_string(full) + " bytes, more than any datagram holds";
    return std::nullopt;
  }
  if (full > static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE)) {
    reply.bytes.resize(static_cast<std::size_t>(full));
    if (!ReadExactly(reply.bytes.data() + DATAGRAM_HEADER_SIZE, reply.bytes.size() - DATAGRAM_HEADER_SIZE))
      return std::nullopt;
  }
  return reply;
}

std::optional<TReply> THandheldConnection::Request(const TRequest& request) {
  if (!Send(request)) return std::nullopt;
  return Receive();
}

bool THandheldConnection::WaitClosed() {
  if (m_fd < 0) return true;
  char byte;
  for (;;) {
    if (!WaitReadable()) return false;
    const ssize_t n = ::recv(m_fd, &byte, 1, 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) {
      Close();
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m_error = std::string("recv: ") + std::strerror(errno);
      return false;
    }
    m_error = "the server sent more bytes instead of closing";
    return false;
  }
}

std::optional<std::size_t> THandheldConnection::ReadUntilClosed() {
  if (m_fd < 0) return std::nullopt;
  std::vector<char> chunk(1 << 16);
  std::size_t total = 0;
  for (;;) {
    if (!WaitReadable()) return std::nullopt;
    const ssize_t n = ::recv(m_fd, chunk.data(), chunk.size(), 0);
    if (n == 0) {
      Close();
      return total;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      m_error = std::string("recv: ") + std::strerror(errno);
      return std::nullopt;
    }
    total += static_cast<std::size_t>(n);
  }
}

void THandheldConnection::End() {
  const std::vector<char> end = BuildEnd();
  SendRaw(end);
  Close();
}

void THandheldConnection::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

}  // namespace handheld
