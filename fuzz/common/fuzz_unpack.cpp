// Feeds arbitrary bytes to UnPack: it must end with 0 or 2 (1 only when the destination is full), stay inside
// its buffers and stop; a capped destination checks the "took fewer bytes" path on the same input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/Pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    BufferStream sour(data, size);
    MemoryStream dest;
    const int32_t result = UnPack(sour, dest);
    if (result != PACK_OK && result != PACK_FORMAT_ERROR) std::abort();
    // Each code of at least 9 bits yields at most one string of at most 5,021 bytes.
    if (static_cast<uint64_t>(dest.Size()) > (size * 8 / 9 + 1) * 5021ull) std::abort();
    if (sour.Position() > static_cast<int64_t>(size)) std::abort();
  }
  {
    std::vector<uint8_t> room(64);
    BufferStream sour(data, size);
    BufferStream dest(room.data(), room.size(), 0);
    const int32_t result = UnPack(sour, dest);
    if (result < PACK_OK || result > PACK_FORMAT_ERROR) std::abort();
  }
  return 0;
}
