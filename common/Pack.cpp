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
// The coder's output buffer, which it empties before each input buffer: room for what its loop writes from one input
// buffer without checking (at most 12 bits a byte, and a restart code), and for the eight-byte stores past the end.
constexpr size_t kOutputRoom = kBufferSize + kBufferSize / 2 + 1024;

// GCC's block vectoriser would pack the coder's counters into one vector register and spill it at every string;
// the coder's loop is faster with them in plain registers.
#if defined(__GNUC__) && !defined(__clang__)
#define T7_NO_SLP_VECTORIZE [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define T7_NO_SLP_VECTORIZE
#endif

// The coder's dictionary is a trie kept in a hash table by position: a string is known by the slot it occupies, and
// the search for the extension of the string in slot x by byte c starts at slot Step(x, c). A walk down the trie
// thus works out each next slot from the one before in two register operations and only checks what it finds there;
// the check is a branch the next byte need not wait for, where a table of codes would make every byte wait for a
// load. The table is sparse (65,536 slots for at most 3,837 strings), so nearly every string sits in the slot its
// search starts from, and the slot's check (its last byte and "here") proves the string: Step is a one-to-one map of
// the slots for each byte, so the slot and the byte give the prefix's slot back. A string pushed further on by
// another holds its byte and "displaced", and its prefix is told by the prefix slot kept for its code. The coder's
// output depends only on which strings it holds, not on where they are kept.
constexpr uint32_t kSlotCount = 1u << 16;
constexpr uint32_t kSlotMask = kSlotCount - 1;
constexpr uint16_t kEmpty = 0;
constexpr uint16_t kAtHome = 0x100;      // | byte: the string is in the slot its search starts from
constexpr uint16_t kDisplaced = 0x200;   // | byte: further on
constexpr uint16_t kSingleByte = 0x300;  // | byte: the 256 one-byte strings, in slots byte << 8, never searched for

// Spread out, so that the one-byte strings make no run of taken slots for a search to cross.
constexpr uint32_t SingleByteSlot(uint32_t c) { return c << 8; }

// Each byte's share of the slots its extensions start from (worked out while the byte waits for the slot before).
inline uint32_t ByteOffset(uint32_t c) { return (c * 2654435761u) >> 16; }

// Rotate, then add the byte's offset, in 16 bits. Both are one-to-one; neither an exclusive-or nor a sum of the
// offsets alone would do, as each gives every string with the same bytes in another order the same slot.
inline uint32_t Step(uint32_t slot, uint32_t c) {
  const uint32_t offset = ByteOffset(c);
#if defined(__x86_64__) && defined(__GNUC__)
  // Two 16-bit instructions whose result is the slot number as it stands (the upper bits stay 0), with no masking
  // between one byte and the next.
  asm("rolw $5, %w0\n\taddw %w1, %w0" : "+r"(slot) : "r"(offset));
  return slot;
#else
  return (((slot << 5) | (slot >> 11)) + offset) & kSlotMask;
#endif
}

// The decoder writes its output into a window that keeps what it wrote, so a string whose bytes are still in the
// window is copied from there; older strings are spelled out from the dictionary.
constexpr size_t kWindowSize = 256 * 1024;  // written out to the destination when this much is waiting
constexpr size_t kWindowKeep = 64 * 1024;   // kept for copying when the window is written out
constexpr size_t kCopyChunk = 16;
constexpr size_t kWindowRoom = kWindowSize + kTableSize + kCopyChunk;

}  // namespace

struct TLzwWorkspace::TCoderMemory {
  uint8_t input[kBufferSize];
  uint8_t output[kOutputRoom];
  uint16_t check[kSlotCount];           // kEmpty, or what the slot holds (above)
  uint16_t code[kSlotCount];            // the code of the string in each taken slot
  uint16_t prefixSlot[kMaxCode + 1];    // the slot of each code's prefix
  uint16_t slotOf[kMaxCode + 1];        // the slot of each code, for emptying the slots in use
  // Codes below this hold slots. The coder brings it up to date before any call to a stream, so that a call ended
  // by an exception leaves nothing the next one does not empty.
  uint32_t inUse = kFirstFree;

  TCoderMemory() {
    std::memset(check, 0, sizeof check);
    for (uint32_t c = 0; c < 256; ++c) {
      check[SingleByteSlot(c)] = static_cast<uint16_t>(kSingleByte | c);
      code[SingleByteSlot(c)] = static_cast<uint16_t>(c);
    }
  }

  void EmptySlots() {
    for (uint32_t taken = kFirstFree; taken < inUse; ++taken) check[slotOf[taken]] = kEmpty;
    inUse = kFirstFree;
  }

  // The slot of the extension of the string in `slot` by c when its search has found its first slot taken by
  // another string: found is true when the extension is held, else the slot is the first free one, where it goes.
  [[gnu::noinline]] uint32_t SearchFurther(uint32_t slot, uint32_t c, uint32_t from, bool& found) const {
    const uint32_t wanted = kDisplaced | c;
    for (uint32_t at = (from + 1) & kSlotMask;; at = (at + 1) & kSlotMask) {
      const uint32_t held = check[at];
      if (held == kEmpty || (held == wanted && prefixSlot[code[at]] == slot)) {
        found = held != kEmpty;
        return at;
      }
    }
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

  void Begin(uint8_t first) { slot_ = SingleByteSlot(first); }

  // Runs the coder over one buffer of input; false on a write failure. The state lives in locals here, so that
  // the loop keeps it in registers; it goes back to the members only around the rare steps kept out of line.
  T7_NO_SLP_VECTORIZE bool Feed(const uint8_t* p, size_t n) {
    if (bitPos_ >= 8 && !Flush()) return false;
    TLzwWorkspace::TCoderMemory* const m = &m_;  // a local, which the output's byte stores cannot be taken to change
    uint32_t slot = slot_;
    uint32_t next = next_;
    uint32_t width = width_;
    uint64_t bits = bits_;
    size_t bitPos = bitPos_;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t c = p[i];
      uint32_t at = Step(slot, c);
      uint32_t entry = kAtHome | c;  // what the slot holds when it is the extension's
      const uint32_t held = m->check[at];
      if (held == entry) [[likely]] {
        slot = at;
        continue;
      }
      if (held != kEmpty) {
        bool found;
        at = m->SearchFurther(slot, c, at, found);
        if (found) {
          slot = at;
          continue;
        }
        entry += kDisplaced - kAtHome;
      }
      // The string is not held: it becomes the next code, and the current string's code goes out.
      const uint32_t current = m->code[slot];
      const bool full = next > kMaxCode;
      if (!full) [[likely]] {
        m->check[at] = static_cast<uint16_t>(entry);
        m->code[at] = static_cast<uint16_t>(next);
        m->prefixSlot[next] = static_cast<uint16_t>(slot);
        m->slotOf[next] = static_cast<uint16_t>(at);
        ++next;
      }
      // current >= 2^width - 1: it needs a wider code first. The output has room without a check (kOutputRoom).
      if (((current + 1) >> width) != 0 || full) [[unlikely]] {
        m->inUse = next;
        next_ = next, width_ = width, bits_ = bits, bitPos_ = bitPos;
        if (!EmitAside(current, full)) return false;
        next = next_, width = width_, bits = bits_, bitPos = bitPos_;
      } else {
        const uint32_t waiting = bitPos & 7;
        bits |= static_cast<uint64_t>(current) << waiting;
        std::memcpy(m->output + (bitPos >> 3), &bits, 8);  // little-endian: lowest bits first
        bitPos += width;
        bits >>= (waiting + width) & ~7u;
      }
      slot = SingleByteSlot(entry & 0xFF);
    }
    slot_ = slot, next_ = next, width_ = width, bits_ = bits, bitPos_ = bitPos;
    m->inUse = next;
    return true;
  }

  bool End() {
    if (!Emit(m_.code[slot_]) || !Put(kEndCode)) return false;
    bitPos_ = (bitPos_ + 7) & ~size_t{7};  // the last byte goes out with its high bits 0
    return Flush();
  }

 private:
  // The rare cases of the loop above: a code that needs a wider width, a full dictionary (the restart code
  // follows the current string's code, and the coder starts again).
  [[gnu::noinline]] bool EmitAside(uint32_t code, bool full) {
    if (!Emit(code)) return false;
    if (!full) return true;
    if (!Put(kResetCode)) return false;
    m_.EmptySlots();
    next_ = kFirstFree;
    width_ = kMinWidth;
    return true;
  }

  // Widens first while the code is not below 2^width - 1, so 511 itself already goes out at 10 bits.
  bool Emit(uint32_t code) {
    while (((code + 1) >> width_) != 0 && width_ < kMaxWidth) {
      if (!Put(kWidenCode)) return false;
      ++width_;
    }
    return Put(code);
  }

  // Codes collect LSB first: bitPos_ bits are in the output buffer, the last bitPos_ & 7 of them still in bits_,
  // which is stored whole (eight bytes) after every code. False once the stream has taken fewer bytes than
  // offered; nothing more is written after that.
  bool Put(uint32_t code) {
    const uint32_t waiting = bitPos_ & 7;
    bits_ |= static_cast<uint64_t>(code) << waiting;
    std::memcpy(m_.output + (bitPos_ >> 3), &bits_, 8);
    bitPos_ += width_;
    bits_ >>= (waiting + width_) & ~7u;
    return bitPos_ < 8 * kBufferSize || Flush();
  }

  // Writes the whole bytes out; the bits of a partial byte stay waiting, at the start of the buffer.
  bool Flush() {
    const size_t offered = bitPos_ >> 3;
    bitPos_ &= 7;
    const bool written = offered == 0 || dest_.Write(m_.output, offered) == offered;
    m_.output[0] = static_cast<uint8_t>(bits_);
    return written;
  }

  TLzwWorkspace::TCoderMemory& m_;
  Stream& dest_;
  size_t bitPos_ = 0;
  uint64_t bits_ = 0;
  uint32_t width_ = kMinWidth;
  uint32_t next_ = kFirstFree;
  uint32_t slot_ = 0;  // the slot of the current string
};

// Copies n bytes from an earlier place of the window (which ends at or before to) in chunks, writing at most a
// chunk beyond n. A string that ends less than a chunk before `to` makes a chunk's tail overlap what it writes
// (bytes beyond n, overwritten later): memmove keeps that defined at the cost of memcpy for a fixed size.
inline void CopyEarlier(uint8_t* to, const uint8_t* from, size_t n) {
  for (size_t done = 0; done < n; done += kCopyChunk) std::memmove(to + done, from + done, kCopyChunk);
}

// Eight input bytes at once into the bit accumulator; the bits above the whole bytes taken are those of the next
// byte, which the next fill puts in the same places again.
inline void FillWord(const uint8_t* input, size_t& pos, uint64_t& bits, uint32_t& count) {
  uint64_t word;
  std::memcpy(&word, input + pos, 8);
  bits |= word << count;
  const uint32_t take = (63 - count) >> 3;
  pos += take;
  count += take * 8;
}

// The length of the string of code when it is known, else 0, with codes below next defined.
inline uint32_t KnownLength(const TLzwWorkspace::TDecoderMemory& m, uint32_t next, uint32_t code) {
  if (code <= 255) return 1;
  return code >= kFirstFree && code < next ? m.length[code] : 0;
}

// Defines code next as the previous string, written at previousWhere, and the current string's first byte.
inline void DefineNext(TLzwWorkspace::TDecoderMemory& m, uint32_t next, uint32_t previous, int64_t previousWhere,
                       uint8_t firstByte) {
  const uint32_t prefixLength = KnownLength(m, next, previous);
  m.entry[next] = previous << 8 | firstByte;
  m.length[next] = static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1);
  m.where[next] = previousWhere;
}

// The decoder. Codes are read LSB first from a buffer refilled from the stream as it empties; the decoded bytes
// are written into a window, which always has room for the longest string the decoder can expand (and a copy chunk
// beyond it), and which is handed to the stream when full. Its loop for plain codes keeps the state in locals (the
// window's byte stores cannot be taken to change them) and goes back to the members for anything else: control
// codes, the string being defined, strings that have left the window, refills from the stream, a full window.
class Decoder {
 public:
  Decoder(TLzwWorkspace::TDecoderMemory& m, Stream& sour, Stream& dest) : m_(m), sour_(sour), dest_(dest) {}

  int32_t Run() {
    for (;;) {
      if (started_ && !PlainCodes()) return PACK_WRITE_ERROR;
      const Step step = OneCode();
      if (step == Step::WriteFailed) return PACK_WRITE_ERROR;
      if (step == Step::Stop) break;
    }
    if (!Flush()) return PACK_WRITE_ERROR;
    if (result_ == PACK_FORMAT_ERROR && !readAnything_) return PACK_OK;
    return result_;
  }

 private:
  enum class Step { Go, Stop, WriteFailed };

  // Takes codes while they are bytes or strings still in the window; returns at the first other code, unread,
  // or when the input buffer needs the stream. False on a write failure.
  T7_NO_SLP_VECTORIZE bool PlainCodes() {
    TLzwWorkspace::TDecoderMemory* const m = &m_;
    uint64_t bits = bits_;
    uint32_t count = count_;
    size_t pos = pos_;
    const size_t end = end_;
    size_t used = used_;
    int64_t base = base_;
    uint32_t next = next_;
    const uint32_t width = width_;
    uint32_t previous = previous_;
    int64_t previousWhere = previousWhere_;
    uint8_t lastFirst = lastFirst_;
    bool written = true;
    for (;;) {
      if (count < width) {
        if (end - pos < 8) break;
        FillWord(m->input, pos, bits, count);
      }
      const uint32_t code = static_cast<uint32_t>(bits) & ((1u << width) - 1);
      uint8_t* const room = m->window + used;
      size_t length = 1;
      if (code <= 255) {
        room[0] = static_cast<uint8_t>(code);
      } else {
        if (code < kFirstFree || code >= next) break;
        length = m->length[code];
        const int64_t where = m->where[code];
        if (length == 0 || where < base) break;
        CopyEarlier(room, m->window + (where - base), length);
      }
      bits >>= width;
      count -= width;
      lastFirst = room[0];
      if (next <= kMaxCode) DefineNext(*m, next++, previous, previousWhere, lastFirst);
      previous = code;
      previousWhere = base + static_cast<int64_t>(used);
      used += length;
      if (used >= kWindowSize) [[unlikely]] {
        used_ = used;
        written = Slide();
        used = used_, base = base_;
        if (!written) break;
      }
    }
    bits_ = bits, count_ = count, pos_ = pos, used_ = used, base_ = base, next_ = next;
    previous_ = previous, previousWhere_ = previousWhere, lastFirst_ = lastFirst;
    return written;
  }

  // One code, whatever it is.
  Step OneCode() {
    uint32_t code;
    if (!Get(code)) {
      result_ = PACK_FORMAT_ERROR;
      return Step::Stop;
    }
    if (code >= kEndCode && code <= kResetCode) {
      if (code == kEndCode) {
        ReturnUnused();
        return Step::Stop;
      }
      if (started_ && code == kWidenCode) {
        // A sound stream never widens past 12 bits.
        if (width_ == kMaxWidth) {
          result_ = PACK_FORMAT_ERROR;
          ReturnUnused();
          return Step::Stop;
        }
        ++width_;
        return Step::Go;
      }
      if (started_ && code == kResetCode) {
        width_ = kMinWidth;
        next_ = kFirstFree;
        started_ = false;
        return Step::Go;
      }
    }
    if (!started_) {
      previous_ = code;
      previousWhere_ = Position();
      lastFirst_ = static_cast<uint8_t>(code);
      started_ = true;
      *Room() = lastFirst_;
      return Advance(1) ? Step::Go : Step::WriteFailed;
    }

    // A code below the next one stands for its string; any other for the string being defined: the previous
    // string and its own first byte.
    const bool defined = code < next_;
    uint8_t* const room = Room();
    size_t length;
    if (const uint32_t known = KnownLength(m_, next_, defined ? code : previous_); known != 0) {
      if (defined) {
        WriteKnown(code, known, room);
        length = known;
      } else {
        // The previous string was written just before: copied from there.
        if (const uint8_t* from = At(previousWhere_)) {
          CopyEarlier(room, from, known);
        } else {
          Spell(previous_, room + known);
        }
        room[known] = lastFirst_;
        length = known + 1;
      }
    } else {
      int top;
      if (defined) {
        top = Walk(code, kTableSize);
      } else {
        m_.stack[kTableSize - 1] = lastFirst_;
        top = Walk(previous_, kTableSize - 1);
      }
      if (top < 0) {
        result_ = PACK_FORMAT_ERROR;
        ReturnUnused();
        return Step::Stop;
      }
      length = kTableSize - static_cast<size_t>(top);
      std::memcpy(room, m_.stack + top, length);
    }
    lastFirst_ = room[0];
    if (next_ <= kMaxCode) DefineNext(m_, next_++, previous_, previousWhere_, lastFirst_);
    previous_ = code;
    previousWhere_ = Position();
    return Advance(length) ? Step::Go : Step::WriteFailed;
  }

  // The input. False when it ends before the code is whole.
  bool Get(uint32_t& code) {
    if (count_ < width_ && !Fill()) return false;
    code = static_cast<uint32_t>(bits_) & ((1u << width_) - 1);
    bits_ >>= width_;
    count_ -= width_;
    return true;
  }

  bool Fill() {
    if (end_ - pos_ >= 8) {
      FillWord(m_.input, pos_, bits_, count_);
      return true;
    }
    while (count_ <= 56) {
      if (pos_ == end_) {
        if (count_ >= width_) return true;
        pos_ = 0;
        end_ = sour_.Read(m_.input, kBufferSize);
        if (end_ == 0) return false;
        readAnything_ = true;
        if (end_ >= 8) return Fill();
      }
      bits_ |= static_cast<uint64_t>(m_.input[pos_++]) << count_;
      count_ += 8;
    }
    return true;
  }

  // Gives back to the stream the bytes read ahead of the last code, where it can step back.
  void ReturnUnused() {
    const int64_t unused = static_cast<int64_t>(end_ - pos_) + count_ / 8;
    if (unused > 0 && sour_.CanSeek()) sour_.Seek(-unused, SeekOrigin::Current);
  }

  // The window.
  uint8_t* Room() { return m_.window + used_; }
  int64_t Position() const { return base_ + static_cast<int64_t>(used_); }

  // The bytes of an earlier output position, or null when they have left the window.
  const uint8_t* At(int64_t position) const {
    return position >= base_ ? m_.window + (position - base_) : nullptr;
  }

  // Takes n bytes written at Room(); false once the stream has taken fewer bytes than offered.
  bool Advance(size_t n) {
    used_ += n;
    return used_ < kWindowSize || Slide();
  }

  bool Flush() {
    const uint8_t* const waiting = m_.window + flushed_;
    const size_t offered = used_ - flushed_;
    flushed_ = used_;
    return offered == 0 || dest_.Write(waiting, offered) == offered;
  }

  // Writes out what waits and keeps the newest bytes for later copies.
  bool Slide() {
    if (!Flush()) return false;
    const size_t keep = std::min(kWindowKeep, used_);
    std::memmove(m_.window, m_.window + used_ - keep, keep);
    base_ += static_cast<int64_t>(used_ - keep);
    used_ = flushed_ = keep;
    return true;
  }

  // The dictionary.
  bool Defined(uint32_t code) const { return code >= kFirstFree && code < next_; }

  // Writes the string of a code of known length n at room: copied from the window while its bytes are still
  // there, else spelled out from the dictionary.
  void WriteKnown(uint32_t code, size_t n, uint8_t* room) const {
    if (code <= 255) {
      room[0] = static_cast<uint8_t>(code);
      return;
    }
    if (const uint8_t* from = At(m_.where[code])) {
      CopyEarlier(room, from, n);
      return;
    }
    Spell(code, room + n);
  }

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

  TLzwWorkspace::TDecoderMemory& m_;
  Stream& sour_;
  Stream& dest_;
  // input
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
  bool readAnything_ = false;
  // window
  size_t used_ = 0;
  size_t flushed_ = 0;
  int64_t base_ = 0;  // the output position of the window's first byte
  // codes
  uint32_t next_ = kFirstFree;
  uint32_t width_ = kMinWidth;
  uint32_t previous_ = 0;
  int64_t previousWhere_ = 0;
  uint8_t lastFirst_ = 0;
  bool started_ = false;  // a first code has been taken since the last (re)start
  int32_t result_ = PACK_OK;
};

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
  for (size_t from = 1;; from = 0) {
    if (!coder.Feed(m.input + from, n - from)) return PACK_WRITE_ERROR;
    n = Sour.Read(m.input, kBufferSize);
    if (n == 0) break;
  }
  return coder.End() ? PACK_OK : PACK_WRITE_ERROR;
}

int32_t UnPack(Stream& Sour, Stream& Dest, TLzwWorkspace& Work) {
  return Decoder(Work.Decoder(), Sour, Dest).Run();
}
