// A simulated kitchen display unit on a UDP port: a thread receives the chunk datagrams and queues every packet it
// could decode, for the kds program and for tests in the same process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Socket.h"
#include "sim/kds/decoder/KdsDecoder.h"

class TKdsDisplay {
 public:
  // Listens on port (0: any free port) of bindAddress. Throws std::runtime_error when it cannot.
  TKdsDisplay(const TKdsOptions& options, std::uint16_t port, const std::string& bindAddress = "0.0.0.0");
  ~TKdsDisplay();
  TKdsDisplay(const TKdsDisplay&) = delete;
  TKdsDisplay& operator=(const TKdsDisplay&) = delete;

  std::uint16_t Port() const { return m_port; }

  // The next decoded packet, waiting at most timeout for it.
  std::optional<TKdsPacket> Next(std::chrono::milliseconds timeout);
  // Waits for a problem (a refused datagram, a packet that did not decode) and returns it.
  std::optional<std::string> NextProblem(std::chrono::milliseconds timeout);
  // Datagrams received so far, whole or not.
  std::size_t DatagramCount() const { return m_datagrams.load(); }

 private:
  void Run();
  void Report(std::string problem);

  TKdsDecoder m_decoder;
  TKdsAssembler m_assembler;
  os::Socket m_socket;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<std::size_t> m_datagrams{0};
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<TKdsPacket> m_packets;
  std::deque<std::string> m_problems;
  std::thread m_thread;
};
