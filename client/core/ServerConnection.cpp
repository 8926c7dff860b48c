// The handheld's side of the handheld protocol: one TCP connection per request, guarded by a watchdog while it
// connects and sends, bounded by the settings' waits while it reads, every answer length checked before it is used.
#include "client/core/ServerConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>

#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceClock.h"

std::atomic<bool> g_bRequestInProgress{false};
std::atomic<int> CServerConnection::s_WatchdogMs{8000};

namespace {

std::atomic<int> g_ConnectionObjects{0};

constexpr std::size_t GREETING_MAX = 256;
constexpr std::size_t SERVER_ADDRESS_MAX = 127;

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

std::int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Connects a socket, waking early when the cancel event fires. 0 connected, 1 failed, 2 connected too late.
int RunConnect(int fd, const sockaddr_in& address, int cancelFd, int connectTimeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
    int ready;
    do {
      ready = poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && fds[1].revents == 0) {
      int error = 0;
      socklen_t size = sizeof error;
      connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  fcntl(fd, F_SETFL, flags);
  if (!connected) {
    LogMessage("connection error", LOG_CONNECTION);
    return 1;
  }
  if (ElapsedMs(start) >= connectTimeoutMs) {
    LogMessage("connection timeout error", LOG_CONNECTION);
    return 2;
  }
  return 0;
}

// The server's address: a dotted IPv4 address as it stands, a name resolved to its first IPv4 address.
bool ResolveAddress(const std::string& name, int port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, name.c_str(), &out.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

bool ConnectionObjectExists() { return g_ConnectionObjects.load() > 0; }

// ---- CTcpClient ----

CTcpClient::CTcpClient() : m_sServerAddress(DEFAULT_SERVER_ADDRESS), m_ReceiveBuffer(TCP_RECEIVE_BUFFER) {
  ++g_ConnectionObjects;
  m_CancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_CancelFd < 0) m_iError = TCP_ERR_STARTUP;
}

CTcpClient::~CTcpClient() {
  Close();
  if (m_CancelFd >= 0) close(m_CancelFd);
  --g_ConnectionObjects;
}

bool CTcpClient::HasSocket() const {
  std::lock_guard<std::mutex> lock(m_SocketLock);
  return m_Socket >= 0 && !m_bAborted;
}

void CTcpClient::Close() {
  {
    std::lock_guard<std::mutex> lock(m_SocketLock);
    if (m_Socket >= 0) close(m_Socket);
    m_Socket = -1;
  }
  m_bConnected = false;
  m_iError = TCP_ERR_NONE;
}

void CTcpClient::Fail(int error) {
  Close();
  m_iError = error;
}

void CTcpClient::Abort() {
  std::lock_guard<std::mutex> lock(m_SocketLock);
  m_bAborted = true;
  if (m_Socket >= 0) shutdown(m_Socket, SHUT_RDWR);
  if (m_CancelFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_CancelFd, &one, sizeof one);
  }
}

bool CTcpClient::WaitReadable(int timeoutMs) {
  pollfd fds[2] = {{m_Socket, POLLIN, 0}, {m_CancelFd, POLLIN, 0}};
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int left = std::max<std::int64_t>(0, timeoutMs - ElapsedMs(start));
    const int ready = poll(fds, 2, left);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && fds[1].revents == 0 && !m_bAborted;
  }
}

int CTcpClient::Connect() {
  if (HasSocket()) {
    m_bConnected = true;
    return 1;
  }
  m_bConnected = false;
  if (m_CancelFd < 0 || m_bAborted) {
    m_iError = m_CancelFd < 0 ? TCP_ERR_STARTUP : TCP_ERR_CONNECT;
    return 0;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    m_iError = TCP_ERR_SOCKET;
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(m_SocketLock);
    m_Socket = fd;
  }
  sockaddr_in address;
  if (!ResolveAddress(m_sServerAddress, m_iPort, address)) {
    Fail(TCP_ERR_RESOLVE);
    return 0;
  }
  if (!ConnectSocket(fd, address)) {
    Fail(TCP_ERR_CONNECT);
    return 0;
  }

  // The greeting: "Connected" or "Connected7". Refused only when its text from the fifth byte is "Connected".
  if (!WaitReadable(g_Settings.TIMES.ST * 1000)) {
    Fail(TCP_ERR_RECEIVE);
    return 0;
  }
  char greeting[GREETING_MAX + 1] = {};
  const ssize_t n = recv(fd, greeting, GREETING_MAX, 0);
  if (n <= 0) {
    Fail(TCP_ERR_RECEIVE);
    return 0;
  }
  if (n > 4 && std::strcmp(greeting + 4, "Connected") == 0) {
    Fail(TCP_ERR_GREETING);
    return 0;
  }
  m_bConnected = true;
  return 1;
}

// The connect call runs on a thread of its own, given ConPar CWT tenths of a second (and one more) to finish;
// a connect that takes longer is cancelled, and the thread is always joined before the socket goes.
bool CTcpClient::ConnectSocket(int fd, const sockaddr_in& address) {
  const int cwtMs = g_Settings.ConPar.CWT * 100;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  int exitCode = 1;
  std::thread connectThread([&] {
    const int code = RunConnect(fd, address, m_CancelFd, cwtMs);
    std::lock_guard<std::mutex> guard(lock);
    exitCode = code;
    done = true;
    ended.notify_all();
  });
  {
    std::unique_lock<std::mutex> wait(lock);
    if (!ended.wait_for(wait, std::chrono::milliseconds(cwtMs + 200), [&] { return done; })) {
      wait.unlock();
      Abort();
    }
  }
  connectThread.join();
  return exitCode == 0 && !m_bAborted;
}

int CTcpClient::Send(const void* bytes, std::size_t length) {
  if (m_bConnected && HasSocket()) {
    const char* p = static_cast<const char*>(bytes);
    std::size_t left = length;
    while (left > 0) {
      const ssize_t n = send(m_Socket, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || m_bAborted) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    if (left == 0 && !m_bAborted) return 1;
  }
  Fail(TCP_ERR_SEND);
  return 0;
}

void CTcpClient::FreeAnswer() { std::vector<char>().swap(m_Answer); }

int CTcpClient::Receive() {
  FreeAnswer();
  if (!m_bConnected || !HasSocket()) return 0;
  const int waitMs = g_Settings.TIMES.ST * 1000;
  auto fail = [this] {
    FreeAnswer();
    Fail(TCP_ERR_RECEIVE);
    return 0;
  };
  if (!WaitReadable(waitMs)) return fail();
  ssize_t n = recv(m_Socket, m_ReceiveBuffer.data(), m_ReceiveBuffer.size(), 0);
  // The length word must have arrived whole and name at least a header and no more than the largest answer.
  if (n < 4) return fail();
  std::int32_t length;
  std::memcpy(&length, m_ReceiveBuffer.data(), sizeof length);
  if (length < static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE) || static_cast<std::size_t>(length) > TCP_MAX_ANSWER)
    return fail();
  const std::size_t total = static_cast<std::size_t>(length);
  m_iError = TCP_ERR_NONE;
  m_Answer.assign(total + 5, 0);
  const std::int32_t blockLength = length + 5;
  std::memcpy(m_Answer.data(), &blockLength, sizeof blockLength);
  std::size_t got = std::min(static_cast<std::size_t>(n), total);
  std::memcpy(m_Answer.data() + ANSWER_DATAGRAM_OFFSET, m_ReceiveBuffer.data(), got);
  while (got < total) {
    if (!WaitReadable(waitMs)) return fail();
    n = recv(m_Socket, m_ReceiveBuffer.data(), std::min(m_ReceiveBuffer.size(), total - got), 0);
    if (n <= 0) return fail();
    std::memcpy(m_Answer.data() + ANSWER_DATAGRAM_OFFSET + got, m_ReceiveBuffer.data(), static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  OnReceive(m_ReceiveBuffer.data(), StoredLength());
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

CServerConnection::CServerConnection(CWaiterSession* session) : m_pSession(session) {
  m_RequestTime = os::ToDateTime(os::GetDeviceLocalTime());
  m_iPort = g_Settings.SERV.PORT;
  m_sServerAddress = g_Settings.SERV.IP.substr(0, SERVER_ADDRESS_MAX);
}

CServerConnection::~CServerConnection() = default;

int CServerConnection::Request(std::vector<char> packet) {
  CWaiterSession* const session = m_pSession;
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
    if (connected) {
      if (SendPending()) return 1;
      // The failed send has ended the exchange, which may have deleted this connection: only `session` is left.
      if (session) session->OnConnectionLost();
      return 0;
    }
  }
  m_iState = CONN_STATE_CONNECT_FAILED;
  if (session) session->OnConnectionLost();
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
    std::lock_guard<std::mutex> lock(m_SocketLock);
    // The server reads END before it sees the end of the stream.
    if (m_Socket >= 0) shutdown(m_Socket, SHUT_WR);
  }
  Close();
  std::unique_ptr<CServerConnection> self = m_pSession ? m_pSession->TakeConnection(this) : nullptr;
  // `self` deletes this connection on return when the session owned it.
}

void CServerConnection::CloseAndReport() {
  m_bInProgress = false;
  Close();
  CWaiterSession* const session = m_pSession;
  std::unique_ptr<CServerConnection> self = session ? session->TakeConnection(this) : nullptr;
  if (session) session->OnConnectionLost();
  // `self` deletes this connection on return when the session owned it.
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
