// The scripted handheld-protocol server: an accept thread, one thread per connection, all joined at Stop.
#include "sim/handheldserver/ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/Datagram.h"

namespace handheldserver {

namespace {

constexpr std::size_t REQUEST_BUFFER = 2000000;  // as much as WBX7 takes in one receive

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
    {TFault::Close, "close"},
    {TFault::Echo, "echo"},
    {TFault::NoRead, "no-read"},
    {TFault::Unreachable, "unreachable"},
    {TFault::Garbled, "garbled"},
    {TFault::CutText, "cut-text"},
    {TFault::Late, "late"},
    {TFault::Trickle, "trickle"},
};

constexpr int kTricklePauseMs = 5;

bool SendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SetFullLength(std::vector<char>& datagram, std::int32_t length) {
  std::memcpy(datagram.data() + offsetof(TDatagramHeader, FullLength), &length, sizeof length);
}

// A whole answer datagram carrying `reply` and its zero byte under the request's header, by the reply convention.
std::vector<char> ReplyDatagram(const TDatagramHeader& request, const std::string& reply) {
  std::vector<char> answer(DATAGRAM_HEADER_SIZE + reply.size() + 1, 0);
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
  for (std::size_t i = DATAGRAM_HEADER_SIZE; i < answer.size(); i += 5) answer[i] = static_cast<char>(answer[i] ^ 0x5A);
}

// The answer's data cut to its first half, the datagram's lengths made to fit what is left.
void CutText(std::vector<char>& answer) {
  if (answer.size() <= DATAGRAM_HEADER_SIZE) return;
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

TScriptedServer::~TScriptedServer() { Stop(); }

bool TScriptedServer::Start(std::uint16_t port) {
  m_StopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_StopFd < 0 || m_Listen < 0) return false;
  const int on = 1;
  setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  socklen_t size = sizeof address;
  getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &size);
  m_Port = ntohs(address.sin_port);

  std::unique_lock<std::mutex> lock(m_Lock);
  if (m_Fault == TFault::Unreachable) {
    // A queue of no length that the server fills itself: the next connect waits for an accept that never comes.
    if (listen(m_Listen, 0) != 0) return false;
    for (int i = 0; i < 2; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      m_Fillers.push_back(filler);
    }
    return true;
  }
  lock.unlock();
  if (listen(m_Listen, 64) != 0) return false;
  m_Acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void TScriptedServer::Stop() {
  if (m_StopFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_StopFd, &one, sizeof one);
  }
  if (m_Acceptor.joinable()) m_Acceptor.join();
  for (std::thread& session : m_Sessions) session.join();
  m_Sessions.clear();
  for (int filler : m_Fillers) close(filler);
  m_Fillers.clear();
  if (m_Listen >= 0) close(m_Listen);
  if (m_StopFd >= 0) close(m_StopFd);
  m_Listen = m_StopFd = -1;
}

void TScriptedServer::SetFault(TFault fault) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Fault = fault;
}

void TScriptedServer::SetCommandFault(const std::string& command, TFault fault, int nth) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_CommandFaults.push_back({command, nth, fault});
}

void TScriptedServer::SetGreeting(std::string greeting) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Greeting = std::move(greeting);
}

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

void TScriptedServer::SetReplyBytes(const std::string& command, std::vector<char> bytes) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_ReplyBytes[command] = std::move(bytes);
}

void TScriptedServer::SetAnswerPieces(std::size_t pieceSize, int pauseMs) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_PieceSize = pieceSize;
  m_PauseMs = pauseMs;
}

std::vector<std::vector<char>> TScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Requests;
}

std::vector<std::string> TScriptedServer::Commands() const {
  std::vector<std::string> commands;
  for (const std::vector<char>& request : Requests()) {
    TDatagramHeader header{};
    std::memcpy(&header, request.data(), std::min(request.size(), sizeof header));
    commands.push_back(DatagramCommand(header));
  }
  return commands;
}

bool TScriptedServer::WaitRequests(std::size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Lock);
  return m_Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_Requests.size() >= count; });
}

bool TScriptedServer::WaitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_StopFd, POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && fds[1].revents == 0;
  }
}

void TScriptedServer::AcceptLoop() {
  while (WaitReadable(m_Listen)) {
    const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_Connections;
    m_Sessions.emplace_back([this, fd] {
      Serve(fd);
      close(fd);
    });
  }
}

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

bool TScriptedServer::SendAnswer(int fd, const std::vector<char>& answer, bool trickle) {
  std::size_t pieceSize, pauseMs;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    pieceSize = trickle ? 1 : m_PieceSize ? m_PieceSize : answer.size();
    pauseMs = static_cast<std::size_t>(trickle && m_PauseMs == 0 ? kTricklePauseMs : m_PauseMs);
  }
  for (std::size_t sent = 0; sent < answer.size(); sent += pieceSize) {
    if (sent > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (!SendAll(fd, answer.data() + sent, std::min(pieceSize, answer.size() - sent))) return false;
  }
  return true;
}

void TScriptedServer::AnswerLate(int fd, const std::vector<char>& answer) {
  std::vector<char> buffer(REQUEST_BUFFER);
  while (WaitReadable(fd)) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) {
      SendAnswer(fd, answer);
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

void TScriptedServer::Serve(int fd) {
  TFault fault;
  std::string greeting;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    fault = m_Fault;
    greeting = m_Greeting;
  }
  if (fault == TFault::NoGreeting || fault == TFault::NoRead) {
    if (fault == TFault::NoRead) SendAll(fd, greeting.data(), greeting.size());
    pollfd stop = {m_StopFd, POLLIN, 0};
    while (poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  if (!SendAll(fd, greeting.data(), greeting.size())) return;
  std::vector<char> buffer(REQUEST_BUFFER);
  while (WaitReadable(fd)) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    std::vector<char> request(buffer.begin(), buffer.begin() + n);
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Requests.push_back(request);
    }
    m_Arrived.notify_all();
    if (request.size() < DATAGRAM_HEADER_SIZE) continue;
    TDatagramHeader header;
    std::memcpy(&header, request.data(), sizeof header);
    if (DatagramCommand(header) == "END") return;

    std::vector<char> answer = AnswerFor(request);
    switch (FaultFor(DatagramCommand(header), fault)) {
      case TFault::Silence:
        continue;
      case TFault::Close:
        return;
      case TFault::Echo:
        SendAnswer(fd, request);
        continue;
      case TFault::Refused: {
        TDatagramBuffer view(request.data(), request.size());
        view.Header().Seq = DATAGRAM_SEQ_REFUSED;
        view.Header().ProtocolNo = DATA_PROTOCOL_NO;
        SendAnswer(fd, request);
        return;
      }
      case TFault::TinyAnswer:
        SendAll(fd, answer.data(), 2);
        return;
      case TFault::ShortAnswer:
        SendAll(fd, answer.data(), answer.size() / 2);
        return;
      case TFault::NegativeLength:
      case TFault::HeaderLength:
      case TFault::HugeLength:
        SetFullLength(answer, fault == TFault::NegativeLength ? -40 : fault == TFault::HeaderLength ? 12 : 50000000);
        SendAnswer(fd, answer);
        return;
      case TFault::Garbled:
        Garble(answer);
        if (!SendAnswer(fd, answer)) return;
        continue;
      case TFault::CutText:
        CutText(answer);
        if (!SendAnswer(fd, answer)) return;
        continue;
      case TFault::Trickle:
        if (!SendAnswer(fd, answer, true)) return;
        continue;
      case TFault::Late:
        AnswerLate(fd, answer);
        return;
      case TFault::WrongProtocol: {
        TDatagramBuffer view(answer.data(), answer.size());
        view.Header().ProtocolNo = DATA_PROTOCOL_NO - 1;
        SendAnswer(fd, answer);
        continue;
      }
      default:
        if (!SendAnswer(fd, answer)) return;
    }
  }
}

}  // namespace handheldserver
