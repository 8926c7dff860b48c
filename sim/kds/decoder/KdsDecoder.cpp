// Reassembly, unscrambling, decoding and printing of kitchen display packets.
#include "sim/kds/decoder/KdsDecoder.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/CodePage.h"

namespace {

// Counted after the new datagram's packet is added, so the map holds at most 64 unfinished packets
// between calls.
constexpr std::size_t kMaxPending = 64;  // unfinished packets kept; the oldest is dropped beyond this
// Rounds up: (9071 + 1023) / 1024 is 9, so chunk indexes 0 to 8 can belong to a packet.
constexpr std::size_t kMaxChunks = (KDS_PACKET_SIZE + KDS_CHUNK_DATA_MAX - 1) / KDS_CHUNK_DATA_MAX;

// Hours are not wrapped at 24. 4530050 hundredths gives 12 hours, 755 % 60 = 35 minutes, 45300 %
// 60 = 0 seconds and 50 hundredths, so "12:35:00.50".
std::string TimeOfDayText(std::int32_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

// %g drops trailing zeros, so 2.0 prints as "2" and 1.5 as "1.5".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A flag KdsLineKindName has no name for, such as 9, shows as "flag 9".
std::string FlagText(std::uint8_t flag) {
  const std::string_view name = KdsLineKindName(flag);
  return name.empty() ? "flag " + std::to_string(flag) : std::string(name);
}

}  // namespace

std::optional<TKdsAssembled> TKdsAssembler::Add(const std::string& source, std::span<const std::uint8_t> datagram,
                                                std::string& problem) {
  const auto header = ReadKdsChunkHeader(datagram, problem);
  if (!header) return std::nullopt;
  const auto data = datagram.subspan(KDS_CHUNK_HEADER_SIZE);
  // Every chunk but the last must carry exactly 1024 bytes, because the parts are joined end to
  // end and a short middle chunk would shift every later byte.
  if (header->Index >= kMaxChunks || (!header->Last && data.size() != KDS_CHUNK_DATA_MAX)) {
    problem = "chunk " + std::to_string(header->Index) + " of " + std::to_string(data.size()) +
              " bytes does not belong to a display packet";
    return std::nullopt;
  }
  // The key holds the sender too, so the same packet number from two senders, or for two VDUIDs,
  // is gathered apart.
  const TKey key{source, header->VDUID, header->PacketNo};
  auto [it, added] = m_pending.try_emplace(key);
  TPending& pending = it->second;
  // Started records the order in which packets began, and it picks the one to drop when too many
  // are pending.
  if (added) pending.Started = m_arrivals++;
  if (pending.Parts.size() <= header->Index) pending.Parts.resize(header->Index + 1u);
  // A repeated index replaces the earlier data, but its header is appended again, so Chunks can be
  // longer than the number of parts.
  pending.Parts[header->Index].emplace(data.begin(), data.end());
  pending.Headers.push_back(*header);
  if (header->Last) pending.LastIndex = header->Index;

  const bool complete = pending.LastIndex >= 0 && pending.Parts.size() == static_cast<std::size_t>(pending.LastIndex) + 1 &&
                        std::all_of(pending.Parts.begin(), pending.Parts.end(), [](const auto& p) { return p.has_value(); });
  if (!complete) {
    // This can set problem even though the datagram itself was accepted; the caller reports it all
    // the same.
    if (m_pending.size() > kMaxPending) {
      auto oldest = std::min_element(m_pending.begin(), m_pending.end(),
                                     [](const auto& a, const auto& b) { return a.second.Started < b.second.Started; });
      problem = "packet " + std::to_string(std::get<2>(oldest->first)) + " from " + std::get<0>(oldest->first) +
                " never completed; dropped";
      m_pending.erase(oldest);
    }
    return std::nullopt;
  }
  TKdsAssembled assembled;
  assembled.Source = source;
  assembled.VDUID = header->VDUID;
  assembled.PacketNo = header->PacketNo;
  assembled.Chunks = std::move(pending.Headers);
  // Parts are joined by index, whatever order they arrived in.
  for (const auto& part : pending.Parts) assembled.Bytes.insert(assembled.Bytes.end(), part->begin(), part->end());
  m_pending.erase(it);
  return assembled;
}

TKdsDecoder::TKdsDecoder(const TKdsOptions& options) : m_options(options) {
  // Converting an empty text makes a bad code page throw here, when the decoder is built, instead
  // of on the first packet.
  os::ToUtf8("", m_options.CodePage);  // refuses a code page iconv does not know
}

// A byte the code page leaves undefined shows as U+FFFD.
std::string TKdsDecoder::Names(std::string_view bytes) const { return os::ToUtf8(bytes, m_options.CodePage); }

std::optional<TKdsPacket> TKdsDecoder::Decode(const TKdsAssembled& assembled, std::string& error) const {
  // A copy, because Decode is const and unscrambles in place; the assembled bytes stay scrambled.
  std::vector<std::uint8_t> bytes = assembled.Bytes;
  try {
    // Throws for restaurant code 0; the message becomes the error.
    UnscrambleKdsPacket(bytes.data(), bytes.size(), m_options.RestCode, m_options.SeedAddend);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  auto raw = ReadKdsPacket(bytes, error);
  if (!raw) {
    // A wrong restaurant code leaves bytes that fail ReadKdsPacket's checks, so its reason is
    // wrapped with the packet, the sender and that hint.
    error = "packet " + std::to_string(assembled.PacketNo) + " from " + assembled.Source + ": " + error +
            " (is the restaurant code right?)";
    return std::nullopt;
  }
  TKdsPacket packet;
  packet.Source = assembled.Source;
  packet.VDUID = assembled.VDUID;
  packet.PacketNo = assembled.PacketNo;
  packet.Chunks = assembled.Chunks;
  // Names go to UTF-8 here, while Raw keeps them in the code page as they travelled.
  packet.Waiter = Names(raw->Waiter);
  for (const TKdsRawDish& slot : raw->Dishes) {
    TKdsDish dish;
    dish.DishFlag = slot.DishFlag;
    dish.DishCode = slot.DishCode;
    dish.DishCodeText = Names(slot.DishCodeText);
    dish.QNT = slot.QNT;
    dish.PrintGroup = slot.PrintGroup;
    dish.DishName = Names(slot.DishName);
    dish.AltDishName = Names(slot.AltDishName);
    packet.Dishes.push_back(std::move(dish));
  }
  packet.Raw = std::move(*raw);
  return packet;
}

std::string FormatKdsPacket(const TKdsPacket& packet) {
  const TKdsRawPacket& raw = packet.Raw;
  const char* kind = raw.Type == KDS_PACKET_ORDER           ? "order"
                     : raw.Type == KDS_PACKET_SESSION_START ? "session start"
                                                            : "type ";
  std::string out = "packet " + std::to_string(packet.PacketNo) + " from " + packet.Source + ", VDUID " +
                    std::to_string(packet.VDUID) + ", " + std::to_string(packet.Chunks.size()) + " chunks: " + kind;
  if (raw.Type != KDS_PACKET_ORDER && raw.Type != KDS_PACKET_SESSION_START) out += std::to_string(raw.Type);
  out += "\n  unit " + std::to_string(raw.UnitNum) + ", session " + std::to_string(raw.StartSession) + ", order " +
         std::to_string(raw.ExtraOrderID) + ", waiter \"" + packet.Waiter + "\", time " +
         TimeOfDayText(raw.TimeOfDay) + ", day " + std::to_string(raw.DayNumber) + ", " +
         std::to_string(packet.Dishes.size()) + " dishes\n";
  for (std::size_t i = 0; i < packet.Dishes.size(); ++i) {
    const TKdsDish& d = packet.Dishes[i];
    // Dishes are numbered from 1.
    out += "  " + std::to_string(i + 1) + ". " + FlagText(d.DishFlag) + " " + NumberText(d.QNT) + " x " +
           d.DishName + " / " + d.AltDishName + " (code " + std::to_string(d.DishCode) + " \"" + d.DishCodeText +
           "\", group " + std::to_string(d.PrintGroup) + ")\n";
  }
  return out;
}
