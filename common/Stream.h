// A small byte-stream interface of our own, with the plain memory, buffer and file-handle streams built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

// Raised by streams for failures that a byte count cannot express (a file that cannot be opened, a block that
// cannot be written, an operation a stream does not offer).
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Stream {
 public:
  virtual ~Stream() = default;

  // Copies up to count bytes from the current position and returns how many: fewer only at the end, or when a
  // pipe or socket has no more yet; 0 at the end.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Takes up to count bytes at the current position and returns how many it took.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves the position and returns the new one.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  // The default asks Seek for the end and returns to where it was.
  virtual int64_t Size();
  // The default raises StreamError: not every stream can change its size.
  virtual void SetSize(int64_t newSize);
  // False for streams whose Seek only reports the position (a reader may then not step back over read-ahead).
  virtual bool CanSeek() const { return true; }

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }

  // Whole-record forms: repeat until count bytes moved; raise StreamError when the stream stops short.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  // Copies count bytes (all up to the end of source when count is negative) from source's position into this
  // stream; returns the bytes copied, which is fewer only when source ended or this stream took fewer.
  int64_t CopyFrom(Stream& source, int64_t count);
};

// A growable stream over memory of its own.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  MemoryStream(const void* data, size_t size);
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t newSize) override;

  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes();  // empties the stream
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
  void Clear();

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// A stream over memory the caller owns: read-only over const bytes, or writable up to a fixed capacity, where a
// write past the capacity takes only what fits (so a caller can cap what a decoder produces).
class BufferStream : public Stream {
 public:
  BufferStream(const void* data, size_t size);
  BufferStream(void* data, size_t capacity, size_t size);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(size_); }

  size_t Capacity() const { return capacity_; }

 private:
  const uint8_t* data_;
  uint8_t* writable_;  // null when read-only
  size_t size_;
  size_t capacity_;
  size_t position_ = 0;
};

// File open modes of FileStream and TOwnFileCacheStream: FileModeCreate creates (replacing), any other value is
// an access mode (read, write, read-write) or'ed with a sharing mode.
inline constexpr uint32_t FileModeCreate = 0xFFFF;
inline constexpr uint32_t FileModeRead = 0x0000;
inline constexpr uint32_t FileModeWrite = 0x0001;
inline constexpr uint32_t FileModeReadWrite = 0x0002;
inline constexpr uint32_t FileShareExclusive = 0x0010;
inline constexpr uint32_t FileShareDenyWrite = 0x0020;
inline constexpr uint32_t FileShareDenyNone = 0x0040;

// Opens or creates a file as mode says; returns the descriptor, or -1 with errno set.
int OpenFileHandle(const std::string& fileName, uint32_t mode);

// A stream straight over a file descriptor the caller keeps (it is not closed here).
class HandleStream : public Stream {
 public:
  explicit HandleStream(int handle) : handle_(handle) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  int Handle() const { return handle_; }

 protected:
  int handle_;
};

// A HandleStream over a file it opens or creates and closes; raises "Cannot create file <name>" or
// "Cannot open file <name>".
class FileStream : public HandleStream {
 public:
  FileStream(const std::string& fileName, uint32_t mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};
