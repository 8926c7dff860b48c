// Handheld round trips against a real WBX7 on loopback, beside a raw server of the same exchange: N handhelds at
// once, each on a connection of its own with one request (as the handheld works: connect, greeting, request, reply,
// END). The command is one the server echoes, so what is measured is the listener, the session thread and the
// socket path, not a handler. The raw server answers the same bytes from one thread that never makes another
// (epoll, and socket calls that never wait): the floor of the exchange on this machine.
//
// Rounds alternate between the two servers; each round lets all N handhelds make one exchange. Reported per N: the
// round trips per second of each, and the median over round pairs of WBX7's round time over the raw server's.
// Every reply is checked to be the request's bytes.
#include <benchmark/benchmark.h>
#include <sys/epoll.h>
#include <sys/socket.h>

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
#include "platform/os/Socket.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"

namespace {

// One server for the whole run, without the pause between sessions (DTWT 0), so the figures show the server
// itself; with the default DTWT 1 every session waits 100 ms on the listener. Every client comes from loopback, so
// one address holds as many sessions as the largest run has clients.
struct TServer {
  handheld::TServerProcess process;
  std::uint16_t port = 0;

  TServer() {
    port = handheld::FreePortPair();
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\nMaxSessionsPerAddress=256\r\n";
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
// that never waits in a socket call (every call is given a deadline that has already passed).
class TRawEchoServer {
 public:
  TRawEchoServer() : listener_(os::Socket::Listen(os::NetAddress::Loopback(0), SOMAXCONN)) {
    if (!listener_.Valid()) {
      std::cerr << "raw server cannot listen\n";
      std::exit(1);
    }
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    Watch(listener_);
    std::thread([this] { Run(); }).detach();
  }

  std::uint16_t Port() const { return listener_.LocalAddress().port; }

 private:
  struct TConnection {
    os::Socket socket;
    std::vector<char> in;
  };

  static os::Deadline NoWait() { return os::Deadline::In(0); }

  void Watch(const os::Socket& socket) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = socket.Handle();
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket.Handle(), &e);
  }

  void Run() {
    epoll_event events[64];
    for (;;) {
      const int n = ::epoll_wait(epoll_, events, 64, -1);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listener_.Handle()) {
          Accept();
        } else if (!Serve(connections_.at(fd))) {
          connections_.erase(fd);  // closing the socket takes it out of the epoll set
        }
      }
    }
  }

  void Accept() {
    for (;;) {
      os::Socket socket = listener_.Accept(nullptr, NoWait());
      if (!socket.Valid()) return;
      socket.SetNoDelay();
      static constexpr char kGreeting[] = "Connected";
      if (!socket.SendAll(kGreeting, sizeof kGreeting - 1, NoWait())) continue;
      Watch(socket);
      const int fd = socket.Handle();
      connections_[fd] = TConnection{std::move(socket), {}};
    }
  }

  // Takes what has arrived (one read: the epoll set reports again what is left); echoes each whole datagram, ends
  // at END. False when the connection is to be closed.
  bool Serve(TConnection& c) {
    std::vector<char>& in = c.in;
    char chunk[65536];
    os::NetError err;
    const long got = c.socket.RecvSome(chunk, sizeof chunk, NoWait(), nullptr, &err);
    if (got == 0 || (got < 0 && err.failure != os::NetFailure::TimedOut)) return false;
    if (got > 0) in.insert(in.end(), chunk, chunk + got);
    while (in.size() >= DATAGRAM_HEADER_SIZE) {
      TDatagramHeader header;
      std::memcpy(&header, in.data(), sizeof header);
      const std::size_t whole = std::max<std::size_t>(DATAGRAM_HEADER_SIZE, static_cast<std::size_t>(header.FullLength));
      if (in.size() < whole) break;
      if (DatagramCommand(header) == "END") return false;
      if (!c.socket.SendAll(in.data(), whole, NoWait())) return false;
      in.erase(in.begin(), in.begin() + static_cast<long>(whole));
    }
    return true;
  }

  os::Socket listener_;
  int epoll_ = -1;
  std::map<int, TConnection> connections_;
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
  // A round trip refused or answered wrong is not one to time (the per-address cap, a server that did not echo).
  if (failed > 0) state.SkipWithError("some round trips were not answered as sent");
}

BENCHMARK(BM_EchoBesideRawServer)->Arg(1)->Arg(16)->Arg(64)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
