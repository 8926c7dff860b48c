// The kitchen's copy of the bills. The order server sends bills to the kitchen displays only when it exports them
// (and then the POS server gets none), so a restaurant that wants both runs a second order server for the kitchen:
// this relay stands between the handhelds and the order server, passes every request and answer through unchanged,
// and hands the kitchen's order server a copy of every bill exchange (SYNC) the handhelds send.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/Socket.h"
#include "tools/waiter/Handheld.h"

namespace waiter {

class TKitchenRelay {
 public:
  TKitchenRelay(TAddress orderServer, TAddress kitchenServer);
  ~TKitchenRelay();
  TKitchenRelay(const TKitchenRelay&) = delete;
  TKitchenRelay& operator=(const TKitchenRelay&) = delete;

  // Listens on 127.0.0.1:port, and for version probes on the UDP port after it; false with `error` when it cannot.
  bool Start(std::uint16_t port, std::string& error);
  // Stops listening, ends every connection and waits for their threads.
  void Stop();
  std::uint16_t Port() const { return port_; }
  // Bill exchanges the kitchen's order server answered.
  int BillsCopied() const { return copied_.load(); }
  // The last problem met handing a bill to the kitchen (empty when none).
  std::string Problem() const;

 private:
  void AcceptLoop();
  void Serve(os::Socket client);
  void VersionLoop();
  void CopyToKitchen(const std::string& request);

  TAddress orderServer_;
  TAddress kitchenServer_;
  os::Socket listener_;
  os::Socket version_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  os::SocketCancel stop_;  // ends every wait of the relay's threads
  std::thread acceptThread_;
  std::thread versionThread_;
  mutable std::mutex lock_;  // guards the connections and the problem
  std::list<std::thread> connections_;
  std::string problem_;
  std::atomic<int> copied_{0};
};

}  // namespace waiter
