// The memory streams: the growth rule of tHeapMemStream, the descrambling reader, and the plain streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/Scrambler.h"
#include "common/Streams.h"

using codec_samples::LcgBytes;

namespace {

using Bytes = std::vector<uint8_t>;

}  // namespace

// The expected capacities in the table below are all whole 16384-byte steps less 4: 16380 is one
// step, 32764 two, 49148 three, 114684 seven, 131068 eight and 147452 nine. SetSize always leaves
// Size equal to the request, whether the capacity grows or stays.
TEST(HeapMemStream, GrowsIn16KBStepsByAtLeastAQuarter) {
  tHeapMemStream stream;
  struct Step {
    int64_t wanted;
    int64_t capacity;
  };
  const Step steps[] = {
      {1, 16380},          // rounded up, 4 bytes short of 16 KB
      {16380, 16380},      // fits
      {16381, 32764},      // next step
      {32765, 49148},      // a quarter of 32764 is less than one step
      {100000, 114684},    // rounded up to 7 steps
      {114685, 131068},    // a quarter more (114684 + 28671 + 4) cut down to whole steps is no more than 8 steps
      {131069, 147452},    // one more step; a quarter more cut down is 9 steps as well
      {1000, 147452},      // never shrinks
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.wanted);
    stream.SetSize(step.wanted);
    EXPECT_EQ(stream.Capacity(), step.capacity);
    EXPECT_EQ(stream.Size(), step.wanted);
  }
  // Unlike the shrink to 1000 in the table, which keeps the block, a size of zero releases it: the
  // capacity drops to 0 and Memory returns null.
  stream.SetSize(0);
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.Memory(), nullptr);
}

TEST(HeapMemStream, WritesGrowTheCapacityAndReadBack) {
  tHeapMemStream stream;
  const Bytes data = LcgBytes(50000, 1);
  // There are fifty writes of 1000 bytes each. Every write that passes the capacity grows it by
  // the rule, so the capacity climbs step by step instead of jumping straight to the final size.
  for (size_t i = 0; i < data.size(); i += 1000) stream.WriteBuffer(data.data() + i, 1000);
  EXPECT_EQ(stream.Size(), 50000);
  EXPECT_EQ(stream.Capacity(), 65532);  // 16380, 32764, 49148, then 65532
  stream.SetPosition(0);
  Bytes back(data.size());
  stream.ReadBuffer(back.data(), back.size());
  EXPECT_EQ(back, data);
  // After ReadBuffer has taken all 50000 bytes, the position is at the end, so a plain Read
  // returns a count of 0.
  EXPECT_EQ(stream.Read(back.data(), 1), 0u);
}

TEST(HeapMemStream, GapAfterASeekPastTheEndReadsAsZeros) {
  tHeapMemStream stream;
  stream.WriteBuffer("ab", 2);
  // With a size of 2, seeking 3 past the end puts the position at 5. The one-byte write there
  // makes the size 6, and bytes 2 to 4, never written, read back as zeros.
  stream.Seek(3, SeekOrigin::End);
  stream.WriteBuffer("z", 1);
  std::string back(6, '?');
  stream.SetPosition(0);
  stream.ReadBuffer(back.data(), back.size());
  EXPECT_EQ(back, std::string("ab\0\0\0z", 6));
}

TEST(HeapMemStream, SaveAndLoadCopyTheWholeContent) {
  tHeapMemStream source;
  source.WriteBuffer("reply body", 10);
  MemoryStream copy;
  source.SaveToStream(copy);
  EXPECT_EQ(copy.Text(), "reply body");
  tHeapMemStream loaded;
  // The loaded size of exactly 10 shows that the load took the saved content, neither more nor
  // less.
  loaded.LoadFromStream(copy);
  EXPECT_EQ(loaded.Size(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Memory()), 10), "reply body");
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer is detected either from the macro GCC defines or from Clang's
// __has_feature. The allocation test below is compiled only when neither finds it.
#define T7_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define T7_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef T7_ADDRESS_SANITIZER
// (The address sanitizer stops the process on such a request instead of failing it, so this needs a plain build.)
TEST(HeapMemStream, FailedAllocationRaisesWithTheSizes) {
  tHeapMemStream stream;
  // A request of 2^60 is already a multiple of 16384, so rounding it up to the step-less-4 form
  // gives 2^60 + 16384 - 4. That is the figure the error message reports.
  const std::string huge = std::to_string((int64_t{1} << 60) + 16380);
  try {
    stream.SetSize(int64_t{1} << 60);
    FAIL() << "no error";
  } catch (const StreamError& e) {
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
    EXPECT_EQ(std::string(e.what()).rfind("tHeapMemStream alloc (" + huge + ") Error=", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("dwMemoryLoad="), std::string::npos);
  }
  // The stream stays usable after the failed first request. SetSize(10) allocates one step of
  // 16380, so the second huge request takes the reallocation path, whose message names that old
  // capacity.
  stream.SetSize(10);
  try {
    stream.SetSize(int64_t{1} << 60);
    FAIL() << "no error";
  } catch (const StreamError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("tHeapMemStream ReallocMem(from 16380 to " + huge + ") Error=", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(stream.Capacity(), 16380) << "the old block stays";
}
#endif

TEST(DecodeStream, ReadsBackWhatEncodeDecodeScrambled) {
  // The keys run from empty to sixteen characters. The piece sizes run from one byte to more than
  // the whole 100003-byte input, so reads both split it finely and take it in one call.
  const std::string keys[] = {"", "k", "ke", "key", "a longer ServPWD"};
  const size_t pieces[] = {1, 7, 4096, 1 << 20};
  const Bytes plain = LcgBytes(100003, 17);
  for (const std::string& key : keys) {
    Bytes coded = plain;
    EncodeDecode(coded.data(), static_cast<int32_t>(coded.size()), key, 0);
    for (size_t piece : pieces) {
      SCOPED_TRACE("key length " + std::to_string(key.size()) + ", pieces of " + std::to_string(piece));
      auto source = std::make_unique<MemoryStream>(coded.data(), coded.size());
      source->SetPosition(500);  // the reader starts from the beginning whatever the position
      // The reader takes ownership of the source together with the coded length it is to decode.
      tDecodeStream reader(std::move(source), static_cast<int32_t>(coded.size()), key);
      Bytes back;
      Bytes buffer(piece);
      // Only the n bytes each Read returns are kept, because the final read can return fewer than
      // the buffer holds. A Read returning 0 ends the loop.
      for (size_t n; (n = reader.Read(buffer.data(), buffer.size())) != 0;) back.insert(back.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(DecodeStream, SeekOnlyReportsThePosition) {
  const Bytes coded(100, 7);
  tDecodeStream reader(std::make_unique<MemoryStream>(coded.data(), coded.size()), 100, "key");
  uint8_t buffer[30];
  ASSERT_EQ(reader.Read(buffer, 30), 30u);
  EXPECT_EQ(reader.Position(), 30);
  // A seek to the position the reader is already at succeeds and returns it. Any other absolute
  // target, or any relative move, throws StreamError, as does Write.
  EXPECT_EQ(reader.Seek(30, SeekOrigin::Begin), 30);
  EXPECT_EQ(reader.Size(), 100);
  EXPECT_THROW(reader.Seek(0, SeekOrigin::Begin), StreamError);
  EXPECT_THROW(reader.Seek(1, SeekOrigin::Current), StreamError);
  EXPECT_THROW(reader.Write(buffer, 1), StreamError);
  EXPECT_FALSE(reader.CanSeek());
}

TEST(MemoryStreams, BufferStreamTakesOnlyWhatFits) {
  uint8_t room[4] = {};
  // Write returns the count it actually took: 4 of the 6 bytes, then 0 once the 4-byte room is
  // full.
  BufferStream dest(room, 4, 0);
  EXPECT_EQ(dest.Write("abcdef", 6), 4u);
  EXPECT_EQ(dest.Write("g", 1), 0u);
  EXPECT_EQ(dest.Size(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(room), 4), "abcd");

  const char text[] = "read only";
  // With the two-argument constructor over const text, writes take nothing and return 0, while
  // reads see the 9 bytes.
  BufferStream source(text, 9);
  EXPECT_EQ(source.Write("x", 1), 0u);
  char back[9];
  source.ReadBuffer(back, 9);
  EXPECT_EQ(std::string(back, 9), "read only");
}

TEST(MemoryStreams, CopyFromStopsAtTheCountOrTheEnd) {
  MemoryStream source(std::vector<uint8_t>(200000, 'x'));
  MemoryStream dest;
  // CopyFrom reads from the source's current position. The second call, with -1, copies the
  // remaining 130000 bytes, and the third returns 0 because the source is already at its end.
  EXPECT_EQ(dest.CopyFrom(source, 70000), 70000);
  EXPECT_EQ(dest.CopyFrom(source, -1), 130000);
  EXPECT_EQ(dest.Size(), 200000);
  EXPECT_EQ(dest.CopyFrom(source, 5), 0);
}
