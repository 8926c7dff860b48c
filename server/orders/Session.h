// The handheld session thread: greets the handheld, then receives a request, checks its protocol number, dispatches
// it and sends the reply from the same buffer, until END, the client's close, or a failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

// The session buffer; the request and its reply live in it.
inline constexpr std::size_t kSessionBufferSize = 2000000;

// The session of one accepted connection; owns the socket and closes it before returning. Started by the listener.
void VQ7DataThreadFunc(int socket);

// Ends the sessions that are open: their sockets are shut down, so that a session waiting for its handheld ends at
// once, and one inside a handler when the handler returns. The sockets stay their sessions' to close.
void EndOpenSessions();
// Waits until every session has returned, at most `timeout`; true when none runs any more. What the sessions use
// (settings, log, pools) may be torn down only after this.
bool WaitForSessionsToEnd(std::chrono::milliseconds timeout);
// Sessions running now.
int RunningSessions();

// A zero-filled buffer of kSessionBufferSize bytes. At least one zero byte always follows the last usable byte, so
// no text in it runs off its end.
class TSessionBuffer {
 public:
  TSessionBuffer();
  ~TSessionBuffer();
  TSessionBuffer(const TSessionBuffer&) = delete;
  TSessionBuffer& operator=(const TSessionBuffer&) = delete;

  char* Bytes() const { return m_bytes; }
  static constexpr std::size_t Capacity() { return kSessionBufferSize; }
  // Makes the whole buffer zero again, given how far into it anything was written since it last was: a short
  // extent is overwritten with zeros, a long one handed back to the system, whose pages come back as zeros.
  void Clear(std::size_t writtenExtent);

 private:
  char* m_bytes = nullptr;
  std::size_t m_mapped = 0;
};

// A clean session buffer, from the pool of buffers that ended sessions gave back, or a new one.
std::unique_ptr<TSessionBuffer> AcquireSessionBuffer();
// Gives a buffer back to the pool after clearing it (writtenExtent as for Clear).
void ReleaseSessionBuffer(std::unique_ptr<TSessionBuffer> buffer, std::size_t writtenExtent);
