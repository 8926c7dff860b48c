// The scripted handheld-protocol server: an accept thread, one thread per connection, all joined at Stop.
#include "sim/handheldserver/ScriptedServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/Datagram.h"

namespace handheldserver {

namespace {

// Each receive is stored and answered as one request, so a request that arrives over several TCP
// reads shows up as several entries in Requests().
constexpr std::size_t REQUEST_BUFFER = 2000000;  // as much as WBX7 takes in one receive

// FaultByName and FaultName both search this table in order: an unknown name gives no fault, and a
// fault missing from the table gives "?".
const std::pair<TFault, const char*> kFaultNames[] = {
    {TFault::None, "none"},
    {TFault::Silence, "silence"},
    {TFault::NoGreeting, "no-greeting"},
    {TFault::ShortAnswer, "short-answer"},
    {TFault::TinyAnswer, "tiny-answer"},
    {TFault::NegativeLength, "negative-length"},
    {TFault::HeaderLength, "header-length"},
    {TFault::HugeLength, "huge-length"},
    {TFault::WrongProtocol, "wrong-protocol"},
    {TFault::Refused, "refused"},
    {TFault::NoCom, "nocom"},
    {TFault::Close, "close"},
    {TFault::Echo, "echo"},
    {TFault::NoRead, "no-read"},
    {TFault::Unreachable, "unreachable"},
    {TFault::Garbled, "garbled"},
    {TFault::CutText, "cut-text"},
    {TFault::Late, "late"},
    {TFault::Trickle, "trickle"},
};

// The pause between one-byte pieces when trickling and SetAnswerPieces gave no pause of its own.
constexpr int kTricklePauseMs = 5;

// Written by memcpy at the field's offset, so raw bytes of any alignment can be patched; the
// datagram must hold at least a whole header.
void SetFullLength(std::vector<char>& datagram, std::int32_t length) {
  std::memcpy(datagram.data() + offsetof(TDatagramHeader, FullLength), &length, sizeof length);
}

// A whole answer datagram carrying `reply` and its zero byte under the request's header, by the reply convention.
std::vector<char> ReplyDatagram(const TDatagramHeader& request, const std::string& reply) {
  // The zero byte after the text comes from the zero-filled vector. For reply "0;" the datagram is
  // header plus 3 bytes: FullLength counts all of them, CurrLength counts 2.
  std::vector<char> answer(DATAGRAM_HEADER_SIZE + reply.size() + 1, 0);
  // The request's header is copied first so that its command and other fields come back unchanged;
  // only the lengths, Seq and ProtocolNo are replaced.
  std::memcpy(answer.data(), &request, sizeof request);
  std::memcpy(answer.data() + DATAGRAM_HEADER_SIZE, reply.data(), reply.size());
  TDatagramBuffer view(answer.data(), answer.size());
  view.Header().FullLength = static_cast<std::int32_t>(answer.size());
  view.Header().CurrLength = static_cast<std::int32_t>(reply.size());
  view.Header().Seq = DATAGRAM_SEQ_REPLY;
  view.Header().ProtocolNo = DATA_PROTOCOL_NO;
  return answer;
}

// Every fifth data byte changed, the first one included, so that not even the answer's first word survives.
void Garble(std::vector<char>& answer) {
  // The header is left alone, so the lengths still match the bytes sent and only the content is
  // wrong.
  for (std::size_t i = DATAGRAM_HEADER_SIZE; i < answer.size(); i += 5) answer[i] = static_cast<char>(answer[i] ^ 0x5A);
}

// The answer's data cut to its first half, the datagram's lengths made to fit what is left.
void CutText(std::vector<char>& answer) {
  // With no data there is nothing to cut.
  if (answer.size() <= DATAGRAM_HEADER_SIZE) return;
  // For 11 data bytes, 5 are kept and the trailing zero byte goes too; FullLength becomes header
  // plus 5 and CurrLength 5.
  const std::size_t data = (answer.size() - DATAGRAM_HEADER_SIZE) / 2;
  answer.resize(DATAGRAM_HEADER_SIZE + data);
  SetFullLength(answer, static_cast<std::int32_t>(answer.size()));
  const std::int32_t current = static_cast<std::int32_t>(data);
  std::memcpy(answer.data() + offsetof(TDatagramHeader, CurrLength), &current, sizeof current);
}

}  // namespace

std::optional<TFault> FaultByName(const std::string& name) {
  for (const auto& [fault, text] : kFaultNames)
    if (name == text) return fault;
  return std::nullopt;
}

std::string FaultName(TFault fault) {
  for (const auto& [f, text] : kFaultNames)
    if (f == fault) return text;
  return "?";
}

// Stop joins every thread that captured this before the members go away.
TScriptedServer::~TScriptedServer() { Stop(); }

bool TScriptedServer::Start(std::uint16_t port) {
  // The cancel token is reset so that a previous Stop's cancellation does not end the new accept
  // loop at once.
  m_Stop.Reset();
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Stopping = false;
  }
  std::unique_lock<std::mutex> lock(m_Lock);
  // An unreachable server's queue has no length and the server fills it itself: the next connect waits for an
  // accept that never comes.
  const bool unreachable = m_Fault == TFault::Unreachable;
  lock.unlock();
  // The bound port is read back below, so m_Port holds the port actually in use.
  m_Listen = os::Socket::Listen(os::NetAddress::Loopback(port), unreachable ? 0 : 64);
  if (!m_Listen.Valid()) return false;
  m_Port = m_Listen.LocalAddress().port;
  if (unreachable) {
    // Two pending connects fill the zero-length queue; they stay open in m_Fillers until Stop, and
    // no accept thread is started.
    for (int i = 0; i < 2; ++i) m_Fillers.push_back(os::Socket::ConnectPending(os::NetAddress::Loopback(m_Port)));
    return true;
  }
  m_Acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

// Order matters: m_Stopping wakes sessions parked for NoGreeting or NoRead, Cancel wakes blocked
// accepts, sends and receives, and the acceptor is joined before m_Sessions so that the list no
// longer grows while it is joined.
void TScriptedServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Stopping = true;
  }
  m_Stopped.notify_all();
  m_Stop.Cancel();
  if (m_Acceptor.joinable()) m_Acceptor.join();
  for (std::thread& session : m_Sessions) session.join();
  m_Sessions.clear();
  m_Fillers.clear();
  m_Listen.Close();
}

void TScriptedServer::SetFault(TFault fault) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Fault = fault;
}

// Entries are appended, never replaced; nth 0 applies to every request with that command, any
// other nth to that request only (counted from 1).
void TScriptedServer::SetCommandFault(const std::string& command, TFault fault, int nth) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_CommandFaults.push_back({command, nth, fault});
}

void TScriptedServer::SetGreeting(std::string greeting) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Greeting = std::move(greeting);
}

// Replaces any queued texts with this one and drops raw bytes, which AnswerFor would otherwise
// prefer.
void TScriptedServer::SetReplyText(const std::string& command, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_ReplyTexts[command] = {text};
  m_ReplyBytes.erase(command);
}

void TScriptedServer::QueueReplyText(const std::string& command, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_ReplyTexts[command].push_back(text);
  m_ReplyBytes.erase(command);
}

// The bytes are sent as given, with no header or length adjusted, and win over any texts for the
// command.
void TScriptedServer::SetReplyBytes(const std::string& command, std::vector<char> bytes) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_ReplyBytes[command] = std::move(bytes);
}

// A piece size of 0 sends each answer in one piece.
void TScriptedServer::SetAnswerPieces(std::size_t pieceSize, int pauseMs) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_PieceSize = pieceSize;
  m_PauseMs = pauseMs;
}

std::vector<std::vector<char>> TScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Requests;
}

// A request shorter than a header is read into a zero-filled header, so its command comes from the
// bytes present.
std::vector<std::string> TScriptedServer::Commands() const {
  std::vector<std::string> commands;
  for (const std::vector<char>& request : Requests()) {
    TDatagramHeader header{};
    std::memcpy(&header, request.data(), std::min(request.size(), sizeof header));
    commands.push_back(DatagramCommand(header));
  }
  return commands;
}

// Counts requests from all connections since the server was made, so pass the running total, not
// the number of new ones.
bool TScriptedServer::WaitRequests(std::size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Lock);
  return m_Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_Requests.size() >= count; });
}

// Failures other than cancellation are retried; m_Sessions is only added to on this thread, which
// Stop joins before touching the list.
void TScriptedServer::AcceptLoop() {
  for (;;) {
    os::NetError err;
    os::Socket connection = m_Listen.Accept(nullptr, os::Deadline::Never(), &m_Stop, &err);
    if (!connection.Valid()) {
      if (err.failure == os::NetFailure::Cancelled) return;
      continue;
    }
    ++m_Connections;
    // The session thread owns the moved connection for its whole life.
    m_Sessions.emplace_back([this, connection = std::move(connection)] { Serve(connection); });
  }
}

// Raw bytes win over texts, texts over the default "0;". The last queued text is never removed:
// queue A, B gives A, then B for every later request.
std::vector<char> TScriptedServer::AnswerFor(const std::vector<char>& request) {
  TDatagramHeader header{};
  std::memcpy(&header, request.data(), std::min(request.size(), sizeof header));
  const std::string command = DatagramCommand(header);
  std::lock_guard<std::mutex> lock(m_Lock);
  if (auto bytes = m_ReplyBytes.find(command); bytes != m_ReplyBytes.end()) return bytes->second;
  auto texts = m_ReplyTexts.find(command);
  if (texts == m_ReplyTexts.end() || texts->second.empty()) return ReplyDatagram(header, "0;");
  const std::string reply = texts->second.front();
  if (texts->second.size() > 1) texts->second.pop_front();
  return ReplyDatagram(header, reply);
}

// Counts are per command across all connections and increase even with no fault set. An entry for
// exactly this count wins; otherwise the first nth-0 entry; otherwise the connection's fault.
TFault TScriptedServer::FaultFor(const std::string& command, TFault connectionFault) {
  std::lock_guard<std::mutex> lock(m_Lock);
  const int nth = ++m_CommandCounts[command];
  const TCommandFault* any = nullptr;
  for (const TCommandFault& f : m_CommandFaults) {
    if (f.command != command) continue;
    if (f.nth == nth) return f.fault;
    if (f.nth == 0 && !any) any = &f;
  }
  return any ? any->fault : connectionFault;
}

// Example: a 30-byte answer in pieces of 10 goes in three sends with two pauses; trickling forces
// pieces of one byte.
bool TScriptedServer::SendAnswer(const os::Socket& connection, const std::vector<char>& answer, bool trickle) {
  std::size_t pieceSize, pauseMs;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    pieceSize = trickle ? 1 : m_PieceSize ? m_PieceSize : answer.size();
    pauseMs = static_cast<std::size_t>(trickle && m_PauseMs == 0 ? kTricklePauseMs : m_PauseMs);
  }
  for (std::size_t sent = 0; sent < answer.size(); sent += pieceSize) {
    // No pause before the first piece.
    if (sent > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (!connection.SendAll(answer.data() + sent, std::min(pieceSize, answer.size() - sent), os::Deadline::Never(),
                            &m_Stop))
      return false;
  }
  return true;
}

// Every further request is recorded but not answered; only when the client shuts its side or the
// read fails is the held answer sent. Cancellation by Stop sends nothing.
void TScriptedServer::AnswerLate(const os::Socket& connection, const std::vector<char>& answer) {
  std::vector<char> buffer(REQUEST_BUFFER);
  for (;;) {
    os::NetError err;
    const long n = connection.RecvSome(buffer.data(), buffer.size(), os::Deadline::Never(), &m_Stop, &err);
    if (n < 0 && err.failure == os::NetFailure::Cancelled) return;
    if (n <= 0) {
      SendAnswer(connection, answer);
      ++m_LateAnswers;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Requests.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    m_Arrived.notify_all();
  }
}

// The connection's fault and greeting are taken once at connect, so SetFault only affects later
// connections, while command faults are looked up per request.
void TScriptedServer::Serve(const os::Socket& connection) {
  TFault fault;
  std::string greeting;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    fault = m_Fault;
    greeting = m_Greeting;
  }
  // Both hold the connection open without reading until Stop; NoRead greets first, NoGreeting
  // sends nothing at all.
  if (fault == TFault::NoGreeting || fault == TFault::NoRead) {
    if (fault == TFault::NoRead) connection.SendAll(greeting.data(), greeting.size(), os::Deadline::Never(), &m_Stop);
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Stopped.wait(lock, [&] { return m_Stopping; });
    return;
  }
  if (!connection.SendAll(greeting.data(), greeting.size(), os::Deadline::Never(), &m_Stop)) return;
  std::vector<char> buffer(REQUEST_BUFFER);
  for (;;) {
    const long n = connection.RecvSome(buffer.data(), buffer.size(), os::Deadline::Never(), &m_Stop);
    if (n <= 0) return;
    std::vector<char> request(buffer.begin(), buffer.begin() + n);
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Requests.push_back(request);
    }
    m_Arrived.notify_all();
    // Too short to carry a header: recorded but not answered.
    if (request.size() < DATAGRAM_HEADER_SIZE) continue;
    TDatagramHeader header;
    std::memcpy(&header, request.data(), sizeof header);
    // END is recorded and the session closes without a reply.
    if (DatagramCommand(header) == "END") return;

    std::vector<char> answer = AnswerFor(request);
    switch (FaultFor(DatagramCommand(header), fault)) {
      case TFault::Silence:
        continue;
      case TFault::Close:
        return;
      case TFault::Echo:
        SendAnswer(connection, request);
        continue;
      case TFault::Refused: {
        // The refusal is the request itself sent back with Seq and ProtocolNo changed, then the
        // connection closes.
        TDatagramBuffer view(request.data(), request.size());
        view.Header().Seq = DATAGRAM_SEQ_REFUSED;
        view.Header().ProtocolNo = DATA_PROTOCOL_NO;
        SendAnswer(connection, request);
        return;
      }
      case TFault::NoCom: {
        // A header-only datagram with command NOCOM and the refused Seq; its other fields are the
        // request's.
        TDatagramHeader refusal = header;
        refusal.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE);
        refusal.Seq = DATAGRAM_SEQ_REFUSED;
        SetDatagramCommand(refusal, "NOCOM");
        const char* bytes = reinterpret_cast<const char*>(&refusal);
        SendAnswer(connection, std::vector<char>(bytes, bytes + sizeof refusal));
        return;
      }
      case TFault::TinyAnswer:
        // Two bytes, fewer than a header, then the connection closes.
        connection.SendAll(answer.data(), 2, os::Deadline::Never(), &m_Stop);
        return;
      case TFault::ShortAnswer:
        connection.SendAll(answer.data(), answer.size() / 2, os::Deadline::Never(), &m_Stop);
        return;
      // The FullLength field is overwritten with a value that does not match the bytes sent, and
      // the connection closes after it.
      case TFault::NegativeLength:
      case TFault::HeaderLength:
      case TFault::HugeLength:
        SetFullLength(answer, fault == TFault::NegativeLength ? -40 : fault == TFault::HeaderLength ? 12 : 50000000);
        SendAnswer(connection, answer);
        return;
      // Garbled, cut and trickled answers keep the connection open for further requests.
      case TFault::Garbled:
        Garble(answer);
        if (!SendAnswer(connection, answer)) return;
        continue;
      case TFault::CutText:
        CutText(answer);
        if (!SendAnswer(connection, answer)) return;
        continue;
      case TFault::Trickle:
        if (!SendAnswer(connection, answer, true)) return;
        continue;
      case TFault::Late:
        // The answer is held until the client stops sending; the session then ends.
        AnswerLate(connection, answer);
        return;
      case TFault::WrongProtocol: {
        TDatagramBuffer view(answer.data(), answer.size());
        // ProtocolNo one below DATA_PROTOCOL_NO; the connection stays open.
        view.Header().ProtocolNo = DATA_PROTOCOL_NO - 1;
        SendAnswer(connection, answer);
        continue;
      }
      // Faults with no case of their own here, None among them, get the plain answer.
      default:
        if (!SendAnswer(connection, answer)) return;
    }
  }
}

}  // namespace handheldserver
