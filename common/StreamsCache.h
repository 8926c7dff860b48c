// File streams with a single 64 KB block cache and 64-bit positions, used for replies too big for memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/Stream.h"

inline constexpr int64_t CACHE_BLOCK_SIZE = 65536;

// A stream over a file handle (not closed here) that does all file access in whole 64 KB blocks, the blocks of
// the file that start at multiples of 64 KB. Writes stay in the cached block until another block is needed,
// commit() is called or the stream is destroyed. Raises "Can not read cached file. Win err=%d" and
// "Can not write cached file. Win err=%d" with errno.
class TCacheStream : public Stream {
 public:
  TCacheStream(int handle, int64_t size);
  ~TCacheStream() override;  // commits; a failure there is lost, so callers that care commit first
  TCacheStream(const TCacheStream&) = delete;
  TCacheStream& operator=(const TCacheStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;  // a position beyond the size is cut to the size
  int64_t Size() override { return FSize; }
  void SetSize(int64_t newSize) override;  // also ends the file there
  void commit();

  int Handle() const { return FHandle; }

 protected:
  int FHandle;

 private:
  void MakeBlockCurrent(int64_t blockPosition);
  void WriteBlockBack();

  bool BlockModified = false;
  int64_t BlockPosition = -CACHE_BLOCK_SIZE;  // file offset of the cached block; -65536 when none
  std::unique_ptr<uint8_t[]> Block;
  int64_t FSize;
  int64_t FPosition = 0;
};

// A TCacheStream over a file it creates (mode FileModeCreate, replacing it) or opens (any other mode: access and
// sharing), and closes. Raises "Cannot create file %s" or "Cannot open file %s".
class TOwnFileCacheStream : public TCacheStream {
 public:
  TOwnFileCacheStream(const std::string& fileName, uint32_t mode);
  ~TOwnFileCacheStream() override;
  static std::unique_ptr<TOwnFileCacheStream> CompatibleCreate(const std::string& fileName, uint32_t mode);

 private:
  explicit TOwnFileCacheStream(int handle);
};

// A TCacheStream over a new temporary file in the system's temporary folder, read-write and private to this
// stream. The file has no name left once it is open, so it disappears when the stream closes it and also when
// the process dies.
class tTempFileCacheStream : public TCacheStream {
 public:
  explicit tTempFileCacheStream(const std::string& prefix);
  ~tTempFileCacheStream() override;
};
