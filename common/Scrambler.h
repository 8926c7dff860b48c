// The keyed byte scramblers of the POS transport: the symmetric EncodeDecode and the two-pass Encode2/Decode2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// seed := seed * 134775813 + 1; returns the upper 32 bits of range * seed, a number from 0 to range - 1.
uint32_t IntRandom(uint32_t range, uint32_t& seed);

// IntRandom(256, seed), the step every scrambler takes per byte: advances the seed, yields its top 8 bits.
inline uint8_t NextScrambleByte(uint32_t& seed) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint8_t>(seed >> 24);
}

// The key as the scramblers use it: K[0] its length L (at most 255), K[1..L] its bytes, K[L+1..3] zero.
struct TScrambleKey {
  uint8_t K[256] = {};
  uint32_t L = 0;

  explicit TScrambleKey(std::string_view key);
  // K[0..3] as a little-endian number.
  uint32_t W() const;
  // Encode2 and Decode2 fold K[4..L] into K[0..3].
  void Fold();
};

// The symmetric scrambler's step over n bytes: bytes[i] ^= IntRandom(256, seed) ^ K[(keyIndex + i) mod (L + 1)],
// advancing seed by n steps. EncodeDecode runs it once over a buffer; a reader that descrambles as it reads runs
// it over each piece, carrying the seed and the key index from piece to piece.
void XorKeyStream(uint8_t* bytes, size_t n, const TScrambleKey& k, uint32_t& seed, uint32_t keyIndex);

// Each changes size bytes at p in place; an empty key (or size <= 0) leaves them unchanged. BaseRandseed is the
// value of the POS handshake, 0 for the old protocol.
void EncodeDecode(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed);  // its own inverse
void Encode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed);
void Decode2(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed);  // inverse of Encode2

using TScrambleProc = void (*)(void* p, int32_t size, std::string_view key, uint32_t BaseRandseed);
