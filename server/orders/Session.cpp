// The handheld session thread and its request buffer.
#include "server/orders/Session.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/Datagram.h"
#include "server/foundation/Listener.h"
#include "server/foundation/Log.h"
#include "server/foundation/MemoryReuse.h"
#include "server/foundation/Settings.h"
#include "platform/os/Socket.h"
#include "server/orders/Dispatcher.h"

namespace {

// Buffers kept for later sessions: a burst of handhelds does not map and unmap 2 MB per connection.
constexpr std::size_t kIdleBufferLimit = 64;
// Up to this many written bytes are cleared by writing zeros; beyond it the pages go back to the system.
constexpr std::size_t kClearByWritingLimit = 256 * 1024;

// Buffers that ended sessions gave back. Never destroyed: it must outlive any session thread, also one that is still
// giving its buffer back while the process ends.
struct TBufferPool {
  std::mutex lock;
  std::vector<std::unique_ptr<TSessionBuffer>> idle;
};

// The pages of the idle buffers go back to the system once the server is quiet; the buffers stay mapped (and read
// as zeros), so the next burst still finds them.
void ReleaseIdleBuffers();

TBufferPool& BufferPool() {
  static auto* pool = [] {
    AddIdleMemoryRelease(ReleaseIdleBuffers);
    return new TBufferPool;
  }();
  return *pool;
}

void ReleaseIdleBuffers() {
  TBufferPool& pool = BufferPool();
  std::lock_guard guard(pool.lock);
  for (const std::unique_ptr<TSessionBuffer>& buffer : pool.idle) buffer->Clear(TSessionBuffer::Capacity());
}

// The sessions that run now: how many, and the sockets of those that have not closed theirs yet.
struct TOpenSessions {
  std::mutex lock;
  std::condition_variable ended;
  std::set<int> sockets;
  int running = 0;
};

TOpenSessions& OpenSessions() {
  static auto* sessions = new TOpenSessions;
  return *sessions;
}

// Closes a session's socket; under the lock, so that EndOpenSessions never shuts down a number the system has
// meanwhile given to another socket.
void CloseSessionSocket(int socket) {
  TOpenSessions& open = OpenSessions();
  std::lock_guard guard(open.lock);
  if (open.sockets.erase(socket) > 0) CloseCountedSocket(socket);
}

}  // namespace

TSessionBuffer::TSessionBuffer() {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // One byte more than the capacity, rounded up to whole pages: the tail is never handed to a handler.
  m_mapped = (kSessionBufferSize + 1 + page - 1) / page * page;
  void* p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  m_bytes = static_cast<char*>(p);
}

TSessionBuffer::~TSessionBuffer() { ::munmap(m_bytes, m_mapped); }

void TSessionBuffer::Clear(std::size_t writtenExtent) {
  writtenExtent = std::min(writtenExtent, m_mapped);
  // Private anonymous pages read as zeros again after MADV_DONTNEED; writing zeros is cheaper for a short extent.
  if (writtenExtent <= kClearByWritingLimit || ::madvise(m_bytes, m_mapped, MADV_DONTNEED) != 0)
    std::memset(m_bytes, 0, writtenExtent);
}

std::unique_ptr<TSessionBuffer> AcquireSessionBuffer() {
  TBufferPool& pool = BufferPool();
  {
    std::lock_guard guard(pool.lock);
    if (!pool.idle.empty()) {
      auto buffer = std::move(pool.idle.back());
      pool.idle.pop_back();
      return buffer;
    }
  }
  return std::make_unique<TSessionBuffer>();
}

void ReleaseSessionBuffer(std::unique_ptr<TSessionBuffer> buffer, std::size_t writtenExtent) {
  buffer->Clear(writtenExtent);
  TBufferPool& pool = BufferPool();
  std::lock_guard guard(pool.lock);
  if (pool.idle.size() < kIdleBufferLimit) pool.idle.push_back(std::move(buffer));
}

namespace {

class TSession {
 public:
  explicit TSession(int socket)
      : m_handle(socket),
        m_socket(os::Socket::Adopt(socket)),
        m_prefix("Socket " + std::to_string(socket)),
        m_timeout(g_WBX.iSessionRecvTimeout),
        m_sendTimeout(g_WBX.iSessionSendTimeout) {}

  void Run() {
    if (Greet()) ServeRequests();
    // The socket is closed under the open sessions' lock, so that it is given back as a handle.
    m_socket.Release();
    CloseSessionSocket(m_handle);
    if (g_LOG.bSendRecv) SaveMessage(m_prefix + " closed.");
  }

 private:
  bool Greet() {
    static constexpr char kGreeting[] = "Connected";
    if (!Send(kGreeting, sizeof kGreeting - 1)) {
      SaveMessage("Error: " + m_prefix + " Send: " + kGreeting);
      return false;
    }
    if (g_LOG.bAnswer || g_LOG.bSendRecv) SaveMessage(m_prefix + " Sent: " + kGreeting);
    return true;
  }

  // Sends within SessionSendTimeout: a handheld that never reads its answer does not hold the session for ever.
  bool Send(const char* bytes, std::size_t size) {
    os::NetError err;
    if (m_socket.SendAll(bytes, size, os::Deadline::In(m_sendTimeout * 1000), nullptr, &err)) return true;
    if (err.failure == os::NetFailure::TimedOut)
      SaveMessage(m_prefix + ": " + std::to_string(size) + " bytes were not taken by the handheld within " +
                  std::to_string(m_sendTimeout) + " s (SessionSendTimeout); the session is closed");
    return false;
  }

  // Reads one request: the header, then the rest of the FullLength bytes. A request may arrive in any number of
  // pieces, but all of them within one SessionRecvTimeout from its first byte, however slowly they trickle in.
  // What does not fit the buffer is read and dropped, so the next request still starts where it should.
  // False when the client closed or the receive failed first.
  bool ReadRequest(TDatagramBuffer& request, std::size_t& received) {
    received = 0;
    if (!WaitForRequest()) return false;
    const os::Deadline deadline = os::Deadline::In(m_timeout * 1000);
    os::NetError err;
    std::size_t got = 0;
    const bool header = m_socket.RecvExactly(request.Bytes(), DATAGRAM_HEADER_SIZE, deadline, nullptr, &err, &got);
    received = got;
    if (!header) return TimedOut(err, received, DATAGRAM_HEADER_SIZE);
    const std::int32_t announced = request.Header().FullLength;
    const std::size_t whole = std::max(request.BoundedLength(), DATAGRAM_HEADER_SIZE);
    const bool body = m_socket.RecvExactly(request.Bytes() + received, whole - received, deadline, nullptr, &err, &got);
    received += got;
    if (!body) return TimedOut(err, received, whole);
    if (announced > static_cast<std::int64_t>(request.Capacity())) {
      if (!Discard(static_cast<std::size_t>(announced) - request.Capacity(), deadline)) return false;
      SaveMessage(m_prefix + ": request of " + std::to_string(announced) + " bytes is larger than the " +
                  std::to_string(request.Capacity()) + "-byte buffer; only its start is served");
    }
    if (g_LOG.bSendRecv) SaveMessage(m_prefix + " received " + std::to_string(received) + " bytes");
    return true;
  }

  // Waits until the next request begins or the handheld closes, at most SessionRecvTimeout: a connection that sends
  // nothing does not hold the session for ever.
  bool WaitForRequest() {
    os::NetError err;
    if (m_socket.WaitReadable(os::Deadline::In(m_timeout * 1000), nullptr, &err)) return true;
    if (err.failure == os::NetFailure::TimedOut)
      SaveMessage(m_prefix + ": no request began within " + std::to_string(m_timeout) +
                  " s (SessionRecvTimeout); the session is closed");
    return false;
  }

  // A request that stopped arriving is logged when the time-out ended it; false always.
  bool TimedOut(const os::NetError& err, std::size_t received, std::size_t expected) const {
    if (err.failure == os::NetFailure::TimedOut)
      SaveMessage(m_prefix + ": " + std::to_string(received) + " of " + std::to_string(expected) +
                  " bytes of a request arrived within " + std::to_string(m_timeout) +
                  " s (SessionRecvTimeout); the session is closed");
    return false;
  }

  bool Discard(std::size_t size, const os::Deadline& deadline) {
    char scratch[65536];
    os::NetError err;
    while (size > 0) {
      const std::size_t piece = std::min(size, sizeof scratch);
      if (!m_socket.RecvExactly(scratch, piece, deadline, nullptr, &err)) return TimedOut(err, 0, size);
      size -= piece;
    }
    return true;
  }

  // Sends FullLength bytes of the buffer, never more than the buffer holds.
  bool SendReply(const TDatagramBuffer& reply) {
    const std::size_t length = reply.BoundedLength();
    if (length == 0 || !Send(reply.Bytes(), length)) {
      SaveMessage(m_prefix + " send error.");
      return false;
    }
    if (g_LOG.bSendRecv) SaveMessage(m_prefix + " sent " + std::to_string(length) + " bytes");
    return true;
  }

  void ServeRequests() {
    std::unique_ptr<TSessionBuffer> buffer = AcquireSessionBuffer();
    std::size_t written = ServeRequests(*buffer);
    ReleaseSessionBuffer(std::move(buffer), written);
  }

  // Serves requests until the session ends; returns how far into the buffer the last request wrote.
  std::size_t ServeRequests(TSessionBuffer& buffer) {
    TDatagramBuffer datagram(buffer.Bytes(), buffer.Capacity());
    for (;;) {
      std::size_t received = 0;
      const bool whole = ReadRequest(datagram, received);
      // What arrived, and what the reply may send, were written into the buffer.
      std::size_t written = std::max(received, datagram.BoundedLength());
      if (!whole) return written;

      TDatagramHeader& header = datagram.Header();
      // Some handhelds set bits above the protocol number; only its low twelve bits count then.
      if (header.ProtocolNo > 0x4000) header.ProtocolNo &= 0x0FFF;
      if (header.ProtocolNo != DATA_PROTOCOL_NO) {
        SaveMessage("Error: incorrected protocol number");
        header.Seq = DATAGRAM_SEQ_REFUSED;
        header.ProtocolNo = DATA_PROTOCOL_NO;
        Send(datagram.Bytes(), datagram.BoundedLength());
        return written;
      }

      TSessionRequest request(datagram, DatagramCommand(header), m_handle);
      request.WatchHandheld([this] { return m_socket.PeerHasDropped(); });
      if (request.Command() == "END") {
        if (g_LOG.bSendRecv) SaveMessage(m_prefix + " received END.");
        return written;
      }
      const TDispatchResult result = Dispatch(request);
      written = std::max({written, request.WrittenExtent(), datagram.BoundedLength()});
      if (result == TDispatchResult::Failed || !SendReply(datagram)) return written;
      request.ReplySent();
      // Every request starts in a buffer of zeros, so a reply never carries bytes of an earlier one.
      buffer.Clear(written);
    }
  }

  int m_handle;
  os::Socket m_socket;
  std::string m_prefix;
  int32_t m_timeout;
  int32_t m_sendTimeout;
};

}  // namespace

void VQ7DataThreadFunc(int socket) {
  TOpenSessions& open = OpenSessions();
  {
    std::lock_guard guard(open.lock);
    ++open.running;
    open.sockets.insert(socket);
  }
  try {
    TSession(socket).Run();
  } catch (const std::exception& e) {
    // Only the buffer's allocation can raise here; the handlers' exceptions are caught by the dispatcher.
    SaveMessage("Socket " + std::to_string(socket) + ": session failed: " + e.what());
    CloseSessionSocket(socket);
  }
  {
    std::lock_guard guard(open.lock);
    --open.running;
  }
  open.ended.notify_all();
}

void EndOpenSessions() {
  TOpenSessions& open = OpenSessions();
  std::lock_guard guard(open.lock);
  for (const int socket : open.sockets) {
    os::Socket session = os::Socket::Adopt(socket);
    session.ShutdownBoth();
    session.Release();
  }
}

bool WaitForSessionsToEnd(std::chrono::milliseconds timeout) {
  TOpenSessions& open = OpenSessions();
  std::unique_lock lock(open.lock);
  return open.ended.wait_for(lock, timeout, [&open] { return open.running == 0; });
}

int RunningSessions() {
  TOpenSessions& open = OpenSessions();
  std::lock_guard guard(open.lock);
  return open.running;
}
