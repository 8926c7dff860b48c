// Laying out and reading back the kitchen display packet and its chunk datagrams.
#include "kitchen/display/VduPacket.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// The index is the TCheckLineType ordinal, so this order must match the enum's.
constexpr std::string_view kLineTypeNames[] = {"cltModi",      "cltDishLine", "cltConsum",   "cltCombo",
                                               "cltComboComp", "cltEmpty",    "cltRadyLater"};

// Header layout: bytes 0-1 length, 2 type, 3 unit, 4-7 session, 8-9 extra order id, 10 waiter
// length, 11-60 waiter, 61-64 time of day, 65-68 day number, 69-70 slot count; slots start at 71.
constexpr std::size_t kSlotCountOffset = 69;
// Each slot's first byte holds the count of bytes after it, 120.
constexpr std::uint8_t kSlotBytesFollowing = VDU_SLOT_SIZE - 1;
// Slot layout: byte 1 flag, 2-3 code, 4 code-text length, 5-8 code text, 9-16 QNT, 17-18 print
// group, and from 19 the two counted names.
constexpr std::size_t kCodeTextOffset = 4;
constexpr std::size_t kQntOffset = 9;
constexpr std::size_t kPrintGroupOffset = 17;

// Little-endian: low byte first.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A length byte and the bytes of a text.
std::uint8_t* PutCounted(std::uint8_t* p, std::string_view text) {
  *p++ = static_cast<std::uint8_t>(text.size());
  // The length byte keeps only the low 8 bits of the size, which is why callers Require the text
  // to fit first.
  std::memcpy(p, text.data(), text.size());
  // Returns the position just past the text, so calls can be chained.
  return p + text.size();
}

void Require(bool fits, const char* what) {
  if (!fits) throw std::invalid_argument(std::string("kitchen display packet: ") + what + " does not fit");
}

void EncodeSlot(std::uint8_t* slot, const TVduDish& dish) {
  Require(dish.DishCodeText.size() <= VDU_CODE_TEXT_MAX, "dish code text");
  // The 2 counts both length bytes, so the names end by the slot's last byte, offset 120.
  Require(dish.DishName.size() + dish.AltDishName.size() + 2 <= VDU_NAMES_SIZE, "dish names");
  slot[0] = kSlotBytesFollowing;
  slot[1] = dish.DishFlag;
  Put16(slot + 2, dish.DishCode);
  PutCounted(slot + kCodeTextOffset, dish.DishCodeText);
  // QNT is stored as the host's own bytes of the double, and DecodeSlot reads it back the same
  // way.
  std::memcpy(slot + kQntOffset, &dish.QNT, sizeof(double));
  Put16(slot + kPrintGroupOffset, dish.PrintGroup);
  // AltDishName's length byte comes right after DishName's last byte.
  PutCounted(PutCounted(slot + VDU_NAMES_OFFSET, dish.DishName), dish.AltDishName);
}

// Reads a counted text that must end at or before `end`.
bool GetCounted(const std::uint8_t*& p, const std::uint8_t* end, std::size_t max, std::string& text) {
  // On failure, p and text are left unchanged.
  if (p >= end) return false;
  const std::size_t n = *p;
  // With p at offset 4 and end at 9, a length of 4 ends exactly at 9 and passes; a length of 5
  // fails.
  if (n > max || p + 1 + n > end) return false;
  text.assign(reinterpret_cast<const char*>(p + 1), n);
  p += 1 + n;
  return true;
}

std::optional<TVduDish> DecodeSlot(const std::uint8_t* slot, std::size_t index, std::string& error) {
  auto fail = [&](const char* what) {
    error = "dish slot " + std::to_string(index) + ": " + what;
    return std::nullopt;
  };
  // A zeroed slot fails here, because the first byte must be 120.
  if (slot[0] != kSlotBytesFollowing) return fail("wrong slot length byte");
  TVduDish dish;
  dish.DishFlag = slot[1];
  dish.DishCode = Get16(slot + 2);
  const std::uint8_t* p = slot + kCodeTextOffset;
  // The code text must end before QNT at offset 9. Any bytes between its end and 9 are not read.
  if (!GetCounted(p, slot + kQntOffset, VDU_CODE_TEXT_MAX, dish.DishCodeText)) return fail("bad dish code text");
  std::memcpy(&dish.QNT, slot + kQntOffset, sizeof(double));
  dish.PrintGroup = Get16(slot + kPrintGroupOffset);
  p = slot + VDU_NAMES_OFFSET;
  const std::uint8_t* end = slot + VDU_SLOT_SIZE;
  // Both names are bounded only by the slot's end, the same rule EncodeSlot keeps.
  if (!GetCounted(p, end, VDU_NAMES_SIZE, dish.DishName)) return fail("dish name runs past the slot");
  if (!GetCounted(p, end, VDU_NAMES_SIZE, dish.AltDishName)) return fail("alternative name runs past the slot");
  return dish;
}

}  // namespace

std::optional<TCheckLineType> CheckLineTypeByName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kLineTypeNames); ++i)
    if (kLineTypeNames[i] == name) return static_cast<TCheckLineType>(i);
  return std::nullopt;
}

std::string_view CheckLineTypeName(std::uint8_t ordinal) {
  // Any value of 7 or more, including VDU_DISH_FLAG_UNKNOWN, gives an empty view.
  return ordinal < std::size(kLineTypeNames) ? kLineTypeNames[ordinal] : std::string_view();
}

TVduPacketBytes EncodeVduPacket(const TVduPacket& packet) {
  Require(packet.Waiter.size() <= VDU_WAITER_MAX, "waiter");
  // The dish limit keeps the slots within 71 + 74 × 121 = 9025 bytes. The last 46 bytes stay zero
  // from the value-initialised array.
  Require(packet.Dishes.size() <= VDU_MAX_SLOTS, "dish list");
  TVduPacketBytes bytes{};
  std::uint8_t* p = bytes.data();
  Put16(p, static_cast<std::uint16_t>(VDU_PACKET_SIZE));
  p[2] = packet.Type;
  p[3] = packet.UnitNum;
  // Signed fields are stored as their two's-complement bits, and DecodeVduPacket casts them back.
  Put32(p + 4, static_cast<std::uint32_t>(packet.StartSession));
  Put16(p + 8, packet.ExtraOrderID);
  PutCounted(p + 10, packet.Waiter);
  Put32(p + 61, static_cast<std::uint32_t>(packet.TimeOfDay));
  Put32(p + 65, static_cast<std::uint32_t>(packet.DayNumber));
  Put16(p + kSlotCountOffset, static_cast<std::uint16_t>(packet.Dishes.size()));
  for (std::size_t i = 0; i < packet.Dishes.size(); ++i)
    EncodeSlot(p + VDU_HEADER_SIZE + i * VDU_SLOT_SIZE, packet.Dishes[i]);
  return bytes;
}

std::optional<TVduPacket> DecodeVduPacket(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.size() != VDU_PACKET_SIZE) {
    error = "packet of " + std::to_string(bytes.size()) + " bytes, expected " + std::to_string(VDU_PACKET_SIZE);
    return std::nullopt;
  }
  const std::uint8_t* p = bytes.data();
  // The total size is checked first, so reading the length field never runs past the bytes.
  if (Get16(p) != VDU_PACKET_SIZE) {
    error = "packet length field is " + std::to_string(Get16(p));
    return std::nullopt;
  }
  TVduPacket packet;
  packet.Type = p[2];
  packet.UnitNum = p[3];
  packet.StartSession = static_cast<std::int32_t>(Get32(p + 4));
  packet.ExtraOrderID = Get16(p + 8);
  const std::uint8_t* waiter = p + 10;
  // The waiter must end by offset 61, the time field; 10 + 1 + 50 = 61, so any length up to 50
  // fits.
  if (!GetCounted(waiter, p + 61, VDU_WAITER_MAX, packet.Waiter)) {
    error = "waiter length " + std::to_string(p[10]) + " is above 50";
    return std::nullopt;
  }
  packet.TimeOfDay = static_cast<std::int32_t>(Get32(p + 61));
  packet.DayNumber = static_cast<std::int32_t>(Get32(p + 65));
  const std::size_t count = Get16(p + kSlotCountOffset);
  // Rejecting a count above 74 before any slot is read keeps every slot read inside the 9,071
  // bytes.
  if (count > VDU_MAX_SLOTS) {
    error = "dish count " + std::to_string(count) + " is above 74";
    return std::nullopt;
  }
  // Only the first count slots are read; the rest, and the Type value, are not checked.
  for (std::size_t i = 0; i < count; ++i) {
    // The first bad slot stops decoding, and error names that slot's index.
    auto dish = DecodeSlot(p + VDU_HEADER_SIZE + i * VDU_SLOT_SIZE, i, error);
    if (!dish) return std::nullopt;
    packet.Dishes.push_back(std::move(*dish));
  }
  return packet;
}

TVduTime VduTimeFields(int year, int month, int day, int hour, int minute, int second, int microsecond) {
  using namespace std::chrono;
  const auto date = sys_days(std::chrono::year(year) / month / day);
  const auto epoch = sys_days(std::chrono::year(2000) / January / 1);
  // For 12:00:00 the fraction is 0.5.
  const double dayFraction =
      ((hour * 60.0 + minute) * 60.0 + second + microsecond / 1'000'000.0) / 86'400.0;
  // Rounded as the display units expect: to the nearest, halves to the even neighbour.
  TVduTime t;
  // Hundredths of a second: 0.5 × 8,640,000 = 4,320,000.
  t.TimeOfDay = static_cast<std::int32_t>(std::nearbyint(dayFraction * 8'640'000.0));
  // The fraction is added before rounding: 2 January 2000 at 12:00 gives 1.5, which rounds to 2,
  // while 1 January at 12:00 gives 0.5, which rounds to 0. Earlier times round down to the date's
  // own day.
  t.DayNumber = static_cast<std::int32_t>(std::nearbyint((date - epoch).count() + dayFraction));
  return t;
}

void WriteVduChunkHeader(std::uint8_t* out, const TVduChunkHeader& header) {
  // Chunk header layout: bytes 0-1 magic, 2 VDUID, 3-4 packet number, 5-6 always 1, 7 index, 8
  // last flag.
  Put16(out, VDU_CHUNK_MAGIC);
  out[2] = header.VDUID;
  Put16(out + 3, header.PacketNo);
  Put16(out + 5, 1);
  out[7] = header.Index;
  out[8] = header.Last ? 1 : 0;
}

std::optional<TVduChunkHeader> ReadVduChunkHeader(std::span<const std::uint8_t> datagram, std::string& error) {
  if (datagram.size() < VDU_CHUNK_HEADER_SIZE) {
    error = "datagram of " + std::to_string(datagram.size()) + " bytes is shorter than a chunk header";
    return std::nullopt;
  }
  const std::uint8_t* p = datagram.data();
  // Bytes 5-6 must hold 1 and byte 8 must be 0 or 1, or the datagram is not taken as a chunk.
  if (Get16(p) != VDU_CHUNK_MAGIC || Get16(p + 5) != 1 || p[8] > 1) {
    error = "not a kitchen display chunk";
    return std::nullopt;
  }
  // The size limit is checked only after the header is recognised, so a foreign datagram is
  // reported as not a chunk.
  if (datagram.size() > VDU_CHUNK_HEADER_SIZE + VDU_CHUNK_DATA_MAX) {
    error = "chunk of " + std::to_string(datagram.size() - VDU_CHUNK_HEADER_SIZE) + " bytes is above 1024";
    return std::nullopt;
  }
  TVduChunkHeader header;
  header.VDUID = p[2];
  header.PacketNo = Get16(p + 3);
  header.Index = p[7];
  header.Last = p[8] == 1;
  return header;
}

std::vector<std::vector<std::uint8_t>> SplitVduChunks(std::span<const std::uint8_t> packet, std::uint8_t vduid,
                                                      std::uint16_t packetNo) {
  std::vector<std::vector<std::uint8_t>> chunks;
  // A 9,071-byte packet gives 8 chunks of 1,024 and one of 879, indexes 0 to 8, with Last set on
  // index 8. An empty packet gives no datagrams.
  for (std::size_t offset = 0, index = 0; offset < packet.size(); offset += VDU_CHUNK_DATA_MAX, ++index) {
    const std::size_t n = std::min(VDU_CHUNK_DATA_MAX, packet.size() - offset);
    std::vector<std::uint8_t> datagram(VDU_CHUNK_HEADER_SIZE + n);
    // The index keeps only its low 8 bits.
    const TVduChunkHeader header{vduid, packetNo, static_cast<std::uint8_t>(index), offset + n == packet.size()};
    WriteVduChunkHeader(datagram.data(), header);
    std::memcpy(datagram.data() + VDU_CHUNK_HEADER_SIZE, packet.data() + offset, n);
    chunks.push_back(std::move(datagram));
  }
  return chunks;
}

std::uint16_t TVduPacketCounter::Next() {
  // Starting from 31999, the first call returns 32000. The next call reaches 32001 and wraps to 0,
  // so values run from 0 to 32000.
  if (++m_value == 32001) m_value = 0;
  return static_cast<std::uint16_t>(m_value);
}
