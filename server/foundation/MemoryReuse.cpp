// The C library's memory settings of the order server.
#include "server/foundation/MemoryReuse.h"

#include <malloc.h>

namespace {

// Blocks below this come from the heap, so freeing them keeps them for reuse; larger ones are mapped on their own.
constexpr int kMapThreshold = 4 * 1024 * 1024;
// Free memory at the top of a heap is handed back only beyond this.
constexpr int kTrimThreshold = 64 * 1024 * 1024;

}  // namespace

void KeepFreedMemoryForReuse() {
  ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
