// The transport's keyed scramblers, as both peers apply them.
#include "sim/poswire/Scramble.h"

#include <array>

namespace poswire {

namespace {

// The key as a counted string: its length byte, then at most 255 characters, then zeros up to four bytes.
struct CountedKey {
  std::array<std::uint8_t, 256> bytes{};
  std::size_t cycle = 1;  // key bytes in use, the length byte included

  explicit CountedKey(std::string_view key) {
    const std::size_t length = key.size() < 255 ? key.size() : 255;
    bytes[0] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i + 1] = static_cast<std::uint8_t>(key[i]);
    cycle = length + 1;
  }
  std::uint32_t Word() const {
    return bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[2]) << 16 |
           static_cast<std::uint32_t>(bytes[3]) << 24;
  }
  // The two-pass pair first folds every later key byte into the first four.
  void Fold() {
    for (std::size_t j = 4; j < cycle; ++j) bytes[j % 4] ^= bytes[j];
  }
  std::uint8_t At(std::size_t i) const { return bytes[i % cycle]; }
};

std::uint8_t Mask(std::uint32_t& seed, const CountedKey& key, std::size_t i) {
  return static_cast<std::uint8_t>(Draw(256, seed)) ^ key.At(i);
}

// One step of a two-pass pass over byte i: the scrambled byte joins the seed.
void Encode(std::uint8_t* bytes, std::size_t i, std::uint32_t& seed, const CountedKey& key) {
  bytes[i] ^= Mask(seed, key, i);
  seed ^= bytes[i];
}

void Decode(std::uint8_t* bytes, std::size_t i, std::uint32_t& seed, const CountedKey& key) {
  const std::uint8_t scrambled = bytes[i];
  bytes[i] ^= Mask(seed, key, i);
  seed ^= scrambled;
}

}  // namespace

std::uint32_t Draw(std::uint32_t range, std::uint32_t& seed) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range) * seed) >> 32);
}

void ScrambleSymmetric(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed) {
  if (key.empty()) return;
  const CountedKey k(key);
  std::uint32_t seed = static_cast<std::uint32_t>(size) + k.Word() + baseSeed;
  for (std::size_t i = 0; i < size; ++i) bytes[i] ^= Mask(seed, k, i);
}

void ScrambleTwoPass(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed) {
  if (key.empty()) return;
  CountedKey k(key);
  k.Fold();
  std::uint32_t seed = k.Word() ^ static_cast<std::uint32_t>(size) ^ baseSeed;
  for (std::size_t i = 0; i < size; ++i) Encode(bytes, i, seed, k);
  seed = k.Word() ^ baseSeed;
  for (std::size_t i = size; i-- > 0;) Encode(bytes, i, seed, k);
}

void UnscrambleTwoPass(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed) {
  if (key.empty()) return;
  CountedKey k(key);
  k.Fold();
  std::uint32_t seed = k.Word() ^ baseSeed;
  for (std::size_t i = size; i-- > 0;) Decode(bytes, i, seed, k);
  seed = k.Word() ^ static_cast<std::uint32_t>(size) ^ baseSeed;
  for (std::size_t i = 0; i < size; ++i) Decode(bytes, i, seed, k);
}

}  // namespace poswire
