// The display packet scrambler keyed by the restaurant code.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "common/KnownAnswers.h"
#include "kitchen/display/VduScrambler.h"

namespace {

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> v, std::int32_t restCode,
                                    std::uint32_t addend = VDU_DEFAULT_SEED_ADDEND) {
  ScrambleVduPacket(v.data(), v.size(), restCode, addend);
  return v;
}

TEST(VduScrambler, UnscramblingGivesBackThePacket) {
  for (std::size_t n : {0u, 1u, 7u, 1024u, 9071u}) {
    for (std::int32_t restCode : {1, -1, 123456, INT32_MIN, INT32_MAX}) {
      const auto original = Counting(n);
      auto data = Scrambled(original, restCode);
      UnscrambleVduPacket(data.data(), data.size(), restCode, VDU_DEFAULT_SEED_ADDEND);
      EXPECT_EQ(data, original) << "n=" << n << " restCode=" << restCode;
    }
  }
}

TEST(VduScrambler, RestCodeZeroIsRefusedBothWays) {
  auto data = Counting(16);
  try {
    ScrambleVduPacket(data.data(), data.size(), 0, VDU_DEFAULT_SEED_ADDEND);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Rest Code is not valid");
  }
  EXPECT_EQ(data, Counting(16)) << "the data stays as it was";
  EXPECT_THROW(UnscrambleVduPacket(data.data(), data.size(), 0, VDU_DEFAULT_SEED_ADDEND), std::runtime_error);
}

TEST(VduScrambler, OutputDependsOnRestCodeAddendAndLength) {
  const auto original = Counting(9071);
  const auto a = Scrambled(original, 1000);
  EXPECT_NE(a, original);
  EXPECT_NE(a, Scrambled(original, 1001));
  EXPECT_NE(a, Scrambled(original, 1000, VDU_DEFAULT_SEED_ADDEND + 1));
  // The length takes part in the bit-shuffle seed: a shorter packet is not a prefix of the longer one's scramble.
  const auto shorter = Scrambled(Counting(9070), 1000);
  EXPECT_FALSE(std::equal(shorter.begin(), shorter.end(), a.begin()));

  auto wrong = a;
  UnscrambleVduPacket(wrong.data(), wrong.size(), 1001, VDU_DEFAULT_SEED_ADDEND);
  EXPECT_NE(wrong, original);
}

// The display units unscramble with the same rules; these bytes pin the rules and the built-in addend, so that a
// change here shows before a display stops reading the packets.
TEST(VduScrambler, KnownBytesForRestCode1) {
  EXPECT_EQ(VDU_DEFAULT_SEED_ADDEND, known_answers::kVduSeedAddend);
  EXPECT_EQ(Scrambled(std::vector<std::uint8_t>(16, 0), 1), known_answers::VduZerosScrambledWithRestCode1());
}

}  // namespace
