// What a kitchen display unit does with the broadcast: gathers the chunk datagrams of a packet, unscrambles it with
// the restaurant code, reads its fields and names, and writes the order out as UTF-8 text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "sim/kds/decoder/KdsPacket.h"

// A packet whose chunks have all arrived, still scrambled.
struct TKdsAssembled {
  std::string Source;  // address:port of the sender
  std::uint8_t VDUID = 0;
  std::uint16_t PacketNo = 0;
  std::vector<TKdsChunkHeader> Chunks;  // in the order they arrived
  std::vector<std::uint8_t> Bytes;
};

class TKdsAssembler {
 public:
  // Adds one datagram from source. Returns the packet when this datagram completed it; sets problem when the
  // datagram is not a usable chunk.
  std::optional<TKdsAssembled> Add(const std::string& source, std::span<const std::uint8_t> datagram,
                                   std::string& problem);
  std::size_t PendingCount() const { return m_pending.size(); }

 private:
  struct TPending {
    std::vector<std::optional<std::vector<std::uint8_t>>> Parts;  // by chunk index
    std::vector<TKdsChunkHeader> Headers;
    int LastIndex = -1;
    std::uint64_t Started = 0;
  };
  using TKey = std::tuple<std::string, std::uint8_t, std::uint16_t>;

  std::map<TKey, TPending> m_pending;
  std::uint64_t m_arrivals = 0;
};

struct TKdsDish {
  std::uint8_t DishFlag = 0;
  std::uint16_t DishCode = 0;
  std::string DishCodeText;  // UTF-8 from here on
  double QNT = 0;
  std::uint16_t PrintGroup = 0;
  std::string DishName;
  std::string AltDishName;
};

struct TKdsPacket {
  std::string Source;
  std::uint8_t VDUID = 0;
  std::uint16_t PacketNo = 0;
  std::vector<TKdsChunkHeader> Chunks;
  TKdsRawPacket Raw;   // the fields as they travelled, names in the code page
  std::string Waiter;  // UTF-8
  std::vector<TKdsDish> Dishes;
};

struct TKdsOptions {
  std::int32_t RestCode = 0;
  std::uint32_t SeedAddend = KDS_DEFAULT_SEED_ADDEND;
  std::string CodePage = "CP1251";
};

class TKdsDecoder {
 public:
  // Throws os::CodePageError for a code page iconv does not know.
  explicit TKdsDecoder(const TKdsOptions& options);

  // Unscrambles and reads a packet; nullopt with the reason when it is not a well-formed packet (a wrong
  // restaurant code shows here).
  std::optional<TKdsPacket> Decode(const TKdsAssembled& assembled, std::string& error) const;

 private:
  std::string Names(std::string_view bytes) const;

  TKdsOptions m_options;
};

// The packet as a display would show it, one line for the head and one per dish, each ended by a line feed.
std::string FormatKdsPacket(const TKdsPacket& packet);
