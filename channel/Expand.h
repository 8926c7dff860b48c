// Expansion of a compressed frame payload (the LZW format of the POS transport), bounded per frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marrow {

constexpr size_t kExpansionMax = 65520;

// Unpacks payload[0..n) into out (room for kExpansionMax bytes); size is the expansion's length. False when the payload is not a whole packed stream, or when its expansion
// would pass 65,520 bytes: a frame that cannot be expanded whole never becomes part of a message.
bool ExpandPayload(const uint8_t* payload, size_t n, uint8_t* out, size_t& size);

}  // namespace marrow
