// The kitchen display packet: the fixed 9,071-byte record a display unit receives, its dish slots and the chunk
// datagrams that carry it, written and read by the same rules on the sending and the receiving side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t VDU_PACKET_SIZE = 9071;
inline constexpr std::size_t VDU_HEADER_SIZE = 71;
inline constexpr std::size_t VDU_SLOT_SIZE = 121;
inline constexpr std::size_t VDU_MAX_SLOTS = 74;  // 9,000 bytes of slots
inline constexpr std::size_t VDU_WAITER_MAX = 50;
inline constexpr std::size_t VDU_CODE_TEXT_MAX = 4;
inline constexpr std::size_t VDU_NAMES_OFFSET = 19;  // DishName and AltDishName fill bytes 19 to 120 of a slot
inline constexpr std::size_t VDU_NAMES_SIZE = VDU_SLOT_SIZE - VDU_NAMES_OFFSET;
static_assert(VDU_HEADER_SIZE + VDU_MAX_SLOTS * VDU_SLOT_SIZE <= VDU_PACKET_SIZE);

inline constexpr std::uint8_t VDU_PACKET_SESSION_START = 4;
inline constexpr std::uint8_t VDU_PACKET_ORDER = 5;

// The display units listen here.
inline constexpr std::uint16_t VDU_DISPLAY_PORT = 11900;

inline constexpr std::size_t VDU_CHUNK_HEADER_SIZE = 9;
inline constexpr std::size_t VDU_CHUNK_DATA_MAX = 1024;
inline constexpr std::uint16_t VDU_CHUNK_MAGIC = 0xDEF0;

// The kinds of a bill line on a kitchen display; the order server writes the names, the packet carries the ordinals.
enum TCheckLineType : std::uint8_t {
  cltModi = 0,
  cltDishLine = 1,
  cltConsum = 2,
  cltCombo = 3,
  cltComboComp = 4,
  cltEmpty = 5,
  cltRadyLater = 6,
};
// DishFlag of a name that is not a line kind.
inline constexpr std::uint8_t VDU_DISH_FLAG_UNKNOWN = 255;

std::optional<TCheckLineType> CheckLineTypeByName(std::string_view name);
// The name of an ordinal; empty for a value that is not a line kind.
std::string_view CheckLineTypeName(std::uint8_t ordinal);

// One dish slot. Texts are bytes of the display's code page, already fitted to the slot.
struct TVduDish {
  std::uint8_t DishFlag = cltDishLine;
  std::uint16_t DishCode = 0;
  std::string DishCodeText = "0";  // at most 4 bytes
  double QNT = 1.0;
  std::uint16_t PrintGroup = 0;
  std::string DishName;     // DishName and AltDishName together at most 100 bytes
  std::string AltDishName;

  bool operator==(const TVduDish&) const = default;
};

struct TVduPacket {
  std::uint8_t Type = VDU_PACKET_ORDER;
  std::uint8_t UnitNum = 0;
  std::int32_t StartSession = 0;
  std::uint16_t ExtraOrderID = 0;
  std::string Waiter;  // code-page bytes, at most 50
  std::int32_t TimeOfDay = 0;  // hundredths of a second since midnight, local time
  std::int32_t DayNumber = 0;  // days since 1 January 2000, rounded
  std::vector<TVduDish> Dishes;  // at most 74

  bool operator==(const TVduPacket&) const = default;
};

using TVduPacketBytes = std::array<std::uint8_t, VDU_PACKET_SIZE>;

// Lays a packet out; the bytes no field covers are zero. Throws std::invalid_argument when a field does not fit,
// which the callers prevent by fitting texts and splitting dishes first.
TVduPacketBytes EncodeVduPacket(const TVduPacket& packet);

// Reads a packet back; nullopt with a reason when the bytes are not a well-formed packet.
std::optional<TVduPacket> DecodeVduPacket(std::span<const std::uint8_t> bytes, std::string& error);

// The time fields of a packet for a local date and time.
struct TVduTime {
  std::int32_t TimeOfDay = 0;
  std::int32_t DayNumber = 0;
};
TVduTime VduTimeFields(int year, int month, int day, int hour, int minute, int second, int microsecond);

struct TVduChunkHeader {
  std::uint8_t VDUID = 0;  // low 8 bits of the order's VDUID
  std::uint16_t PacketNo = 0;
  std::uint8_t Index = 0;
  bool Last = false;

  bool operator==(const TVduChunkHeader&) const = default;
};

void WriteVduChunkHeader(std::uint8_t* out, const TVduChunkHeader& header);
// Reads the 9-byte header in front of a chunk; nullopt with a reason when it is not one.
std::optional<TVduChunkHeader> ReadVduChunkHeader(std::span<const std::uint8_t> datagram, std::string& error);

// The datagrams that carry a (scrambled) packet: chunks of at most 1,024 bytes, each behind its header.
std::vector<std::vector<std::uint8_t>> SplitVduChunks(std::span<const std::uint8_t> packet, std::uint8_t vduid,
                                                      std::uint16_t packetNo);

// The packet counter: 31,999 when the library loads; the first packet is 32,000, then 0, 1, 2 and so on, and
// after 32,000 it begins at 0 again.
class TVduPacketCounter {
 public:
  std::uint16_t Next();

 private:
  std::int32_t m_value = 31999;
};
