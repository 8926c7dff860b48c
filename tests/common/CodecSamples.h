// Sample inputs for the codec tests, benchmarks and fuzz seeds, and a reader of packed code streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace codec_samples {

// Bytes of a fixed linear congruential sequence: incompressible, but the same on every run.
inline std::vector<uint8_t> LcgBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (auto& byte : out) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

// Menu-like XML lines of the kind the POS server sends, cut to n bytes.
inline std::vector<uint8_t> XmlText(size_t n) {
  std::string out;
  char line[160];
  for (int i = 0; out.size() < n; ++i) {
    std::snprintf(line, sizeof line,
                  "<Item Ident=\"%d\" Code=\"%d\" Name=\"Dish number %d\" Price=\"%d.00\" Course=\"%d\"/>\n", i,
                  1000 + i, i % 97, (i * 37) % 5000, i % 5);
    out += line;
  }
  out.resize(n);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// "41ff00" -> {0x41, 0xff, 0x00}
inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

struct Code {
  uint32_t value;
  uint32_t width;
  bool operator==(const Code&) const = default;
};

// Splits a packed stream into its codes, following the width changes (257) and restarts (258), up to and with
// the end code 256.
inline std::vector<Code> CodesOf(const std::vector<uint8_t>& packed) {
  std::vector<Code> codes;
  uint64_t bits = 0;
  uint32_t count = 0;
  uint32_t width = 9;
  size_t pos = 0;
  for (;;) {
    while (count < width && pos < packed.size()) {
      bits |= static_cast<uint64_t>(packed[pos++]) << count;
      count += 8;
    }
    if (count < width) return codes;
    const uint32_t code = static_cast<uint32_t>(bits & ((1u << width) - 1));
    bits >>= width;
    count -= width;
    codes.push_back({code, width});
    if (code == 256) return codes;
    if (code == 257) ++width;
    if (code == 258) width = 9;
  }
}

}  // namespace codec_samples
