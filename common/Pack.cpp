// The LZW coder: 9- to 12-bit codes packed least significant bit first, three control codes, a dictionary of
// at most 4,095 codes that starts again when it is full. Streams are read and written through buffers, so each
// byte costs no call through the stream interface, and the buffers and dictionaries live in a workspace that a
// caller may keep from call to call.
#include "common/Pack.h"

#include <algorithm>
#include <cstring>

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

// GCC's block vectoriser would pack the coder's counters into one vector register and spill it at every string;
// the coder's loop is faster with them in plain registers.
#if defined(__GNUC__) && !defined(__clang__)
#define T7_NO_SLP_VECTORIZE [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define T7_NO_SLP_VECTORIZE
#endif

// The coder's dictionary, (prefix code, byte) -> code, is a hash table of codes beside the key (prefix << 8 |
// byte) of each code. Each input byte waits for the lookup of the one before, so the slot holds the code itself
// (the key check, which the next lookup need not wait for, reads the key beside it), and the table is sparse
// (32,768 slots of 2 bytes for at most 3,837 strings), so that a search seldom looks at a second slot. The coder's
// output depends only on which strings it holds, not on where they are kept.
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;
constexpr uint32_t kHashMask = kHashSize - 1;

// The slot where the search for (prefix, c) starts. The byte's share is worked out before the prefix is known, so
// only one exclusive-or stands between a string's code and the load of its extension's slot.
inline uint32_t ByteHash(uint32_t c) { return (c * 2654435761u) >> (32 - kHashBits); }

// The decoder writes its output into a window that keeps what it wrote, so a string whose bytes are still in the
// window is copied from there; older strings are spelled out from the dictionary.
constexpr size_t kWindowSize = 256 * 1024;  // written out to the destination when this much is waiting
constexpr size_t kWindowKeep = 64 * 1024;   // kept for copying when the window is written out
constexpr size_t kCopyChunk = 16;
constexpr size_t kWindowRoom = kWindowSize + kTableSize + kCopyChunk;

}  // namespace

struct TLzwWorkspace::TCoderMemory {
  uint8_t input[kBufferSize];
  uint8_t output[kBufferSize + 16];  // room for the eight-byte stores past the end
  uint16_t slots[kHashSize];       // a code; 0 when empty (codes are at least 259)
  uint32_t keys[kMaxCode + 1];     // the key of each code: prefix << 8 | byte
  uint16_t slotOf[kMaxCode + 1];   // the slot of each code, for emptying the slots in use
  uint32_t inUse = kFirstFree;     // codes below this hold slots

  TCoderMemory() { std::memset(slots, 0, sizeof slots); }

  void EmptySlots() {
    for (uint32_t code = kFirstFree; code < inUse; ++code) slots[slotOf[code]] = 0;
    inUse = kFirstFree;
  }
};

struct TLzwWorkspace::TDecoderMemory {
  uint8_t input[kBufferSize];
  // Entries below the next code are those of the current dictionary; nothing else is ever read, so a restart
  // empties nothing.
  uint32_t entry[kTableSize];   // prefix code << 8 | last byte
  uint16_t length[kTableSize];  // the string's length when known, else 0
  int64_t where[kTableSize];    // where a string of known length was written, as an output position
  uint8_t stack[kTableSize];
  uint8_t window[kWindowRoom];
};

TLzwWorkspace::TLzwWorkspace() = default;
TLzwWorkspace::~TLzwWorkspace() = default;

TLzwWorkspace::TCoderMemory& TLzwWorkspace::Coder() {
  if (!coder_) coder_ = std::make_unique<TCoderMemory>();
  return *coder_;
}

TLzwWorkspace::TDecoderMemory& TLzwWorkspace::Decoder() {
  // Default-initialised: nothing in it is read before it is written.
  if (!decoder_) decoder_.reset(new TDecoderMemory);
  return *decoder_;
}

namespace {

// The coder's state and its bit output: codes collect LSB first in a 64-bit accumulator whose whole bytes go to
// the output buffer after every code (an eight-byte store and a shift, with no branch to guess wrong).
class Coder {
 public:
  Coder(TLzwWorkspace::TCoderMemory& m, Stream& dest) : m_(m), dest_(dest) { m_.EmptySlots(); }

  void Begin(uint8_t first) { current_ = first; }

  // Runs the coder over one buffer of input; false on a write failure. The state lives in locals here, so that
  // the loop keeps it in registers; it goes back to the members only around the rare steps kept out of line.
  T7_NO_SLP_VECTORIZE bool Feed(const uint8_t* p, size_t n) {
    uint16_t* const slots = m_.slots;
    uint32_t* const keys = m_.keys;
    uint16_t* const slotOf = m_.slotOf;
    uint8_t* const output = m_.output;
    uint32_t current = current_;
    uint32_t next = next_;
    uint32_t limit = limit_;
    uint32_t width = width_;
    uint64_t bits = bits_;
    uint32_t count = count_;
    size_t used = used_;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t c = p[i];
      const uint32_t key = current << 8 | c;
      uint32_t index = current ^ ByteHash(c);  // below kHashSize: codes have 12 bits
      uint32_t code;
      while ((code = slots[index]) != 0 && keys[code] != key) index = (index + 1) & kHashMask;
      if (code != 0) {
        current = code;
        continue;
      }
      // The string is not held: it becomes the next code, and the current string's code goes out.
      const bool full = next > kMaxCode;
      if (!full) [[likely]] {
        slots[index] = static_cast<uint16_t>(next);
        keys[next] = key;
        slotOf[next] = static_cast<uint16_t>(index);
        ++next;
      }
      if (current >= limit || full || used >= kBufferSize) [[unlikely]] {
        m_.inUse = next;
        current_ = current, next_ = next, limit_ = limit, width_ = width, bits_ = bits, count_ = count, used_ = used;
        if (!EmitAside(current, full)) return false;
        next = next_, limit = limit_, width = width_, bits = bits_, count = count_, used = used_;
      } else {
        bits |= static_cast<uint64_t>(current) << count;
        count += width;
        std::memcpy(output + used, &bits, 8);  // little-endian: lowest bits first
        used += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
      }
      current = c;
    }
    current_ = current, next_ = next, limit_ = limit, width_ = width, bits_ = bits, count_ = count, used_ = used;
    m_.inUse = next;
    return true;
  }

  bool End() {
    if (!Emit(current_) || !Put(kEndCode)) return false;
    if (count_ > 0) m_.output[used_++] = static_cast<uint8_t>(bits_);
    return Flush();
  }

 private:
  // The rare cases of the loop above: a code that needs a wider width, a full output buffer, a full dictionary
  // (the restart code follows the current string's code, and the coder starts again).
  [[gnu::noinline]] bool EmitAside(uint32_t code, bool full) {
    if (used_ >= kBufferSize && !Flush()) return false;
    if (!Emit(code)) return false;
    if (!full) return true;
    if (!Put(kResetCode)) return false;
    m_.inUse = next_;
    m_.EmptySlots();
    next_ = kFirstFree;
    width_ = kMinWidth;
    limit_ = (1u << kMinWidth) - 1;
    return true;
  }

  // Widens first while the code does not fit below the limit, so 511 itself already goes out at 10 bits.
  bool Emit(uint32_t code) {
    while (code >= limit_ && width_ < kMaxWidth) {
      if (!Put(kWidenCode)) return false;
      ++width_;
      limit_ = (1u << width_) - 1;
    }
    return Put(code);
  }

  // False once the stream has taken fewer bytes than offered; nothing more is written after that.
  bool Put(uint32_t code) {
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width_;
    std::memcpy(m_.output + used_, &bits_, 8);
    used_ += count_ >> 3;
    bits_ >>= count_ & ~7u;
    count_ &= 7;
    return used_ < kBufferSize || Flush();
  }

  bool Flush() {
    const size_t offered = used_;
    used_ = 0;
    return offered == 0 || dest_.Write(m_.output, offered) == offered;
  }

  TLzwWorkspace::TCoderMemory& m_;
  Stream& dest_;
  size_t used_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
  uint32_t width_ = kMinWidth;
  uint32_t next_ = kFirstFree;
  uint32_t limit_ = (1u << kMinWidth) - 1;
  uint32_t current_ = 0;
};

// Reads codes LSB first from a buffer that is refilled from the stream as it empties.
class BitReader {
 public:
  BitReader(uint8_t* buffer, Stream& sour) : sour_(sour), buffer_(buffer) {}

  // False when the input ends before the code is whole.
  bool Get(uint32_t width, uint32_t& code) {
    if (count_ < width && !Fill(width)) return false;
    code = static_cast<uint32_t>(bits_) & ((1u << width) - 1);
    bits_ >>= width;
    count_ -= width;
    return true;
  }

  bool ReadAnything() const { return readAnything_; }

  // Gives back to the stream the bytes read ahead of the last code, where it can step back.
  void ReturnUnused() {
    const int64_t unused = static_cast<int64_t>(end_ - pos_) + count_ / 8;
    if (unused > 0 && sour_.CanSeek()) sour_.Seek(-unused, SeekOrigin::Current);
  }

 private:
  bool Fill(uint32_t width) {
    if (end_ - pos_ >= 8) {
      // Eight bytes at once; the bits above the whole bytes taken are those of the next byte, which the next
      // fill puts in the same places again.
      uint64_t word;
      std::memcpy(&word, buffer_ + pos_, 8);
      bits_ |= word << count_;
      const uint32_t take = (63 - count_) >> 3;
      pos_ += take;
      count_ += take * 8;
      return true;
    }
    while (count_ <= 56) {
      if (pos_ == end_) {
        if (count_ >= width) return true;
        pos_ = 0;
        end_ = sour_.Read(buffer_, kBufferSize);
        if (end_ == 0) return false;
        readAnything_ = true;
        if (end_ >= 8) return Fill(width);
      }
      bits_ |= static_cast<uint64_t>(buffer_[pos_++]) << count_;
      count_ += 8;
    }
    return true;
  }

  Stream& sour_;
  uint8_t* buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
  bool readAnything_ = false;
};

// The decoded bytes: written into the window at Room(), which always has space for the longest string the
// decoder can expand (and a copy chunk beyond it), and handed to the stream when the window is full.
class Window {
 public:
  Window(uint8_t* bytes, Stream& dest) : bytes_(bytes), dest_(dest) {}

  uint8_t* Room() { return bytes_ + used_; }
  int64_t Position() const { return base_ + static_cast<int64_t>(used_); }

  // The bytes of an earlier output position, or null when they have left the window.
  const uint8_t* At(int64_t position) const {
    return position >= base_ ? bytes_ + (position - base_) : nullptr;
  }

  // Takes n bytes written at Room(); false once the stream has taken fewer bytes than offered.
  bool Advance(size_t n) {
    used_ += n;
    return used_ < kWindowSize || Slide();
  }

  bool Flush() {
    const uint8_t* const waiting = bytes_ + flushed_;
    const size_t offered = used_ - flushed_;
    flushed_ = used_;
    return offered == 0 || dest_.Write(waiting, offered) == offered;
  }

 private:
  // Writes out what waits and keeps the newest bytes for later copies.
  bool Slide() {
    if (!Flush()) return false;
    const size_t keep = std::min(kWindowKeep, used_);
    std::memmove(bytes_, bytes_ + used_ - keep, keep);
    base_ += static_cast<int64_t>(used_ - keep);
    used_ = flushed_ = keep;
    return true;
  }

  uint8_t* bytes_;
  Stream& dest_;
  size_t used_ = 0;
  size_t flushed_ = 0;
  int64_t base_ = 0;  // the output position of bytes_[0]
};

// Copies n bytes from an earlier place of the window (which ends at or before to) in chunks, writing at most a
// chunk beyond n. A string that ends less than a chunk before `to` makes a chunk's tail overlap what it writes
// (bytes beyond n, overwritten later): memmove keeps that defined at the cost of memcpy for a fixed size.
inline void CopyEarlier(uint8_t* to, const uint8_t* from, size_t n) {
  for (size_t done = 0; done < n; done += kCopyChunk) std::memmove(to + done, from + done, kCopyChunk);
}

// The decoder's dictionary over the workspace's memory.
class Decoder {
 public:
  explicit Decoder(TLzwWorkspace::TDecoderMemory& m) : m_(m) {}

  uint32_t next = kFirstFree;

  bool Defined(uint32_t code) const { return code >= kFirstFree && code < next; }

  // The length of the string of code when it is known, else 0.
  uint32_t KnownLength(uint32_t code) const {
    if (code <= 255) return 1;
    return Defined(code) ? m_.length[code] : 0;
  }

  int64_t Where(uint32_t code) const { return m_.where[code]; }

  // Writes the string of a code of known length so that it ends at end, from the dictionary.
  void Spell(uint32_t code, uint8_t* end) const {
    while (code > 255) {
      const uint32_t e = m_.entry[code];
      *--end = static_cast<uint8_t>(e);
      code = e >> 8;
    }
    *--end = static_cast<uint8_t>(code);
  }

  // Pushes the string of code below stack[top], last byte first; returns the new top, or -1 when the walk would
  // overflow the stack or meets a code outside the dictionary.
  int Walk(uint32_t code, int top) const {
    while (code > 255) {
      if (top == 0 || !Defined(code)) return -1;
      const uint32_t e = m_.entry[code];
      m_.stack[--top] = static_cast<uint8_t>(e);
      code = e >> 8;
    }
    if (top == 0) return -1;
    m_.stack[--top] = static_cast<uint8_t>(code);
    return top;
  }

  uint8_t* Stack() const { return m_.stack; }

  // Defines the next code as the previous string, written at previousWhere, and the current string's first byte.
  void Define(uint32_t previous, int64_t previousWhere, uint8_t firstByte) {
    const uint32_t prefixLength = KnownLength(previous);
    m_.entry[next] = previous << 8 | firstByte;
    m_.length[next] = static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1);
    m_.where[next] = previousWhere;
    ++next;
  }

 private:
  TLzwWorkspace::TDecoderMemory& m_;
};

// Writes the string of a code of known length n at room: copied from the window while its bytes are still
// there, else spelled out from the dictionary.
inline void WriteKnown(const Decoder& d, const Window& out, uint32_t code, size_t n, uint8_t* room) {
  if (code <= 255) {
    room[0] = static_cast<uint8_t>(code);
    return;
  }
  if (const uint8_t* from = out.At(d.Where(code))) {
    CopyEarlier(room, from, n);
    return;
  }
  d.Spell(code, room + n);
}

}  // namespace

int32_t Pack(Stream& Sour, Stream& Dest) {
  TLzwWorkspace work;
  return Pack(Sour, Dest, work);
}

int32_t UnPack(Stream& Sour, Stream& Dest) {
  TLzwWorkspace work;
  return UnPack(Sour, Dest, work);
}

int32_t Pack(Stream& Sour, Stream& Dest, TLzwWorkspace& Work) {
  TLzwWorkspace::TCoderMemory& m = Work.Coder();
  size_t n = Sour.Read(m.input, kBufferSize);
  if (n == 0) return PACK_OK;

  Coder coder(m, Dest);
  coder.Begin(m.input[0]);
  size_t from = 1;
  for (;;) {
    if (!coder.Feed(m.input + from, n - from)) return PACK_WRITE_ERROR;
    n = Sour.Read(m.input, kBufferSize);
    if (n == 0) break;
    from = 0;
  }
  return coder.End() ? PACK_OK : PACK_WRITE_ERROR;
}

int32_t UnPack(Stream& Sour, Stream& Dest, TLzwWorkspace& Work) {
  TLzwWorkspace::TDecoderMemory& m = Work.Decoder();
  BitReader in(m.input, Sour);
  Window out(m.window, Dest);
  Decoder d(m);

  uint32_t width = kMinWidth;
  uint32_t previous = 0;
  int64_t previousWhere = 0;
  uint8_t lastFirst = 0;
  bool started = false;  // a first code has been taken since the last (re)start
  int32_t result = PACK_OK;

  for (;;) {
    uint32_t code;
    if (!in.Get(width, code)) [[unlikely]] {
      result = PACK_FORMAT_ERROR;
      break;
    }
    if (code >= kEndCode && code <= kResetCode) [[unlikely]] {
      if (code == kEndCode) {
        in.ReturnUnused();
        break;
      }
      if (started && code == kWidenCode) {
        // A sound stream never widens past 12 bits.
        if (width == kMaxWidth) {
          result = PACK_FORMAT_ERROR;
          in.ReturnUnused();
          break;
        }
        ++width;
        continue;
      }
      if (started && code == kResetCode) {
        width = kMinWidth;
        d.next = kFirstFree;
        started = false;
        continue;
      }
    }
    if (!started) [[unlikely]] {
      previous = code;
      previousWhere = out.Position();
      lastFirst = static_cast<uint8_t>(code);
      started = true;
      *out.Room() = lastFirst;
      if (!out.Advance(1)) return PACK_WRITE_ERROR;
      continue;
    }

    // A code below the next one stands for its string; any other for the string being defined: the previous
    // string and its own first byte.
    const bool defined = code < d.next;
    uint8_t* const room = out.Room();
    size_t length;
    if (const uint32_t known = d.KnownLength(defined ? code : previous); known != 0) [[likely]] {
      if (defined) {
        WriteKnown(d, out, code, known, room);
        length = known;
      } else {
        // The previous string was written just before: copied from there.
        if (const uint8_t* from = out.At(previousWhere)) {
          CopyEarlier(room, from, known);
        } else {
          d.Spell(previous, room + known);
        }
        room[known] = lastFirst;
        length = known + 1;
      }
    } else {
      int top;
      if (defined) {
        top = d.Walk(code, kTableSize);
      } else {
        d.Stack()[kTableSize - 1] = lastFirst;
        top = d.Walk(previous, kTableSize - 1);
      }
      if (top < 0) {
        result = PACK_FORMAT_ERROR;
        in.ReturnUnused();
        break;
      }
      length = kTableSize - static_cast<size_t>(top);
      std::memcpy(room, d.Stack() + top, length);
    }
    lastFirst = room[0];
    if (d.next <= kMaxCode) d.Define(previous, previousWhere, lastFirst);
    previous = code;
    previousWhere = out.Position();
    if (!out.Advance(length)) return PACK_WRITE_ERROR;
  }

  if (!out.Flush()) return PACK_WRITE_ERROR;
  if (result == PACK_FORMAT_ERROR && !in.ReadAnything()) return PACK_OK;
  return result;
}
