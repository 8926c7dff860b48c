// Handheld round trips against a real WBX7 on loopback: N handhelds at once, each on a connection of its own with
// one request (as the handheld works: connect, greeting, request, reply, END). The command is one the server echoes,
// so what is measured is the listener, the session thread and the socket path, not a handler.
#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Kilobytes of a /proc/<pid>/status field.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

bool OneRoundTrip(const handheld::TConnectOptions& options, const handheld::TRequest& request) {
  handheld::THandheldConnection c;
  if (!c.Connect(options)) return false;
  auto reply = c.Request(request);
  c.End();
  return reply.has_value();
}

void BM_EchoRoundTrips(benchmark::State& state) {
  const int handhelds = static_cast<int>(state.range(0));
  TServer& server = Server();
  handheld::TConnectOptions options;
  options.port = server.port;
  handheld::TRequest request;
  request.command = "ECHO";
  request.data = "1;T12;4;0042";

  std::barrier start(handhelds + 1), done(handhelds + 1);
  std::atomic<bool> stop{false};
  std::atomic<long> failed{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < handhelds; ++i)
    workers.emplace_back([&] {
      for (;;) {
        start.arrive_and_wait();
        if (stop) return;
        if (!OneRoundTrip(options, request)) ++failed;
        done.arrive_and_wait();
      }
    });

  for (auto _ : state) {
    start.arrive_and_wait();
    done.arrive_and_wait();
  }
  state.counters["server_rss_kb"] = static_cast<double>(StatusKb(server.process.Pid(), "VmRSS"));
  state.counters["server_peak_rss_kb"] = static_cast<double>(StatusKb(server.process.Pid(), "VmHWM"));
  stop = true;
  start.arrive_and_wait();
  for (auto& w : workers) w.join();

  state.SetItemsProcessed(state.iterations() * handhelds);
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * handhelds), benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failed);
}

BENCHMARK(BM_EchoRoundTrips)->Arg(1)->Arg(16)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
