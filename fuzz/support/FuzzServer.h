// What the fuzz targets of the order server share: a program folder of their own, the POS simulator with the demo
// restaurant in-process, POS replies taken from the fuzz input, the readers of those replies, the handheld session
// over a socket pair, and a fake POS server that sends the input's bytes as they stand. The seed maker uses the same
// pieces with the real simulator to record what a real exchange carries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Socket.h"
#include "sim/pos/PosSimulator.h"

namespace fuzzserver {

inline constexpr const char* kPosKey = "fuzz key";

// Makes a program folder of its own (TMP, XMLs, the log) and turns the server's logging on.
void UseProgramDir(const std::string& name);

// The POS simulator with the demo restaurant and a few open orders, started once; the server's settings point at it.
simpos::PosSimulator& DemoPos();
// Loads the demo restaurant's reference data into the server's shared lists (staff, menu, hall plans).
void LoadReferenceData();
// Puts the demo restaurant's orders back as they were at the start, and empties the server's order caches.
void ResetOrders();

// Every command of the POS simulator answered with the next part of the input (parts end at zero bytes; past the last
// part the reply is empty). While recording, the simulator answers as it does and the replies are kept instead.
class TCannedReplies {
 public:
  static TCannedReplies& Instance();
  void Serve(std::string_view input);
  void StartRecording();
  // The replies recorded since StartRecording, joined by zero bytes.
  std::string StopRecording();

 private:
  TCannedReplies();
};

// The readers of POS replies, each running what the server does with one kind of reply.
void ReadReferenceLists();
void ReadOrders();
void ReadHalls();
void ReadPrices();

// Sends the bytes to a handheld session on one end of a socket pair, closes the sending side and reads the answers
// until the session ends.
void RunSession(std::string_view bytes);

// A POS server on loopback that answers the n-th connection of an exchange with the n-th part of the input (parts
// end at kConnectionMark), whatever the client sends; or, while recording, passes everything on to the simulator and
// keeps what it answers.
inline constexpr std::string_view kConnectionMark = "T7CN";
class TRawPos {
 public:
  static TRawPos& Instance();
  std::string Address() const;
  // Runs `call` with the input as the server's bytes.
  void Serve(std::string_view input, const std::function<void()>& call);
  // Runs `call` against `pos`, returning what the simulator sent on each connection, joined by kConnectionMark.
  std::string Record(const simpos::PosSimulator& pos, const std::function<void()>& call);

 private:
  TRawPos();
  // Serves the n-th connection of an exchange.
  using Server = std::function<void(const os::Socket& connection, std::size_t n, const std::atomic<bool>& done)>;
  void Exchange(const std::function<void()>& call, const Server& serve);
  os::Socket m_listen;
};

// One transport call for a GetRefData request to `address`: CallVQ7XMLRPC2 when `second`, else
// CallVQ7XMLRPCToStream with its fall-back to the old protocol.
void CallTransport(bool second, const std::string& address);

}  // namespace fuzzserver
