// The handheld's side of the handheld protocol: one TCP connection per request, guarded by a watchdog while it
// connects and sends, bounded by the settings' waits while it reads, every answer length checked before it is used.
#include "client/core/ServerConnection.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <thread>

#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "platform/os/DeviceClock.h"

std::atomic<bool> g_bRequestInProgress{false};
std::atomic<int> CServerConnection::s_WatchdogMs{8000};

namespace {

std::atomic<int> g_ConnectionObjects{0};

constexpr std::size_t GREETING_MAX = 256;
constexpr std::size_t SERVER_ADDRESS_MAX = 127;
constexpr std::size_t LENGTH_WORD = 4;

bool NamedIn(std::string_view command, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), command) != names.end();
}

// Commands whose request carries CurrLength and Seq 5, and those that carry the waiter's code.
bool CarriesLength(std::string_view command) {
  return NamedIn(command, {"LMN325", "SYNC", "HLLST", "HLPOS", "HLIMG", "END"});
}
bool CarriesWaiter(std::string_view command) {
  return NamedIn(command, {"MSGS", "LMN325", "SYNC", "HLLST", "HLPOS", "HLIMG"});
}

void WriteProtocolNo(std::vector<char>& packet) {
  const std::uint16_t no = DATA_PROTOCOL_NO;
  std::memcpy(packet.data() + offsetof(TDatagramHeader, ProtocolNo), &no, sizeof no);
}

os::Deadline ServerWait() { return os::Deadline::In(g_Settings.TIMES.ST * 1000); }

}  // namespace

bool ConnectionObjectExists() { return g_ConnectionObjects.load() > 0; }

// ---- CTcpClient ----

CTcpClient::CTcpClient() : m_sServerAddress(DEFAULT_SERVER_ADDRESS) {
  ++g_ConnectionObjects;
  if (m_Cancel.WaitHandle() < 0) m_iError = TCP_ERR_STARTUP;
}

CTcpClient::~CTcpClient() {
  Close();
  --g_ConnectionObjects;
}

bool CTcpClient::HasSocket() const { return m_Socket.Valid() && !m_Cancel.Cancelled(); }

void CTcpClient::Close() {
  m_Socket.Close();
  m_bConnected = false;
  m_iError = TCP_ERR_NONE;
}

void CTcpClient::Fail(int error, const os::NetError& why) {
  Close();
  m_iError = error;
  m_sErrorText = why.text;
}

void CTcpClient::Abort() { m_Cancel.Cancel(); }

int CTcpClient::Connect() {
  if (HasSocket()) {
    m_bConnected = true;
    return 1;
  }
  m_bConnected = false;
  if (m_Cancel.WaitHandle() < 0 || m_Cancel.Cancelled()) {
    m_iError = m_Cancel.WaitHandle() < 0 ? TCP_ERR_STARTUP : TCP_ERR_CONNECT;
    return 0;
  }
  os::NetAddress address;
  os::NetError err;
  if (!os::ResolveIPv4(m_sServerAddress, static_cast<std::uint16_t>(m_iPort), address, &err)) {
    Fail(TCP_ERR_RESOLVE, err);
    return 0;
  }
  if (!ConnectSocket(address)) return 0;

  // The greeting: "Connected" or "Connected7". Refused only when its text from the fifth byte is "Connected".
  char greeting[GREETING_MAX + 1] = {};
  const long n = m_Socket.RecvSome(greeting, GREETING_MAX, ServerWait(), &m_Cancel, &err);
  if (n <= 0) {
    Fail(TCP_ERR_RECEIVE, err);
    return 0;
  }
  if (n > 4 && std::strcmp(greeting + 4, "Connected") == 0) {
    Fail(TCP_ERR_GREETING, os::NetError{});
    return 0;
  }
  m_bConnected = true;
  return 1;
}

// The connect is given ConPar CWT tenths of a second; the watchdog may end it sooner.
bool CTcpClient::ConnectSocket(const os::NetAddress& address) {
  os::NetError err;
  m_Socket = os::Socket::Connect(address, os::Deadline::In(g_Settings.ConPar.CWT * 100), &m_Cancel, &err);
  if (m_Socket.Valid()) return true;
  LogMessage(err.failure == os::NetFailure::TimedOut ? "connection timeout error" : "connection error",
             LOG_CONNECTION);
  Fail(err.text.rfind("Create socket", 0) == 0 ? TCP_ERR_SOCKET : TCP_ERR_CONNECT, err);
  return false;
}

int CTcpClient::Send(const void* bytes, std::size_t length) {
  os::NetError err;
  if (m_bConnected && HasSocket() && m_Socket.SendAll(bytes, length, os::Deadline::Never(), &m_Cancel, &err))
    return 1;
  Fail(TCP_ERR_SEND, err);
  return 0;
}

void CTcpClient::FreeAnswer() { std::vector<char>().swap(m_Answer); }

// One deadline for the whole answer: a length word that comes in pieces is read on until it is whole, and an
// answer trickled in a byte at a time cannot hold the waiter longer than an answer that never comes.
int CTcpClient::Receive() {
  FreeAnswer();
  if (!m_bConnected || !HasSocket()) return 0;
  const os::Deadline deadline = ServerWait();
  os::NetError err;
  auto fail = [&](const os::NetError& why) {
    FreeAnswer();
    Fail(TCP_ERR_RECEIVE, why);
    LogMessage("answer not received: " + why.text, LOG_CONNECTION);
    return 0;
  };
  std::int32_t length;
  if (!m_Socket.RecvExactly(&length, LENGTH_WORD, deadline, &m_Cancel, &err)) return fail(err);
  // The length must name at least a header and no more than the largest answer.
  if (length < static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE) || static_cast<std::size_t>(length) > TCP_MAX_ANSWER)
    return fail(os::NetError{os::NetFailure::Error, 0, "answer length " + std::to_string(length)});
  const std::size_t total = static_cast<std::size_t>(length);
  m_Answer.assign(total + 5, 0);
  const std::int32_t blockLength = length + 5;
  std::memcpy(m_Answer.data(), &blockLength, sizeof blockLength);
  std::memcpy(m_Answer.data() + ANSWER_DATAGRAM_OFFSET, &length, LENGTH_WORD);
  if (!m_Socket.RecvExactly(m_Answer.data() + ANSWER_DATAGRAM_OFFSET + LENGTH_WORD, total - LENGTH_WORD, deadline,
                            &m_Cancel, &err))
    return fail(err);
  m_iError = TCP_ERR_NONE;
  OnReceive(m_Answer.data() + ANSWER_DATAGRAM_OFFSET, StoredLength());
  return 1;
}

const TDatagramHeader* CTcpClient::AnswerHeader() const {
  if (m_Answer.size() < ANSWER_DATA_OFFSET + 1) return nullptr;
  return reinterpret_cast<const TDatagramHeader*>(m_Answer.data() + ANSWER_DATAGRAM_OFFSET);
}

std::uint8_t CTcpClient::AnswerSeq() const {
  const TDatagramHeader* h = AnswerHeader();
  return h ? h->Seq : 0;
}

std::uint16_t CTcpClient::AnswerProtocolNo() const {
  const TDatagramHeader* h = AnswerHeader();
  return h ? h->ProtocolNo : 0;
}

std::string CTcpClient::AnswerCommand() const {
  const TDatagramHeader* h = AnswerHeader();
  return h ? DatagramCommand(*h) : std::string();
}

const char* CTcpClient::AnswerData() const {
  return AnswerHeader() ? m_Answer.data() + ANSWER_DATA_OFFSET : "";
}

std::size_t CTcpClient::AnswerDataLength() const {
  return AnswerHeader() ? m_Answer.size() - ANSWER_DATA_OFFSET - 1 : 0;
}

// ---- CServerConnection ----

// Guards one connect or send: when it has not ended within the watchdog's time, the connection is aborted, which
// makes the pending call fail. The guard's thread ends and is joined when the guarded step is over.
class CServerConnection::TWatchdog {
 public:
  explicit TWatchdog(CTcpClient& connection) {
    g_bRequestInProgress = true;
    m_Thread = std::thread([this, &connection] { Run(connection); });
  }
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_bStopped = true;
    }
    g_bRequestInProgress = false;
    m_Stop.notify_all();
    m_Thread.join();
  }

 private:
  void Run(CTcpClient& connection) {
    std::unique_lock<std::mutex> lock(m_Lock);
    if (!m_Stop.wait_for(lock, std::chrono::milliseconds(s_WatchdogMs.load()), [this] { return m_bStopped; }))
      connection.Abort();
  }

  std::mutex m_Lock;
  std::condition_variable m_Stop;
  bool m_bStopped = false;
  std::thread m_Thread;
};

CServerConnection::CServerConnection() {
  m_RequestTime = os::ToDateTime(os::GetDeviceLocalTime());
  m_iPort = g_Settings.SERV.PORT;
  m_sServerAddress = g_Settings.SERV.IP.Get().substr(0, SERVER_ADDRESS_MAX);
}

CServerConnection::~CServerConnection() = default;

int CServerConnection::Request(std::vector<char> packet) {
  FreeAnswer();
  if (packet.size() >= DATAGRAM_HEADER_SIZE) {
    WriteProtocolNo(packet);
    m_Pending = std::move(packet);
    m_iState = CONN_STATE_HANDED_OVER;
    bool connected;
    {
      TWatchdog watchdog(*this);
      connected = Connect() != 0;
    }
    if (connected) return SendPending();
  }
  m_iState = CONN_STATE_CONNECT_FAILED;
  return 0;
}

int CServerConnection::SendPending() {
  if (m_Pending.empty()) return 0;
  WriteProtocolNo(m_Pending);
  m_RequestTime = os::ToDateTime(os::GetDeviceLocalTime());
  m_bInProgress = true;
  bool sent;
  {
    TWatchdog watchdog(*this);
    sent = Send(m_Pending.data(), m_Pending.size()) != 0;
  }
  std::vector<char>().swap(m_Pending);
  if (sent) return 1;
  m_iState = CONN_STATE_SEND_FAILED;
  SendEndAndClose();
  return 0;
}

void CServerConnection::SendEndAndClose() {
  m_bInProgress = false;
  const std::vector<char> end = MakeRequestPacket("END", {}, {});
  if (m_bConnected && HasSocket()) {
    Send(end.data(), end.size());
    // The server reads END before it sees the end of the stream.
    m_Socket.ShutdownWrite();
  }
  Close();
}

std::vector<char> MakeRequestPacket(std::string_view command, std::string_view data, std::string_view waiterCode) {
  std::vector<char> packet(DATAGRAM_HEADER_SIZE + data.size(), 0);
  TDatagramHeader header{};
  header.FullLength = static_cast<std::int32_t>(packet.size());
  const bool framed = CarriesLength(command);
  header.CurrLength = framed ? header.FullLength : 0;
  header.Seq = framed ? DATAGRAM_SEQ_REPLY : 0;
  header.ProtocolNo = DATA_PROTOCOL_NO;
  SetDatagramCommand(header, command);
  if (CarriesWaiter(command)) SetDatagramWaiterNum(header, waiterCode.substr(0, DATAGRAM_WAITER_SIZE - 1));
  std::memcpy(packet.data(), &header, DATAGRAM_HEADER_SIZE);
  if (!data.empty()) std::memcpy(packet.data() + DATAGRAM_HEADER_SIZE, data.data(), data.size());
  return packet;
}

std::vector<char> MakeTextRequest(std::string_view command, std::string_view text, std::string_view waiterCode) {
  std::string data(text);
  data.push_back('\0');
  return MakeRequestPacket(command, data, waiterCode);
}
