// Display packet scrambling: eight key bytes drawn from the restaurant code, an XOR stream seeded by the first four
// and a per-byte bit shuffle seeded by the packet length and the last four.
#include "kitchen/display/VduScrambler.h"

#include <array>
#include <stdexcept>

#include "common/Scrambler.h"

namespace {

using TBitPermutation = std::array<std::uint8_t, 8>;

// Draws P[7], P[6], ..., P[0] one after the other from the bit positions not yet taken.
TBitPermutation DrawPermutation(std::uint32_t& seed) {
  std::array<std::uint8_t, 8> left{0, 1, 2, 3, 4, 5, 6, 7};
  std::size_t leftCount = left.size();
  TBitPermutation p{};
  for (int k = 7; k >= 0; --k) {
    const std::uint32_t j = IntRandom(static_cast<std::uint32_t>(k + 1), seed);
    p[k] = left[j];
    for (std::size_t m = j; m + 1 < leftCount; ++m) left[m] = left[m + 1];
    --leftCount;
  }
  return p;
}

// Bit i of the byte moves to position p[i].
std::uint8_t Permute(std::uint8_t byte, const TBitPermutation& p) {
  std::uint8_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (byte & (1u << i)) out |= static_cast<std::uint8_t>(1u << p[i]);
  return out;
}

std::uint8_t Unpermute(std::uint8_t byte, const TBitPermutation& p) {
  std::uint8_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (byte & (1u << p[i])) out |= static_cast<std::uint8_t>(1u << i);
  return out;
}

struct TVduKey {
  std::uint32_t XorSeed = 0;      // K[0..3]
  std::uint32_t ShuffleSeed = 0;  // n + K[4..7]
};

TVduKey DeriveKey(std::size_t n, std::int32_t restCode, std::uint32_t seedAddend) {
  if (restCode == 0) throw std::runtime_error("Rest Code is not valid");
  std::uint32_t seed = static_cast<std::uint32_t>(restCode) + seedAddend;
  std::array<std::uint8_t, 8> k{};
  for (auto& keyByte : k) {
    const TBitPermutation p = DrawPermutation(seed);
    keyByte = Permute(static_cast<std::uint8_t>(IntRandom(256, seed)), p);
  }
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(k[at]) | (static_cast<std::uint32_t>(k[at + 1]) << 8) |
           (static_cast<std::uint32_t>(k[at + 2]) << 16) | (static_cast<std::uint32_t>(k[at + 3]) << 24);
  };
  return {le32(0), static_cast<std::uint32_t>(n) + le32(4)};
}

void XorStream(std::uint8_t* data, std::size_t n, std::uint32_t seed) {
  for (std::size_t i = 0; i < n; ++i) data[i] ^= static_cast<std::uint8_t>(IntRandom(256, seed));
}

}  // namespace

void ScrambleVduPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend) {
  const TVduKey key = DeriveKey(n, restCode, seedAddend);
  XorStream(data, n, key.XorSeed);
  std::uint32_t seed = key.ShuffleSeed;
  for (std::size_t i = 0; i < n; ++i) data[i] = Permute(data[i], DrawPermutation(seed));
}

void UnscrambleVduPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend) {
  const TVduKey key = DeriveKey(n, restCode, seedAddend);
  std::uint32_t seed = key.ShuffleSeed;
  for (std::size_t i = 0; i < n; ++i) data[i] = Unpermute(data[i], DrawPermutation(seed));
  XorStream(data, n, key.XorSeed);
}
