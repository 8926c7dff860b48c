// Turning SENDING_ORDERS documents into scrambled, chunked display packets on a UDP broadcast socket.
#include "kitchen/display/VduSender.h"

#include <ctime>
#include <stdexcept>

#include "kitchen/display/OrderDocument.h"
#include "kitchen/display/VduScrambler.h"
#include "platform/os/CodePage.h"

// The default clock and datagram sender are the real ones. SetClock and SetDatagramSend replace
// them, and every chunk SendVduPacket sends passes through m_send, whichever one is set.
TVduSender::TVduSender(const std::string& libraryFile)
    : m_log(LibrarySiblingPath(libraryFile, "log")),
      m_iniPath(LibrarySiblingPath(libraryFile, ".ini")),
      m_clock([] { return std::chrono::system_clock::now(); }),
      m_send([this](std::span<const std::uint8_t> datagram, std::string& error) {
        return SendToDisplays(datagram, error);
      }) {}

void TVduSender::LoadSettings() {
  // ReadVduSettings throws on an unusable value. LoadSettings passes that on to InitDLL or
  // SendOrder, which log it.
  TVduSettings settings = ReadVduSettings(m_iniPath);
  try {
    // The empty conversion only checks that the code page name is known. Its CodePageError is
    // rethrown naming the page.
    os::FromUtf8("", settings.CodePage);
  } catch (const os::CodePageError&) {
    throw std::runtime_error("Unknown code page " + settings.CodePage);
  }
  os::NetAddress destination;
  os::NetError err;
  if (!os::ResolveIPv4(settings.BroadcastAddress, settings.BroadcastPort, destination, &err))
    throw std::runtime_error(err.text);
  // Members change only after both checks pass, so a failed reload keeps the previous settings and
  // destination.
  m_settings = std::move(settings);
  m_destination = destination;
}

// The port is bound the system's default way, not shared: a second sender on the same port is refused.
void TVduSender::SetUpSocket(std::uint16_t port) {
  os::NetError err;
  os::Socket s = os::Socket::Udp(nullptr, &err);
  if (!s.Valid()) throw std::runtime_error(err.Text("Error create socket"));
  if (!os::Bind(s, os::NetAddress::Any(port), &err)) throw std::runtime_error(err.Text("Bind socket error"));
  // The socket is stored only once it is bound. After a throw m_socket stays invalid, so the next
  // InitDLL tries again.
  m_socket = std::move(s);
}

bool TVduSender::InitDLL(std::uint16_t port, std::int32_t restCode) {
  try {
    LoadSettings();
  } catch (const std::exception& e) {
    m_log.WriteLog(e.what());
    return false;
  }
  try {
    // Settings are reread on every call, but the socket is set up only while invalid. A later call
    // with another port keeps the first socket.
    if (!m_socket.Valid()) SetUpSocket(port);
  } catch (const std::exception& e) {
    m_log.WriteLog("Can not create socket on port " + std::to_string(port) + " " + e.what());
    return false;
  }
  // restCode is stored only after both steps succeed, and it keys the scrambling of every packet.
  // A value of 0 is still stored; only a warning is logged.
  m_restCode = restCode;
  if (restCode == 0)
    m_log.WriteLog("Warning: RestCode is 0: Rest Code is not valid, no order can be sent to the kitchen displays");
  return true;
}

TVduTime TVduSender::Now() const {
  const auto now = m_clock();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // micro is the part of now beyond the whole second given by to_time_t, for example 250000 for a
  // time 0.25 s past it.
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(
                         now - std::chrono::system_clock::from_time_t(seconds))
                         .count();
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
  return VduTimeFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, static_cast<int>(micro));
}

bool TVduSender::SendOrder(const char* buffer, std::int32_t count) {
  std::vector<TVduOrder> orders;
  try {
    // Settings load lazily when InitDLL never succeeded. The socket is then unset, so the default
    // m_send fails each datagram with an error.
    if (!m_settings) LoadSettings();
    if (!buffer || count < 0) throw std::runtime_error("Error loading document: no document given");
    orders = ReadSendingOrders(std::string_view(buffer, static_cast<std::size_t>(count)), m_settings->CodePage);
  } catch (const std::exception& e) {
    m_log.WriteLog(e.what());
    return false;
  }
  // One time is taken per call, so the session start and every order packet carry the same time of
  // day and day number.
  const TVduTime time = Now();
  bool allSent = true;
  for (const TVduOrder& order : orders) {
    // The flag is set before sending, so a failed session start is not retried. Its failure only
    // clears allSent and the orders still go out. An empty document sends nothing and returns
    // true.
    if (!m_sessionStarted) {
      m_sessionStarted = true;  // never repeated in the process, whether it went out or not
      TVduPacket session;
      session.Type = VDU_PACKET_SESSION_START;
      session.TimeOfDay = time.TimeOfDay;
      session.DayNumber = time.DayNumber;
      TVduPacketBytes bytes = EncodeVduPacket(session);
      try {
        SendVduPacket(bytes, order.VDUID);
      } catch (const std::exception& e) {
        LogSendFailure(e.what(), 0, 0);
        allSent = false;
      }
    }
    // The first failing order packet stops the call at once: its remaining packets and all later
    // orders are not sent.
    for (const TVduPacket& packet : OrderPackets(order, time)) {
      TVduPacketBytes bytes = EncodeVduPacket(packet);
      try {
        SendVduPacket(bytes, order.VDUID);
      } catch (const std::exception& e) {
        LogSendFailure(e.what(), packet.StartSession, packet.ExtraOrderID);
        return false;
      }
    }
  }
  return allSent;
}

void TVduSender::SendVduPacket(TVduPacketBytes& packet, std::int32_t vduid) {
  // The number is taken per packet before sending, so all its chunks share it, and it advances
  // even when the send fails.
  const std::uint16_t packetNo = m_counter.Next();
  ScrambleVduPacket(packet.data(), packet.size(), m_restCode, m_settings->SeedAddend);
  // vduid is narrowed to 8 bits, for example 257 becomes 1. The first chunk that fails throws its
  // error, and later chunks are not sent.
  for (const auto& datagram : SplitVduChunks(packet, static_cast<std::uint8_t>(vduid), packetNo)) {
    std::string error;
    if (!m_send(datagram, error)) throw std::runtime_error(error);
  }
}

bool TVduSender::SendToDisplays(std::span<const std::uint8_t> datagram, std::string& error) {
  if (!m_socket.Valid()) {
    error = "The socket is not set up";
    return false;
  }
  // Broadcasting is allowed for each datagram only, as the display units have always been sent to.
  m_socket.SetBroadcast(true);
  os::NetError err;
  const bool sent = m_socket.SendTo(m_destination, datagram.data(), datagram.size(), &err);
  m_socket.SetBroadcast(false);
  if (!sent) error = err.Text("sendto " + m_destination.Dotted() + ":" + std::to_string(m_destination.port));
  return sent;
}

// The session-start packet is logged with 0 for both fields.
void TVduSender::LogSendFailure(const std::string& error, std::int32_t startSession,
                                std::uint16_t extraOrderId) const {
  m_log.WriteLog("Can not send broadcast pkt.\n" + error + "\nStart Session: " + std::to_string(startSession) +
                 "; Extra Order ID:" + std::to_string(extraOrderId));
}
