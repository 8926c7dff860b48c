// The POS transport's memory streams: a growing memory block, and a reader that descrambles while it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/Scrambler.h"
#include "common/Stream.h"

// A memory stream whose capacity grows in 16 KB steps by at least a quarter (always 4 bytes short of a multiple
// of 16 KB), so a reply of many pieces is not copied for every piece. It never shrinks; size 0 releases it.
class tHeapMemStream : public Stream {
 public:
  tHeapMemStream() = default;
  ~tHeapMemStream() override;
  tHeapMemStream(const tHeapMemStream&) = delete;
  tHeapMemStream& operator=(const tHeapMemStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t newSize) override;

  void Clear();
  void LoadFromStream(Stream& source);  // replaces the content with source from its start
  void SaveToStream(Stream& dest);      // writes the whole content at dest's position

  uint8_t* Memory() { return FMemory; }
  int64_t Capacity() const { return FCapacity; }
  // Applies the growth rule to a wanted capacity and reallocates; raises StreamError when memory runs out.
  void SetCapacity(int64_t newCapacity);

 protected:
  // The growth rule: returns the capacity to use for a wish of newCapacity given the current one.
  static int64_t Realloc(int64_t newCapacity, int64_t currentCapacity);

 private:
  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
  int64_t FCapacity = 0;
};

// Reads a stream scrambled as a whole by EncodeDecode with BaseRandseed 0 (an old-protocol reply held in a
// temporary file) and hands out the plain bytes, so a large reply is never held in memory twice. Read only,
// forward only: Seek answers only where it is, Write raises.
class tDecodeStream : public Stream {
 public:
  // coded is owned and freed with this stream; size is the scrambled length that seeded the scrambler.
  tDecodeStream(std::unique_ptr<Stream> coded, int32_t size, std::string_view key);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;  // raises "not implemented"
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  bool CanSeek() const override { return false; }

 private:
  std::unique_ptr<Stream> FStream;
  TScrambleKey FKey;
  bool FPlain;       // empty key: bytes pass unchanged
  uint32_t FSeed;    // own generator state, independent of the thread's
  int64_t FReaded = 0;  // bytes handed out so far
};
