// Faults the POS simulator can inject for tests, chosen in-process or on the command line.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simpos {

enum class SimFault {
  Refuse,        // "refuse": close a new connection at once, before the handshake
  RejectHello,   // "reject-hello": close a connection whose hello is the versioned one (an old server that does
                 // not know it)
  Drop,          // "drop": read a request, then close the connection without answering
  DropIdle,      // "drop-idle": answer, then close the connection (the client's pooled connection goes stale)
  CutReply,      // "cut-reply": send the request number, the length and half of the reply body, then close
  Slow,          // "slow=MS": wait MS milliseconds before answering
  Silent,        // "silent": read a request and never answer (until the client gives up or the simulator stops)
  ErrorStatus,   // "error=N TEXT": answer with an error status, VQ7ErrorN N and ErrorText TEXT, whatever was asked
};

// One fault: how many times it still fires (-1: every time) and its value.
struct SimFaultSpec {
  SimFault kind = SimFault::Drop;
  int times = -1;
  int delayMs = 0;         // Slow
  int32_t errorN = 0;      // ErrorStatus
  std::string errorText;   // ErrorStatus
  std::string command;     // fires only on requests with this CMD; empty: on any
  std::vector<SimFaultSpec> then;  // armed once this one has fired its last time

  // "NAME[@COMMAND][*TIMES][=VALUE]": "drop-idle*1", "slow=1500", "slow*2=300", "error=17 Table is locked",
  // "cut-reply@SaveOrder*1"; faults joined by ">" fire one after the other: "cut-reply@SaveOrder*1>drop@GetOrder*1"
  // drops the first GetOrder after a SaveOrder's reply was cut. Raises std::invalid_argument for a text it cannot
  // read.
  static SimFaultSpec Parse(std::string_view text);
  std::string Name() const;
};

// The faults in force; each firing counts down its count.
class SimFaults {
 public:
  void Add(SimFaultSpec wanted);
  void Clear();
  // The fault of that kind when it fires now on a request with that CMD (counting it down), or nothing.
  std::optional<SimFaultSpec> Fire(SimFault kind, std::string_view command = {});

 private:
  std::mutex lock_;
  std::vector<SimFaultSpec> specs_;
};

}  // namespace simpos
