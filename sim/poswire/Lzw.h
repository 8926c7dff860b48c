// The peers' LZW coder for the POS transport's packed bodies and the packet channel's compressed frames: codes of 9 to
// 12 bits, least significant bit first, 256 ends the data, 257 widens the code, 258 empties the dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace poswire {

std::vector<std::uint8_t> LzwPack(std::span<const std::uint8_t> plain);
inline std::vector<std::uint8_t> LzwPack(std::string_view plain) {
  return LzwPack(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
}

enum class LzwStatus { Ok, Malformed };

// Appends what `packed` unpacks to onto `plain`. Malformed when the input ends before the end code or holds a string
// that leads nowhere; `plain` then keeps what was decoded before. An empty input is Ok and gives nothing. `used`,
// when given, receives how many input bytes the codes up to the end code took.
LzwStatus LzwUnpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plain,
                    std::size_t* used = nullptr);

}  // namespace poswire
