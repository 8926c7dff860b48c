// The POS transport's memory stream with its growth rule, and the reader that descrambles as it reads.
#include "common/Streams.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Capacities chosen by Realloc are 4 bytes short of a multiple of this step.
constexpr int64_t kGrowStep = 16384;

// Free physical memory, free virtual memory (RAM and swap) and the memory load in percent, for error texts.
struct MemoryState {
  long long availPhys = 0;
  long long availVirtual = 0;
  int memoryLoad = 0;
};

// Gives all zeros when sysinfo fails. The byte counts are page-unit counts scaled by mem_unit, and
// the load is the share of RAM in use: 1000 free of 4000 total gives 75.
MemoryState CurrentMemoryState() {
  MemoryState state;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return state;
  const long long unit = info.mem_unit;
  state.availPhys = static_cast<long long>(info.freeram) * unit;
  state.availVirtual = (static_cast<long long>(info.freeram) + static_cast<long long>(info.freeswap)) * unit;
  if (info.totalram != 0)
    state.memoryLoad = static_cast<int>(100 - (static_cast<unsigned long long>(info.freeram) * 100) / info.totalram);
  return state;
}

}  // namespace

tHeapMemStream::~tHeapMemStream() { std::free(FMemory); }

int64_t tHeapMemStream::Realloc(int64_t newCapacity, int64_t currentCapacity) {
  // A wish of zero or less means release, and SetCapacity then frees the block.
  if (newCapacity <= 0) return 0;
  // Never shrinks: a smaller wish keeps the current capacity, so SetCapacity sees no change and
  // does nothing.
  if (newCapacity <= currentCapacity) return currentCapacity;
  // The wish plus 4 is rounded up to a step, then 4 is taken off. A wish of 100 from nothing gives
  // 16380; a wish of 16381 from 16380 gives 32764.
  int64_t n = ((newCapacity + 4 + kGrowStep - 1) / kGrowStep) * kGrowStep - 4;
  if (currentCapacity > 0) {
    // This is the current capacity plus a quarter, rounded down to a step boundary less 4. From
    // 16380 it is 16380, so the rounded-up wish decides there.
    const int64_t atLeast = ((currentCapacity + currentCapacity / 4 + 4) / kGrowStep) * kGrowStep - 4;
    n = std::max(n, atLeast);
  }
  return n;
}

void tHeapMemStream::SetCapacity(int64_t newCapacity) {
  const int64_t capacity = Realloc(newCapacity, FCapacity);
  if (capacity == FCapacity) return;
  if (capacity == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  // errno is cleared so that a failure that leaves it untouched is reported as ENOMEM rather than
  // as a stale code.
  errno = 0;
  // A capacity that does not fit size_t counts as a failure without calling realloc.
  void* memory = static_cast<uint64_t>(capacity) <= SIZE_MAX ? std::realloc(FMemory, static_cast<size_t>(capacity))
                                                             : nullptr;
  // On failure FMemory and FCapacity are left as they were, so the old content stays usable after
  // the exception.
  if (memory == nullptr) {
    const int error = errno != 0 ? errno : ENOMEM;
    const MemoryState state = CurrentMemoryState();
    char text[256];
    if (FMemory != nullptr)
      std::snprintf(text, sizeof text,
                    "tHeapMemStream ReallocMem(from %lld to %lld) Error=%d dwAvailPhys=%lld dwAvailVirtual=%lld "
                    "dwMemoryLoad=%d",
                    static_cast<long long>(FCapacity), static_cast<long long>(capacity), error, state.availPhys,
                    state.availVirtual, state.memoryLoad);
    else
      std::snprintf(text, sizeof text,
                    "tHeapMemStream alloc (%lld) Error=%d dwAvailPhys=%lld dwAvailVirtual=%lld dwMemoryLoad=%d",
                    static_cast<long long>(capacity), error, state.availPhys, state.availVirtual, state.memoryLoad);
    throw StreamError(text);
  }
  FMemory = static_cast<uint8_t*>(memory);
  FCapacity = capacity;
}

size_t tHeapMemStream::Read(void* buffer, size_t count) {
  if (FPosition >= FSize || count == 0) return 0;
  // Clips the count to the bytes left, so a read near the end returns fewer bytes than asked.
  count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), FSize - FPosition));
  std::memcpy(buffer, FMemory + FPosition, count);
  FPosition += static_cast<int64_t>(count);
  return count;
}

size_t tHeapMemStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  const int64_t end = FPosition + static_cast<int64_t>(count);
  if (end > FSize) {
    // Only growth past capacity reallocates, and the growth rule may give more room than end.
    if (end > FCapacity) SetCapacity(end);
    // A position set beyond the end leaves a gap; it reads as zeros rather than as stale memory.
    if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(FMemory + FPosition, buffer, count);
  FPosition = end;
  return count;
}

int64_t tHeapMemStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = FPosition;
  if (origin == SeekOrigin::End) base = FSize;
  // Negative results clamp to 0, but a position past the size is allowed; the next Write
  // zero-fills the gap.
  FPosition = std::max<int64_t>(0, base + offset);
  return FPosition;
}

void tHeapMemStream::SetSize(int64_t newSize) {
  newSize = std::max<int64_t>(0, newSize);
  const int64_t oldSize = FSize;
  // Shrinking keeps the block, since capacity never drops. A size of 0 frees it through Realloc
  // returning 0.
  SetCapacity(newSize);
  // Grown bytes are zeroed so that old bytes left from before a shrink do not reappear.
  if (newSize > oldSize) std::memset(FMemory + oldSize, 0, static_cast<size_t>(newSize - oldSize));
  FSize = newSize;
  // The position is pulled back inside the new size.
  FPosition = std::min(FPosition, FSize);
}

void tHeapMemStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

void tHeapMemStream::LoadFromStream(Stream& source) {
  // The source is rewound first, so its whole content is copied whatever its position was.
  source.SetPosition(0);
  const int64_t size = source.Size();
  SetSize(size);
  if (size != 0) source.ReadBuffer(FMemory, static_cast<size_t>(size));
  // The content is left ready to read from its start.
  FPosition = 0;
}

void tHeapMemStream::SaveToStream(Stream& dest) {
  if (FSize != 0) dest.WriteBuffer(FMemory, static_cast<size_t>(FSize));
}

tDecodeStream::tDecodeStream(std::unique_ptr<Stream> coded, int32_t size, std::string_view key)
    : FStream(std::move(coded)), FKey(key), FPlain(key.empty()) {
  FStream->SetPosition(0);
  // The scrambler seed combines the scrambled length with the key; an empty key leaves FPlain set
  // and the seed unused.
  FSeed = static_cast<uint32_t>(size) + FKey.W();
}

size_t tDecodeStream::Read(void* buffer, size_t count) {
  const size_t got = FStream->Read(buffer, count);
  if (FPlain || got == 0) {
    FReaded += static_cast<int64_t>(got);
    return got;
  }
  // The key index wraps with the key's cycle long before the count of bytes read could.
  XorKeyStream(static_cast<uint8_t*>(buffer), got, FKey, FSeed, static_cast<uint32_t>(FReaded % (FKey.L + 1)));
  FReaded += static_cast<int64_t>(got);
  return got;
}

size_t tDecodeStream::Write(const void*, size_t) { throw StreamError("not implemented"); }

int64_t tDecodeStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t position = FStream->Position();
  // Only seeks that stay where the stream is succeed; anything else raises.
  if ((origin == SeekOrigin::Current && offset == 0) || (origin == SeekOrigin::Begin && offset == position))
    return position;
  throw StreamError("not implemented");
}

int64_t tDecodeStream::Size() { return FStream->Size(); }
