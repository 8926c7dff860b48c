// File streams with a single 64 KB block cache: all file access happens in whole blocks at 64 KB boundaries.
#include "common/StreamsCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

namespace {

[[noreturn]] void RaiseCacheError(const char* format) {
  char text[96];
  std::snprintf(text, sizeof text, format, errno);
  throw StreamError(text);
}

// pread or pwrite until count bytes moved; false on a failure or an early end of the file (errno is then EIO).
template <typename Byte, typename Call>
bool WholeAt(Call call, int handle, Byte* buffer, size_t count, int64_t offset) {
  while (count != 0) {
    const ssize_t n = call(handle, buffer, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    buffer += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool ReadAt(int handle, uint8_t* buffer, size_t count, int64_t offset) {
  return WholeAt(::pread, handle, buffer, count, offset);
}

bool WriteAt(int handle, const uint8_t* buffer, size_t count, int64_t offset) {
  return WholeAt(::pwrite, handle, buffer, count, offset);
}

}  // namespace

TCacheStream::TCacheStream(int handle, int64_t size)
    : FHandle(handle), Block(new uint8_t[CACHE_BLOCK_SIZE]), FSize(std::max<int64_t>(0, size)) {}

TCacheStream::~TCacheStream() {
  try {
    commit();
  } catch (const StreamError&) {
    // Destructors cannot report; callers that must know commit() themselves.
  }
}

void TCacheStream::WriteBlockBack() {
  if (!BlockModified) return;
  const int64_t length = std::min(CACHE_BLOCK_SIZE, FSize - BlockPosition);
  if (length > 0 && !WriteAt(FHandle, Block.get(), static_cast<size_t>(length), BlockPosition))
    RaiseCacheError("Can not write cached file. Win err=%d");
  BlockModified = false;
}

void TCacheStream::MakeBlockCurrent(int64_t blockPosition) {
  if (blockPosition == BlockPosition) return;
  WriteBlockBack();
  int64_t length = 0;
  if (blockPosition < FSize) {
    length = std::min(CACHE_BLOCK_SIZE, FSize - blockPosition);
    if (!ReadAt(FHandle, Block.get(), static_cast<size_t>(length), blockPosition)) {
      BlockPosition = -CACHE_BLOCK_SIZE;
      RaiseCacheError("Can not read cached file. Win err=%d");
    }
  }
  // The part past the end reads as zeros once the size grows over it, never as bytes of another block.
  std::memset(Block.get() + length, 0, static_cast<size_t>(CACHE_BLOCK_SIZE - length));
  BlockPosition = blockPosition;
}

size_t TCacheStream::Read(void* buffer, size_t count) {
  if (FPosition >= FSize) return 0;
  count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), FSize - FPosition));
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    MakeBlockCurrent(FPosition - FPosition % CACHE_BLOCK_SIZE);
    const int64_t inBlock = FPosition - BlockPosition;
    const size_t piece = static_cast<size_t>(std::min<int64_t>(CACHE_BLOCK_SIZE - inBlock, count - done));
    std::memcpy(out + done, Block.get() + inBlock, piece);
    done += piece;
    FPosition += static_cast<int64_t>(piece);
  }
  return done;
}

size_t TCacheStream::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    MakeBlockCurrent(FPosition - FPosition % CACHE_BLOCK_SIZE);
    const int64_t inBlock = FPosition - BlockPosition;
    const size_t piece = static_cast<size_t>(std::min<int64_t>(CACHE_BLOCK_SIZE - inBlock, count - done));
    std::memcpy(Block.get() + inBlock, in + done, piece);
    BlockModified = true;
    done += piece;
    FPosition += static_cast<int64_t>(piece);
    FSize = std::max(FSize, FPosition);
  }
  return count;
}

int64_t TCacheStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = FPosition;
  if (origin == SeekOrigin::End) base = FSize;
  FPosition = std::clamp<int64_t>(base + offset, 0, FSize);
  return FPosition;
}

void TCacheStream::SetSize(int64_t newSize) {
  newSize = std::max<int64_t>(0, newSize);
  if (::ftruncate(FHandle, newSize) != 0) throw StreamError(std::system_category().message(errno));
  FSize = newSize;
  if (BlockPosition >= newSize) {
    BlockPosition = -CACHE_BLOCK_SIZE;
    BlockModified = false;
  } else if (BlockPosition >= 0 && newSize - BlockPosition < CACHE_BLOCK_SIZE) {
    // Bytes cut off now must not come back if the size grows again.
    const int64_t kept = newSize - BlockPosition;
    std::memset(Block.get() + kept, 0, static_cast<size_t>(CACHE_BLOCK_SIZE - kept));
  }
  FPosition = std::min(FPosition, FSize);
}

void TCacheStream::commit() { WriteBlockBack(); }

namespace {

int OpenOrRaise(const std::string& fileName, uint32_t mode) {
  const int handle = OpenFileHandle(fileName, mode);
  if (handle >= 0) return handle;
  throw StreamError((mode == FileModeCreate ? "Cannot create file " : "Cannot open file ") + fileName);
}

int64_t FileLength(int handle) {
  const off_t length = ::lseek(handle, 0, SEEK_END);
  ::lseek(handle, 0, SEEK_SET);
  return length < 0 ? 0 : length;
}

std::string TempFolder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// A new file in the temporary folder with no name left: it goes away with its last descriptor, however the
// process ends. Where the file system cannot make nameless files, the name is formed from the prefix and a random
// number (its low 16 bits in hexadecimal) and removed right after the file is made; an existing file of that
// name is never opened, because the temporary folder is shared with other users.
int CreateTempFile(const std::string& prefix) {
  const std::string folder = TempFolder();
  int handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (handle >= 0) return handle;
  thread_local std::minstd_rand random{std::random_device{}()};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char number[8];
    std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(random() % 1000000) & 0xFFFFu);
    const std::string name = folder + "/" + prefix + number + ".tmp";
    handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle >= 0) {
      ::unlink(name.c_str());
      return handle;
    }
    if (errno != EEXIST) break;
  }
  throw StreamError(std::system_category().message(errno));
}

}  // namespace

TOwnFileCacheStream::TOwnFileCacheStream(const std::string& fileName, uint32_t mode)
    : TOwnFileCacheStream(OpenOrRaise(fileName, mode)) {}

TOwnFileCacheStream::TOwnFileCacheStream(int handle) : TCacheStream(handle, FileLength(handle)) {}

TOwnFileCacheStream::~TOwnFileCacheStream() {
  try {
    commit();
  } catch (const StreamError&) {
  }
  ::close(FHandle);
}

std::unique_ptr<TOwnFileCacheStream> TOwnFileCacheStream::CompatibleCreate(const std::string& fileName,
                                                                           uint32_t mode) {
  return std::make_unique<TOwnFileCacheStream>(fileName, mode);
}

tTempFileCacheStream::tTempFileCacheStream(const std::string& prefix) : TCacheStream(CreateTempFile(prefix), 0) {}

tTempFileCacheStream::~tTempFileCacheStream() {
  try {
    commit();
  } catch (const StreamError&) {
  }
  ::close(FHandle);
}
