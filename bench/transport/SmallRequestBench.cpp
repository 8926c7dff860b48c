// A small POS request through the pooled transport (key and packing on) beside its floor: a raw loopback ping-pong
// of the same bytes through the same socket layer, on a connection of its own. Both talk to one canned server that
// answers every request with the same reply bytes without reading them, on one thread, so the server's work is the
// same for both and what differs is the client's.
// The raw client replays the very bytes the transport sent first (length and scrambled block, in one send); the
// server checks that every request it gets is those bytes, the raw client that every reply is whole, and the
// transport's reply text is checked against the reply.
//
// The two alternate, call by call, and the benchmark reports the median time of each and the median ratio of the
// pairs, in wall time and in the calling thread's processor time. It runs in a
// process of its own, as the order server's first request does: nothing here allocates large blocks before it,
// which would change how the C library hands memory back. `…/Main` calls from the process's main thread,
// `…/SessionThread` from a thread of its own, as the handheld sessions do.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Pack.h"
#include "common/Scrambler.h"
#include "common/Stream.h"
#include "platform/os/Socket.h"
#include "server/foundation/Transport.h"
#include "server/foundation/TransportProtocol.h"

namespace {

constexpr const char* kKey = "bench key 7";
constexpr uint32_t kSeed = 0x5EED1234;
constexpr const char* kRequest =
    R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetWaiterList" Table="12" RegisteredOnly="1"/>)"
    R"(</VQ7Query>)";
constexpr const char* kReply = R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Waiters>)"
                               R"(<Waiter Code="1" ID="2001"/><Waiter Code="7" ID="2007"/></Waiters></VQ7QueryResult>)";

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << why << "\n";
  std::exit(1);
}

// Request number, length and the packed reply scrambled for a connection with kSeed: what the server sends.
std::vector<uint8_t> CannedReply() {
  BufferStream plain(kReply, std::strlen(kReply));
  MemoryStream packed;
  Pack(plain, packed);
  std::vector<uint8_t> body = packed.TakeBytes();
  EncodeDecode(body.data(), static_cast<int32_t>(body.size()), kKey, kSeed);
  std::vector<uint8_t> reply(8 + body.size());
  PutU32(reply.data(), 1);
  PutU32(reply.data() + 4, static_cast<uint32_t>(body.size()));
  std::memcpy(reply.data() + 8, body.data(), body.size());
  return reply;
}

// Every wait of a socket call here: a bound only a broken transport or server reaches.
os::Deadline Patience() { return os::Deadline::In(20000); }

// Answers the versioned hello, then every request with the canned reply, and reads the client's "O". One thread
// serves every connection, so that the raw client and the transport wait on the same thread in the same way.
class TCannedServer {
 public:
  TCannedServer() : reply_(CannedReply()), listener_(os::Socket::Listen(os::NetAddress::Loopback(0), 16)) {
    if (!listener_.Valid()) Fail("cannot listen");
    port_ = listener_.LocalAddress().port;
    std::thread([this] { Run(); }).detach();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  const std::vector<uint8_t>& Reply() const { return reply_; }

  // The first request record (length and block) the server received, once there has been one.
  std::vector<uint8_t> FirstRequest() {
    std::lock_guard lock(lock_);
    return first_;
  }
  long Mismatches() const { return mismatches_; }
  long Connections() const { return connections_; }

 private:
  enum class Phase { Hello, Request, Ack };
  struct Connection {
    os::Socket socket;
    Phase phase = Phase::Hello;
    std::vector<uint8_t> in;
  };

  // One poll over the listener and every connection; the socket calls that follow it find their bytes there.
  void Run() {
    std::vector<Connection> connections;
    for (;;) {
      std::vector<pollfd> fds{{listener_.Handle(), POLLIN, 0}};
      for (const Connection& c : connections) fds.push_back({c.socket.Handle(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents & POLLIN) {
        os::Socket socket = listener_.Accept(nullptr, os::Deadline::In(0));
        if (socket.Valid()) {
          socket.SetNoDelay();
          connections.push_back(Connection{std::move(socket), Phase::Hello, {}});
          ++connections_;
        }
      }
      for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents != 0 && !Serve(connections[i - 1])) connections[i - 1].socket.Close();
      std::erase_if(connections, [](const Connection& c) { return !c.socket.Valid(); });
    }
  }

  // Takes what has arrived and answers every whole message in it; false when the connection has ended.
  bool Serve(Connection& c) {
    uint8_t chunk[65536];
    const long got = c.socket.RecvSome(chunk, sizeof chunk, os::Deadline::In(0));
    if (got <= 0) return false;
    c.in.insert(c.in.end(), chunk, chunk + got);
    for (;;) {
      size_t used = 0;
      if (c.phase == Phase::Hello && c.in.size() >= 8) {
        uint8_t answer[12];
        PutU32(answer, HandshakeAnswerVersioned);
        PutU32(answer + 4, static_cast<uint32_t>(DefaultFlags));
        PutU32(answer + 8, kSeed);
        c.socket.SendAll(answer, sizeof answer, Patience());
        used = 8;
        c.phase = Phase::Request;
      } else if (c.phase == Phase::Request && c.in.size() >= 4 && c.in.size() >= 4 + GetU32(c.in.data())) {
        used = 4 + GetU32(c.in.data());
        CheckRequest(c.in.data(), used);
        c.socket.SendAll(reply_.data(), reply_.size(), Patience());
        c.phase = Phase::Ack;
      } else if (c.phase == Phase::Ack && !c.in.empty()) {
        if (c.in[0] != OkRes) ++mismatches_;
        used = 1;
        c.phase = Phase::Request;
      }
      if (used == 0) return true;
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(used));
    }
  }

  void CheckRequest(const uint8_t* bytes, size_t size) {
    std::lock_guard lock(lock_);
    if (first_.empty()) {
      first_.assign(bytes, bytes + size);
    } else if (first_.size() != size || std::memcmp(first_.data(), bytes, size) != 0) {
      ++mismatches_;
    }
  }

  std::vector<uint8_t> reply_;
  os::Socket listener_;
  int port_ = 0;
  std::mutex lock_;
  std::vector<uint8_t> first_;
  std::atomic<long> mismatches_{0};
  std::atomic<long> connections_{0};
};

TCannedServer& Server() {
  static TCannedServer server;
  return server;
}

// The floor: a connection of its own that sends the recorded request record in one call, reads the whole reply and
// sends the acknowledgement.
class TRawClient {
 public:
  explicit TRawClient(TCannedServer& server)
      : socket_(os::Socket::Connect(os::NetAddress::Loopback(static_cast<uint16_t>(server.Port())), Patience())),
        request_(server.FirstRequest()),
        reply_(server.Reply().size()) {
    if (!socket_.Valid()) Fail("raw client cannot connect");
    socket_.SetNoDelay();
    uint8_t hello[8];
    PutU32(hello, HelloVersioned);
    PutU32(hello + 4, static_cast<uint32_t>(DefaultFlags));
    uint8_t answer[12];
    if (!socket_.SendAll(hello, 8, Patience()) || !socket_.RecvExactly(answer, 12, Patience()))
      Fail("raw client handshake failed");
    expected_ = server.Reply();
  }

  bool PingPong() {
    if (!socket_.SendAll(request_.data(), request_.size(), Patience())) return false;
    if (!socket_.RecvExactly(reply_.data(), reply_.size(), Patience())) return false;
    const uint8_t ok = OkRes;
    return socket_.SendAll(&ok, 1, Patience()) && reply_ == expected_;
  }

 private:
  os::Socket socket_;
  std::vector<uint8_t> request_;
  std::vector<uint8_t> reply_;
  std::vector<uint8_t> expected_;
};

bool TransportCall(const std::string& address) {
  MemoryStream out;
  char error[512];
  const int32_t ok = CallVQ7XMLRPCToStream(address.c_str(), kRequest, static_cast<int32_t>(std::strlen(kRequest)),
                                           &out, error, sizeof error);
  if (ok == 0) std::cerr << "transport: " << error << "\n";
  return ok != 0 && out.Text() == kReply;
}

using Clock = std::chrono::steady_clock;

// The time of every call of each side, from alternating pairs (raw ping-pong, transport call): wall time, and the
// processor time of the calling thread (which a busy machine disturbs less).
struct TPairTimes {
  std::vector<double> raw, transport;
  std::vector<double> rawCpu, transportCpu;
  long failed = 0;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs n pairs; returns the time they took.
double RunPairs(TRawClient& raw, const std::string& address, long n, TPairTimes& t) {
  double total = 0;
  for (long i = 0; i < n; ++i) {
    const double cpuA = ThreadCpuSeconds();
    const auto a = Clock::now();
    if (!raw.PingPong()) ++t.failed;
    const auto b = Clock::now();
    const double cpuB = ThreadCpuSeconds();
    if (!TransportCall(address)) ++t.failed;
    const auto c = Clock::now();
    const double cpuC = ThreadCpuSeconds();
    t.raw.push_back(Seconds(b - a));
    t.transport.push_back(Seconds(c - b));
    t.rawCpu.push_back(cpuB - cpuA);
    t.transportCpu.push_back(cpuC - cpuB);
    total += Seconds(c - a);
  }
  return total;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The median of each pair's ratio: the two calls of a pair run one after the other, so a stretch of time when the
// machine is busy elsewhere weighs on both alike, and a moment that stalls one call weighs little.
double MedianRatio(const std::vector<double>& over, const std::vector<double>& under) {
  std::vector<double> ratios;
  for (size_t i = 0; i < over.size() && i < under.size(); ++i)
    if (under[i] > 0) ratios.push_back(over[i] / under[i]);
  return Median(std::move(ratios));
}

void Report(benchmark::State& state, const TPairTimes& t) {
  state.counters["raw_us"] = Median(t.raw) * 1e6;
  state.counters["transport_us"] = Median(t.transport) * 1e6;
  state.counters["ratio"] = MedianRatio(t.transport, t.raw);
  state.counters["raw_cpu_us"] = Median(t.rawCpu) * 1e6;
  state.counters["transport_cpu_us"] = Median(t.transportCpu) * 1e6;
  state.counters["cpu_ratio"] = MedianRatio(t.transportCpu, t.rawCpu);
  state.counters["failed"] = static_cast<double>(t.failed + Server().Mismatches());
  // The raw clients' and the transport's: a transport that reconnects shows here.
  state.counters["connections"] = static_cast<double>(Server().Connections());
  if (t.failed + Server().Mismatches() > 0) state.SkipWithError("some requests were not answered as sent");
}

constexpr long kPairsPerIteration = 200;

void BM_SmallRequestBesideRawPingPong_Main(benchmark::State& state) {
  TCannedServer& server = Server();
  TRawClient raw(server);
  TPairTimes t;
  for (auto _ : state) state.SetIterationTime(RunPairs(raw, server.Address(), kPairsPerIteration, t));
  Report(state, t);
}

void BM_SmallRequestBesideRawPingPong_SessionThread(benchmark::State& state) {
  TCannedServer& server = Server();
  TRawClient raw(server);
  TPairTimes t;
  for (auto _ : state) {
    double took = 0;
    std::thread([&] { took = RunPairs(raw, server.Address(), kPairsPerIteration, t); }).join();
    state.SetIterationTime(took);
  }
  Report(state, t);
}

}  // namespace

BENCHMARK(BM_SmallRequestBesideRawPingPong_Main)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRequestBesideRawPingPong_SessionThread)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  SetCryptKey(kKey);
  // One call so that the server has the transport's request bytes for the raw client to replay.
  if (!TransportCall(Server().Address())) Fail("the first transport call failed");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseConnects();
  return 0;
}
