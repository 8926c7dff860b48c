// The LZW coder: 9- to 12-bit codes packed least significant bit first, three control codes, a dictionary of
// at most 4,095 codes that starts again when it is full. Streams are read and written through buffers, so each
// byte costs no call through the stream interface.
#include "common/Pack.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kEndCode = 256;    // end of the data
constexpr uint32_t kWidenCode = 257;  // the code width grows by one bit
constexpr uint32_t kResetCode = 258;  // the dictionary starts again, at 9 bits
constexpr uint32_t kFirstFree = 259;
constexpr uint32_t kMaxCode = 4095;
constexpr uint32_t kMinWidth = 9;
constexpr uint32_t kMaxWidth = 12;
constexpr uint32_t kTableSize = 5021;  // the decoder's entries and stack

constexpr size_t kBufferSize = 65536;

// Collects codes LSB first and hands whole bytes to the stream a buffer at a time.
class BitWriter {
 public:
  explicit BitWriter(Stream& dest) : dest_(dest), buffer_(new uint8_t[kBufferSize + 8]) {}

  // False once the stream has taken fewer bytes than offered; nothing more is written after that.
  bool Put(uint32_t code, uint32_t width) {
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width;
    if (count_ >= 32) {
      std::memcpy(buffer_.get() + used_, &bits_, 4);  // little-endian: lowest bits first
      used_ += 4;
      bits_ >>= 32;
      count_ -= 32;
      if (used_ >= kBufferSize) return Flush();
    }
    return true;
  }

  // Writes the whole bytes waiting and a last partial byte with its high bits 0.
  bool Finish() {
    while (count_ > 0) {
      buffer_[used_++] = static_cast<uint8_t>(bits_);
      bits_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    return Flush();
  }

 private:
  bool Flush() {
    const size_t offered = used_;
    used_ = 0;
    return offered == 0 || dest_.Write(buffer_.get(), offered) == offered;
  }

  Stream& dest_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
};

// The coder's dictionary: (prefix code, byte) -> code. Its output depends only on which strings it holds, so it
// is kept in the form that is fastest to search (every input byte costs one lookup, each waiting for the one
// before): a hash table of 16-bit codes, 64 KB that stay in the processor's near caches, and at most an eighth
// full, beside the string of each code. A restart clears only the slots in use.
class Coder {
 public:
  explicit Coder(BitWriter& out) : out_(out) { std::memset(slots_, 0, sizeof slots_); }

  // Runs the coder over one buffer of input; false on a write failure.
  bool Feed(const uint8_t* p, size_t n) {
    uint32_t current = current_;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t c = p[i];
      const uint32_t key = current << 8 | c;
      uint32_t index = Hash(key);
      uint32_t code;
      while ((code = slots_[index]) != 0 && keys_[code] != key) index = (index + 1) & (kHashSize - 1);
      if (code != 0) {
        current = code;
        continue;
      }
      if (!NewString(index, key, current)) return false;
      current = c;
    }
    current_ = current;
    return true;
  }

  void Begin(uint8_t first) { current_ = first; }

  bool End() { return Emit(current_) && out_.Put(kEndCode, width_) && out_.Finish(); }

 private:
  static constexpr uint32_t kHashBits = 15;
  static constexpr uint32_t kHashSize = 1u << kHashBits;

  // Fibonacci hashing of the 20-bit string key: its top bits spread neighbouring codes apart.
  static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }

  // The string (key) is not held: defines it in the empty slot index unless the dictionary is full, emits the
  // current string's code, and after a full dictionary emits the restart code and starts again. Kept out of the
  // loop above, which runs for every byte that extends a known string.
  [[gnu::noinline]] bool NewString(uint32_t index, uint32_t key, uint32_t current) {
    const bool full = next_ > kMaxCode;
    if (!full) {
      slots_[index] = static_cast<uint16_t>(next_);
      keys_[next_] = key;
      used_[next_] = static_cast<uint16_t>(index);
      ++next_;
    }
    if (!Emit(current)) return false;
    if (!full) return true;
    if (!out_.Put(kResetCode, width_)) return false;
    for (uint32_t code = kFirstFree; code < next_; ++code) slots_[used_[code]] = 0;
    next_ = kFirstFree;
    width_ = kMinWidth;
    limit_ = (1u << kMinWidth) - 1;
    return true;
  }

  // Widens first while the code does not fit below the limit, so 511 itself already goes out at 10 bits.
  bool Emit(uint32_t code) {
    while (code >= limit_ && width_ < kMaxWidth) {
      if (!out_.Put(kWidenCode, width_)) return false;
      ++width_;
      limit_ = (1u << width_) - 1;
    }
    return out_.Put(code, width_);
  }

  BitWriter& out_;
  uint16_t slots_[1u << kHashBits];  // a code, 0 when empty (codes are at least 259)
  uint32_t keys_[kMaxCode + 1];       // the string of each code: prefix << 8 | byte
  uint16_t used_[kMaxCode + 1];       // the slot of each code, for clearing at a restart
  uint32_t width_ = kMinWidth;
  uint32_t next_ = kFirstFree;
  uint32_t limit_ = (1u << kMinWidth) - 1;
  uint32_t current_ = 0;
};

// Reads codes LSB first from a buffer that is refilled from the stream as it empties.
class BitReader {
 public:
  explicit BitReader(Stream& sour) : sour_(sour), buffer_(new uint8_t[kBufferSize]) {}

  // False when the input ends before the code is whole.
  bool Get(uint32_t width, uint32_t& code) {
    if (count_ < width && !Fill(width)) return false;
    code = static_cast<uint32_t>(bits_) & ((1u << width) - 1);
    bits_ >>= width;
    count_ -= width;
    return true;
  }

  bool ReadAnything() const { return pulled_ != 0; }

  // Gives back to the stream the bytes read ahead of the last code, where it can step back.
  void ReturnUnused() {
    const int64_t unused = static_cast<int64_t>(end_ - pos_) + count_ / 8;
    if (unused > 0 && sour_.CanSeek()) sour_.Seek(-unused, SeekOrigin::Current);
  }

 private:
  bool Fill(uint32_t width) {
    while (count_ <= 56) {
      if (pos_ == end_) {
        if (count_ >= width) return true;
        pos_ = 0;
        end_ = sour_.Read(buffer_.get(), kBufferSize);
        if (end_ == 0) return false;
      }
      bits_ |= static_cast<uint64_t>(buffer_[pos_++]) << count_;
      count_ += 8;
      ++pulled_;
    }
    return true;
  }

  Stream& sour_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
  uint64_t pulled_ = 0;
};

// Collects decoded bytes and hands them to the stream a buffer at a time. A string is written straight into the
// buffer: Room() always has space for the longest string the decoder can expand.
class ByteWriter {
 public:
  explicit ByteWriter(Stream& dest) : dest_(dest), buffer_(new uint8_t[kBufferSize + kTableSize]) {}

  uint8_t* Room() { return buffer_.get() + used_; }

  // Takes n bytes written at Room(); false once the stream has taken fewer bytes than offered.
  bool Advance(size_t n) {
    used_ += n;
    return used_ < kBufferSize || Flush();
  }

  bool Flush() {
    const size_t offered = used_;
    used_ = 0;
    return offered == 0 || dest_.Write(buffer_.get(), offered) == offered;
  }

 private:
  Stream& dest_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
};

// The decoder's dictionary, indexed by code: each entry holds its prefix code << 8 | its last byte. An entry
// whose prefix is a byte, or an entry of known length (and so defined before it), has a known length (at most
// 3,839: one byte more per code of a dictionary); every entry of a sound stream is such an entry, and its string
// is written straight into the output from the last byte back. Any other entry (only a damaged stream makes
// them) is expanded with the bounds checks onto the stack first.
struct Decoder {
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // a prefix no walk may follow

  uint32_t entry[kTableSize];
  uint16_t length[kTableSize];  // 0: not known
  uint8_t stack[kTableSize];

  void Empty() {
    std::fill(entry, entry + kTableSize, kEmpty);
    std::fill(length, length + kTableSize, uint16_t{0});
  }

  // The length of the string of code when it is known, else 0.
  uint32_t KnownLength(uint32_t code) const { return code <= 255 ? 1 : length[code]; }

  // Writes the string of a code of known length n so that it ends at end.
  void Expand(uint32_t code, uint8_t* end) const {
    while (code > 255) {
      const uint32_t e = entry[code];
      *--end = static_cast<uint8_t>(e);
      code = e >> 8;
    }
    *--end = static_cast<uint8_t>(code);
  }

  // Pushes the string of code below stack[top], last byte first; returns the new top, or -1 when the walk would
  // overflow the stack or meets a prefix outside the dictionary (an empty entry holds such a prefix).
  int Walk(uint32_t code, int top) {
    while (code > 255) {
      if (top == 0) return -1;
      const uint32_t e = entry[code];
      stack[--top] = static_cast<uint8_t>(e);
      code = e >> 8;
      if (code >= kTableSize) return -1;
    }
    if (top == 0) return -1;
    stack[--top] = static_cast<uint8_t>(code);
    return top;
  }

  void Define(uint32_t next, uint32_t previous, uint8_t lastByte) {
    entry[next] = previous << 8 | lastByte;
    const uint32_t prefixLength = KnownLength(previous);  // 0 for a code not yet defined
    length[next] = static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1);
  }
};

}  // namespace

int32_t Pack(Stream& Sour, Stream& Dest) {
  std::unique_ptr<uint8_t[]> input(new uint8_t[kBufferSize]);
  size_t n = Sour.Read(input.get(), kBufferSize);
  if (n == 0) return PACK_OK;

  BitWriter out(Dest);
  std::unique_ptr<Coder> coderBox(new Coder(out));
  Coder& coder = *coderBox;
  coder.Begin(input[0]);
  size_t from = 1;
  for (;;) {
    if (!coder.Feed(input.get() + from, n - from)) return PACK_WRITE_ERROR;
    n = Sour.Read(input.get(), kBufferSize);
    if (n == 0) break;
    from = 0;
  }
  return coder.End() ? PACK_OK : PACK_WRITE_ERROR;
}

int32_t UnPack(Stream& Sour, Stream& Dest) {
  BitReader in(Sour);
  ByteWriter out(Dest);
  std::unique_ptr<Decoder> decoder(new Decoder);
  Decoder& d = *decoder;

  uint32_t width = kMinWidth;
  uint32_t next = kFirstFree;
  uint32_t previous = 0;
  uint8_t lastFirst = 0;
  bool started = false;  // a first code has been taken since the last (re)start
  int32_t result = PACK_OK;
  d.Empty();

  for (;;) {
    uint32_t code;
    if (!in.Get(width, code)) {
      result = PACK_FORMAT_ERROR;
      break;
    }
    if (code == kEndCode) {
      in.ReturnUnused();
      break;
    }
    if (!started) {
      previous = code;
      lastFirst = static_cast<uint8_t>(code);
      started = true;
      *out.Room() = lastFirst;
      if (!out.Advance(1)) return PACK_WRITE_ERROR;
      continue;
    }
    if (code == kWidenCode) {
      // A sound stream never widens past 12 bits.
      if (width == kMaxWidth) {
        result = PACK_FORMAT_ERROR;
        in.ReturnUnused();
        break;
      }
      ++width;
      continue;
    }
    if (code == kResetCode) {
      width = kMinWidth;
      next = kFirstFree;
      started = false;
      d.Empty();
      continue;
    }

    // A code below the next one stands for its string; any other for the string being defined: the previous
    // string and its own first byte.
    const bool defined = code < next;
    const uint32_t known = defined ? d.KnownLength(code) : d.KnownLength(previous);
    uint8_t* const room = out.Room();
    size_t length;
    if (known != 0) {
      if (defined) {
        d.Expand(code, room + known);
        length = known;
      } else {
        d.Expand(previous, room + known);
        room[known] = lastFirst;
        length = known + 1;
      }
    } else {
      int top;
      if (defined) {
        top = d.Walk(code, kTableSize);
      } else {
        d.stack[kTableSize - 1] = lastFirst;
        top = d.Walk(previous, kTableSize - 1);
      }
      if (top < 0) {
        result = PACK_FORMAT_ERROR;
        in.ReturnUnused();
        break;
      }
      length = kTableSize - static_cast<size_t>(top);
      std::memcpy(room, d.stack + top, length);
    }
    lastFirst = room[0];
    if (!out.Advance(length)) return PACK_WRITE_ERROR;
    if (next <= kMaxCode) {
      d.Define(next, previous, lastFirst);
      ++next;
    }
    previous = code;
  }

  if (!out.Flush()) return PACK_WRITE_ERROR;
  if (result == PACK_FORMAT_ERROR && !in.ReadAnything()) return PACK_OK;
  return result;
}
