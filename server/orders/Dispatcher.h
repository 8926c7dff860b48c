// The handheld command table: which handler serves which command, what is logged before the call, and what is logged
// when the handler raises. Each area of the server plugs its handlers in at start-up with RegisterHandler; a command
// whose handler is not plugged in, and any command the table does not know, is echoed back unchanged.
//
// A handler in short:
//
//   void VQ7Example(TSessionRequest& r) {
//     const std::string waiter = r.WaiterNum();     // header fields: r.Header().FullLength, .CurrLength, ...
//     const std::string text = r.DataText();        // the request's data as text, always terminated
//     ...
//     r.Reply("0;" + result);                       // Data = text + zero, FullLength, Seq 5, protocol 158
//   }
//   RegisterHandler("EXAMPL", VQ7Example);          // in the area's registration function
//
// A handler that needs a larger view takes r.As<TDatagram32>() or r.As<TDatagramBig>() and sets FullLength itself.
// It reports a failure in its reply text or by raising: the exception's message is logged with the command's context
// and the handheld gets no reply.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/Datagram.h"

// The request as a handler sees it: the session buffer holding the received datagram, which the handler rewrites
// into its reply. Every way into the buffer notes how far it may have been written, so the session clears only
// that much before the next request.
class TSessionRequest {
 public:
  TSessionRequest(TDatagramBuffer buffer, std::string command, int socket)
      : m_buffer(buffer), m_command(std::move(command)), m_socket(socket) {}

  // The command name as cut from the request (at most 7 characters).
  const std::string& Command() const { return m_command; }
  // The session's socket handle, as the log texts show it.
  int Socket() const { return m_socket; }

  TDatagramHeader& Header() {
    Written(DATAGRAM_HEADER_SIZE);
    return m_buffer.Header();
  }
  std::string WaiterNum() const { return DatagramWaiterNum(m_buffer.Header()); }
  // The data area as text: up to its first zero byte and never beyond what the request holds.
  std::string DataText() const { return m_buffer.DataText(); }
  // The whole data area, to read or write as the handler's format needs (DataCapacity() bytes).
  char* Data() {
    Written(m_buffer.Capacity());
    return m_buffer.Data();
  }
  std::size_t DataCapacity() const { return m_buffer.DataCapacity(); }
  TDatagramBuffer& Buffer() {
    Written(m_buffer.Capacity());
    return m_buffer;
  }

  // The buffer as one of the datagram variants (TDatagram, TDatagram32, TDatagramBig).
  template <class Variant>
  Variant& As() {
    Variant& v = m_buffer.As<Variant>();
    Written(sizeof(Variant));
    return v;
  }

  // Reply by the common convention: text + zero in Data, FullLength = 30 + length + 1, Seq 5, protocol 158.
  void Reply(std::string_view text) { Wrote(&TDatagramBuffer::SetReplyText, text); }
  // Reply whose FullLength counts no terminator (the bill-exchange answer).
  void ReplyWithoutTerminator(std::string_view text) { Wrote(&TDatagramBuffer::SetReplyTextWithoutTerminator, text); }
  // Reply of raw bytes: FullLength = 30 + size, Seq 5, protocol 158.
  void ReplyBytes(const void* data, std::size_t size) {
    m_buffer.SetReplyBytes(data, size);
    Written(m_buffer.BoundedLength() + 1);
  }

  // Whether the handheld is still waiting for the answer: false once it has hung up (a handheld sends nothing else
  // before its answer, so anything it sent meanwhile counts as hanging up). A request that no connection carries
  // has its handheld waiting.
  bool HandheldWaiting() const { return !m_handheldGone || !m_handheldGone(); }
  // How the session tells that its handheld has hung up.
  void WatchHandheld(std::function<bool()> gone) { m_handheldGone = std::move(gone); }

  // How far into the buffer anything may have been written through this request.
  std::size_t WrittenExtent() const { return m_written; }

  // Work to run once the reply has been sent whole (never after a failed send or a handler that raised), for a
  // handler that may change something on the POS server only after the handheld has its answer.
  void AfterReplySent(std::function<void()> work) { m_afterReplySent = std::move(work); }
  // Runs that work; the session calls it after the send. What the work raises is logged, never passed on.
  void ReplySent();

 private:
  void Written(std::size_t extent) {
    if (extent > m_written) m_written = extent;
  }
  void Wrote(void (TDatagramBuffer::*set)(std::string_view), std::string_view text) {
    (m_buffer.*set)(text);
    Written(m_buffer.BoundedLength() + 1);
  }

  TDatagramBuffer m_buffer;
  std::string m_command;
  int m_socket;
  std::size_t m_written = 0;
  std::function<void()> m_afterReplySent;
  std::function<bool()> m_handheldGone;
};

using TCommandHandler = std::function<void(TSessionRequest&)>;

// Plugs a handler in for one command of the table (exact, case-sensitive name). Throws std::invalid_argument for a
// name the table does not have. Called at start-up, before the listener accepts; the table is read-only afterwards.
void RegisterHandler(std::string_view command, TCommandHandler handler);
// Whether a handler is plugged in for the command.
bool HasHandler(std::string_view command);
// Takes every handler out again (every command echoes). For tests.
void ResetHandlers();

// Plugs in the handlers of every area of the server; the one place each area adds its registration call.
void RegisterAllHandlers();

enum class TDispatchResult {
  Replied,  // a handler rewrote the buffer into its reply
  Echoed,   // no handler: the request goes back as it came
  Failed,   // the handler raised; the texts are logged and the session ends without a reply
};

// Looks the command up, writes the command's log line when its flag is set, and runs its handler inside an
// exception guard.
TDispatchResult Dispatch(TSessionRequest& request);
