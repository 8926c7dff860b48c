// The kitchen display sender: the state behind the library's two exports, from the document to the broadcast chunks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "kitchen/display/VduLog.h"
#include "kitchen/display/VduPacket.h"
#include "kitchen/display/VduSettings.h"
#include "platform/os/Socket.h"

class TVduSender {
 public:
  using TClock = std::function<std::chrono::system_clock::time_point()>;
  // Sends one datagram; false with the reason when it could not be sent.
  using TDatagramSend = std::function<bool(std::span<const std::uint8_t> datagram, std::string& error)>;

  // libraryFile: the library's own file; its log and ini file lie beside it.
  explicit TVduSender(const std::string& libraryFile);
  TVduSender(const TVduSender&) = delete;
  TVduSender& operator=(const TVduSender&) = delete;

  // Sets up the socket bound to port (once) and stores restCode; false after logging why.
  bool InitDLL(std::uint16_t port, std::int32_t restCode);
  // Sends one packet per order of the SENDING_ORDERS document (more for an order of more than 74 dishes), after
  // the session-start packet before the first order of the process. True when every packet was sent.
  bool SendOrder(const char* buffer, std::int32_t count);

  const TVduLog& Log() const { return m_log; }
  // Seams for tests: the time that goes into the packets, and where the datagrams go.
  void SetClock(TClock clock) { m_clock = std::move(clock); }
  void SetDatagramSend(TDatagramSend send) { m_send = std::move(send); }

 private:
  void LoadSettings();
  void SetUpSocket(std::uint16_t port);
  TVduTime Now() const;
  void SendVduPacket(TVduPacketBytes& packet, std::int32_t vduid);
  bool SendToDisplays(std::span<const std::uint8_t> datagram, std::string& error);
  void LogSendFailure(const std::string& error, std::int32_t startSession, std::uint16_t extraOrderId) const;

  TVduLog m_log;
  std::string m_iniPath;
  std::optional<TVduSettings> m_settings;
  os::NetAddress m_destination;
  os::Socket m_socket;
  std::int32_t m_restCode = 0;
  bool m_sessionStarted = false;
  TVduPacketCounter m_counter;
  TClock m_clock;
  TDatagramSend m_send;
};
