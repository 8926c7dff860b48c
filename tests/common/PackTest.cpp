// The LZW coder: exact packed bytes, the code stream's widening and restarts, round trips, and damaged input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/KnownAnswers.h"
#include "common/Pack.h"

using codec_samples::Code;
using codec_samples::CodesOf;
using codec_samples::FromHex;
using codec_samples::LcgBytes;
using codec_samples::XmlText;

namespace {

using Bytes = std::vector<uint8_t>;

// Packs the whole input with a fresh default workspace. A result other than PACK_OK fails the
// current test through EXPECT_EQ, but whatever bytes reached the destination are still returned.
Bytes PackBytes(const Bytes& input) {
  MemoryStream sour(input.data(), input.size());
  MemoryStream dest;
  EXPECT_EQ(Pack(sour, dest), PACK_OK);
  return dest.Bytes();
}

// Unlike PackBytes, this leaves judging the result to the caller, because cut and damaged streams
// are expected to give PACK_FORMAT_ERROR together with partial output.
Bytes UnPackBytes(const Bytes& packed, int32_t& result) {
  MemoryStream sour(packed.data(), packed.size());
  MemoryStream dest;
  result = UnPack(sour, dest);
  return dest.Bytes();
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

using known_answers::StreamOf;

// zlib's crc32 started from 0 gives the standard CRC-32 of the bytes, so large packed outputs can
// be compared with stored values without storing the bytes themselves.
uint32_t Crc(const Bytes& bytes) { return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))); }

}  // namespace

// An empty input packs to zero bytes, so no end code is written either. The result starts at -1 so
// that a call which never set it could not pass as PACK_OK.
TEST(Pack, EmptyInputPacksToNothingAndUnpacksToNothing) {
  EXPECT_TRUE(PackBytes({}).empty());
  int32_t result = -1;
  EXPECT_TRUE(UnPackBytes({}, result).empty());
  EXPECT_EQ(result, PACK_OK);
}

// Small inputs whose packed bytes were worked out independently of this coder.
TEST(Pack, SmallInputsPackToKnownBytes) {
  // Each case checks the exact bytes and then decodes them back, so a wrong packer and a matching
  // wrong unpacker cannot hide each other.
  for (const known_answers::PackedText& c : known_answers::SmallPacked()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = PackBytes(FromText(c.input));
    EXPECT_EQ(packed, FromHex(c.packedHex));
    int32_t result = -1;
    EXPECT_EQ(UnPackBytes(packed, result), FromText(c.input));
    EXPECT_EQ(result, PACK_OK);
  }
}

// Larger inputs checked by length and CRC-32 of the packed form, also worked out independently; they cover the
// widening to 12 bits, restarts of a full dictionary and reads across the 64 KB buffers.
TEST(Pack, LargerInputsPackToKnownStreams) {
  for (const known_answers::PackedSize& c : known_answers::LargerPacked()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = PackBytes(c.input);
    EXPECT_EQ(packed.size(), c.packedSize);
    EXPECT_EQ(Crc(packed), c.packedCrc);
  }
}

TEST(Pack, LongRunWidensBeforeTheFirstCodeThatNeedsIt) {
  // With one repeated byte, each new string is one byte longer than the one before. Since 1 + 2 +
  // ... + 447 is just over 100000, about 450 codes are sent, enough for code values to pass 511.
  const Bytes input(100000, 'x');
  const Bytes packed = PackBytes(input);
  const std::vector<Code> codes = CodesOf(packed);
  ASSERT_FALSE(codes.empty());
  // The last code must be the end code 256. Its width is taken from the code itself, since it
  // depends on how often the stream widened before it.
  EXPECT_EQ(codes.back(), (Code{256, codes.back().width}));

  // 257 marks a widening. The first code of value 511 or more must follow the first 257, so a
  // decoder still reading 9 bits never meets it.
  const auto firstWiden = std::find_if(codes.begin(), codes.end(), [](const Code& c) { return c.value == 257; });
  const auto firstWide = std::find_if(codes.begin(), codes.end(), [](const Code& c) { return c.value >= 511; });
  ASSERT_NE(firstWiden, codes.end());
  ASSERT_NE(firstWide, codes.end());
  EXPECT_LT(firstWiden - codes.begin(), firstWide - codes.begin());
  EXPECT_EQ(firstWide->width, 10u) << "code 511 and above go out after a 257, at 10 bits";

  int32_t result = -1;
  EXPECT_EQ(UnPackBytes(packed, result), input);
  EXPECT_EQ(result, PACK_OK);
}

TEST(Pack, FullDictionaryGrowsToTwelveBitsAndRestartsAtNine) {
  // Pseudo-random bytes seldom repeat a string, so nearly every code adds an entry. The dictionary
  // therefore fills well within 20000 bytes.
  const Bytes input = LcgBytes(20000, 7);
  const Bytes packed = PackBytes(input);
  const std::vector<Code> codes = CodesOf(packed);
  // 258 is the restart. It must be sent at the full 12 bits, follow exactly three 257s, and be
  // followed by a code at 9 bits again.
  const auto reset = std::find_if(codes.begin(), codes.end(), [](const Code& c) { return c.value == 258; });
  ASSERT_NE(reset, codes.end());
  EXPECT_EQ(reset->width, 12u);
  EXPECT_EQ(std::count_if(codes.begin(), reset, [](const Code& c) { return c.value == 257; }), 3)
      << "9 -> 10 -> 11 -> 12 bits, never beyond";
  ASSERT_NE(reset + 1, codes.end());
  EXPECT_EQ((reset + 1)->width, 9u);

  int32_t result = -1;
  EXPECT_EQ(UnPackBytes(packed, result), input);
  EXPECT_EQ(result, PACK_OK);
}

TEST(Pack, RoundTrips) {
  Bytes allValues(256);
  for (int i = 0; i < 256; ++i) allValues[i] = static_cast<uint8_t>(i);
  // The text fills the dictionary with strings that the noise after it never uses again, so the
  // coder must cope with a dictionary that stops paying off.
  Bytes mixed = XmlText(70000);
  const Bytes noise = LcgBytes(70000, 3);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const Bytes runs = [] {
    Bytes out;
    // Run i is i % 300 + 1 copies of byte i, wrapping at 256. Lengths 1 to 300 come round again
    // and again with changing byte values, about 750 KB in all.
    for (int i = 0; i < 5000; ++i) out.insert(out.end(), static_cast<size_t>(i % 300 + 1), static_cast<uint8_t>(i));
    return out;
  }();
  struct Case {
    const char* name;
    Bytes input;
  };
  // Runs of 'b' define strings that are used again only after 300 KB of 'a', long after their bytes were written.
  const Bytes farBack = [] {
    Bytes out(5000, 'b');
    out.insert(out.end(), 300000, 'a');
    out.insert(out.end(), 5000, 'b');
    return out;
  }();
  // The 65536- and 65537-byte cases sit exactly on, and one byte past, the 64 KB input buffer.
  const Case cases[] = {
      {"one zero byte", Bytes(1, 0)},
      {"strings used again far behind where they were written", farBack},
      {"two bytes", FromText("ab")},
      {"all byte values", allValues},
      {"exactly one input buffer", LcgBytes(65536, 11)},
      {"one byte past the buffer", XmlText(65537)},
      {"text then noise", mixed},
      {"runs of every length", runs},
      {"a megabyte of noise", LcgBytes(1 << 20, 42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t result = -1;
    EXPECT_EQ(UnPackBytes(PackBytes(c.input), result), c.input);
    EXPECT_EQ(result, PACK_OK);
  }
}

// A destination that raises StreamError once it holds `limit` bytes, as a failing file or socket stream may.
class RaisingStream : public MemoryStream {
 public:
  // The limit counts bytes already held. A write that would pass it throws before storing any of
  // its bytes, so the stream never holds more than the limit.
  explicit RaisingStream(size_t limit) : limit_(limit) {}
  size_t Write(const void* buffer, size_t count) override {
    if (static_cast<size_t>(Size()) + count > limit_) throw StreamError("device full");
    return MemoryStream::Write(buffer, count);
  }

 private:
  size_t limit_;
};

// A workspace kept from call to call gives the bytes of a fresh one, also after a call that stopped half-way or
// was ended by an exception from its destination.
TEST(Pack, WorkspaceKeptAcrossCallsGivesTheSameBytes) {
  // The inputs differ in kind and size, so any dictionary or buffer state left over from an
  // earlier call would show up in a later call's bytes.
  const Bytes inputs[] = {XmlText(200000), LcgBytes(30000, 5), FromText("TOBEORNOTTOBEORTOBEORNOT"), XmlText(70000)};
  TLzwWorkspace work;
  {
    // Both Pack and UnPack are stopped part-way with PACK_WRITE_ERROR here, by giving them a
    // destination of only 5000 bytes.
    MemoryStream sour(inputs[0].data(), inputs[0].size());
    Bytes room(5000);
    BufferStream full(room.data(), room.size(), 0);
    ASSERT_EQ(Pack(sour, full, work), PACK_WRITE_ERROR);
    const Bytes packed = PackBytes(inputs[0]);
    MemoryStream packedSour(packed.data(), packed.size());
    BufferStream fullAgain(room.data(), room.size(), 0);
    ASSERT_EQ(UnPack(packedSour, fullAgain, work), PACK_WRITE_ERROR);
  }
  // A limit of 0 throws on the very first write. A limit of 70000 throws after output has already
  // gone out.
  for (size_t limit : {size_t{0}, size_t{70000}}) {
    const Bytes noise = LcgBytes(300000, 8);
    MemoryStream sour(noise.data(), noise.size());
    RaisingStream raising(limit);
    EXPECT_THROW(Pack(sour, raising, work), StreamError);
  }
  // Each input is packed and unpacked with the used workspace, and the packed bytes are compared
  // with those from PackBytes' fresh workspace.
  for (const Bytes& input : inputs) {
    MemoryStream sour(input.data(), input.size());
    MemoryStream packed;
    ASSERT_EQ(Pack(sour, packed, work), PACK_OK);
    EXPECT_EQ(packed.Bytes(), PackBytes(input));
    // Packing left the position at the end, so the stream is rewound before UnPack reads it.
    packed.SetPosition(0);
    MemoryStream plain;
    ASSERT_EQ(UnPack(packed, plain, work), PACK_OK);
    EXPECT_EQ(plain.Bytes(), input);
  }
}

TEST(Pack, PacksFromTheSourcePositionToItsEnd) {
  const Bytes input = FromText("skip:payload payload payload");
  MemoryStream sour(input.data(), input.size());
  // Position 5 skips "skip:", so only what follows it is packed.
  sour.SetPosition(5);
  MemoryStream dest;
  ASSERT_EQ(Pack(sour, dest), PACK_OK);
  int32_t result = -1;
  EXPECT_EQ(UnPackBytes(dest.Bytes(), result), FromText("payload payload payload"));
}

TEST(Pack, DestinationThatTakesLessGivesOne) {
  const Bytes input = XmlText(200000);
  const Bytes packed = PackBytes(input);
  // packed.size() - 1 is the largest capacity that must still fail, one byte short of the full
  // packed form.
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{5000}, packed.size() - 1}) {
    SCOPED_TRACE(capacity);
    MemoryStream sour(input.data(), input.size());
    Bytes room(capacity + 1);
    BufferStream dest(room.data(), capacity, 0);
    EXPECT_EQ(Pack(sour, dest), PACK_WRITE_ERROR);
    EXPECT_TRUE(std::equal(room.begin(), room.begin() + static_cast<long>(capacity), packed.begin()))
        << "what the destination took is the start of the packed form";
  }
}

TEST(UnPack, DestinationThatTakesLessGivesOneAndKeepsWhatFits) {
  const Bytes input = XmlText(200000);
  const Bytes packed = PackBytes(input);
  for (size_t capacity : {size_t{0}, size_t{100}, size_t{65520}, input.size() - 1}) {
    SCOPED_TRACE(capacity);
    MemoryStream sour(packed.data(), packed.size());
    Bytes room(capacity + 1);
    BufferStream dest(room.data(), capacity, 0);
    EXPECT_EQ(UnPack(sour, dest), PACK_WRITE_ERROR);
    // UnPack fills the destination right up to its capacity before reporting the error, so nothing
    // that fits is held back.
    EXPECT_EQ(dest.Size(), static_cast<int64_t>(capacity));
    EXPECT_TRUE(std::equal(room.begin(), room.begin() + static_cast<long>(capacity), input.begin()));
  }
}

TEST(UnPack, CutStreamGivesTwoWithWhatWasDecodedSoFar) {
  const Bytes input = XmlText(150000);
  const Bytes packed = PackBytes(input);
  // Keeping 1 or 2 bytes cuts inside the first code or two. Dropping the last two bytes always
  // loses at least part of the end code.
  for (size_t keep : {size_t{1}, size_t{2}, size_t{100}, packed.size() / 2, packed.size() - 2}) {
    SCOPED_TRACE(keep);
    const Bytes cut(packed.begin(), packed.begin() + static_cast<long>(keep));
    int32_t result = -1;
    const Bytes out = UnPackBytes(cut, result);
    EXPECT_EQ(result, PACK_FORMAT_ERROR);
    ASSERT_LE(out.size(), input.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
    // Every code wholly inside the kept bytes was decoded: a code takes at most 12 bits, and all but the three
    // widenings yield at least one byte.
    if (keep >= 100) {
      // For example, keep = 1000 gives 1000 * 8 / 12 = 666 whole codes. Minus 4 for the widenings
      // and a partial code, that is at least 662 decoded bytes.
      EXPECT_GE(out.size(), keep * 8 / 12 - 4);
    }
  }
}

TEST(UnPack, StopsAtTheEndCodeAndLeavesTheSourceJustAfterIt) {
  const Bytes first = PackBytes(FromText("first reply"));
  const Bytes second = PackBytes(XmlText(100000));
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());

  MemoryStream sour(both.data(), both.size());
  MemoryStream out1, out2;
  EXPECT_EQ(UnPack(sour, out1), PACK_OK);
  // UnPack reads nothing past the byte that ends the first stream's end code. That lets the second
  // stream be decoded from the same source straight after it.
  EXPECT_EQ(sour.Position(), static_cast<int64_t>(first.size()));
  EXPECT_EQ(UnPack(sour, out2), PACK_OK);
  EXPECT_EQ(out1.Text(), "first reply");
  EXPECT_EQ(out2.Bytes(), XmlText(100000));
}

TEST(UnPack, DamagedStreamsEndWithTwo) {
  for (const known_answers::CodeStream& c : known_answers::DamagedStreams()) {
    SCOPED_TRACE(c.name);
    int32_t result = -1;
    // Each case is a listed code sequence built into a stream. Decoding must stop with
    // PACK_FORMAT_ERROR and keep exactly the text decoded before the fault.
    const Bytes out = UnPackBytes(StreamOf(c.codes), result);
    EXPECT_EQ(result, PACK_FORMAT_ERROR);
    EXPECT_EQ(out, FromText(c.decoded));
  }
}

TEST(UnPack, OddButBoundedStreamsDecodeAsWritten) {
  for (const known_answers::CodeStream& c : known_answers::OddStreams()) {
    SCOPED_TRACE(c.name);
    int32_t result = -1;
    EXPECT_EQ(UnPackBytes(StreamOf(c.codes), result), FromText(c.decoded));
    EXPECT_EQ(result, PACK_OK);
  }
}

TEST(UnPack, RandomGarbageNeverRunsAway) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    // Lengths run from 1 to 2000 bytes depending on the seed. For example, seed 300 gives 2100 %
    // 2000 + 1 = 101 bytes, and 2000 bytes allow at most 1778 codes.
    const Bytes garbage = LcgBytes(seed * 7 % 2000 + 1, seed);
    MemoryStream sour(garbage.data(), garbage.size());
    MemoryStream dest;
    const int32_t result = UnPack(sour, dest);
    // Garbage may happen to end in a valid end code, so PACK_OK is allowed, but no other result
    // is.
    EXPECT_TRUE(result == PACK_OK || result == PACK_FORMAT_ERROR);
    // Each code yields at most one dictionary string of at most 5,021 bytes.
    EXPECT_LE(dest.Size(), static_cast<int64_t>(garbage.size() * 8 / 9 + 1) * 5021);
  }
}
