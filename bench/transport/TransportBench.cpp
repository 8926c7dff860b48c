// The POS transport over loopback against the POS simulator, pooled, with packing and key on: the throughput of a
// 5 MB reply. A small request's round trip is measured beside its floor by bench_transport_small, in a process of
// its own: the large replies built here change how the C library hands memory back for the rest of the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/Stream.h"
#include "server/foundation/Transport.h"
#include "sim/pos/PosSimulator.h"

namespace {

std::unique_ptr<simpos::PosSimulator> g_sim;
constexpr const char* kKey = "bench key 7";

std::string Request(const char* command) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD=")") + command +
         R"(" Table="12" RegisteredOnly="1"/></VQ7Query>)";
}

// A reply of the given size: records like those of a reference reply, or letters that packing cannot shrink.
std::string MakeReply(size_t size, bool records) {
  std::string text = R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Items>)";
  uint32_t seed = 7;
  for (int n = 1; text.size() < size - 40; ++n) {
    if (records) {
      text += R"(<Item Ident=")" + std::to_string(1000 + n) + R"(" Code=")" + std::to_string(n) +
              R"(" Name="Dish number )" + std::to_string(n) + R"(" Status="3"/>)";
    } else {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>('A' + (seed >> 16) % 26);
    }
  }
  text += "</Items></VQ7QueryResult>";
  return text;
}

void Call(benchmark::State& state, const std::string& request, size_t expected) {
  MemoryStream out;
  char error[512];
  if (CallVQ7XMLRPCToStream(g_sim->Address().c_str(), request.data(), static_cast<int32_t>(request.size()), &out,
                            error, sizeof error) == 0 ||
      static_cast<size_t>(out.Size()) < expected) {
    state.SkipWithError(error);
  }
}

void BM_Reply5MB(benchmark::State& state) {
  const bool records = state.range(0) == 1;
  const std::string request = Request(records ? "BenchRecords" : "BenchNoise");
  const size_t size = 5000000;
  for (auto _ : state) Call(state, request, size - 100);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
  state.SetLabel(records ? "XML records" : "unpackable letters");
}
BENCHMARK(BM_Reply5MB)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  simpos::SimOptions options;
  options.key = kKey;
  options.pack = true;
  options.journalLimit = 16;
  g_sim = std::make_unique<simpos::PosSimulator>(options);
  auto answer = [](std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    return [shared](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText(*shared); };
  };
  g_sim->SetHandler("BenchRecords", answer(MakeReply(5000000, true)));
  g_sim->SetHandler("BenchNoise", answer(MakeReply(5000000, false)));
  g_sim->Start();
  SetCryptKey(kKey);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseConnects();
  g_sim->Stop();
  return 0;
}
