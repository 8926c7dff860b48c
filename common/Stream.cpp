// The byte-stream interface's shared helpers and its plain memory, buffer and file-handle streams.
#include "common/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Works for any stream whose Seek can report the end: it notes the position, seeks to the end for
// the size, then seeks back, so the caller's position is unchanged.
int64_t Stream::Size() {
  const int64_t position = Seek(0, SeekOrigin::Current);
  const int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Begin);
  return size;
}

// BufferStream keeps this default, so its size changes only through Write.
void Stream::SetSize(int64_t) { throw StreamError("Stream size cannot be changed"); }

// Read may hand back fewer bytes than asked, as a pipe does, so this loops. A 0 from Read means
// end or failure and raises; by then the bytes already read are in the buffer and the position has
// moved past them.
void Stream::ReadBuffer(void* buffer, size_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (count != 0) {
    const size_t n = Read(bytes, count);
    if (n == 0) throw StreamError("Stream read error");
    bytes += n;
    count -= n;
  }
}

// A 0 from Write raises. For example, a BufferStream at its capacity returns 0.
void Stream::WriteBuffer(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count != 0) {
    const size_t n = Write(bytes, count);
    if (n == 0) throw StreamError("Stream write error");
    bytes += n;
    count -= n;
  }
}

// Copies in 64 KiB pieces on the stack. For example, a count of 100000 reads 65536 bytes, then
// 34464. When this stream takes fewer bytes than it was given, source's position is already past
// the bytes it did not take.
int64_t Stream::CopyFrom(Stream& source, int64_t count) {
  uint8_t buffer[65536];
  int64_t copied = 0;
  while (count < 0 || copied < count) {
    size_t want = sizeof buffer;
    if (count >= 0) want = static_cast<size_t>(std::min<int64_t>(count - copied, want));
    const size_t got = source.Read(buffer, want);
    if (got == 0) break;
    const size_t taken = Write(buffer, got);
    copied += static_cast<int64_t>(taken);
    if (taken != got) break;
  }
  return copied;
}

namespace {

// Resolves a seek request against a position and a size; a result below 0 is cut to 0.
int64_t SeekTarget(int64_t offset, SeekOrigin origin, int64_t position, int64_t size) {
  // There is no upper bound here, so a seek may land past the end. For example, position 10,
  // offset -20 from Current gives 0.
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position;
  if (origin == SeekOrigin::End) base = size;
  return std::max<int64_t>(0, base + offset);
}

}  // namespace

MemoryStream::MemoryStream(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

// A position past the end, left by a seek, reads nothing.
size_t MemoryStream::Read(void* buffer, size_t count) {
  const int64_t size = Size();
  if (position_ >= size) return 0;
  count = static_cast<size_t>(std::min<int64_t>(count, size - position_));
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += static_cast<int64_t>(count);
  return count;
}

// A write from a position past the end zero-fills the gap through resize. For example, with size 4
// and position 10, writing 3 bytes gives size 13 with bytes 4 to 9 zero.
size_t MemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  const size_t end = static_cast<size_t>(position_) + count;
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  position_ = SeekTarget(offset, origin, position_, Size());
  return position_;
}

// A negative size becomes 0, and the position is pulled back so that it does not stay past the new
// end.
void MemoryStream::SetSize(int64_t newSize) {
  bytes_.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
  position_ = std::min(position_, Size());
}

// Clear is called after the move so that the stream is certainly empty and its position is back at
// 0.
std::vector<uint8_t> MemoryStream::TakeBytes() {
  std::vector<uint8_t> bytes = std::move(bytes_);
  Clear();
  return bytes;
}

void MemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

BufferStream::BufferStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), writable_(nullptr), size_(size), capacity_(size) {}

// Any size given beyond the capacity is cut to the capacity.
BufferStream::BufferStream(void* data, size_t capacity, size_t size)
    : data_(static_cast<const uint8_t*>(data)),
      writable_(static_cast<uint8_t*>(data)),
      size_(std::min(size, capacity)),
      capacity_(capacity) {}

size_t BufferStream::Read(void* buffer, size_t count) {
  if (position_ >= size_) return 0;
  count = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, count);
  position_ += count;
  return count;
}

// The gap left by a seek past the content is zeroed before the copy. For example, with capacity
// 16, size 4 and position 8, writing 10 bytes zeroes bytes 4 to 7, takes 8 bytes and leaves size
// 16.
size_t BufferStream::Write(const void* buffer, size_t count) {
  if (writable_ == nullptr || position_ >= capacity_) return 0;
  count = std::min(count, capacity_ - position_);
  if (position_ > size_) std::memset(writable_ + size_, 0, position_ - size_);
  std::memcpy(writable_ + position_, buffer, count);
  position_ += count;
  size_ = std::max(size_, position_);
  return count;
}

// The target is clamped to the capacity, not to the size, so a writable buffer can be positioned
// past its content.
int64_t BufferStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t target = SeekTarget(offset, origin, static_cast<int64_t>(position_), static_cast<int64_t>(size_));
  position_ = static_cast<size_t>(std::min<int64_t>(target, static_cast<int64_t>(capacity_)));
  return static_cast<int64_t>(position_);
}

// FileModeCreate is tested whole before masking, because 0xFFFF & 3 is 3 and would otherwise open
// read-only. Sharing bits are ignored, and an access value of 3 also opens read-only.
int OpenFileHandle(const std::string& fileName, uint32_t mode) {
  int flags = O_CLOEXEC;
  if (mode == FileModeCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case FileModeWrite: flags |= O_WRONLY; break;
      case FileModeReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  int fd;
  do {
    fd = ::open(fileName.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// One read, like the system call: a pipe or socket hands out what has arrived; ReadBuffer waits for the rest.
size_t HandleStream::Read(void* buffer, size_t count) {
  // Interrupted reads are retried. Any other error returns 0, just as end of file does.
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : static_cast<size_t>(n);
  }
}

// Loops over partial writes. An error or a 0 stops the loop and returns the count written so far.
size_t HandleStream::Write(const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle_, static_cast<const uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Returns lseek's result as it stands, which is -1 when the descriptor cannot seek.
int64_t HandleStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  return ::lseek(handle_, offset, whence);
}

// Uses fstat rather than seeks, so the position is left alone. Returns -1 when fstat fails.
int64_t HandleStream::Size() {
  struct stat st {};
  if (::fstat(handle_, &st) != 0) return -1;
  return st.st_size;
}

// Only shrinking moves the position, and then only to the new end.
void HandleStream::SetSize(int64_t newSize) {
  if (::ftruncate(handle_, newSize) != 0)
    throw StreamError(std::string("Stream size cannot be set: ") + std::strerror(errno));
  if (Position() > newSize) Seek(newSize, SeekOrigin::Begin);
}

// When the open fails, the constructor throws, so the destructor never runs and there is no -1 to
// close.
FileStream::FileStream(const std::string& fileName, uint32_t mode)
    : HandleStream(OpenFileHandle(fileName, mode)), fileName_(fileName) {
  if (handle_ < 0)
    throw StreamError((mode == FileModeCreate ? "Cannot create file " : "Cannot open file ") + fileName);
}

FileStream::~FileStream() { ::close(handle_); }
