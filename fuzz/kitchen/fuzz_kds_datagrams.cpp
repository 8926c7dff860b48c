// Datagrams from the network into the display simulator: the input is cut into datagrams at bytes 0xFF 0xFF, and
// every completed packet is unscrambled and decoded; nothing may read or write out of bounds.
#include <cstdint>
#include <span>
#include <string>

#include "kitchen/display/VduPacket.h"
#include "sim/kds/decoder/KdsDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TKdsDecoder decoder({1907, KDS_DEFAULT_SEED_ADDEND, "CP1251"});
  TKdsAssembler assembler;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    const bool cut = i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFF);
    if (!cut) continue;
    std::string problem;
    if (auto assembled = assembler.Add("fuzz", std::span(data + start, i - start), problem))
      decoder.Decode(*assembled, problem);
    start = i + 2;
    ++i;
  }
  // A whole packet's bytes, read as a display reads an unscrambled packet.
  std::string error;
  DecodeVduPacket(std::span(data, size), error);
  ReadKdsPacket(std::span(data, size), error);
  return 0;
}
