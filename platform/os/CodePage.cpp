// iconv, wrapped once: whole-text conversions that never fail half-way on a bad byte.
#include "platform/os/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace os {
namespace {

// iconv descriptors are not shared between threads; each thread keeps the ones it opened.
class DescriptorCache {
 public:
  // Closes each descriptor this thread opened when the thread's cache is destroyed at thread exit.
  ~DescriptorCache() {
    for (auto& [key, cd] : cache_) iconv_close(cd);
  }
  // The key is the pair of names exactly as given, so "CP1251" and "cp1251" open two descriptors;
  // an unknown pair throws CodePageError and nothing is cached for it.
  iconv_t Get(const std::string& to, const std::string& from) {
    auto key = std::make_pair(to, from);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      // A cached descriptor may keep shift state from an earlier conversion that stopped on an
      // error; resetting it keeps one call's state out of the next.
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return it->second;
    }
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw CodePageError("Unknown code page conversion " + from + " to " + to);
    cache_.emplace(std::move(key), cd);
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> cache_;
};

// thread_local gives each thread its own cache, so a descriptor is never used by two threads at
// once and needs no lock.
thread_local DescriptorCache t_cache;

// Converts `in`; at a sequence iconv rejects, `skip` tells how many input bytes to pass over and `replacement` is
// written in the target encoding instead.
template <typename SkipFn>
std::string Convert(const std::string& to, const std::string& from, std::string_view in,
                    std::string_view replacement, SkipFn skip) {
  iconv_t cd = t_cache.Get(to, from);
  std::string out;
  // Starts at four output bytes per input byte plus slack; E2BIG grows the buffer further, so this
  // guess only saves reallocations.
  out.resize(in.size() * 4 + 16);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  size_t used = 0;
  while (true) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    // With no input left, the flush form writes any pending shift sequence; an empty input goes
    // straight to it and comes back as an empty string.
    const size_t r = inLeft ? iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    // used is recomputed from outLeft because iconv moves outPtr itself; a resize keeps the
    // written prefix, so the next pass resumes at out.data() + used.
    used = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    // Output full: inPtr and inLeft already point past what was converted, so growing the buffer
    // and calling again continues where it stopped.
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // EILSEQ (bad or unmappable sequence) or EINVAL (cut short at the end).
    if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
    std::memcpy(out.data() + used, replacement.data(), replacement.size());
    used += replacement.size();
    const size_t offset = static_cast<size_t>(inPtr - in.data());
    // EINVAL means the input ends inside a sequence, so all remaining bytes go behind one
    // replacement; otherwise skip decides, capped at inLeft. Example: FromUtf8("a\xC3", ...)
    // converts 'a', hits EINVAL, writes "?" and drops the last byte, giving "a?".
    const size_t n = errno == EINVAL ? inLeft : std::min(inLeft, skip(in, offset));
    inPtr += n;
    inLeft -= n;
    if (inLeft == 0) break;
  }
  out.resize(used);
  return out;
}

// In a single-byte code page one rejected byte is one undefined character, and each becomes one
// replacement.
size_t SkipOneByte(std::string_view, size_t) { return 1; }
// Passes over a whole well-formed sequence the target cannot hold, so a three-byte character gives
// one '?', not three; malformed input is passed one byte at a time.
size_t SkipOneUtf8(std::string_view in, size_t at) {
  const size_t len = Utf8SequenceLength(in, at);
  return len ? len : 1;
}
// Passes over one two-byte code unit for each rejected sequence.
size_t SkipOneUnit(std::string_view, size_t) { return 2; }

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr char16_t kUtf16Replacement = 0xFFFD;
// char16_t text is kept in the machine's own byte order.
const std::string kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

}  // namespace

// Only well-formed UTF-8 counts: lead bytes below 0xC2 other than ASCII, and 0xF5 to 0xFF, never
// start a sequence. Example: "\xE0\x80\x80" passes the continuation check, but 0x80 < 0xA0 marks
// it overlong, so 0.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) len = 3;
  else if (c >= 0xF0 && c <= 0xF4) len = 4;
  else return 0;
  // A sequence cut short by the end returns 0 before anything past the string is read; it also
  // makes s[i + 1] below readable, since len is at least 2 here.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
  if (c == 0xED && c1 > 0x9F) return 0;  // surrogate half
  if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
  if (c == 0xF4 && c1 > 0x8F) return 0;  // beyond U+10FFFF
  return len;
}

// An empty text is valid.
bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A malformed byte counts as one character, so the loop always advances; maxChars 0 gives "".
// Example: "añb" with maxChars 2 steps i to 1, then 3, and returns the three bytes "añ".
std::string CutUtf8(std::string_view utf8, std::size_t maxChars) {
  size_t i = 0;
  for (size_t chars = 0; i < utf8.size() && chars < maxChars; ++chars) {
    const size_t len = Utf8SequenceLength(utf8, i);
    i += len ? len : 1;
  }
  return std::string(utf8.substr(0, i));
}

std::string ToUtf8(std::string_view bytes, const std::string& codePage) {
  return Convert("UTF-8", codePage, bytes, kUtf8Replacement, SkipOneByte);
}

std::string FromUtf8(std::string_view utf8, const std::string& codePage) {
  // "?" is written unconverted, so it lands as the ASCII byte in the target text.
  return Convert(codePage, "UTF-8", utf8, "?", SkipOneUtf8);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // The replacement's two bytes are read from a char16_t in the machine's byte order, which is the
  // order kUtf16 names.
  const std::string_view replacement(reinterpret_cast<const char*>(&kUtf16Replacement), 2);
  const std::string bytes = Convert(kUtf16, "UTF-8", utf8, replacement, SkipOneUtf8);
  // The byte count is halved into code units; the copy fills each char16_t from two bytes in
  // native order.
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  // The code units are viewed as bytes in native order, which kUtf16 names, so no byte swapping is
  // needed.
  const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
  return Convert("UTF-8", kUtf16, bytes, kUtf8Replacement, SkipOneUnit);
}

}  // namespace os
