// The LZW coder of the POS transport, the hall pictures and the packet channel: 9- to 12-bit codes, LSB first.
#pragma once

#include <cstdint>

#include "common/Stream.h"

inline constexpr int32_t PACK_OK = 0;
inline constexpr int32_t PACK_WRITE_ERROR = 1;   // Dest took fewer bytes than offered
inline constexpr int32_t PACK_FORMAT_ERROR = 2;  // UnPack only: input cut short, or a code the dictionary cannot hold

// Reads Sour from its position to its end and writes the packed form to Dest at its position.
// An empty Sour writes nothing at all.
int32_t Pack(Stream& Sour, Stream& Dest);

// Reads codes from Sour until the end code and writes the bytes to Dest. What was decoded before a format error
// is written. Sour is left just after the last byte that held a code bit when it can seek; an empty Sour gives 0.
int32_t UnPack(Stream& Sour, Stream& Dest);
