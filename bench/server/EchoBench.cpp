// Handheld round trips against a real WBX7 on loopback, beside a raw server of the same exchange: N handhelds at
// once, each on a connection of its own with one request (as the handheld works: connect, greeting, request, reply,
// END). The command is one the server echoes, so what is measured is the listener, the session thread and the
// socket path, not a handler. The raw server answers the same bytes from one thread that never makes another
// (non-blocking sockets and epoll): the floor of the exchange on this machine.
//
// Rounds alternate between the two servers; each round lets all N handhelds make one exchange. Reported per N: the
// round trips per second of each, and the median over round pairs of WBX7's round time over the raw server's.
// Every reply is checked to be the request's bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Datagram.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"

namespace {

// One server for the whole run, without the pause between sessions (DTWT 0), so the figures show the server
// itself; with the default DTWT 1 every session waits 100 ms on the listener.
struct TServer {
  handheld::TServerProcess process;
  std::uint16_t port = 0;

  TServer() {
    port = handheld::FreePortPair();
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\n";
    if (!process.Start(setup) || !process.WaitListening(port)) {
      std::cerr << "WBX7 did not start: " << process.Error() << "\n";
      std::exit(1);
    }
  }
};

TServer& Server() {
  static TServer server;
  return server;
}

// The floor: greets, echoes every request datagram, and closes at END or when the client does, all on one thread
// over non-blocking sockets.
class TRawEchoServer {
 public:
  TRawEchoServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, SOMAXCONN) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
      std::cerr << "raw server cannot listen\n";
      std::exit(1);
    }
    port_ = ntohs(a.sin_port);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = listener_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e);
    std::thread([this] { Run(); }).detach();
  }

  std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }

 private:
  void Run() {
    epoll_event events[64];
    for (;;) {
      const int n = ::epoll_wait(epoll_, events, 64, -1);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listener_) {
          Accept();
        } else if (!Serve(fd)) {
          ::close(fd);
          pending_.erase(fd);
        }
      }
    }
  }

  void Accept() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      static constexpr char kGreeting[] = "Connected";
      if (::send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL) != sizeof kGreeting - 1) {
        ::close(fd);
        continue;
      }
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.fd = fd;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
    }
  }

  // Takes what has arrived; echoes each whole datagram, ends at END. False when the connection is to be closed.
  bool Serve(int fd) {
    std::vector<char>& in = pending_[fd];
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got == 0) return false;
      if (got < 0) break;
      in.insert(in.end(), chunk, chunk + got);
    }
    while (in.size() >= DATAGRAM_HEADER_SIZE) {
      TDatagramHeader header;
      std::memcpy(&header, in.data(), sizeof header);
      const std::size_t whole = std::max<std::size_t>(DATAGRAM_HEADER_SIZE, static_cast<std::size_t>(header.FullLength));
      if (in.size() < whole) break;
      if (DatagramCommand(header) == "END") return false;
      if (::send(fd, in.data(), whole, MSG_NOSIGNAL) != static_cast<ssize_t>(whole)) return false;
      in.erase(in.begin(), in.begin() + static_cast<long>(whole));
    }
    return true;
  }

  int listener_ = -1;
  int epoll_ = -1;
  int port_ = 0;
  std::map<int, std::vector<char>> pending_;
};

TRawEchoServer& RawServer() {
  static TRawEchoServer server;
  return server;
}

// Kilobytes of a /proc/<pid>/status field.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

bool OneRoundTrip(std::uint16_t port, const handheld::TRequest& request, const std::vector<char>& expected) {
  handheld::TConnectOptions options;
  options.port = port;
  handheld::THandheldConnection c;
  if (!c.Connect(options)) return false;
  auto reply = c.Request(request);
  c.End();
  return reply.has_value() && reply->bytes == expected;
}

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_EchoBesideRawServer(benchmark::State& state) {
  const int handhelds = static_cast<int>(state.range(0));
  TServer& server = Server();
  const std::uint16_t ports[2] = {server.port, RawServer().Port()};
  handheld::TRequest request;
  request.command = "ECHO";
  request.data = "1;T12;4;0042";
  const std::vector<char> expected = handheld::BuildRequest(request);

  std::barrier start(handhelds + 1), done(handhelds + 1);
  std::atomic<int> target{0};
  std::atomic<bool> stop{false};
  std::atomic<long> failed{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < handhelds; ++i)
    workers.emplace_back([&] {
      for (;;) {
        start.arrive_and_wait();
        if (stop) return;
        if (!OneRoundTrip(ports[target.load()], request, expected)) ++failed;
        done.arrive_and_wait();
      }
    });

  // One round: every handheld makes one exchange with the server `which`; returns its time.
  auto round = [&](int which) {
    target = which;
    const auto began = Clock::now();
    start.arrive_and_wait();
    done.arrive_and_wait();
    return std::chrono::duration<double>(Clock::now() - began).count();
  };

  std::vector<double> wbx7, raw, ratios;
  for (auto _ : state) {
    const double w = round(0);
    const double r = round(1);
    wbx7.push_back(w);
    raw.push_back(r);
    ratios.push_back(w / r);
    state.SetIterationTime(w);
  }
  state.counters["server_rss_kb"] = static_cast<double>(StatusKb(server.process.Pid(), "VmRSS"));
  state.counters["server_threads"] = static_cast<double>(StatusKb(server.process.Pid(), "Threads"));
  stop = true;
  start.arrive_and_wait();
  for (auto& w : workers) w.join();

  state.SetItemsProcessed(state.iterations() * handhelds);
  state.counters["wbx7_round_trips_per_s"] = handhelds / Median(wbx7);
  state.counters["raw_round_trips_per_s"] = handhelds / Median(raw);
  state.counters["ratio"] = Median(ratios);
  state.counters["failed"] = static_cast<double>(failed);
}

BENCHMARK(BM_EchoBesideRawServer)->Arg(1)->Arg(16)->Arg(64)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
