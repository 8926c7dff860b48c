// Expanding compressed frame payloads through the shared LZW decoder.
#include "channel/Expand.h"

#include "common/Pack.h"
#include "common/Stream.h"

namespace marrow {

bool ExpandPayload(const uint8_t* payload, size_t n, uint8_t* out, size_t& size) {
    BufferStream packed(payload, n);
    BufferStream expansion(out, kExpansionMax, 0);
    const int32_t rc = UnPack(packed, expansion);
    size = static_cast<size_t>(expansion.Size());
    return rc == PACK_OK;
}

}  // namespace marrow
