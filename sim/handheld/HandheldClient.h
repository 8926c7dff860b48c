// A handheld as the order server sees it: connects, reads the greeting, sends any datagram (well-formed or not, whole or
// in pieces) and reads the reply. Tests, the demo and load runs drive the server through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Datagram.h"
#include "platform/os/Socket.h"

namespace handheld {

struct TConnectOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 610;
  // Local address to connect from, e.g. "127.0.0.7", so one machine can play many handhelds; empty: any.
  std::string sourceAddress;
  // Bound on every wait for the server; a test never hangs longer than this on one step.
  int timeoutMs = 10000;
};

// What a request carries; everything a real handheld would never send can be set too.
struct TRequest {
  std::string command;
  std::string data;               // the data bytes as they are sent
  bool terminateData = true;      // append one zero byte after data, as the handheld does for texts
  std::string waiter;
  std::uint16_t protocolNo = DATA_PROTOCOL_NO;
  std::uint8_t seq = 0;
  std::optional<std::int32_t> fullLength;   // default: the number of bytes sent
  std::optional<std::int32_t> currLength;   // default: 0
};

// The bytes of a request datagram.
std::vector<char> BuildRequest(const TRequest& request);
// The 30-byte END datagram of the handheld.
std::vector<char> BuildEnd();

// A received datagram: its bytes as they arrived, with readers for the header fields.
struct TReply {
  std::vector<char> bytes;

  const TDatagramHeader& Header() const { return *reinterpret_cast<const TDatagramHeader*>(bytes.data()); }
  std::string Command() const { return DatagramCommand(Header()); }
  std::string WaiterNum() const { return DatagramWaiterNum(Header()); }
  // The data as text, up to its first zero byte.
  std::string DataText() const;
  // One line that shows the header and data, for the command-line program and test messages.
  std::string Describe() const;
};

class THandheldConnection {
 public:
  THandheldConnection() = default;
  ~THandheldConnection();
  THandheldConnection(THandheldConnection&& other) noexcept;
  THandheldConnection& operator=(THandheldConnection&& other) noexcept;
  THandheldConnection(const THandheldConnection&) = delete;
  THandheldConnection& operator=(const THandheldConnection&) = delete;

  // Connects and reads the greeting; false with LastError() set when either fails.
  bool Connect(const TConnectOptions& options);
  const std::string& Greeting() const { return m_greeting; }
  bool IsOpen() const { return m_socket.Valid(); }
  const std::string& LastError() const { return m_error; }

  // Sends bytes as they stand.
  bool SendRaw(const void* bytes, std::size_t size);
  bool SendRaw(const std::vector<char>& bytes) { return SendRaw(bytes.data(), bytes.size()); }
  // Sends bytes in pieces of the given sizes (the rest as a last piece), pausing between them so that the server
  // sees separate arrivals.
  bool SendInPieces(const std::vector<char>& bytes, const std::vector<std::size_t>& pieces, int pauseMs = 50);
  bool Send(const TRequest& request) { return SendRaw(BuildRequest(request)); }

  // Reads one datagram: the header, then as many bytes as its FullLength names. Nothing when the server closes the
  // connection or the time-out passes first (LastError() says which).
  std::optional<TReply> Receive();
  // Sends a request and reads its reply.
  std::optional<TReply> Request(const TRequest& request);

  // True when the server closes the connection (and sends nothing more) within the time-out.
  bool WaitClosed();
  // Reads and counts every byte until the server closes; nothing on a time-out or a receive error.
  std::optional<std::size_t> ReadUntilClosed();
  // Sends END and closes.
  void End();
  void Close();

 private:
  bool ReadExactly(char* bytes, std::size_t size);
  // The bound of one wait for the server, from now.
  os::Deadline Wait() const;
  void Fail(const os::NetError& err);

  os::Socket m_socket;
  int m_timeoutMs = 10000;
  std::string m_greeting;
  std::string m_error;
};

}  // namespace handheld
