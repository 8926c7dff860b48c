// An order server that speaks only the handheld protocol, scripted by a test: it greets, takes one request per
// receive, and answers as told, including the faults a real WBX7 never produces (silence, short, cut, garbled or
// malformed answers, a wrong protocol number, a refusal, a closed connection, an echo, an answer trickled in or sent
// only after the handheld gave up, a connect that never completes), for every request or for one command's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Socket.h"

namespace handheldserver {

enum class TFault {
  None,            // answers by the reply convention with the command's scripted text ("0;" unless set)
  Silence,         // greets, takes the request, never answers (the connection stays open until Stop)
  NoGreeting,      // accepts and sends nothing at all
  ShortAnswer,     // sends a first part of the answer, less than its FullLength, then closes
  TinyAnswer,      // sends fewer than four bytes, then closes
  NegativeLength,  // an answer whose FullLength is negative
  HeaderLength,    // an answer whose FullLength is smaller than the header
  HugeLength,      // an answer whose FullLength is larger than any answer may be
  WrongProtocol,   // a well-formed answer whose ProtocolNo is not 158
  Refused,         // the refusal: the request's own bytes with Seq 133, then the connection closes
  NoCom,           // the refusal of an address that holds its share: the request's header turned into NOCOM
                   // (FullLength 30, Seq 133), then the connection closes
  Close,           // greets, takes the request and closes without answering
  Echo,            // sends the request back unchanged, as WBX7 does for a command it does not know
  NoRead,          // greets and never reads, so a large request cannot be sent
  Unreachable,     // never accepts: its queue is full, so a connect does not complete
  Garbled,         // a whole answer, lengths as they should be, whose data has every fifth byte changed
  CutText,         // a whole answer that carries only the first half of its text (its lengths fit what it carries)
  Late,            // takes the request and answers only once the handheld has given up and closed its side
  Trickle,         // answers one byte at a time, with the pause of SetAnswerPieces (5 ms unless set) between bytes
};

// Names of the faults as the command-line program takes them ("silence", "short-answer", ...).
std::optional<TFault> FaultByName(const std::string& name);
std::string FaultName(TFault fault);

class TScriptedServer {
 public:
  TScriptedServer() = default;
  ~TScriptedServer();
  TScriptedServer(const TScriptedServer&) = delete;
  TScriptedServer& operator=(const TScriptedServer&) = delete;

  // Listens on 127.0.0.1 at `port` (0: a port the system picks). False when it cannot.
  bool Start(std::uint16_t port = 0);
  // Ends every connection and joins every thread.
  void Stop();
  std::uint16_t Port() const { return m_Port; }

  void SetFault(TFault fault);
  // A fault for the requests of one command: every one of them (nth 0) or only the nth, counted from 1; it wins over
  // the server-wide fault. Faults that act before a request is read (no-greeting, no-read, unreachable) and are
  // given here have no effect.
  void SetCommandFault(const std::string& command, TFault fault, int nth = 0);
  // The greeting (9 bytes "Connected" unless set).
  void SetGreeting(std::string greeting);
  // The answer text of a command under the reply convention.
  void SetReplyText(const std::string& command, const std::string& text);
  // A further answer text of a command: the command's requests take the texts in turn, faulty ones included, and
  // the last text stays in force.
  void QueueReplyText(const std::string& command, const std::string& text);
  // The answer of a command as a whole datagram, bytes as they are sent (replaces the reply text).
  void SetReplyBytes(const std::string& command, std::vector<char> bytes);
  // Answers are sent in pieces of this size with a pause between them (0: in one piece).
  void SetAnswerPieces(std::size_t pieceSize, int pauseMs);

  // The requests received so far, as their bytes arrived (one receive each), END included.
  std::vector<std::vector<char>> Requests() const;
  // The commands of the requests received so far.
  std::vector<std::string> Commands() const;
  int Connections() const { return m_Connections.load(); }
  // Late answers written so far (each after its handheld had closed the connection).
  int LateAnswers() const { return m_LateAnswers.load(); }
  // Waits until `count` requests have arrived; false after timeoutMs.
  bool WaitRequests(std::size_t count, int timeoutMs);

 private:
  void AcceptLoop();
  void Serve(const os::Socket& connection);
  std::vector<char> AnswerFor(const std::vector<char>& request);
  // The fault for this request of `command`, counting it among the command's requests.
  TFault FaultFor(const std::string& command, TFault connectionFault);
  bool SendAnswer(const os::Socket& connection, const std::vector<char>& answer, bool trickle = false);
  // Holds the answer until the handheld closes its side (the requests it sends meanwhile are kept), then sends it.
  void AnswerLate(const os::Socket& connection, const std::vector<char>& answer);

  os::Socket m_Listen;
  os::SocketCancel m_Stop;  // wakes every wait of the acceptor and the sessions
  bool m_Stopping = false;  // under m_Lock; m_Stopped wakes the sessions that wait for nothing but the stop
  std::uint16_t m_Port = 0;
  std::thread m_Acceptor;
  std::vector<std::thread> m_Sessions;
  std::vector<os::Socket> m_Fillers;  // connections that fill the queue of an unreachable server
  std::atomic<int> m_Connections{0};
  std::atomic<int> m_LateAnswers{0};

  mutable std::mutex m_Lock;
  std::condition_variable m_Arrived;
  std::condition_variable m_Stopped;
  TFault m_Fault = TFault::None;
  std::string m_Greeting = "Connected";
  std::map<std::string, std::deque<std::string>> m_ReplyTexts;
  struct TCommandFault {
    std::string command;
    int nth;
    TFault fault;
  };
  std::vector<TCommandFault> m_CommandFaults;
  std::map<std::string, int> m_CommandCounts;
  std::map<std::string, std::vector<char>> m_ReplyBytes;
  std::size_t m_PieceSize = 0;
  int m_PauseMs = 0;
  std::vector<std::vector<char>> m_Requests;
};

}  // namespace handheldserver
