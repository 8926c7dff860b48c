// The transport scramblers: known outputs, round trips over key lengths and seeds, and the key's layout.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/KnownAnswers.h"
#include "common/Scrambler.h"

using codec_samples::FromHex;
using codec_samples::LcgBytes;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Apply(TScrambleProc proc, Bytes bytes, const std::string& key, uint32_t base) {
  proc(bytes.data(), static_cast<int32_t>(bytes.size()), key, base);
  return bytes;
}

}  // namespace

TEST(IntRandom, AdvancesTheSeedAndScalesIntoTheRange) {
  uint32_t seed = 0;
  EXPECT_EQ(IntRandom(256, seed), 0u);  // seed 1: 256 * 1 >> 32
  EXPECT_EQ(seed, 1u);
  EXPECT_EQ(IntRandom(256, seed), 134775814u >> 24);
  EXPECT_EQ(seed, 134775814u);
  seed = 0xFFFFFFFFu;  // wraps to 0xFFFFFFFF * 134775813 + 1 modulo 2^32
  const uint32_t next = 0xFFFFFFFFu * 134775813u + 1u;
  EXPECT_EQ(IntRandom(1000, seed), static_cast<uint32_t>((uint64_t{1000} * next) >> 32));
  EXPECT_EQ(seed, next);
}

TEST(ScrambleKey, ShortKeysArePaddedAndLongKeysCut) {
  const TScrambleKey one("x");
  EXPECT_EQ(one.L, 1u);
  EXPECT_EQ(one.W(), 0x00007801u) << "K = 1, 'x', 0, 0";
  const TScrambleKey three("abc");
  EXPECT_EQ(three.W(), 0x63626103u);
  const TScrambleKey empty("");
  EXPECT_EQ(empty.W(), 0u);
  const TScrambleKey longKey(std::string(300, 'k'));
  EXPECT_EQ(longKey.L, 255u);
  EXPECT_EQ(longKey.K[0], 255);

  TScrambleKey folded("abcdefg");  // K = 7 a b c d e f g; K[j % 4] ^= K[j] for j = 4..7
  folded.Fold();
  EXPECT_EQ(folded.K[0], 7 ^ 'd');
  EXPECT_EQ(folded.K[1], 'a' ^ 'e');
  EXPECT_EQ(folded.K[2], 'b' ^ 'f');
  EXPECT_EQ(folded.K[3], 'c' ^ 'g');
  EXPECT_EQ(folded.K[4], 'd') << "only the first four bytes change";
}

// Outputs worked out independently of this code for the sample text.
TEST(Scramblers, KnownOutputs) {
  const auto procOf = [](known_answers::Scrambler s) -> TScrambleProc {
    switch (s) {
      case known_answers::Scrambler::Symmetric: return EncodeDecode;
      case known_answers::Scrambler::TwoPass: return Encode2;
      case known_answers::Scrambler::TwoPassInverse: break;
    }
    return Decode2;
  };
  const Bytes sample(known_answers::kScrambleSample.begin(), known_answers::kScrambleSample.end());
  for (const known_answers::Scrambled& c : known_answers::ScrambledSamples()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Apply(procOf(c.scrambler), sample, c.key, c.base), FromHex(c.hex));
  }
}

// Longer buffers, checked by CRC-32 of the outputs worked out independently of this code.
TEST(Scramblers, KnownOutputsOfLongerBuffers) {
  const Bytes noise = known_answers::ScrambleNoise();
  const auto crcOf = [](const Bytes& b) { return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); };
  for (const known_answers::ScrambledNoise& c : known_answers::ScrambledNoiseCrcs()) {
    SCOPED_TRACE("key length " + std::to_string(c.key.size()));
    EXPECT_EQ(crcOf(Apply(EncodeDecode, noise, c.key, c.base)), c.symmetricCrc);
    EXPECT_EQ(crcOf(Apply(Encode2, noise, c.key, c.base)), c.twoPassCrc);
  }
}

TEST(Scramblers, OneCharacterKeyCyclesThroughLengthAndCharacter) {
  // Scrambling zeros exposes the masks: generator byte xor K[i mod 2], with K[0] = 1 and K[1] = 'x'.
  const Bytes zeros(6, 0);
  const Bytes out = Apply(EncodeDecode, zeros, "x", 0);
  uint32_t seed = 6 + 0x7801;  // size + W(K)
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t keyByte = i % 2 == 0 ? 1 : 'x';
    EXPECT_EQ(out[i], static_cast<uint8_t>(IntRandom(256, seed) ^ keyByte)) << i;
  }
}

TEST(Scramblers, RoundTripsForEveryKeyLengthAndSeed) {
  const std::string keys[] = {"", "k", "ke", "key", "keys", "ServPWD", std::string(255, 'p'), std::string(400, 'q')};
  const uint32_t bases[] = {0, 1, 0x9E3779B9};
  const size_t sizes[] = {0, 1, 3, 1000, 65536 + 7};
  for (const std::string& key : keys)
    for (uint32_t base : bases)
      for (size_t size : sizes) {
        SCOPED_TRACE("key length " + std::to_string(key.size()) + ", base " + std::to_string(base) + ", size " +
                     std::to_string(size));
        const Bytes plain = LcgBytes(size, static_cast<uint32_t>(size + key.size()));
        const Bytes once = Apply(EncodeDecode, plain, key, base);
        EXPECT_EQ(Apply(EncodeDecode, once, key, base), plain);
        const Bytes encoded = Apply(Encode2, plain, key, base);
        EXPECT_EQ(Apply(Decode2, encoded, key, base), plain);
        if (key.empty()) {
          EXPECT_EQ(once, plain);
          EXPECT_EQ(encoded, plain);
        } else if (size >= 3) {
          EXPECT_NE(once, plain);
          EXPECT_NE(encoded, plain);
        }
      }
}

TEST(Scramblers, SeedChangesTheOutput) {
  const Bytes plain = LcgBytes(64, 1);
  EXPECT_NE(Apply(EncodeDecode, plain, "key", 0), Apply(EncodeDecode, plain, "key", 1));
  EXPECT_NE(Apply(Encode2, plain, "key", 0), Apply(Encode2, plain, "key", 1));
  // A wrong seed does not restore the input.
  EXPECT_NE(Apply(Decode2, Apply(Encode2, plain, "key", 5), "key", 6), plain);
}

TEST(Scramblers, Encode2SpreadsAChangeAtTheEndOverTheWholeBuffer) {
  Bytes plain = LcgBytes(4096, 9);
  const Bytes before = Apply(Encode2, plain, "secret", 123);
  plain.back() ^= 1;
  const Bytes after = Apply(Encode2, plain, "secret", 123);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_NE(before.front(), after.front());
  // Each byte takes its mask from a seed that the change has altered; only a chance equal top byte of two
  // different seeds (about one in 256) leaves a byte as it was.
  EXPECT_GT(changed, before.size() * 97 / 100);
}
