// Reading kitchen display chunks and packets as a display unit does.
#include "sim/kds/decoder/KdsPacket.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint16_t kChunkMark = 0xDEF0;
constexpr std::size_t kHeadSize = 71;
constexpr std::size_t kSlotSize = 121;
constexpr std::size_t kMostSlots = 74;
constexpr std::size_t kWaiterMost = 50;
constexpr std::size_t kCodeTextMost = 4;
constexpr std::size_t kNamesAt = 19;

// Steps the seed, then scales it into [0, range) by taking the high 32 bits of range * seed: a
// seed of 0x80000000 with range 8 gives 4.
std::uint32_t Next(std::uint32_t range, std::uint32_t& seed) {
  seed = seed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range) * seed) >> 32);
}

// Where each bit of a byte goes: drawn for positions 7 down to 0 from the positions still free.
std::array<std::uint8_t, 8> Shuffle(std::uint32_t& seed) {
  // Each step picks j in [0, k] and removes free[j], so to ends as a permutation of 0 to 7 and
  // every call uses eight draws of the seed.
  std::vector<std::uint8_t> free{0, 1, 2, 3, 4, 5, 6, 7};
  std::array<std::uint8_t, 8> to{};
  for (int k = 7; k >= 0; --k) {
    const std::uint32_t j = Next(static_cast<std::uint32_t>(k) + 1, seed);
    to[static_cast<std::size_t>(k)] = free[j];
    free.erase(free.begin() + j);
  }
  return to;
}

// Scatter moves bit i to bit to[i]; Gather moves bit to[i] back to bit i. With to[0] = 3, Scatter
// turns 0x01 into 0x08 and Gather turns it back.
std::uint8_t Scatter(std::uint8_t byte, const std::array<std::uint8_t, 8>& to) {
  std::uint8_t out = 0;
  for (std::size_t i = 0; i < 8; ++i)
    if ((byte >> i) & 1u) out = static_cast<std::uint8_t>(out | (1u << to[i]));
  return out;
}

std::uint8_t Gather(std::uint8_t byte, const std::array<std::uint8_t, 8>& to) {
  std::uint8_t out = 0;
  for (std::size_t i = 0; i < 8; ++i)
    if ((byte >> to[i]) & 1u) out = static_cast<std::uint8_t>(out | (1u << i));
  return out;
}

// Little-endian: bytes 0x34 0x12 read as 0x1234.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// A counted text at `at` that must end by `end`; false when it runs past.
bool CountedText(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t end, std::size_t most,
                 std::string& text) {
  // A length byte, then that many bytes. With at = 10 and a length of 5, the text is bytes 11 to
  // 15 and at becomes 16.
  if (at >= end) return false;
  const std::size_t length = bytes[at];
  if (length > most || at + 1 + length > end) return false;
  text.assign(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
  at += 1 + length;
  return true;
}

}  // namespace

std::optional<TKdsChunkHeader> ReadKdsChunkHeader(std::span<const std::uint8_t> datagram, std::string& problem) {
  if (datagram.size() < KDS_CHUNK_HEADER_SIZE) {
    problem = "a datagram of " + std::to_string(datagram.size()) + " bytes is too short for a chunk";
    return std::nullopt;
  }
  // Layout: bytes 0 and 1 hold the mark, 2 the VDUID, 3 and 4 the packet number, 5 and 6 must read
  // 1, 7 the index, and 8 is 1 for the last chunk.
  if (Le16(datagram.data()) != kChunkMark || Le16(datagram.data() + 5) != 1) {
    problem = "a datagram that is not a display chunk";
    return std::nullopt;
  }
  if (datagram.size() - KDS_CHUNK_HEADER_SIZE > KDS_CHUNK_DATA_MAX) {
    problem = "a chunk of " + std::to_string(datagram.size() - KDS_CHUNK_HEADER_SIZE) + " bytes, more than 1024";
    return std::nullopt;
  }
  TKdsChunkHeader header;
  header.VDUID = datagram[2];
  header.PacketNo = Le16(datagram.data() + 3);
  header.Index = datagram[7];
  header.Last = datagram[8] == 1;
  return header;
}

void UnscrambleKdsPacket(std::uint8_t* data, std::size_t n, std::int32_t restCode, std::uint32_t seedAddend) {
  if (restCode == 0) throw std::runtime_error("Rest Code is not valid");
  // The sum wraps modulo 2^32.
  std::uint32_t seed = static_cast<std::uint32_t>(restCode) + seedAddend;
  std::uint8_t key[8];
  // The seed runs on from byte to byte, so the eight key bytes depend only on restCode and
  // seedAddend.
  for (std::uint8_t& k : key) {
    const auto to = Shuffle(seed);
    k = Scatter(static_cast<std::uint8_t>(Next(256, seed)), to);
  }
  // The length enters the seed, so one key shuffles packets of different lengths differently;
  // every byte gets its own permutation from the running seed.
  std::uint32_t shuffleSeed = static_cast<std::uint32_t>(n) + Le32(key + 4);
  // The two passes do not commute, because Gather moves the bits the XOR would change, so they
  // must run in this order.
  for (std::size_t i = 0; i < n; ++i) data[i] = Gather(data[i], Shuffle(shuffleSeed));
  std::uint32_t xorSeed = Le32(key);
  for (std::size_t i = 0; i < n; ++i) data[i] ^= static_cast<std::uint8_t>(Next(256, xorSeed));
}

std::optional<TKdsRawPacket> ReadKdsPacket(std::span<const std::uint8_t> bytes, std::string& problem) {
  // The first two bytes must repeat the length 9071; random bytes from a wrong key almost never
  // pass this.
  if (bytes.size() != KDS_PACKET_SIZE || Le16(bytes.data()) != KDS_PACKET_SIZE) {
    problem = "not a packet of 9071 bytes";
    return std::nullopt;
  }
  TKdsRawPacket packet;
  packet.Type = bytes[2];
  packet.UnitNum = bytes[3];
  packet.StartSession = static_cast<std::int32_t>(Le32(bytes.data() + 4));
  packet.ExtraOrderID = Le16(bytes.data() + 8);
  std::size_t at = 10;
  // The waiter's name starts at byte 10 and must end by 61, leaving at most one length byte and 50
  // letters.
  if (!CountedText(bytes, at, 61, kWaiterMost, packet.Waiter)) {
    problem = "the waiter's name does not fit";
    return std::nullopt;
  }
  packet.TimeOfDay = static_cast<std::int32_t>(Le32(bytes.data() + 61));
  packet.DayNumber = static_cast<std::int32_t>(Le32(bytes.data() + 65));
  const std::size_t count = Le16(bytes.data() + 69);
  // 74 slots of 121 bytes after the 71-byte head end at byte 9025; a 75th would run to 9146, past
  // 9071.
  if (count > kMostSlots) {
    problem = std::to_string(count) + " dishes, more than a packet holds";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Slot i starts at 71 + 121 * i: byte 0 must be 120, 1 is the flag, 2 and 3 the code, 4 to 8
    // the code text, 9 to 16 QNT, 17 and 18 PrintGroup, and from 19 the two names up to the slot's
    // end.
    const std::size_t slot = kHeadSize + i * kSlotSize;
    const std::size_t end = slot + kSlotSize;
    TKdsRawDish dish;
    std::size_t text = slot + 4;
    std::size_t names = slot + kNamesAt;
    if (bytes[slot] != kSlotSize - 1 || !CountedText(bytes, text, slot + 9, kCodeTextMost, dish.DishCodeText) ||
        !CountedText(bytes, names, end, 255, dish.DishName) || !CountedText(bytes, names, end, 255, dish.AltDishName)) {
      problem = "dish " + std::to_string(i + 1) + " does not fit its slot";
      return std::nullopt;
    }
    dish.DishFlag = bytes[slot + 1];
    dish.DishCode = Le16(bytes.data() + slot + 2);
    // The eight bytes are copied as a double in the host's byte order.
    std::memcpy(&dish.QNT, bytes.data() + slot + 9, sizeof dish.QNT);
    dish.PrintGroup = Le16(bytes.data() + slot + 17);
    packet.Dishes.push_back(std::move(dish));
  }
  return packet;
}

std::string_view KdsLineKindName(std::uint8_t flag) {
  static constexpr std::string_view kNames[] = {"cltModi",      "cltDishLine", "cltConsum",   "cltCombo",
                                                "cltComboComp", "cltEmpty",    "cltRadyLater"};
  // Flags 0 to 6 index the names; any higher flag gets an empty view.
  return flag < std::size(kNames) ? kNames[flag] : std::string_view();
}
