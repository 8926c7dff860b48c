// An order server on loopback that speaks only the handheld protocol, scripted per command for the client tests:
// it greets, reads one request datagram at a time, keeps it, and answers with the next answer scripted for its
// command (the last one stays in force). A command without an answer gets its connection closed.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Datagram.h"
#include "platform/os/Socket.h"

namespace commandstest {

struct TPeerRequest {
  std::string command;
  TDatagramHeader header{};
  std::string data;  // the data bytes as they arrived (FullLength - 30)
  std::string Text() const { return data.substr(0, data.find('\0')); }
};

class THandheldPeer {
 public:
  THandheldPeer() {
    listen_ = os::Socket::Listen(os::NetAddress::Loopback(0), 16);
    if (!listen_.Valid()) throw std::runtime_error("handheld peer cannot listen");
    port_ = listen_.LocalAddress().port;
    thread_ = std::thread([this] { AcceptLoop(); });
  }
  ~THandheldPeer() {
    stop_.Cancel();
    thread_.join();
  }
  THandheldPeer(const THandheldPeer&) = delete;
  THandheldPeer& operator=(const THandheldPeer&) = delete;

  std::uint16_t Port() const { return port_; }

  // An answer by the reply convention: the text and a zero byte.
  void Answer(const std::string& command, const std::string& text) { AnswerData(command, text + std::string(1, '\0')); }
  // An answer whose data are these bytes as they stand (FullLength 30 + size, CurrLength the size).
  void AnswerData(const std::string& command, std::string data, std::uint8_t seq = DATAGRAM_SEQ_REPLY,
                  std::uint16_t protocol = DATA_PROTOCOL_NO) {
    std::vector<char> bytes(DATAGRAM_HEADER_SIZE + data.size());
    TDatagramHeader h{};
    h.FullLength = static_cast<std::int32_t>(bytes.size());
    h.CurrLength = static_cast<std::int32_t>(data.size());
    h.ProtocolNo = protocol;
    SetDatagramCommand(h, command);
    h.Seq = seq;
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + DATAGRAM_HEADER_SIZE, data.data(), data.size());
    AnswerBytes(command, std::move(bytes));
  }
  // A whole answer datagram; an empty one closes the connection without answering.
  void AnswerBytes(const std::string& command, std::vector<char> bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_[command].push_back(std::move(bytes));
  }
  void Close(const std::string& command) { AnswerBytes(command, {}); }
  // Drops the answers still held for a command (the last one is otherwise given again and again).
  void ForgetAnswers(const std::string& command) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_.erase(command);
  }

  std::vector<TPeerRequest> Requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  // The requests of one command, in order.
  std::vector<TPeerRequest> Requests(const std::string& command) const {
    std::vector<TPeerRequest> found;
    for (const TPeerRequest& r : Requests())
      if (r.command == command) found.push_back(r);
    return found;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.clear();
  }

 private:
  void AcceptLoop() {
    for (;;) {
      os::Socket connection = listen_.Accept(nullptr, os::Deadline::Never(), &stop_);
      if (!connection.Valid()) return;
      Serve(connection);
    }
  }

  bool ReadExactly(const os::Socket& connection, char* bytes, std::size_t size) {
    return connection.RecvExactly(bytes, size, os::Deadline::In(kReadPatienceMs), &stop_);
  }

  void Serve(const os::Socket& connection) {
    const char greeting[] = "Connected";
    connection.SendAll(greeting, sizeof greeting - 1, os::Deadline::Never(), &stop_);
    for (;;) {
      TPeerRequest r;
      if (!ReadExactly(connection, reinterpret_cast<char*>(&r.header), DATAGRAM_HEADER_SIZE)) return;
      if (r.header.FullLength < static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE) || r.header.FullLength > 2000000)
        return;
      r.data.resize(static_cast<std::size_t>(r.header.FullLength) - DATAGRAM_HEADER_SIZE);
      if (!ReadExactly(connection, r.data.data(), r.data.size())) return;
      r.command = DatagramCommand(r.header);
      std::vector<char> answer;
      {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(r);
        if (r.command == "END") return;
        auto found = answers_.find(r.command);
        if (found == answers_.end() || found->second.empty()) return;
        answer = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
      }
      if (answer.empty()) return;
      if (!connection.SendAll(answer.data(), answer.size(), os::Deadline::Never(), &stop_)) return;
    }
  }

  static constexpr int kReadPatienceMs = 15000;  // a request that has not come whole by then never will

  os::Socket listen_;
  std::uint16_t port_ = 0;
  os::SocketCancel stop_;
  std::thread thread_;
  mutable std::mutex lock_;
  std::map<std::string, std::deque<std::vector<char>>> answers_;
  std::vector<TPeerRequest> requests_;
};

}  // namespace commandstest
