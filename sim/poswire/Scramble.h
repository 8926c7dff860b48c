// The peers' keyed scramblers of the POS transport: the symmetric one and the two-pass pair, over a key text and
// the seed the server gave in the handshake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace poswire {

// The generator both sides draw from: seed := seed * 134775813 + 1, and a draw below `range` is the top 32 bits of
// range * seed.
std::uint32_t Draw(std::uint32_t range, std::uint32_t& seed);

// Its own inverse. An empty key leaves the bytes as they are.
void ScrambleSymmetric(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed);
// The two-pass pair: the client's requests go through the first, the server's replies through the second in the
// other direction; each undoes the other.
void ScrambleTwoPass(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed);
void UnscrambleTwoPass(std::uint8_t* bytes, std::size_t size, std::string_view key, std::uint32_t baseSeed);

}  // namespace poswire
