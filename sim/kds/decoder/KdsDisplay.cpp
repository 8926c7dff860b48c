// The display's socket and receiving thread.
#include "sim/kds/decoder/KdsDisplay.h"

#include <arpa/inet.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Both queues share one mutex and one condition variable, so each notify_all wakes waiters of
// either queue; the predicate sends back to sleep those whose own queue is still empty.
template <class T>
std::optional<T> PopWithin(std::mutex& mutex, std::condition_variable& arrived, std::deque<T>& queue,
                           std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  if (!arrived.wait_for(lock, timeout, [&] { return !queue.empty(); })) return std::nullopt;
  T item = std::move(queue.front());
  queue.pop_front();
  return item;
}

}  // namespace

TKdsDisplay::TKdsDisplay(const TKdsOptions& options, std::uint16_t port, const std::string& bindAddress)
    : m_decoder(options) {
  in_addr address{};
  if (inet_pton(AF_INET, bindAddress.c_str(), &address) != 1)
    throw std::runtime_error("Bad listening address " + bindAddress);
  // Several displays on one machine all hear the same broadcast port (the socket layer binds it reusable).
  const os::NetAddress local{address.s_addr, port};
  os::NetError err;
  m_socket = os::Socket::Udp(&local, &err);
  if (!m_socket.Valid()) throw std::runtime_error(err.Text("bind to UDP port " + std::to_string(port)));
  // Asks the socket layer for a 4 MiB receive buffer.
  m_socket.SetReceiveBuffer(4 << 20);  // a burst of long orders arrives faster than it is printed
  // Read back from the socket, so Port gives the real port when 0 was asked for.
  m_port = m_socket.LocalAddress().port;
  // The thread starts last, once the decoder, the socket and the port it uses are ready.
  m_thread = std::thread([this] { Run(); });
}

TKdsDisplay::~TKdsDisplay() {
  // Run checks the flag at least every 50 ms, at each receive deadline, so the join waits no
  // longer than about that.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void TKdsDisplay::Run() {
  std::vector<std::uint8_t> buffer(65536);
  while (!m_stop) {
    os::NetAddress from;
    long n = m_socket.RecvFrom(buffer.data(), buffer.size(), &from, os::Deadline::In(50));
    // A timeout or a failed receive gives a negative count; the loop goes back to check the stop
    // flag.
    if (n < 0) continue;
    n = std::min(n, static_cast<long>(buffer.size()));
    ++m_datagrams;
    const std::string source = from.Dotted() + ":" + std::to_string(from.port);
    std::string problem;
    auto assembled = m_assembler.Add(source, std::span(buffer.data(), static_cast<std::size_t>(n)), problem);
    // Checked before the result, since Add can accept the datagram and still report a dropped
    // packet.
    if (!problem.empty()) Report(source + ": " + problem);
    if (!assembled) continue;
    // The problem string is reused as Decode's error out-parameter.
    auto packet = m_decoder.Decode(*assembled, problem);
    if (!packet) {
      Report(problem);
      continue;
    }
    std::lock_guard lock(m_mutex);
    m_packets.push_back(std::move(*packet));
    m_arrived.notify_all();
  }
}

void TKdsDisplay::Report(std::string problem) {
  std::lock_guard lock(m_mutex);
  m_problems.push_back(std::move(problem));
  m_arrived.notify_all();
}

std::optional<TKdsPacket> TKdsDisplay::Next(std::chrono::milliseconds timeout) {
  return PopWithin(m_mutex, m_arrived, m_packets, timeout);
}

std::optional<std::string> TKdsDisplay::NextProblem(std::chrono::milliseconds timeout) {
  return PopWithin(m_mutex, m_arrived, m_problems, timeout);
}
