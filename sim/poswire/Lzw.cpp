// LZW packing and unpacking of transport bodies and packed pictures.
#include "sim/poswire/Lzw.h"

#include <array>
#include <memory>

namespace poswire {

namespace {

// Codes 256 to 258 are controls; dictionary strings take 259 to 4095, the most that 12 bits can
// carry.
constexpr std::uint32_t kEnd = 256;
constexpr std::uint32_t kWiden = 257;
constexpr std::uint32_t kRestart = 258;
constexpr std::uint32_t kFirstString = 259;
constexpr std::uint32_t kLastString = 4095;
constexpr std::uint32_t kMaxWidth = 12;
constexpr std::size_t kSlots = 5021;  // the coder's hash table, a prime
// Stepping by 2048 modulo the prime 5021 reaches every slot, and at most 3837 strings (259 to
// 4095) are stored, so a probe always ends at its string or at an empty slot.
constexpr std::size_t kProbeStep = 2048;
constexpr std::size_t kLongestString = 5021;

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Bits go out least significant first; fewer than 8 bits are pending between calls, so with
  // widths up to 12 bits_ never holds more than 19. Example: Put(0x141, 9) on an empty writer
  // writes byte 0x41 and keeps one bit, set to 1.
  void Put(std::uint32_t code, std::uint32_t width) {
    bits_ |= code << count_;
    count_ += width;
    while (count_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    // The last partial byte goes out with zero high bits.
    if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint32_t bits_ = 0;
  std::uint32_t count_ = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
  // Returns false, leaving code unchanged, when the input ends before width bits are there; bytes
  // are fetched only when needed, so Used stops at the byte holding the last code's final bit.
  bool Get(std::uint32_t width, std::uint32_t& code) {
    while (count_ < width) {
      if (at_ >= in_.size()) return false;
      bits_ |= static_cast<std::uint32_t>(in_[at_++]) << count_;
      count_ += 8;
    }
    code = bits_ & ((1u << width) - 1);
    bits_ >>= width;
    count_ -= width;
    return true;
  }
  std::size_t Used() const { return at_; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  std::uint32_t bits_ = 0;
  std::uint32_t count_ = 0;
};

class Packer {
 public:
  explicit Packer(std::vector<std::uint8_t>& out) : writer_(out) { Restart(); }

  // Goes back to 9-bit codes and an empty table; the decoder does the same on code 258.
  void Restart() {
    width_ = 9;
    limit_ = 511;
    next_ = kFirstString;
    for (Slot& s : slots_) s.code = -1;
  }

  // The slot that holds (prefix, byte), or the empty slot where it would go.
  std::size_t Find(std::uint32_t prefix, std::uint8_t byte) const {
    // Example: prefix 65 and byte 66 give (65 ^ 1056) % 5021 = 1121.
    std::size_t i = (prefix ^ (static_cast<std::uint32_t>(byte) << 4)) % kSlots;
    while (slots_[i].code >= 0 && (slots_[i].prefix != prefix || slots_[i].byte != byte)) i = (i + kProbeStep) % kSlots;
    return i;
  }

  void Emit(std::uint32_t code) {
    // A code of limit_ or more is preceded by 257 at the old width; for example, code 511 at width
    // 9 gets a 257 first and then goes out in 10 bits. Widening stops at 12 bits.
    while (code >= limit_ && width_ < kMaxWidth) {
      writer_.Put(kWiden, width_);
      ++width_;
      limit_ = (1u << width_) - 1;
    }
    writer_.Put(code, width_);
  }

  void Run(std::span<const std::uint8_t> plain) {
    // Needs at least one byte; LzwPack returns early on empty input.
    std::uint32_t current = plain[0];
    for (std::size_t k = 1; k < plain.size(); ++k) {
      const std::uint8_t c = plain[k];
      const std::size_t i = Find(current, c);
      if (slots_[i].code >= 0) {
        current = static_cast<std::uint32_t>(slots_[i].code);
        continue;
      }
      // A new pair is stored only while codes remain; when none remain, the current string is
      // still emitted, followed by 258 and a restart, and packing goes on from the byte that did
      // not match.
      const bool full = next_ > kLastString;
      if (!full) slots_[i] = {static_cast<std::int32_t>(next_++), current, c};
      Emit(current);
      current = c;
      if (full) {
        writer_.Put(kRestart, width_);
        Restart();
      }
    }
    // The pending string, then 256, then the partial last byte end the output.
    Emit(current);
    writer_.Put(kEnd, width_);
    writer_.Flush();
  }

 private:
  struct Slot {
    std::int32_t code = -1;
    std::uint32_t prefix = 0;
    std::uint8_t byte = 0;
  };
  BitWriter writer_;
  std::array<Slot, kSlots> slots_{};
  std::uint32_t width_ = 9;
  std::uint32_t limit_ = 511;
  std::uint32_t next_ = kFirstString;
};

struct Entry {
  std::uint32_t prefix = 0;
  std::uint8_t byte = 0;
  bool defined = false;
};

}  // namespace

std::vector<std::uint8_t> LzwPack(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out;
  if (plain.empty()) return out;
  out.reserve(plain.size() / 2 + 16);
  // The packer's 5021-slot table takes about 60 KB, so the packer is built on the heap instead of
  // the stack.
  auto packer = std::make_unique<Packer>(out);
  packer->Run(plain);
  return out;
}

LzwStatus LzwUnpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plain, std::size_t* used) {
  BitReader reader(packed);
  // Indexed by code; entries below 259 are never defined, so only stored strings resolve through
  // it.
  std::vector<Entry> dictionary(kLastString + 1);
  std::vector<std::uint8_t> stack;
  stack.reserve(kLongestString);
  std::uint32_t width = 9;
  std::uint32_t next = kFirstString;
  std::uint32_t previous = 0;
  std::uint8_t firstByte = 0;

  const auto finish = [&](LzwStatus status) {
    if (used != nullptr) *used = reader.Used();
    return status;
  };
  // The bytes of a string, last first, onto the stack; false for a chain that leads nowhere or runs too long.
  const auto pushString = [&](std::uint32_t code) {
    while (code > 255) {
      // Rejects control codes, codes past 4095, entries not yet defined, and chains that would
      // exceed kLongestString bytes.
      if (code <= kRestart || code > kLastString || !dictionary[code].defined || stack.size() >= kLongestString)
        return false;
      stack.push_back(dictionary[code].byte);
      code = dictionary[code].prefix;
    }
    if (stack.size() >= kLongestString) return false;
    stack.push_back(static_cast<std::uint8_t>(code));
    return true;
  };
  // A first code, at the start and after each restart; false at the end code.
  const auto startWith = [&](std::uint32_t code) {
    width = 9;
    next = kFirstString;
    for (Entry& e : dictionary) e.defined = false;
    previous = code;
    firstByte = static_cast<std::uint8_t>(code);
    plain.push_back(firstByte);
  };

  std::uint32_t code = 0;
  // An empty input is Ok and decodes nothing, but a non-empty input too short for one code is
  // Malformed.
  if (!reader.Get(width, code)) return finish(packed.empty() ? LzwStatus::Ok : LzwStatus::Malformed);
  if (code == kEnd) return finish(LzwStatus::Ok);
  startWith(code);
  for (;;) {
    if (!reader.Get(width, code)) return finish(LzwStatus::Malformed);
    if (code == kEnd) return finish(LzwStatus::Ok);
    if (code == kWiden) {
      if (width == kMaxWidth) return finish(LzwStatus::Malformed);
      ++width;
      continue;
    }
    if (code == kRestart) {
      // After a restart, the next code is read at 9 bits whatever the current width.
      if (!reader.Get(9, code)) return finish(LzwStatus::Malformed);
      if (code == kEnd) return finish(LzwStatus::Ok);
      startWith(code);
      continue;
    }
    stack.clear();
    // A code below next is already in the table; otherwise it is the string being defined right
    // now, the previous string plus its own first byte, so firstByte is pushed first to come out
    // last.
    if (code < next) {
      if (!pushString(code)) return finish(LzwStatus::Malformed);
    } else {
      stack.push_back(firstByte);
      if (!pushString(previous)) return finish(LzwStatus::Malformed);
    }
    // The stack holds the string with its last byte first, so its top is the first byte, and
    // appending it in reverse writes the string in order.
    firstByte = stack.back();
    plain.insert(plain.end(), stack.rbegin(), stack.rend());
    // Completes the previous string with this string's first byte, one code behind the packer; no
    // entry is added once 4095 is used, until a restart.
    if (next <= kLastString) dictionary[next++] = {previous, firstByte, true};
    previous = code;
  }
}

}  // namespace poswire
