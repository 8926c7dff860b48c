// The relay that gives the kitchen's order server a copy of every bill exchange.
#include "tools/waiter/KitchenRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "common/Datagram.h"
#include "sim/handheld/HandheldClient.h"

namespace waiter {

namespace {

constexpr int kAnswerWaitMs = 60000;
constexpr std::int32_t kLargestRequest = 1 << 24;

bool SendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= std::size_t(n);
  }
  return true;
}

bool ReadExactly(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= std::size_t(n);
  }
  return true;
}

// One request datagram from the handheld: the header, then the rest of its FullLength bytes.
std::optional<std::string> ReadRequest(int fd) {
  std::string bytes(DATAGRAM_HEADER_SIZE, '\0');
  if (!ReadExactly(fd, bytes.data(), bytes.size())) return std::nullopt;
  TDatagramHeader header;
  std::memcpy(&header, bytes.data(), DATAGRAM_HEADER_SIZE);
  if (header.FullLength > kLargestRequest) return std::nullopt;
  if (header.FullLength > std::int32_t(DATAGRAM_HEADER_SIZE)) {
    bytes.resize(std::size_t(header.FullLength));
    if (!ReadExactly(fd, bytes.data() + DATAGRAM_HEADER_SIZE, bytes.size() - DATAGRAM_HEADER_SIZE))
      return std::nullopt;
  }
  return bytes;
}

std::string CommandOf(const std::string& request) {
  TDatagramHeader header;
  std::memcpy(&header, request.data(), DATAGRAM_HEADER_SIZE);
  return DatagramCommand(header);
}

handheld::TConnectOptions Options(const TAddress& address) {
  handheld::TConnectOptions options;
  options.host = address.host;
  options.port = address.port;
  options.timeoutMs = kAnswerWaitMs;
  return options;
}

}  // namespace

TKitchenRelay::TKitchenRelay(TAddress orderServer, TAddress kitchenServer)
    : orderServer_(std::move(orderServer)), kitchenServer_(std::move(kitchenServer)) {}

TKitchenRelay::~TKitchenRelay() { Stop(); }

bool TKitchenRelay::Start(std::uint16_t port, std::string& error) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = std::string("the kitchen relay cannot listen: ") + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TKitchenRelay::Stop() {
  if (stopping_.exchange(true)) return;
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  std::list<std::thread> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
}

std::string TKitchenRelay::Problem() const {
  std::lock_guard<std::mutex> hold(lock_);
  return problem_;
}

void TKitchenRelay::AcceptLoop() {
  for (;;) {
    pollfd waiting{listenFd_, POLLIN, 0};
    if (::poll(&waiting, 1, 200) < 0 && errno != EINTR) return;
    if (stopping_) return;
    if (!(waiting.revents & POLLIN)) continue;
    const int client = ::accept(listenFd_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    clients_.push_back(client);
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void TKitchenRelay::Serve(int client) {
  handheld::THandheldConnection server;
  if (server.Connect(Options(orderServer_)) &&
      SendAll(client, server.Greeting().data(), server.Greeting().size())) {
    while (std::optional<std::string> request = ReadRequest(client)) {
      const std::string command = CommandOf(*request);
      if (!server.SendRaw(request->data(), request->size())) break;
      if (command == "END") break;
      const std::optional<handheld::TReply> reply = server.Receive();
      if (!reply || !SendAll(client, reply->bytes.data(), reply->bytes.size())) break;
      if (command == "SYNC") CopyToKitchen(*request);
    }
  }
  server.Close();
  std::lock_guard<std::mutex> hold(lock_);
  clients_.remove(client);
  ::close(client);
}

void TKitchenRelay::CopyToKitchen(const std::string& request) {
  handheld::THandheldConnection kitchen;
  std::string problem;
  if (!kitchen.Connect(Options(kitchenServer_))) {
    problem = "the kitchen's order server does not answer: " + kitchen.LastError();
  } else if (!kitchen.SendRaw(request.data(), request.size()) || !kitchen.Receive()) {
    problem = "the kitchen's order server did not take a bill: " + kitchen.LastError();
  } else {
    kitchen.End();
    ++copied_;
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  problem_ = problem;
}

}  // namespace waiter
