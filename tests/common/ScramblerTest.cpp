// The transport scramblers: known outputs, round trips over key lengths and seeds, and the key's layout.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/Scrambler.h"

using codec_samples::FromHex;
using codec_samples::LcgBytes;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Apply(TScrambleProc proc, Bytes bytes, const std::string& key, uint32_t base) {
  proc(bytes.data(), static_cast<int32_t>(bytes.size()), key, base);
  return bytes;
}

const std::string kSample = "Hello, POS server! 0123456789";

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
  struct Case {
    const char* name;
    TScrambleProc proc;
    std::string key;
    uint32_t base;
    std::string hex;
  };
  const Case cases[] = {
      {"EncodeDecode, one character", EncodeDecode, "x", 0, "a74b913e3f5ae46fccff019b321c1ff0fa69ab5743c5c5985b3fd97256"},
      {"EncodeDecode, two", EncodeDecode, "ab", 0, "f66a64ccc30e94f675fbdb9e35172aadbaac4dd6fb8eb70818af8e5517"},
      {"EncodeDecode, three, seeded", EncodeDecode, "abc", 0x12345678,
       "345b1b2a3fda02923c3d510a24f7f3ea1d650b81046cadf2f5412ddf78"},
      {"EncodeDecode, six", EncodeDecode, "secret", 0, "bfe9e53a7f35de4a9169e7c9b61d4244e28a732011d32686649bc7b5dd"},
      {"EncodeDecode, thirteen, seeded", EncodeDecode, "ServPassword1", 0xDEADBEEF,
       "86f381689a51c356f333cd29a3812261e8cef69737254a0acfa7962923"},
      {"Encode2, one character", Encode2, "x", 0, "6614d5b1087e843a8d0f75af0769aefc14da06b5c4e51e146a46a06fa3"},
      {"Encode2, two", Encode2, "ab", 0, "2973964b15e51568d1ec42bf551486e8df39ec07111f4f333b4b468fcb"},
      {"Encode2, three, seeded", Encode2, "abc", 0x12345678, "594bf25d2c042fec6a92e77b0c734992c6ab25d436c4be038904d37bdc"},
      {"Encode2, six", Encode2, "secret", 0, "91ca07a46a2dfe9a421c989523ac081267dcd7bb3da7870c6e27165d3d"},
      {"Encode2, thirteen, seeded", Encode2, "ServPassword1", 0xDEADBEEF,
       "b722eae607bcab28c2cd5c6fc0bd4d0f3543ee77445f8c60cf3469f1d8"},
      {"Decode2 of plain text, one character", Decode2, "x", 0,
       "41c0954c4eeda70f252ba2d8221287f04928a432dca89a7b2e65efa849"},
      {"Decode2 of plain text, thirteen, seeded", Decode2, "ServPassword1", 0xDEADBEEF,
       "60607b46b09953a5d9ee94918e5e4a6de34fd8c4a673651cb4e07cf119"},
  };
  const Bytes sample(kSample.begin(), kSample.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Apply(c.proc, sample, c.key, c.base), FromHex(c.hex));
  }
}

// Longer buffers, checked by CRC-32 of the outputs worked out independently of this code.
TEST(Scramblers, KnownOutputsOfLongerBuffers) {
  struct Case {
    std::string key;
    uint32_t base;
    uint32_t encodeDecodeCrc;
    uint32_t encode2Crc;
  };
  const Case cases[] = {
      {"x", 0x1234, 0x3cdb654a, 0x93ee7336},
      {"ab", 0x1234, 0x77d7b003, 0x18f60f57},
      {"abc", 0x1234, 0x2dc8755c, 0x7adfd720},
      {"ServPassword1", 0x1234, 0x3a411797, 0xfd3303eb},
      {std::string(300, 'k'), 77, 0xe007a68b, 0xf113459a},  // cut to 255
  };
  const Bytes noise = LcgBytes(1000, 5);
  const auto crcOf = [](const Bytes& b) { return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); };
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.key.size()));
    EXPECT_EQ(crcOf(Apply(EncodeDecode, noise, c.key, c.base)), c.encodeDecodeCrc);
    EXPECT_EQ(crcOf(Apply(Encode2, noise, c.key, c.base)), c.encode2Crc);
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
