// The scrambler of kitchen display packets, keyed by the restaurant code, and its inverse for the display side.
#pragma once

#include <cstddef>
#include <cstdint>

// The built-in value added to the restaurant code to seed the scrambler; the display units use the same one. It is
// the default of the library's SeedAddend setting.
inline constexpr std::uint32_t VDU_DEFAULT_SEED_ADDEND = 0x6A09E667;

// Scrambles n bytes in place. Throws std::runtime_error "Rest Code is not valid" when restCode is 0.
void ScrambleVduPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend);

// Gives back what ScrambleVduPacket was given, with the same restCode, seedAddend and n.
void UnscrambleVduPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend);
