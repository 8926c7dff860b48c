// UTF-8, the language's single-byte code page, the answer line readers and the small number and time helpers of the
// handheld. The UTF-8 rules are the handheld's own (three bytes for every lead byte with its 0x20 bit set, 16-bit
// characters), so texts decode here exactly as the handheld always decoded them.
#include "client/core/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/Strings.h"
#include "platform/os/CodePage.h"

namespace {

// Language slots run from 0 to 14; Slots() holds one table for each, and CurrentSlot gives null
// for any other slot number.
constexpr int kSlots = 15;
constexpr char16_t kQuestion = u'?';

// ByteFallback sets what an unlisted byte above 127 reads as: '?' or the character of the same
// value. WideFallback sets what an unlisted character above 127 writes as: '?' or its low 8 bits.
enum class ByteFallback { kQuestion, kOwnValue };
enum class WideFallback { kQuestion, kLowByte };

// One slot's code page: every byte's character, and the characters above 127 that have a byte of their own.
struct SlotTable {
  // Indexed by byte. SlotBuilder's constructor fills all 256 places before any entry is set.
  char16_t toWide[256] = {};
  std::vector<std::pair<char16_t, unsigned char>> toByte;  // sorted by character
  WideFallback wideFallback = WideFallback::kQuestion;
};

// The byte of `ch` in a DOS code page ("CP850", "CP852", "CP866"), found through iconv; 0 when it has none.
unsigned char PositionIn(const char* codePage, char16_t ch) {
  static std::vector<std::pair<std::string, std::u16string>> pages;  // built under the table's static init
  // Each code page is converted once and kept here by name, so later lookups reuse its stored
  // characters.
  auto found = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == codePage; });
  if (found == pages.end()) {
    std::string upper;
    for (int b = 128; b < 256; ++b) upper.push_back(static_cast<char>(b));
    // The bytes 128..255 are decoded through the code page, so the unit at index i is the
    // character of byte 128 + i.
    pages.emplace_back(codePage, os::Utf8ToUtf16(os::ToUtf8(upper, codePage)));
    found = pages.end() - 1;
  }
  const std::size_t at = found->second.find(ch);
  // find gives the first match, so a match at index 5 gives byte 133. No match, or a match past
  // the 128th unit, gives 0, which Positions skips.
  return at == std::u16string::npos || at >= 128 ? 0 : static_cast<unsigned char>(128 + at);
}

class SlotBuilder {
 public:
  // Bytes below 128 always read as themselves. Bytes above 127 follow byteFallback until ToWide or
  // Both overrides them.
  SlotBuilder(SlotTable& table, ByteFallback byteFallback, WideFallback wideFallback) : m_table(table) {
    for (int b = 0; b < 256; ++b)
      table.toWide[b] = b < 128 || byteFallback == ByteFallback::kOwnValue ? static_cast<char16_t>(b) : kQuestion;
    table.wideFallback = wideFallback;
  }
  // Sorting here gives WideToDevice's lower_bound the order it needs. Pairs sort by character and
  // then by byte, so when one character was given two bytes, std::unique keeps the smaller byte.
  ~SlotBuilder() {
    std::sort(m_table.toByte.begin(), m_table.toByte.end());
    m_table.toByte.erase(std::unique(m_table.toByte.begin(), m_table.toByte.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         m_table.toByte.end());
  }
  // A later call for the same byte replaces its character, so a Both after Positions wins on the
  // reading side.
  void Both(char16_t ch, unsigned char b) {
    ToWide(b, ch);
    ToByte(ch, b);
  }
  void ToWide(unsigned char b, char16_t ch) { m_table.toWide[b] = ch; }
  void ToByte(char16_t ch, unsigned char b) { m_table.toByte.emplace_back(ch, b); }
  // Every character of `chars` at its position in the DOS code page, both ways.
  void Positions(const char* codePage, std::u16string_view chars) {
    for (char16_t ch : chars)
      if (const unsigned char b = PositionIn(codePage, ch)) Both(ch, b);
  }

 private:
  SlotTable& m_table;
};

// Bytes 128..175 read as U+0410..U+043F and bytes 224..239 as U+0440..U+044F; for example, byte
// 130 reads as U+0412.
void BuildCyrillicToWide(SlotBuilder& s) {
  for (int i = 0; i < 48; ++i) s.ToWide(static_cast<unsigned char>(128 + i), static_cast<char16_t>(0x410 + i));
  for (int i = 0; i < 16; ++i) s.ToWide(static_cast<unsigned char>(224 + i), static_cast<char16_t>(0x440 + i));
  s.ToWide(240, u'Ё');
  s.ToWide(241, u'ё');
}

std::vector<SlotTable> BuildSlots() {
  std::vector<SlotTable> slots(kSlots);
  using B = ByteFallback;
  using W = WideFallback;
  // Slots 0 and 1 get the same table. On the writing side, U+0410..U+044F map onto bytes 192..255
  // (U+0410 to 192, U+044F to 255), a list kept apart from the reading side set just above.
  for (int slot : {0, 1}) {
    SlotBuilder s(slots[slot], B::kQuestion, W::kQuestion);
    BuildCyrillicToWide(s);
    for (int i = 0; i < 64; ++i) s.ToByte(static_cast<char16_t>(0x410 + i), static_cast<unsigned char>(192 + i));
    s.ToByte(u'Ё', 168);
    s.ToByte(u'ё', 184);
  }
  {
    SlotBuilder s(slots[2], B::kQuestion, W::kQuestion);
    s.Positions("CP850", u"ÇüéàçèïÉòÜáíóúñÑªº¿®ÁÀ©ÈÍÏÓÒÚ·");
    s.Both(u'¡', 170);
    s.Both(u'¬', 213);
  }
  {
    SlotBuilder s(slots[3], B::kQuestion, W::kQuestion);
    // Same reading side as slots 0 and 1 plus four more bytes. No character gets a byte, so every
    // character above 127 writes as '?'.
    BuildCyrillicToWide(s);
    s.ToWide(242, u'Є');
    s.ToWide(243, u'є');
    s.ToWide(244, u'Ї');
    s.ToWide(245, u'ї');
  }
  {
    SlotBuilder s(slots[4], B::kOwnValue, W::kQuestion);
    const char16_t* chars = u"ĄąČčĘęĖėĮįŠšŲųŪūŽž";
    const unsigned char bytes[] = {220, 221, 222, 223, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253};
    // Characters and bytes pair by position, 18 of each.
    for (int i = 0; i < 18; ++i) s.Both(chars[i], bytes[i]);
  }
  {
    SlotBuilder s(slots[5], B::kOwnValue, W::kQuestion);
    const char16_t* chars = u"ĀņāŠčČģĪīūŪĒēĢķĶļĻžŽŅš";
    const unsigned char bytes[] = {181, 183, 198, 208, 210, 211, 214, 215, 216, 221, 222,
                                   240, 241, 242, 243, 244, 245, 246, 247, 248, 252, 253};
    for (int i = 0; i < 22; ++i) s.Both(chars[i], bytes[i]);
  }
  {
    SlotBuilder s(slots[6], B::kOwnValue, W::kQuestion);
    s.Positions("CP852", u"üäÄöÖÜŽžŠš");
    s.Both(u'Õ', 226);
    s.Both(u'õ', 147);
  }
  // A temporary builder: its destructor runs at the end of this statement, so the list is sorted
  // before the next slot is built.
  SlotBuilder(slots[7], B::kOwnValue, W::kQuestion).Positions("CP852", u"üéŐőÉöÖÜáíóúÁÍÓÚŰű");
  SlotBuilder(slots[8], B::kOwnValue, W::kQuestion).Positions("CP852", u"éůÉŤťčáíóúŽžČÁĚĎďŇÍěŮÓňŠšÚýÝŘř");
  SlotBuilder(slots[9], B::kOwnValue, W::kQuestion).Positions("CP852", u"ćłŹĆŚśŁóĄąĘęźŻżÓŃń");
  SlotBuilder(slots[10], B::kOwnValue, W::kQuestion).Positions("CP852", u"âîşÂŞĂăÎŢţ");
  SlotBuilder(slots[11], B::kOwnValue, W::kQuestion).Positions("CP850", u"ÇüéäàçêëèïîÄÉôöûùÖÜÀÊËÈÎÏÔÛÙ");
  { SlotBuilder s(slots[12], B::kQuestion, W::kLowByte); }
  SlotBuilder(slots[13], B::kOwnValue, W::kLowByte).Positions("CP852", u"ćĆčŽžČđĐŠš");
  {
    SlotBuilder s(slots[14], B::kOwnValue, W::kLowByte);
    s.Positions("CP850", u"üäÄöÖÜß");
    // Both replaces the character that Positions may have given byte 228, and it gives U+0084 the
    // byte 228.
    s.Both(static_cast<char16_t>(0x84), 228);
  }
  return slots;
}

const std::vector<SlotTable>& Slots() {
  // Built once on first use as a function-local static, and shared by every later lookup.
  static const std::vector<SlotTable> slots = BuildSlots();
  return slots;
}

const SlotTable* CurrentSlot() {
  // The slot is read on every call, so a change of language takes effect at the next conversion.
  const int slot = GetLanguageSlot();
  return slot >= 0 && slot < kSlots ? &Slots()[static_cast<std::size_t>(slot)] : nullptr;
}

// Line n (from 1) of an answer into dest, at most `limit` bytes.
char* GetLineLimited(const char* text, int n, char* dest, int limit) {
  // Emptied before the checks, so dest reads empty whenever null is returned.
  dest[0] = 0;
  if (!text || n < 1) return nullptr;
  const char* p = text;
  for (int line = 1; line < n; ++line) {
    while (*p && *p != '\n' && *p != '\r') ++p;
    if (*p != '\n') return nullptr;  // the answer ends before line n
    ++p;
  }
  int length = 0;
  while (p[length] && p[length] != '\n' && p[length] != '\r') ++length;
  if (p[length] != '\n') return nullptr;
  // dest needs limit + 1 bytes; a 50-character line with limit 40 keeps its first 40.
  const int copied = std::min(length, limit);
  std::memcpy(dest, p, static_cast<std::size_t>(copied));
  dest[copied] = 0;
  return dest;
}

}  // namespace

char16_t DeviceToWide(unsigned char byte) {
  const SlotTable* table = CurrentSlot();
  return table ? table->toWide[byte] : kQuestion;
}

unsigned char WideToDevice(char16_t ch) {
  // Characters below 128 skip the table, so they pass unchanged even when the slot is out of
  // range.
  if (ch < 128) return static_cast<unsigned char>(ch);
  const SlotTable* table = CurrentSlot();
  if (!table) return '?';
  // (ch, 0) sorts before every pair of ch, so lower_bound lands on the entry for ch when there is
  // one.
  const auto found = std::lower_bound(table->toByte.begin(), table->toByte.end(), std::make_pair(ch, static_cast<unsigned char>(0)));
  if (found != table->toByte.end() && found->first == ch) return found->second;
  return table->wideFallback == WideFallback::kLowByte ? static_cast<unsigned char>(ch & 0xFF) : '?';
}

void DeviceToWideString(const char* bytes, char16_t* dest, int size) {
  if (!bytes || !dest || size < 1) return;
  int i = 0;
  // Stops at the source's zero or after size - 1 characters; with size 1, only the zero is
  // written.
  for (; bytes[i] && i < size - 1; ++i) dest[i] = DeviceToWide(static_cast<unsigned char>(bytes[i]));
  dest[i] = 0;
}

void WideToDeviceString(const char16_t* text, char* dest, int size) {
  if (!text || !dest || size < 1) return;
  int i = 0;
  for (; text[i] && i < size - 1; ++i) dest[i] = static_cast<char>(WideToDevice(text[i]));
  dest[i] = 0;
}

int Utf8ToWide(char16_t* dest, int size, const char* bytes, int count) {
  if (!bytes || count < 0) return 0;
  if (dest && size < 1) return 0;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  int written = 0;
  int i = 0;
  while (i < count) {
    unsigned int ch = in[i];
    int length = 1;
    // Any byte with its top bit set counts as a lead byte, 0x80..0xBF included. A zero byte
    // decodes like any other, so count, not a terminator, ends the source.
    if (ch & 0x80) {
      length = (ch & 0x20) ? 3 : 2;
      if (i + length > count) return 0;  // cut sequence
      // Example: E2 82 AC keeps 0x2 from the lead, then ((0x2 << 6) | 0x02) << 6 | 0x2C = 0x20AC.
      // A lead such as F0 also takes three bytes.
      ch &= length == 3 ? 0x0F : 0x1F;
      for (int k = 1; k < length; ++k) {
        if ((in[i + k] & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (in[i + k] & 0x3F);
      }
    }
    i += length;
    if (dest) {
      // Reached only when another character follows size - 1 written ones. A text that fits
      // exactly ends the loop with written + 1 == size, so a result of size does not tell the two
      // cases apart.
      if (written == size - 1) {
        dest[written] = 0;
        return size;
      }
      dest[written] = static_cast<char16_t>(ch & 0xFFFF);
    }
    ++written;
  }
  if (dest) dest[written] = 0;
  return written + 1;
}

int WideToUtf8(char* dest, int size, const char16_t* text, int count) {
  if (!dest || !text || size < 1) return 0;
  auto* out = reinterpret_cast<unsigned char*>(dest);
  int written = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned int ch = text[i];
    // Each UTF-16 unit is encoded alone, so a surrogate pair becomes two three-byte groups.
    // Example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
    const int length = ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
    // Stops at the first character that does not fit, so a sequence is never split; the zero then
    // goes at out[written].
    if (written + length > size - 1) break;  // no room for it and the terminating zero
    if (length == 1) {
      out[written] = static_cast<unsigned char>(ch);
    } else if (length == 2) {
      out[written] = static_cast<unsigned char>(0xC0 | (ch >> 6));
      out[written + 1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    } else {
      out[written] = static_cast<unsigned char>(0xE0 | (ch >> 12));
      out[written + 1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
      out[written + 2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    }
    written += length;
  }
  out[written] = 0;
  // The count leaves out the terminating zero.
  return written;
}

std::u16string Utf8ToWideString(std::string_view bytes) {
  const int count = static_cast<int>(bytes.size());
  // The first pass counts characters plus one. The string is sized for the zero the second pass
  // writes, and resize then drops it.
  const int needed = Utf8ToWide(nullptr, 0, bytes.data(), count);
  // needed is 0 for a malformed source and also for a view whose data is null.
  if (needed <= 0) return {};
  std::u16string text(static_cast<std::size_t>(needed), u'\0');
  Utf8ToWide(text.data(), needed, bytes.data(), count);
  text.resize(static_cast<std::size_t>(needed - 1));
  return text;
}

std::string WideToUtf8String(std::u16string_view text) {
  // Three bytes per unit plus the zero is the most WideToUtf8 can write, so the text is never cut.
  std::string out(text.size() * 3 + 1, '\0');
  const int written = WideToUtf8(out.data(), static_cast<int>(out.size()), text.data(), static_cast<int>(text.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

int WideLength(const char16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

void CopyWide(char16_t* dest, int size, std::u16string_view text) {
  if (!dest || size < 1) return;
  // Example: size 4 and "abcdef" copy "abc" and zero dest[3].
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(text.data(), n, dest);
  // Every place after the text is zeroed, not only the next one, so nothing from earlier content
  // stays in the field.
  std::fill(dest + n, dest + size, u'\0');
}

void CopyNarrow(char* dest, int size, std::string_view text) {
  if (!dest || size < 1) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(text.data(), n, dest);
  std::fill(dest + n, dest + size, '\0');
}

std::u16string_view WideView(const char16_t* field, int size) {
  int n = 0;
  while (n < size && field[n]) ++n;
  return {field, static_cast<std::size_t>(n)};
}

char* GetLine40(const char* text, int n, char* dest) { return GetLineLimited(text, n, dest, 40); }
char* GetLine256(const char* text, int n, char* dest) { return GetLineLimited(text, n, dest, 256); }
char* GetLine2048(const char* text, int n, char* dest) { return GetLineLimited(text, n, dest, 2048); }

int GetNumlCount(const char* answer) {
  // 40 characters plus the zero, matching GetLine40's limit.
  char line[41];
  for (int n = 1; n <= 99; ++n) {
    if (!GetLine40(answer, n, line)) return 0;
    if (std::strcmp(line, "NUML") == 0) return GetLine40(answer, n + 1, line) ? SafeAtoi(line) : 0;
  }
  return -1;
}

int SafeAtoi(const char* text) { return text ? std::atoi(text) : 0; }

int IntToWString(int value, int bufferLength, std::u16string& text) {
  char digits[16];
  // 16 bytes hold the longest 32-bit decimal int, "-2147483648" (11 characters), with its zero.
  const int n = std::snprintf(digits, sizeof digits, "%d", value);
  // bufferLength counts the zero, so 12345 needs at least 6. On failure, text is left as it was.
  if (n < 0 || n + 1 > bufferLength) return 0;
  text.assign(digits, digits + n);
  return 1;
}

int64_t SecondsBetween(const os::DateTime& first, const os::DateTime& second) {
  // In file-time units (100 ns) as the device measures it, then whole seconds towards zero.
  auto ticks = [](const os::DateTime& t) {
    // Seconds from the calendar's start, scaled to 100 ns ticks so that the milliseconds count
    // before the final division.
    const int64_t seconds = os::DaysFromYearOne(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return seconds * 10000000 + static_cast<int64_t>(t.millisecond) * 10000;
  };
  // Integer division truncates towards zero, so times 1.2 s apart give 1, or -1 when second is the
  // earlier.
  return (ticks(second) - ticks(first)) / 10000000;
}
