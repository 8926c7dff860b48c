// The POS simulator: a real TCP server that speaks the server side of the POS transport (versioned and old
// protocol, with or without key, packing on or off), answers VQ7Query requests through the command table over an
// in-memory restaurant, keeps every exchange for tests, and injects faults on demand. Runs in-process for tests
// (Start/Stop) and as the program vq7sim.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Socket.h"
#include "sim/pos/SimCommands.h"
#include "sim/pos/SimFaults.h"
#include "sim/pos/SimRestaurant.h"
#include "sim/poswire/Wire.h"

namespace simpos {

enum class ProtocolMode {
  Versioned,  // a versioned hello gets a versioned answer, an old hello an old one
  Old,        // every hello gets the old-protocol answer (a server that speaks only the old protocol)
};

struct SimOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 0;               // 0: a free port, see PosSimulator::Port()
  std::string dataFile;       // the restaurant; empty: an empty one
  std::string key;            // the scrambler key, the POS side of [VQ7SERV] ServPWD
  ProtocolMode protocol = ProtocolMode::Versioned;
  bool pack = true;           // agree to packing when a versioned client asks for it
  std::optional<uint32_t> baseRandseed;  // the seed sent in the handshake; a new random one per connection if unset
  std::string dumpDir;        // when set, every request and reply is also written there as a file
  size_t journalLimit = 0;    // exchanges kept in memory, the newest; 0: all (tests), vq7sim keeps the last 1000
  // One line per request handled; none when empty.
  std::function<void(const std::string&)> log;
};

// One request the simulator handled and what it answered.
struct SimExchange {
  int64_t number = 0;          // order of handling, from 1
  int connection = 0;          // the connection it came on, from 1
  bool versioned = false;
  int32_t flags = 0;           // flags in force on the connection
  std::string connectName;     // versioned header
  int32_t clientRequestNumber = 0;  // what the client put into the header
  int32_t requestNumber = 0;   // what the simulator answered (0 in the old protocol)
  std::string command;         // the CMD attribute; empty when the request had none
  std::string request;         // request text
  std::string reply;           // reply text (as far as it was meant to go)
  std::string fault;           // name of the fault applied, empty when none
};

class PosSimulator {
 public:
  explicit PosSimulator(SimOptions options = {});
  ~PosSimulator();
  PosSimulator(const PosSimulator&) = delete;
  PosSimulator& operator=(const PosSimulator&) = delete;

  // Loads the restaurant, binds and starts listening; raises std::runtime_error when it cannot.
  void Start();
  // Closes the listening socket and every connection, and waits for their threads. Idempotent.
  void Stop();
  bool Running() const { return running_; }

  int Port() const { return port_; }
  // "127.0.0.1:<port>", what [VQ7SERV] ServAddr would hold.
  std::string Address() const;

  // What the order server sent and what it got (the newest journalLimit exchanges when there is a limit).
  std::vector<SimExchange> Exchanges() const;
  // Exchanges recorded since the start (or the last ClearExchanges), including those no longer kept.
  size_t ExchangeCount() const;
  void ClearExchanges();
  // Waits until at least n exchanges were handled (or the time-out ran out); returns whether they were.
  bool WaitForExchanges(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  int ConnectionsAccepted() const { return accepted_; }
  // The time spent serving requests, summed over all of them: from a request's length received to its reply's last
  // byte handed to the socket, less the socket calls in between (the simulator's own share of an exchange, timed
  // over the same span as the order server's own in the benchmarks).
  std::chrono::nanoseconds ServiceTime() const { return std::chrono::nanoseconds(serviceNanos_.load()); }
  // Connections this side has finished (closed), whatever the reason.
  int ConnectionsClosed() const { return closed_; }
  bool WaitForClosedConnections(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  void InjectFault(SimFaultSpec wanted) { faults_.Add(std::move(wanted)); }
  void InjectFault(std::string_view text) { faults_.Add(SimFaultSpec::Parse(text)); }
  void ClearFaults() { faults_.Clear(); }

  // A handler for this simulator only, taking precedence over the command table.
  void SetHandler(std::string name, SimHandler handler);

  // The restaurant, for a test to look at or change between requests: hold the lock while touching it.
  std::unique_lock<std::mutex> LockRestaurant() { return std::unique_lock<std::mutex>(restaurantLock_); }
  SimRestaurant& Restaurant() { return restaurant_; }

  const SimOptions& Options() const { return options_; }

  // Handles one request text as if it had arrived (for command tests without a socket); returns the reply text,
  // with the request's CMD in `command` and whether the reply has Status "Ok" in `ok`.
  std::string Handle(std::string_view request, std::string* command = nullptr, bool* ok = nullptr);

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(Connection& connection);
  bool Handshake(Connection& c, poswire::Agreement& agreed);
  bool ServeRequest(Connection& c, const poswire::Agreement& agreed);
  // Numbers the exchange, keeps a copy and dumps it.
  void Record(SimExchange& exchange);
  void Log(const std::string& line) const;
  // Waits for ms or until Stop; false when stopping.
  bool Pause(int ms);
  // Waits until the peer closes the connection or the simulator stops.
  void WaitForPeerOrStop(const os::Socket& socket);
  void ReapFinished(bool all);

  SimOptions options_;
  SimRestaurant restaurant_;
  std::mutex restaurantLock_;
  SimFaults faults_;

  std::mutex handlersLock_;
  std::map<std::string, SimHandler, std::less<>> handlers_;

  os::Socket listener_;
  os::SocketCancel stopWaits_;  // wakes the accept loop and every connection's wait at Stop
  int port_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  std::mutex connectionsLock_;
  std::list<std::unique_ptr<Connection>> connections_;
  int nextConnection_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int64_t> serviceNanos_{0};
  std::atomic<int> closed_{0};

  mutable std::mutex journalLock_;
  mutable std::condition_variable journalChanged_;
  std::deque<SimExchange> exchanges_;
  size_t recorded_ = 0;  // exchanges recorded since the last ClearExchanges, kept or not
  int64_t nextExchange_ = 0;
  std::atomic<int32_t> nextRequestNumber_{0};

  std::mutex pauseLock_;
  std::condition_variable pauseWake_;
};

}  // namespace simpos
