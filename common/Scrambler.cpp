// The keyed byte scramblers: a linear congruential generator whose top byte, xored with a cycling key, masks
// each byte; the two-pass pair feeds every scrambled byte back into the generator.
#include "common/Scrambler.h"

#include <cstring>

// The generator state lives on the calling thread's stack for the length of one call, so exchanges scrambling at
// the same time on different threads never disturb each other.

uint32_t IntRandom(uint32_t range, uint32_t& seed) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(range) * seed) >> 32);
}

TScrambleKey::TScrambleKey(std::string_view key) {
  L = static_cast<uint32_t>(key.size() > 255 ? 255 : key.size());
  K[0] = static_cast<uint8_t>(L);
  if (L != 0) std::memcpy(K + 1, key.data(), L);
}

uint32_t TScrambleKey::W() const {
  return uint32_t{K[0]} | uint32_t{K[1]} << 8 | uint32_t{K[2]} << 16 | uint32_t{K[3]} << 24;
}

void TScrambleKey::Fold() {
  for (uint32_t j = 4; j <= L; ++j) K[j % 4] ^= K[j];
}

namespace {

constexpr uint32_t kMultiplier = 134775813u;
constexpr int kLanes = 8;

// The generator n steps ahead is itself a linear step: seed * A(n) + C(n), with A(n) = a^n and
// C(n) = 1 + a + ... + a^(n-1). The key stream does not depend on the data, so eight lanes, each eight steps
// apart, run side by side instead of one long chain of multiplications.
constexpr uint32_t JumpMultiplier(int n) {
  uint32_t a = 1;
  for (int i = 0; i < n; ++i) a *= kMultiplier;
  return a;
}

constexpr uint32_t JumpIncrement(int n) {
  uint32_t c = 0;
  for (int i = 0; i < n; ++i) c = c * kMultiplier + 1u;
  return c;
}

}  // namespace

void XorKeyStream(uint8_t* bytes, size_t n, const TScrambleKey& k, uint32_t& seedInOut, uint32_t keyIndex) {
  uint32_t seed = seedInOut;  // a local copy: stores to bytes could otherwise be stores to it
  const uint32_t cycle = k.L + 1;
  uint32_t j = keyIndex % cycle;
  size_t i = 0;
  if (n >= 4 * kLanes) {
    // The key repeated, so that the key bytes of a whole block lie side by side from any starting index.
    uint8_t keyRun[256 + kLanes];
    for (uint32_t t = 0; t < cycle + kLanes; ++t) keyRun[t] = k.K[t % cycle];
    uint32_t lanes[kLanes];
    for (uint32_t& lane : lanes) lane = seed = seed * kMultiplier + 1u;
    for (; i + kLanes <= n; i += kLanes) {
      for (int lane = 0; lane < kLanes; ++lane)
        bytes[i + lane] ^= static_cast<uint8_t>(lanes[lane] >> 24) ^ keyRun[j + lane];
      j += kLanes;
      while (j >= cycle) j -= cycle;
      seed = lanes[kLanes - 1];  // the generator as it stands after the last byte done
      for (uint32_t& lane : lanes) lane = lane * JumpMultiplier(kLanes) + JumpIncrement(kLanes);
    }
  }
  for (; i < n; ++i) {
    bytes[i] ^= NextScrambleByte(seed) ^ k.K[j];
    if (++j == cycle) j = 0;
  }
  seedInOut = seed;
}

void EncodeDecode(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  const TScrambleKey k(key);
  uint32_t seed = static_cast<uint32_t>(size) + k.W() + BaseRandseed;
  XorKeyStream(static_cast<uint8_t*>(p), static_cast<size_t>(size), k, seed, 0);
}

namespace {

enum class Direction { Forward, Backward };

// One pass of the two-pass pair: each byte is xored with the generator's byte and its key byte K[i mod (L + 1)],
// and its scrambled form (the result when encoding, the byte as found when decoding) is fed into the seed.
template <bool Decoding>
void FeedbackPass(uint8_t* bytes, int32_t size, const TScrambleKey& k, uint32_t seed, Direction direction) {
  const uint32_t cycle = k.L + 1;
  const bool forward = direction == Direction::Forward;
  int32_t i = forward ? 0 : size - 1;
  uint32_t j = static_cast<uint32_t>(i) % cycle;
  for (int32_t n = 0; n < size; ++n) {
    const uint8_t found = bytes[i];
    const uint8_t result = found ^ NextScrambleByte(seed) ^ k.K[j];
    seed ^= Decoding ? found : result;
    bytes[i] = result;
    if (forward) {
      ++i;
      if (++j == cycle) j = 0;
    } else {
      --i;
      j = j == 0 ? cycle - 1 : j - 1;
    }
  }
}

}  // namespace

void Encode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  TScrambleKey k(key);
  k.Fold();
  auto* bytes = static_cast<uint8_t*>(p);
  FeedbackPass<false>(bytes, size, k, k.W() ^ static_cast<uint32_t>(size) ^ BaseRandseed, Direction::Forward);
  FeedbackPass<false>(bytes, size, k, k.W() ^ BaseRandseed, Direction::Backward);
}

void Decode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  TScrambleKey k(key);
  k.Fold();
  auto* bytes = static_cast<uint8_t*>(p);
  FeedbackPass<true>(bytes, size, k, k.W() ^ BaseRandseed, Direction::Backward);
  FeedbackPass<true>(bytes, size, k, k.W() ^ static_cast<uint32_t>(size) ^ BaseRandseed, Direction::Forward);
}
