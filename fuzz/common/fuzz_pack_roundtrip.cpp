// Packs arbitrary bytes and unpacks them again: the result must be 0 both ways and the bytes must come back.
// The first input byte picks a repetition count, so that long inputs that fill the dictionary are reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input;
  if (size != 0) {
    const size_t repeat = 1 + data[0] % 64;
    for (size_t i = 0; i < repeat; ++i) input.insert(input.end(), data + 1, data + size);
  }
  BufferStream plain(input.data(), input.size());
  MemoryStream packed;
  if (Pack(plain, packed) != PACK_OK) std::abort();
  if (input.empty() != (packed.Size() == 0)) std::abort();
  packed.SetPosition(0);
  MemoryStream back;
  if (UnPack(packed, back) != PACK_OK) std::abort();
  if (packed.Position() != packed.Size()) std::abort();
  if (back.Bytes() != input) std::abort();
  return 0;
}
