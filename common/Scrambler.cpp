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

void EncodeDecode(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  const TScrambleKey k(key);
  auto* bytes = static_cast<uint8_t*>(p);
  uint32_t seed = static_cast<uint32_t>(size) + k.W() + BaseRandseed;
  const uint32_t cycle = k.L + 1;
  uint32_t j = 0;
  for (int32_t i = 0; i < size; ++i) {
    bytes[i] ^= NextScrambleByte(seed) ^ k.K[j];
    if (++j == cycle) j = 0;
  }
}

void Encode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  TScrambleKey k(key);
  k.Fold();
  auto* bytes = static_cast<uint8_t*>(p);
  const uint32_t cycle = k.L + 1;

  uint32_t seed = k.W() ^ static_cast<uint32_t>(size) ^ BaseRandseed;
  uint32_t j = 0;
  for (int32_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i] ^ NextScrambleByte(seed) ^ k.K[j];
    seed ^= c;
    bytes[i] = c;
    if (++j == cycle) j = 0;
  }

  seed = k.W() ^ BaseRandseed;
  j = static_cast<uint32_t>(size - 1) % cycle;
  for (int32_t i = size - 1; i >= 0; --i) {
    const uint8_t c = bytes[i] ^ NextScrambleByte(seed) ^ k.K[j];
    seed ^= c;
    bytes[i] = c;
    j = j == 0 ? cycle - 1 : j - 1;
  }
}

void Decode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed) {
  if (key.empty() || size <= 0) return;
  TScrambleKey k(key);
  k.Fold();
  auto* bytes = static_cast<uint8_t*>(p);
  const uint32_t cycle = k.L + 1;

  uint32_t seed = k.W() ^ BaseRandseed;
  uint32_t j = static_cast<uint32_t>(size - 1) % cycle;
  for (int32_t i = size - 1; i >= 0; --i) {
    const uint8_t c = bytes[i];
    bytes[i] = c ^ NextScrambleByte(seed) ^ k.K[j];
    seed ^= c;
    j = j == 0 ? cycle - 1 : j - 1;
  }

  seed = k.W() ^ static_cast<uint32_t>(size) ^ BaseRandseed;
  j = 0;
  for (int32_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i];
    bytes[i] = c ^ NextScrambleByte(seed) ^ k.K[j];
    seed ^= c;
    if (++j == cycle) j = 0;
  }
}
