// The handheld listener with its address table, the start pause between sessions, and the NOCOM refusal thread.
#include "server/foundation/Listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "common/Datagram.h"
#include "platform/os/SocketError.h"
#include "server/foundation/Log.h"
#include "server/foundation/SessionThreads.h"
#include "server/foundation/Settings.h"
#include "server/foundation/TransportProtocol.h"

namespace {

constexpr int kListenBacklog = SOMAXCONN;

std::mutex m_soIP;
std::array<std::uint32_t, 256> g_ConnectedIP{};
int g_ConnectedNumber = 0;

std::mutex m_soCSThreadInfo;
int g_iDataThreadCount = 0;

std::mutex g_portGateLock;
std::condition_variable g_portGate;
bool g_portResolved = false;

std::atomic<int> g_listeningPort{0};

// The listening socket while the listener runs, and whether it is asked to stop; the thread itself, so that the
// end of the process can wait for it. Never destroyed: a listener that was never stopped still runs at exit.
struct TListenerThread {
  std::mutex lock;
  int fd = -1;
  bool stopping = false;
  std::thread thread;
};

TListenerThread& Listener() {
  static auto* listener = new TListenerThread;
  return *listener;
}

std::string SocketText(int socket) { return std::to_string(socket); }

std::string ClientText(std::uint32_t ip, int socket) { return DottedAddress(ip) + ":" + SocketText(socket); }

void WaitForPort() {
  std::unique_lock lock(g_portGateLock);
  g_portGate.wait(lock, [] { return g_portResolved; });
}

// Resource shortages make accept fail at once again; a short pause keeps the listener from spinning a core until
// a session ends and frees a descriptor.
bool IsResourceShortage(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

int OpenListeningSocket(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SaveMessage("Listener: cannot open a socket" + os::SocketErrorText(os::LastSocketError()));
    return -1;
  }
  // A restarted server must be able to listen again while connections of its previous run are still in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address;
  GetAnySockAddrIn(port, address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    SaveMessage("Listener: cannot bind TCP port " + std::to_string(port) + os::SocketErrorText(os::LastSocketError()) +
                "; no handheld can connect until the server is restarted");
    ::close(fd);
    return -1;
  }
  if (::listen(fd, kListenBacklog) != 0) {
    SaveMessage("Listener: cannot listen on TCP port " + std::to_string(port) +
                os::SocketErrorText(os::LastSocketError()));
    ::close(fd);
    return -1;
  }
  return fd;
}

void StartSession(TSessionFunc session, std::uint32_t ip, int client) {
  int count = 0;
  {
    std::lock_guard guard(m_soCSThreadInfo);
    count = ++g_iDataThreadCount;
  }
  // The pause runs on the listener thread: it spreads the sessions of many handhelds that connect at once.
  if (const int pause = DataThreadPauseMs(count); pause > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  if (g_LOG.bAnswer) SaveMessage("Start DataThread for: " + ClientText(ip, client));
  RunOnSessionThread(session, client);
}

void ListenThreadFunc(TSessionFunc session) {
  WaitForPort();
  {
    std::lock_guard guard(m_soCSThreadInfo);
    g_iDataThreadCount = 0;
  }
  const int port = g_WBX.iPortNumber;
  const int listener = OpenListeningSocket(port);
  if (listener < 0) return;
  {
    std::lock_guard guard(Listener().lock);
    if (Listener().stopping) {
      ::close(listener);
      return;
    }
    Listener().fd = listener;
  }
  g_listeningPort = port;

  for (;;) {
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    const int client = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
    if (client < 0) {
      {
        std::lock_guard guard(Listener().lock);
        if (Listener().stopping) break;
      }
      if (IsResourceShortage(errno)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const std::uint32_t ip = peer.sin_addr.s_addr;
    if (g_LOG.bAnswer) SaveMessage("Accepted client: " + ClientText(ip, client));

    const bool served = FindIPConnection(ip) || AddIPConnection(ip);
    if (!served) {
      if (g_LOG.bAnswer) SaveMessage("Deny start DataThread for: " + ClientText(ip, client));
      RunOnSessionThread(ConnectionLimit, client);
      SaveMessage("Create Thread CL");
      continue;
    }
    StartSession(session, ip, client);
  }
  g_listeningPort = 0;
  std::lock_guard guard(Listener().lock);
  Listener().fd = -1;
  ::close(listener);
}

}  // namespace

bool FindIPConnection(std::uint32_t ip) {
  std::lock_guard guard(m_soIP);
  for (int i = 0; i < g_ConnectedNumber; ++i)
    if (g_ConnectedIP[static_cast<std::size_t>(i)] == ip) return true;
  return false;
}

bool AddIPConnection(std::uint32_t ip) {
  std::lock_guard guard(m_soIP);
  if (g_ConnectedNumber >= kMaxConnectedIP) return false;
  g_ConnectedIP[static_cast<std::size_t>(g_ConnectedNumber++)] = ip;
  return true;
}

int ConnectedIPCount() {
  std::lock_guard guard(m_soIP);
  return g_ConnectedNumber;
}

void InitListenerState() {
  {
    std::lock_guard guard(m_soIP);
    g_ConnectedIP.fill(0);
    g_ConnectedNumber = 0;
  }
  std::lock_guard guard(m_soCSThreadInfo);
  g_iDataThreadCount = 0;
}

int DataThreadCount() {
  std::lock_guard guard(m_soCSThreadInfo);
  return g_iDataThreadCount;
}

int DataThreadPauseMs(int count) {
  if (g_WBX.iDataThreadWait <= 0 || count < g_WBX.iDataThreadMaxCount) return 0;
  return 100 * g_WBX.iDataThreadWait;
}

void GetAnySockAddrIn(int Port, sockaddr_in& address) {
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(Port));
}

std::string DottedAddress(std::uint32_t ip) {
  const auto* b = reinterpret_cast<const unsigned char*>(&ip);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

void CallListen(TSessionFunc session) {
  std::lock_guard guard(Listener().lock);
  Listener().thread = std::thread(ListenThreadFunc, session);
}

void StopListening() {
  std::thread thread;
  {
    std::lock_guard guard(Listener().lock);
    Listener().stopping = true;
    if (Listener().fd >= 0) ::shutdown(Listener().fd, SHUT_RDWR);
    thread = std::move(Listener().thread);
  }
  // A listener still waiting for its port is let through, to see that it must stop.
  ReleaseListenPort();
  if (thread.joinable()) thread.join();
}

void ReleaseListenPort() {
  {
    std::lock_guard lock(g_portGateLock);
    g_portResolved = true;
  }
  g_portGate.notify_all();
}

int ListeningPort() { return g_listeningPort; }

void ConnectionLimit(int socket) {
  const std::string prefix = "Socket " + SocketText(socket);
  int error = 0;
  static constexpr char kGreeting[] = "Connected7";
  const bool greeted = posio::SendAll(socket, kGreeting, sizeof kGreeting - 1, error);
  if (greeted) {
    if (g_LOG.bSendRecv) SaveMessage(prefix + " Sent: " + kGreeting);
    auto buffer = std::make_unique<char[]>(kConnectionLimitBufferSize);
    TDatagramBuffer datagram(buffer.get(), kConnectionLimitBufferSize);
    datagram.Header().ProtocolNo = DATA_PROTOCOL_NO;
    // The whole first datagram is read (as far as the buffer holds it) so that its tail is not taken for the
    // client's next bytes.
    std::size_t got = posio::RecvAll(socket, buffer.get(), DATAGRAM_HEADER_SIZE, error);
    if (got == DATAGRAM_HEADER_SIZE) {
      const std::size_t whole = std::max(datagram.BoundedLength(), DATAGRAM_HEADER_SIZE);
      got += posio::RecvAll(socket, buffer.get() + got, whole - got, error);
      if (g_LOG.bSendRecv) SaveMessage(prefix + " received " + std::to_string(got) + " bytes");
      TDatagramHeader& h = datagram.Header();
      h.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
      SetDatagramCommand(h, "NOCOM");
      h.Seq = DATAGRAM_SEQ_REFUSED;
      if (posio::SendAll(socket, buffer.get(), DATAGRAM_HEADER_SIZE, error)) {
        std::memset(buffer.get(), 0, kConnectionLimitBufferSize);
        [[maybe_unused]] const ssize_t more = ::recv(socket, buffer.get(), kConnectionLimitBufferSize, 0);
        if (g_LOG.bSendRecv) SaveMessage(prefix + " closed.");
      }
    }
  }
  ::close(socket);
  if (g_LOG.bSendRecv) SaveMessage(prefix + " closed.");
}
