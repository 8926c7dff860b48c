// The C library's memory settings of the order server, and the release of freed memory after a burst.
#include "server/foundation/MemoryReuse.h"

#include <malloc.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Blocks below this come from the heap, so freeing them keeps them for reuse; larger ones are mapped on their own.
constexpr int kMapThreshold = 4 * 1024 * 1024;
// Free memory at the top of a heap is handed back only beyond this.
constexpr int kTrimThreshold = 64 * 1024 * 1024;

// The registered releases. Never destroyed: a session thread may release memory while the process ends.
struct TReleases {
  std::mutex lock;
  std::vector<void (*)()> pools;
  std::atomic<std::int64_t> done{0};
};

TReleases& Releases() {
  static auto* releases = new TReleases;
  return *releases;
}

}  // namespace

void KeepFreedMemoryForReuse() {
  ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void ReleaseFreedMemory() {
  TReleases& r = Releases();
  std::vector<void (*)()> pools;
  {
    std::lock_guard guard(r.lock);
    pools = r.pools;
  }
  for (void (*release)() : pools) release();
  // Gives back the free pages inside every heap too, not only a free top of the main one.
  ::malloc_trim(0);
  ++r.done;
}

void AddIdleMemoryRelease(void (*release)()) {
  TReleases& r = Releases();
  std::lock_guard guard(r.lock);
  r.pools.push_back(release);
}

std::int64_t FreedMemoryReleases() { return Releases().done.load(); }
