// Speed of the transport codecs over 1 MB: packing and unpacking a POS XML reply and random bytes, alone and beside
// ncompress's compress -b12 and uncompress built into this program, and the three scramblers beside memcpy of the
// same buffer (their ceiling: each byte waits for the seed of the one before).
//
// `bench_common --write-samples=DIR` writes the two 1 MB inputs as DIR/xml.bin and DIR/random.bin, and what the
// built-in ncompress makes of them as DIR/xml.Z and DIR/random.Z, and exits (compare_ncompress.sh checks those
// against the installed compress); `bench_common --pack` and `--unpack` run Pack or UnPack from standard input to
// standard output.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchBrief.h"
#include "NcompressLib.h"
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

// Our coder beside ncompress, interleaved: every iteration runs both on the same input, in turns of which goes first,
// each timed by the processor time of this thread (so other work on the machine counts for neither). Each side
// works from memory to memory and keeps its tables from call to call (ours in a workspace, ncompress in its
// globals); every output is checked, each side's unpacking against the original input. Reported: the median time
// of each side and `faster`, how many times as fast ours is (ncompress's median over ours).
constexpr int kNcompressBits = 12;  // compress -b12: codes of 9 to 12 bits, like ours

int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Median(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
}

struct TCompared {
  std::vector<uint8_t> packed;  // what the side made of the input
  std::vector<uint8_t> out;     // room for the current iteration's output
  size_t outSize = 0;
  std::vector<int64_t> times;
};

size_t OursPack(const std::vector<uint8_t>& input, std::vector<uint8_t>& out, TLzwWorkspace& work) {
  BufferStream sour(input.data(), input.size());
  BufferStream dest(out.data(), out.size(), 0);
  return Pack(sour, dest, work) == PACK_OK ? static_cast<size_t>(dest.Position()) : SIZE_MAX;
}

size_t OursUnPack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out, TLzwWorkspace& work) {
  BufferStream sour(packed.data(), packed.size());
  BufferStream dest(out.data(), out.size(), 0);
  return UnPack(sour, dest, work) == PACK_OK ? static_cast<size_t>(dest.Position()) : SIZE_MAX;
}

size_t TheirsPack(const std::vector<uint8_t>& input, std::vector<uint8_t>& out) {
  return ncompress_compress(input.data(), input.size(), out.data(), out.size(), kNcompressBits);
}

size_t TheirsUnPack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
  return ncompress_decompress(packed.data(), packed.size(), out.data(), out.size());
}

bool SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t bSize) {
  return bSize == a.size() && std::memcmp(a.data(), b.data(), bSize) == 0;
}

// packing: true to time the packers, false the unpackers.
void CompareWithNcompress(benchmark::State& state, bool packing) {
  const std::vector<uint8_t>& input = Sample(static_cast<int>(state.range(0)));
  const size_t room = input.size() * 2 + 4096;  // random bytes grow by about a half
  TLzwWorkspace work;
  TCompared ours, theirs;
  for (TCompared* side : {&ours, &theirs}) side->out.resize(room);

  // Each side's packed form, and its round trip.
  const size_t oursPacked = OursPack(input, ours.out, work);
  const size_t theirsPacked = TheirsPack(input, theirs.out);
  if (oursPacked == SIZE_MAX || theirsPacked == SIZE_MAX) return state.SkipWithError("packing failed");
  ours.packed.assign(ours.out.begin(), ours.out.begin() + static_cast<std::ptrdiff_t>(oursPacked));
  theirs.packed.assign(theirs.out.begin(), theirs.out.begin() + static_cast<std::ptrdiff_t>(theirsPacked));
  if (!SameBytes(input, ours.out, OursUnPack(ours.packed, ours.out, work)) ||
      !SameBytes(input, theirs.out, TheirsUnPack(theirs.packed, theirs.out)))
    return state.SkipWithError("a round trip does not give the input back");

  auto runOurs = [&] {
    const int64_t start = ThreadCpuNs();
    ours.outSize = packing ? OursPack(input, ours.out, work) : OursUnPack(ours.packed, ours.out, work);
    ours.times.push_back(ThreadCpuNs() - start);
  };
  auto runTheirs = [&] {
    const int64_t start = ThreadCpuNs();
    theirs.outSize = packing ? TheirsPack(input, theirs.out) : TheirsUnPack(theirs.packed, theirs.out);
    theirs.times.push_back(ThreadCpuNs() - start);
  };
  bool oursFirst = true;
  for (auto _ : state) {
    if (oursFirst) {
      runOurs();
      runTheirs();
    } else {
      runTheirs();
      runOurs();
    }
    oursFirst = !oursFirst;
    const bool right = packing ? SameBytes(ours.packed, ours.out, ours.outSize) &&
                                     SameBytes(theirs.packed, theirs.out, theirs.outSize)
                               : SameBytes(input, ours.out, ours.outSize) && SameBytes(input, theirs.out, theirs.outSize);
    if (!right) return state.SkipWithError("an output changed");
  }
  const double oursNs = Median(ours.times);
  const double theirsNs = Median(theirs.times);
  state.counters["ours_ms"] = oursNs / 1e6;
  state.counters["ncompress_ms"] = theirsNs / 1e6;
  state.counters["faster"] = oursNs > 0 ? theirsNs / oursNs : 0.0;
  state.counters["ours_ratio"] = static_cast<double>(ours.packed.size()) / static_cast<double>(input.size());
  state.counters["ncompress_ratio"] = static_cast<double>(theirs.packed.size()) / static_cast<double>(input.size());
  SetLabel(state);
}

void BM_PackVsNcompress(benchmark::State& state) { CompareWithNcompress(state, true); }
void BM_UnPackVsNcompress(benchmark::State& state) { CompareWithNcompress(state, false); }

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
    std::vector<uint8_t> packed(bytes.size() * 2 + 4096);
    const size_t size = TheirsPack(bytes, packed);
    if (size == SIZE_MAX) return false;
    std::ofstream z(dir + (which == 0 ? "/xml.Z" : "/random.Z"), std::ios::binary);
    z.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(size));
    if (!z) return false;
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
BENCHMARK(BM_PackVsNcompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0));
BENCHMARK(BM_UnPackVsNcompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0));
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
