// The handheld listener with its address table, the start pause between sessions, and the NOCOM refusal thread.
#include "server/foundation/Listener.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "common/Datagram.h"
#include "platform/os/Clock.h"
#include "platform/os/Socket.h"
#include "server/foundation/Log.h"
#include "server/foundation/SessionThreads.h"
#include "server/foundation/Settings.h"

namespace {

constexpr int kListenBacklog = 4096;  // the system cuts it to its own limit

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
  bool stopping = false;
  os::SocketCancel stop;
  std::thread thread;
};

// A session counted for its address, and its socket until the session closes it (CloseCountedSocket).
struct TCountedSession {
  std::uint32_t ip = 0;
  int socket = -1;
  bool hungUp = false;  // its handheld has closed, or the session its socket: it no longer counts for the address
};

// A counted job accepted but not started yet.
struct TStartedJob {
  std::uint64_t id;
  TSessionFunc job;
};

// The sessions and refusals each handheld address holds now, so that one address cannot take every thread, and what
// was accepted but has not started yet; the refusals of addresses at their share that run now.
struct TAddressSessions {
  std::mutex lock;
  std::map<std::uint64_t, TCountedSession> running;
  std::uint64_t lastId = 0;
  std::map<int, TStartedJob> started;
  int shareRefusals = 0;
  std::condition_variable refusalsEnded;  // shareRefusals fell to 0
};

TAddressSessions& AddressSessions() {
  static auto* sessions = new TAddressSessions;
  return *sessions;
}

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

os::Socket OpenListeningSocket(int port) {
  // A restarted server must be able to listen again while connections of its previous run are still in TIME_WAIT:
  // the socket layer's listener takes its address again at once.
  os::NetError err;
  os::Socket listener =
      os::Socket::Listen(os::NetAddress::Any(static_cast<std::uint16_t>(port)), kListenBacklog, &err);
  if (!listener.Valid())
    SaveMessage("Listener: cannot " + err.Text(err.text.substr(0, err.text.find('.')) + " TCP port " +
                                               std::to_string(port)) +
                "; no handheld can connect until the server is restarted");
  return listener;
}

// Runs the session or refusal and counts it for its address until it ends.
void CountedJob(int socket) {
  TAddressSessions& sessions = AddressSessions();
  TStartedJob started{};
  {
    std::lock_guard guard(sessions.lock);
    const auto it = sessions.started.find(socket);
    started = it->second;
    sessions.started.erase(it);
  }
  started.job(socket);
  std::lock_guard guard(sessions.lock);
  sessions.running.erase(started.id);
}

// Whether the handheld of a counted session has closed its end (it sent END and closed, or gave up waiting for an
// answer). Called under the sessions' lock for a session whose socket is still open: a session closes its socket
// under that lock and is marked hung up as it does, so the number looked at is always the session's own.
bool HungUp(const TCountedSession& s) {
  pollfd p{s.socket, POLLRDHUP, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Sessions of the address whose handheld has not hung up. Those that have are looked at only when the address has
// reached its share, so a session costs the listener nothing more while its address is below it.
int LiveSessions(TAddressSessions& sessions, std::uint32_t ip) {
  int live = 0;
  for (const auto& [id, s] : sessions.running)
    if (s.ip == ip && !s.hungUp) ++live;
  if (live < g_WBX.iMaxSessionsPerAddress) return live;
  for (auto& [id, s] : sessions.running) {
    if (s.ip != ip || s.hungUp || !HungUp(s)) continue;
    s.hungUp = true;
    --live;
  }
  return live;
}

// Whether the address may start another session: it holds fewer than MaxSessionsPerAddress sessions whose handhelds
// still wait on them. Only the listener thread starts sessions, so the room cannot be taken before it uses it.
bool AddressHasRoom(std::uint32_t ip) {
  TAddressSessions& sessions = AddressSessions();
  std::lock_guard guard(sessions.lock);
  return LiveSessions(sessions, ip) < g_WBX.iMaxSessionsPerAddress;
}

// Runs the job for the connection on a session thread, counted for its address until it ends.
void RunCounted(TSessionFunc job, std::uint32_t ip, int client) {
  const TCountedSession counted{ip, client};
  {
    TAddressSessions& sessions = AddressSessions();
    std::lock_guard guard(sessions.lock);
    const std::uint64_t id = ++sessions.lastId;
    sessions.running[id] = counted;
    sessions.started[client] = {id, job};
  }
  RunOnSessionThread(CountedJob, client);
}

}  // namespace

void CloseCountedSocket(int socket) {
  TAddressSessions& sessions = AddressSessions();
  std::lock_guard guard(sessions.lock);
  for (auto& [id, s] : sessions.running) {
    if (s.socket == socket && !s.hungUp) {
      s.hungUp = true;
      break;
    }
  }
  os::Socket::Adopt(socket).Close();
}

namespace {

// An address at its share is told so, as an address beyond the table is (NOCOM), by a few refusals at a time; a
// flood beyond them is closed at once. Their waits are short: a handheld sends its request as soon as it is greeted.
constexpr int kMaxShareRefusals = 8;
constexpr int kShareRefusalWaitSeconds = 5;

void ShareRefusal(int socket) {
  RefuseConnection(socket, std::min(g_WBX.iSessionRecvTimeout, kShareRefusalWaitSeconds),
                   std::min(g_WBX.iSessionSendTimeout, kShareRefusalWaitSeconds));
  TAddressSessions& sessions = AddressSessions();
  std::lock_guard guard(sessions.lock);
  if (--sessions.shareRefusals == 0) sessions.refusalsEnded.notify_all();
}

void RefuseForShare(int client) {
  {
    TAddressSessions& sessions = AddressSessions();
    std::lock_guard guard(sessions.lock);
    if (sessions.shareRefusals >= kMaxShareRefusals) {
      os::Socket::Adopt(client).Close();
      return;
    }
    ++sessions.shareRefusals;
  }
  RunOnSessionThread(ShareRefusal, client);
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
  RunCounted(session, ip, client);
}

// The connections closed because their address held its share, told in the log at most once a minute for each
// address: the first at once, the ones after it with their count when a minute has passed since the address's last
// line. The lines are written aside (SaveMessageAside), so that a flood never pushes older lines out of the log; a
// line the log has no room for is kept, and its count goes into the next one. Only the listener thread uses it.
class TRefusalTally {
 public:
  void Refused(std::uint32_t ip, const os::DateTime& now) {
    TAddress& a = m_addresses[ip];
    if (a.count++ == 0) a.since = now;
    if (Due(a, now)) Tell(ip, a, now);
  }

  // Tells the counts whose minute has passed, and forgets the addresses that have been quiet for one.
  void TellDue(const os::DateTime& now) {
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
      TAddress& a = it->second;
      if (Due(a, now)) {
        if (a.count == 0) {
          it = m_addresses.erase(it);
          continue;
        }
        Tell(it->first, a, now);
      }
      ++it;
    }
  }

  // At the listener's end: every count not told yet.
  void TellAll() {
    const os::DateTime now = os::Now();
    for (auto& [ip, a] : m_addresses)
      if (a.count > 0) Tell(ip, a, now);
  }

  // How long the listener may wait before a count is due, in milliseconds; -1 when none waits.
  int MsUntilDue(const os::DateTime& now) const {
    std::int64_t wait = -1;
    for (const auto& [ip, a] : m_addresses) {
      if (a.count == 0) continue;
      const std::int64_t passed = os::MillisecondsBetween(a.lastLine, now);
      const std::int64_t left = passed < 0 ? 0 : std::clamp<std::int64_t>(kPeriodMs - passed, 0, kPeriodMs);
      if (wait < 0 || left < wait) wait = left;
    }
    return static_cast<int>(wait);
  }

 private:
  static constexpr std::int64_t kPeriodMs = 60000;

  struct TAddress {
    bool told = false;        // a line was written (or tried) for the address
    os::DateTime lastLine{};  // when
    int count = 0;            // refused since that line
    os::DateTime since{};     // when the first of them was
  };

  // A minute has passed since the address's last line (a clock set back counts as one).
  static bool Due(const TAddress& a, const os::DateTime& now) {
    if (!a.told) return true;
    const std::int64_t passed = os::MillisecondsBetween(a.lastLine, now);
    return passed >= kPeriodMs || passed < 0;
  }

  static void Tell(std::uint32_t ip, TAddress& a, const os::DateTime& now) {
    const std::string line = "Handheld " + DottedAddress(ip) + " holds " + std::to_string(g_WBX.iMaxSessionsPerAddress) +
                             " sessions already (MaxSessionsPerAddress): " + std::to_string(a.count) +
                             (a.count == 1 ? " connection" : " connections") + " closed since " + TimeOfDay(a.since);
    a.told = true;
    a.lastLine = now;
    if (SaveMessageAside(line)) a.count = 0;
  }

  static std::string TimeOfDay(const os::DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
    return text;
  }

  std::map<std::uint32_t, TAddress> m_addresses;
};

void ListenThreadFunc(TSessionFunc session) {
  WaitForPort();
  {
    std::lock_guard guard(m_soCSThreadInfo);
    g_iDataThreadCount = 0;
  }
  const int port = g_WBX.iPortNumber;
  const os::Socket listener = OpenListeningSocket(port);
  if (!listener.Valid()) return;
  g_listeningPort = port;

  TRefusalTally refusals;
  for (;;) {
    os::NetAddress peer;
    os::NetError err;
    const int wait = refusals.MsUntilDue(os::Now());
    os::Socket accepted = listener.Accept(&peer, wait < 0 ? os::Deadline::Never() : os::Deadline::In(wait),
                                          &Listener().stop, &err);
    const os::DateTime now = os::Now();
    if (!accepted.Valid()) {
      refusals.TellDue(now);
      if (err.failure == os::NetFailure::Cancelled) break;
      if (err.failure == os::NetFailure::TimedOut) continue;
      // Resource shortages make accept fail at once again; a short pause keeps the listener from spinning a core
      // until a session ends and frees a descriptor.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const int client = accepted.Release();
    const std::uint32_t ip = peer.ip;
    const bool served = FindIPConnection(ip) || AddIPConnection(ip);
    // An address that holds its share already costs no session and no line of its own: the connection is refused
    // (NOCOM, or closed at once in a flood) and counted, and the count is told once a minute.
    if (!AddressHasRoom(ip)) {
      refusals.Refused(ip, now);
      refusals.TellDue(now);
      RefuseForShare(client);
      continue;
    }
    refusals.TellDue(now);
    if (g_LOG.bAnswer) SaveMessage("Accepted client: " + ClientText(ip, client));
    if (!served) {
      if (g_LOG.bAnswer) SaveMessage("Deny start DataThread for: " + ClientText(ip, client));
      RunCounted(ConnectionLimit, ip, client);
      SaveMessage("Create Thread CL");
      continue;
    }
    StartSession(session, ip, client);
  }
  refusals.TellAll();
  g_listeningPort = 0;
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

std::string DottedAddress(std::uint32_t ip) {
  const auto* b = reinterpret_cast<const unsigned char*>(&ip);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

void CallListen(TSessionFunc session) {
  std::lock_guard guard(Listener().lock);
  // A listener stopped before (in tests) is started again afresh.
  Listener().stopping = false;
  Listener().stop.Reset();
  Listener().thread = std::thread(ListenThreadFunc, session);
}

void StopListening() {
  std::thread thread;
  {
    std::lock_guard guard(Listener().lock);
    Listener().stopping = true;
    Listener().stop.Cancel();
    thread = std::move(Listener().thread);
  }
  // A listener still waiting for its port is let through, to see that it must stop.
  ReleaseListenPort();
  if (thread.joinable()) thread.join();
  // A refusal runs on a thread of its own and reads the settings and the log: none outlives the listener.
  TAddressSessions& sessions = AddressSessions();
  std::unique_lock guard(sessions.lock);
  sessions.refusalsEnded.wait(guard, [&sessions] { return sessions.shareRefusals == 0; });
}

void ReleaseListenPort() {
  {
    std::lock_guard lock(g_portGateLock);
    g_portResolved = true;
  }
  g_portGate.notify_all();
}

int ListeningPort() { return g_listeningPort; }

void RefuseConnection(int handle, int receiveSeconds, int sendSeconds) {
  const std::string prefix = "Socket " + SocketText(handle);
  const os::Socket socket = os::Socket::Adopt(handle);
  const auto sendWait = [sendSeconds] { return os::Deadline::In(sendSeconds * 1000); };
  const auto receiveWait = [receiveSeconds] { return os::Deadline::In(receiveSeconds * 1000); };
  static constexpr char kGreeting[] = "Connected7";
  const bool greeted = socket.SendAll(kGreeting, sizeof kGreeting - 1, sendWait());
  if (greeted) {
    if (g_LOG.bSendRecv) SaveMessage(prefix + " Sent: " + kGreeting);
    auto buffer = std::make_unique<char[]>(kConnectionLimitBufferSize);
    TDatagramBuffer datagram(buffer.get(), kConnectionLimitBufferSize);
    datagram.Header().ProtocolNo = DATA_PROTOCOL_NO;
    // The whole first datagram is read (as far as the buffer holds it) so that its tail is not taken for the
    // client's next bytes.
    const os::Deadline requestWait = receiveWait();
    std::size_t got = 0;
    if (socket.RecvExactly(buffer.get(), DATAGRAM_HEADER_SIZE, requestWait, nullptr, nullptr, &got)) {
      const std::size_t whole = std::max(datagram.BoundedLength(), DATAGRAM_HEADER_SIZE);
      std::size_t rest = 0;
      socket.RecvExactly(buffer.get() + got, whole - got, requestWait, nullptr, nullptr, &rest);
      got += rest;
      if (g_LOG.bSendRecv) SaveMessage(prefix + " received " + std::to_string(got) + " bytes");
      TDatagramHeader& h = datagram.Header();
      h.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
      SetDatagramCommand(h, "NOCOM");
      h.Seq = DATAGRAM_SEQ_REFUSED;
      if (socket.SendAll(buffer.get(), DATAGRAM_HEADER_SIZE, sendWait())) {
        std::memset(buffer.get(), 0, kConnectionLimitBufferSize);
        socket.RecvSome(buffer.get(), kConnectionLimitBufferSize, receiveWait());
        if (g_LOG.bSendRecv) SaveMessage(prefix + " closed.");
      }
    }
  }
  if (g_LOG.bSendRecv) SaveMessage(prefix + " closed.");
}

// Every wait of the refusal is bounded as a session's is, so a refused client cannot hold its thread either.
void ConnectionLimit(int handle) { RefuseConnection(handle, g_WBX.iSessionRecvTimeout, g_WBX.iSessionSendTimeout); }
