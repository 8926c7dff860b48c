// The C library's memory settings of the order server, and the release of freed memory after a burst.
#include "server/foundation/MemoryReuse.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Blocks below this come from the heap, so freeing them keeps them for reuse; larger ones are mapped on their own.
constexpr int kMapThreshold = 4 * 1024 * 1024;
// Free memory at the top of a heap is handed back only beyond this.
constexpr int kTrimThreshold = 64 * 1024 * 1024;
// The C library's own default; also what a heap gives back beyond while memory is being released.
constexpr int kLibraryTrimThreshold = 128 * 1024;
constexpr int kShrinkThreshold = kLibraryTrimThreshold;
// A block whose free makes a heap look at its top (beyond the size of blocks the C library frees in bulk later).
constexpr std::size_t kShrinkTouch = 128 * 1024;

// The registered releases. Never destroyed: a session thread may release memory while the process ends.
struct TReleases {
  std::mutex lock;
  std::vector<void (*)()> pools;
  std::atomic<std::int64_t> done{0};
  std::atomic<int> trimThreshold{kLibraryTrimThreshold};  // what a release puts back
};

TReleases& Releases() {
  static auto* releases = new TReleases;
  return *releases;
}

}  // namespace

void KeepFreedMemoryForReuse() {
  // A heap of the C library keeps what its threads freed at its own high-water mark; with one heap per session
  // thread up to the library's default of eight per core, the process kept tens of heaps each at its own peak, and
  // their sum grew all through a steady load. The sessions mostly wait for the POS server, so one heap per core is
  // as fast and keeps a few peaks only.
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
  ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  Releases().trimThreshold = kTrimThreshold;
}

void ReleaseFreedMemory(const std::function<void()>& inEveryHeap) {
  TReleases& r = Releases();
  std::vector<void (*)()> pools;
  {
    std::lock_guard guard(r.lock);
    pools = r.pools;
  }
  for (void (*release)() : pools) release();
  // For the while of the release, a heap gives back its free top as soon as a block next to it is freed (the heaps
  // of other threads than the main one shrink only then); the few sessions that may run meanwhile pay for that.
  ::mallopt(M_TRIM_THRESHOLD, kShrinkThreshold);
  if (inEveryHeap) inEveryHeap();
  // Gives back the free pages inside every heap too, and the free top of the main one.
  ::malloc_trim(0);
  ::mallopt(M_TRIM_THRESHOLD, r.trimThreshold);
  ++r.done;
}

void ShrinkOwnHeap() {
  // Large enough to come from the top of the thread's heap and to make its free look at the top; kept in a volatile
  // so that the pair is not optimised away.
  void* volatile block = std::malloc(kShrinkTouch);
  std::free(block);
}

void AddIdleMemoryRelease(void (*release)()) {
  TReleases& r = Releases();
  std::lock_guard guard(r.lock);
  r.pools.push_back(release);
}

std::int64_t FreedMemoryReleases() { return Releases().done.load(); }
