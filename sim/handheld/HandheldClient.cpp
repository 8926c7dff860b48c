// The handheld simulator's connection: every wait for the server bounded by the connection's time-out.
#include "sim/handheld/HandheldClient.h"

#include <algorithm>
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

// The buffer is zero-filled and only data is copied into it, so when terminateData is set the
// extra byte stays zero. With data "abc", dataSize is 4 and FullLength defaults to the header size
// plus 4. fullLength and currLength let a test send lengths that disagree with the bytes.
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

// No data and no terminating byte, so the datagram is exactly the header. FullLength defaults to
// that size and CurrLength is set to the same.
std::vector<char> BuildEnd() {
  TRequest end;
  end.command = "END";
  end.terminateData = false;
  end.seq = DATAGRAM_SEQ_REPLY;
  end.currLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
  return BuildRequest(end);
}

std::string TReply::DataText() const {
  // A reply that holds only the header, or less, has no data text.
  if (bytes.size() <= DATAGRAM_HEADER_SIZE) return {};
  const char* data = bytes.data() + DATAGRAM_HEADER_SIZE;
  const std::size_t size = bytes.size() - DATAGRAM_HEADER_SIZE;
  return std::string(data, std::find(data, data + size, '\0'));
}

std::string TReply::Describe() const {
  std::ostringstream out;
  // This check comes before Header(), which reads a whole header from the bytes.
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

// The members start default-initialized; the move assignment then takes over the other
// connection's socket, time-out, greeting and error.
THandheldConnection::THandheldConnection(THandheldConnection&& other) noexcept { *this = std::move(other); }

THandheldConnection& THandheldConnection::operator=(THandheldConnection&& other) noexcept {
  if (this != &other) {
    m_socket = std::move(other.m_socket);
    m_timeoutMs = other.m_timeoutMs;
    m_greeting = std::move(other.m_greeting);
    m_error = std::move(other.m_error);
  }
  return *this;
}

// Time-outs and closures get fixed wording that scripts can rely on. Any other failure keeps the
// socket layer's text.
void THandheldConnection::Fail(const os::NetError& err) {
  switch (err.failure) {
    case os::NetFailure::TimedOut: m_error = "timed out waiting for the server"; break;
    case os::NetFailure::Closed: m_error = "closed by the server"; break;
    default: m_error = err.text;
  }
}

bool THandheldConnection::Connect(const TConnectOptions& options) {
  // Closing first lets Connect be called again on a used connection, dropping the old socket
  // before the new one opens.
  Close();
  m_timeoutMs = options.timeoutMs;
  m_greeting.clear();

  os::NetError err;
  os::NetAddress server;
  if (!os::ResolveIPv4(options.host, options.port, server, &err)) {
    m_error = "cannot resolve " + options.host + ": " + err.Message();
    return false;
  }
  os::NetAddress local;
  // The source address is resolved with port 0. A failure here is reported as a bad address,
  // without the resolver's text.
  if (!options.sourceAddress.empty() && !os::ResolveIPv4(options.sourceAddress, 0, local)) {
    m_error = "not an IPv4 address: " + options.sourceAddress;
    return false;
  }
  m_socket = os::Socket::Connect(server, Wait(), nullptr, &err, options.sourceAddress.empty() ? nullptr : &local);
  if (!m_socket.Valid()) {
    // Only connect errors are reworded to name the host and port asked for; other errors keep
    // their own text.
    m_error = err.text.rfind("connect ", 0) == 0
                  ? "connect " + options.host + ":" + std::to_string(options.port) + ": " + err.Message()
                  : err.text;
    return false;
  }
  m_socket.SetNoDelay();

  // The greeting is "Connected" or "Connected7", sent in one piece; read until the word is whole.
  char greeting[256];
  std::size_t got = 0;
  // One deadline covers the whole greeting, so several short reads together still wait at most the
  // time-out.
  const os::Deadline deadline = Wait();
  // Nine is the length of "Connected". A longer greeting such as "Connected7" that arrives in the
  // same read is kept whole, up to 256 bytes.
  while (got < 9) {
    const long n = m_socket.RecvSome(greeting + got, sizeof greeting - got, deadline, nullptr, &err);
    if (n <= 0) {
      if (n == 0)
        m_error = "closed before the greeting";
      else
        Fail(err);
      // Only a time-out reported in err leaves the socket open; a closure or any other error
      // closes it.
      if (err.failure != os::NetFailure::TimedOut) Close();
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  m_greeting.assign(greeting, got);
  return true;
}

// Each call starts a new bound from now, so every separate wait gets the full time-out.
os::Deadline THandheldConnection::Wait() const { return os::Deadline::In(m_timeoutMs); }

bool THandheldConnection::ReadExactly(char* bytes, std::size_t size) {
  os::NetError err;
  if (m_socket.RecvExactly(bytes, size, Wait(), nullptr, &err)) return true;
  Fail(err);
  return false;
}

bool THandheldConnection::SendRaw(const void* bytes, std::size_t size) {
  if (!m_socket.Valid()) {
    m_error = "not connected";
    return false;
  }
  os::NetError err;
  // Sends have no bound; only the waits for the server use the time-out.
  if (m_socket.SendAll(bytes, size, os::Deadline::Never(), nullptr, &err)) return true;
  m_error = err.text;
  return false;
}

bool THandheldConnection::SendInPieces(const std::vector<char>& bytes, const std::vector<std::size_t>& pieces,
                                       int pauseMs) {
  std::size_t offset = 0;
  for (const std::size_t piece : pieces) {
    // Each piece is clipped to what is left. For 40 bytes and pieces {10, 50} it sends 10 and then
    // 30, and nothing remains for the final send. The pause follows every piece, the last one
    // included.
    const std::size_t size = std::min(piece, bytes.size() - offset);
    if (!SendRaw(bytes.data() + offset, size)) return false;
    offset += size;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return offset == bytes.size() || SendRaw(bytes.data() + offset, bytes.size() - offset);
}

std::optional<TReply> THandheldConnection::Receive() {
  if (!m_socket.Valid()) {
    m_error = "not connected";
    return std::nullopt;
  }
  TReply reply;
  reply.bytes.resize(DATAGRAM_HEADER_SIZE);
  if (!ReadExactly(reply.bytes.data(), DATAGRAM_HEADER_SIZE)) return std::nullopt;
  const std::int32_t full = reply.Header().FullLength;
  // The length is checked before the buffer grows, so a huge announced length allocates nothing.
  if (full > kMaxDatagram) {
    m_error = "the server announced " + std::to_string(full) + " bytes, more than any datagram holds";
    return std::nullopt;
  }
  // A FullLength no larger than the header, including zero or a negative value, makes the reply
  // the header alone.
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
  if (!m_socket.Valid()) return true;
  char byte;
  os::NetError err;
  const long n = m_socket.RecvSome(&byte, 1, Wait(), nullptr, &err);
  // An end of stream counts as closed, and so does an error with code 10054.
  if (n == 0 || (n < 0 && err.code == 10054)) {
    Close();
    return true;
  }
  m_error = n > 0 ? "the server sent more bytes instead of closing" : err.text;
  // A time-out replaces the raw error text with Fail's fixed wording.
  if (err.failure == os::NetFailure::TimedOut) Fail(err);
  return false;
}

std::optional<std::size_t> THandheldConnection::ReadUntilClosed() {
  if (!m_socket.Valid()) return std::nullopt;
  // Reads in 64 KiB chunks and keeps only the count, so memory use does not grow with the amount
  // read.
  std::vector<char> chunk(1 << 16);
  std::size_t total = 0;
  for (;;) {
    os::NetError err;
    const long n = m_socket.RecvSome(chunk.data(), chunk.size(), Wait(), nullptr, &err);
    if (n == 0) {
      Close();
      return total;
    }
    if (n < 0) {
      Fail(err);
      return std::nullopt;
    }
    total += static_cast<std::size_t>(n);
  }
}

void THandheldConnection::End() {
  const std::vector<char> end = BuildEnd();
  // The socket is closed even when sending END fails.
  SendRaw(end);
  Close();
}

void THandheldConnection::Close() { m_socket.Close(); }

}  // namespace handheld
