// Speed of the transport codecs over 1 MB: packing and unpacking a POS XML reply and random bytes, and the three
// scramblers beside memcpy of the same buffer (their ceiling: each byte waits for the seed of the one before).
//
// `bench_common --write-samples=DIR` writes the two 1 MB inputs as DIR/xml.bin and DIR/random.bin and exits;
// `bench_common --pack` and `--unpack` run Pack or UnPack from standard input to standard output, so that
// compare_ncompress.sh can time ours and ncompress's compress and uncompress the same way on the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/Pack.h"
#include "common/Scrambler.h"
#include "tests/common/CodecSamples.h"

namespace {

constexpr size_t kSize = 1 << 20;

const std::vector<uint8_t>& Sample(int which) {
  static const std::vector<uint8_t> xml = codec_samples::XmlText(kSize);
  static const std::vector<uint8_t> random = codec_samples::LcgBytes(kSize, 20240601);
  return which == 0 ? xml : random;
}

void SetLabel(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "xml" : "random"); }

void BM_Pack(benchmark::State& state) {
  const std::vector<uint8_t>& input = Sample(static_cast<int>(state.range(0)));
  MemoryStream dest;
  for (auto _ : state) {
    BufferStream sour(input.data(), input.size());
    dest.Clear();
    if (Pack(sour, dest) != PACK_OK) state.SkipWithError("Pack failed");
    benchmark::DoNotOptimize(dest.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  state.counters["ratio"] = static_cast<double>(dest.Size()) / static_cast<double>(input.size());
  SetLabel(state);
}

// Counted in unpacked bytes, as compress and uncompress are compared on the same original file.
void BM_UnPack(benchmark::State& state) {
  const std::vector<uint8_t>& input = Sample(static_cast<int>(state.range(0)));
  MemoryStream packed;
  BufferStream plain(input.data(), input.size());
  Pack(plain, packed);
  MemoryStream dest;
  for (auto _ : state) {
    BufferStream sour(packed.Data(), static_cast<size_t>(packed.Size()));
    dest.Clear();
    if (UnPack(sour, dest) != PACK_OK) state.SkipWithError("UnPack failed");
    benchmark::DoNotOptimize(dest.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  SetLabel(state);
}

template <TScrambleProc Proc>
void BM_Scramble(benchmark::State& state) {
  std::vector<uint8_t> buffer = Sample(1);
  for (auto _ : state) {
    Proc(buffer.data(), static_cast<int32_t>(buffer.size()), "ServPWD key", 0x5EED);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& source = Sample(1);
  std::vector<uint8_t> buffer(source.size());
  for (auto _ : state) {
    std::memcpy(buffer.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

bool WriteSamples(const std::string& dir) {
  for (int which : {0, 1}) {
    std::ofstream out(dir + (which == 0 ? "/xml.bin" : "/random.bin"), std::ios::binary);
    const std::vector<uint8_t>& bytes = Sample(which);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return true;
}

// Pack or UnPack from standard input to standard output, as compress and uncompress work.
int Filter(bool pack) {
  HandleStream in(0);
  HandleStream out(1);
  const int32_t rc = pack ? Pack(in, out) : UnPack(in, out);
  return rc == PACK_OK ? 0 : 1;
}

}  // namespace

BENCHMARK(BM_Pack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scramble<EncodeDecode>)->Name("BM_EncodeDecode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scramble<Encode2>)->Name("BM_Encode2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scramble<Decode2>)->Name("BM_Decode2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const std::string flag = "--write-samples=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) return WriteSamples(argv[i] + flag.size()) ? 0 : 1;
    if (std::strcmp(argv[i], "--pack") == 0 || std::strcmp(argv[i], "--unpack") == 0)
      return Filter(std::strcmp(argv[i], "--pack") == 0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
