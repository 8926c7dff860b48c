// The display's socket and receiving thread.
#include "sim/kds/decoder/KdsDisplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const std::string& step, int error) {
  throw std::runtime_error(step + ". Error=" + std::to_string(error) + " " + std::strerror(error));
}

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
  m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) Fail("socket", errno);
  // Several displays on one machine all hear the same broadcast port.
  const int on = 1;
  ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const int buffer = 4 << 20;  // a burst of long orders arrives faster than it is printed
  ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1) {
    ::close(m_socket);
    throw std::runtime_error("Bad listening address " + bindAddress);
  }
  if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    ::close(m_socket);
    Fail("bind to UDP port " + std::to_string(port), error);
  }
  socklen_t length = sizeof local;
  ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
  m_port = ntohs(local.sin_port);
  m_thread = std::thread([this] { Run(); });
}

TKdsDisplay::~TKdsDisplay() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  ::close(m_socket);
}

void TKdsDisplay::Run() {
  std::vector<std::uint8_t> buffer(65536);
  while (!m_stop) {
    pollfd p{m_socket, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(m_socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
    if (n < 0) continue;
    ++m_datagrams;
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    const std::string source = std::string(address) + ":" + std::to_string(ntohs(from.sin_port));
    std::string problem;
    auto assembled = m_assembler.Add(source, std::span(buffer.data(), static_cast<std::size_t>(n)), problem);
    if (!problem.empty()) Report(source + ": " + problem);
    if (!assembled) continue;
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
