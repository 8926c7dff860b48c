// What a kitchen display unit knows of the broadcast, written from its description alone: the 9-byte chunk header,
// the scrambling keyed by the restaurant code, and the 9,071-byte packet with its dish slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t KDS_PACKET_SIZE = 9071;
inline constexpr std::size_t KDS_CHUNK_HEADER_SIZE = 9;
inline constexpr std::size_t KDS_CHUNK_DATA_MAX = 1024;
inline constexpr std::uint8_t KDS_PACKET_SESSION_START = 4;
inline constexpr std::uint8_t KDS_PACKET_ORDER = 5;
// The seed addend the displays share with the sender, unless the restaurant set its own.
inline constexpr std::uint32_t KDS_DEFAULT_SEED_ADDEND = 0x6A09E667;
// The displays listen here.
inline constexpr std::uint16_t KDS_DISPLAY_PORT = 11900;

struct TKdsChunkHeader {
  std::uint8_t VDUID = 0;
  std::uint16_t PacketNo = 0;
  std::uint8_t Index = 0;
  bool Last = false;
};

// Reads the header in front of a chunk; nullopt with the reason when the datagram is not a chunk.
std::optional<TKdsChunkHeader> ReadKdsChunkHeader(std::span<const std::uint8_t> datagram, std::string& problem);

// Undoes the sender's scrambling in place: the bit shuffle seeded by the length and the last four key bytes, then
// the XOR stream seeded by the first four. Throws std::runtime_error for restaurant code 0, which the sender refuses.
void UnscrambleKdsPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend);

// One dish slot as it travelled; names in the sender's code page.
struct TKdsRawDish {
  std::uint8_t DishFlag = 0;
  std::uint16_t DishCode = 0;
  std::string DishCodeText;
  double QNT = 0;
  std::uint16_t PrintGroup = 0;
  std::string DishName;
  std::string AltDishName;
};

struct TKdsRawPacket {
  std::uint8_t Type = 0;
  std::uint8_t UnitNum = 0;
  std::int32_t StartSession = 0;
  std::uint16_t ExtraOrderID = 0;
  std::string Waiter;
  std::int32_t TimeOfDay = 0;  // hundredths of a second since midnight
  std::int32_t DayNumber = 0;  // days since 1 January 2000
  std::vector<TKdsRawDish> Dishes;
};

// Reads an unscrambled packet; nullopt with the reason when its fields do not hold together.
std::optional<TKdsRawPacket> ReadKdsPacket(std::span<const std::uint8_t> bytes, std::string& problem);

// The name of a line kind ("cltCombo" for 3); empty for a value that is none.
std::string_view KdsLineKindName(std::uint8_t flag);
