// Feeds arbitrary bytes to the BMP reader: it must answer without reading outside them, and a picture it accepts
// has one pixel per place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gui/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gui::DecodedBitmap out;
  std::string error;
  if (gui::DecodeBmp(data, size, &out, &error)) {
    if (out.width <= 0 || out.height <= 0) __builtin_trap();
    if (out.pixels.size() != std::size_t(out.width) * std::size_t(out.height)) __builtin_trap();
  }
  return 0;
}
