// The handheld's text utilities: code pages per language slot, its own UTF-8 rules, answer lines and helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/core/Strings.h"
#include "client/core/TextUtil.h"
#include "TestNames.h"

namespace {

// Sets the language slot for one scope and restores the previous slot on destruction, so a test's
// slot never reaches the next test.
class SlotScope {
 public:
  explicit SlotScope(int slot) : m_old(GetLanguageSlot()) { SetLanguageSlot(slot); }
  ~SlotScope() { SetLanguageSlot(m_old); }

 private:
  int m_old;
};

// One byte and one character of a slot's code page; `both` when each converts into the other.
struct CodePagePair {
  int slot;
  unsigned char byte;
  char16_t wide;
  // Says which directions a pair is checked in. A byte may read as one character while that
  // character writes back as another byte: slot 0 reads 240 as Ё but writes Ё as 168.
  enum { kBoth, kByteToWide, kWideToByte } way;
};

// gtest prints each parameter through PrintTo in its messages. `way` indexes kWays, so the enum
// and the array must stay in the same order.
void PrintTo(const CodePagePair& p, std::ostream* os) {
  static const char* const kWays[] = {"both ways", "byte to char", "char to byte"};
  *os << "slot " << p.slot << " byte " << int(p.byte) << " char " << int(p.wide) << ' ' << kWays[p.way];
}

class CodePage : public ::testing::TestWithParam<CodePagePair> {};

// kBoth runs both checks; each of the other two runs just one.
TEST_P(CodePage, ConvertsThePairOfTheSlot) {
  const CodePagePair& p = GetParam();
  SlotScope slot(p.slot);
  if (p.way != CodePagePair::kWideToByte) {
    EXPECT_EQ(DeviceToWide(p.byte), p.wide) << "slot " << p.slot << " byte " << int(p.byte);
  }
  if (p.way != CodePagePair::kByteToWide) {
    EXPECT_EQ(WideToDevice(p.wide), p.byte) << "slot " << p.slot << " char " << int(p.wide);
  }
}

// A '?' on either side marks a fallback: a byte with no character reads as u'?', and a character
// missing from the slot's page writes as '?'. Slot 15 reads even 'A' as u'?', yet writes 'A' as
// 'A'.
INSTANTIATE_TEST_SUITE_P(
    Slots, CodePage,
    ::testing::Values(
        // Cyrillic: code page 866 in, Windows-1251 out.
        CodePagePair{0, 176, u'?', CodePagePair::kByteToWide}, CodePagePair{0, 224, u'р', CodePagePair::kByteToWide},
        CodePagePair{0, 240, u'Ё', CodePagePair::kByteToWide}, CodePagePair{0, 128, u'А', CodePagePair::kByteToWide},
        CodePagePair{0, 168, u'Ё', CodePagePair::kWideToByte}, CodePagePair{0, 192, u'А', CodePagePair::kWideToByte},
        CodePagePair{1, 255, u'я', CodePagePair::kWideToByte}, CodePagePair{1, 184, u'ё', CodePagePair::kWideToByte},
        CodePagePair{0, '?', u'ї', CodePagePair::kWideToByte},
        CodePagePair{3, 242, u'Є', CodePagePair::kByteToWide}, CodePagePair{3, '?', u'А', CodePagePair::kWideToByte},
        CodePagePair{2, 130, u'é', CodePagePair::kBoth}, CodePagePair{2, 164, u'ñ', CodePagePair::kBoth},
        CodePagePair{2, 170, u'¡', CodePagePair::kBoth}, CodePagePair{2, 213, u'¬', CodePagePair::kBoth},
        CodePagePair{2, 200, u'?', CodePagePair::kByteToWide}, CodePagePair{2, '?', u'Ж', CodePagePair::kWideToByte},
        CodePagePair{4, 220, u'Ą', CodePagePair::kBoth}, CodePagePair{4, 200, u'\u00C8', CodePagePair::kByteToWide},
        CodePagePair{4, '?', u'Ж', CodePagePair::kWideToByte}, CodePagePair{5, 181, u'Ā', CodePagePair::kBoth},
        CodePagePair{6, 129, u'ü', CodePagePair::kBoth}, CodePagePair{6, 166, u'Ž', CodePagePair::kBoth},
        CodePagePair{6, 226, u'Õ', CodePagePair::kBoth}, CodePagePair{6, 147, u'õ', CodePagePair::kBoth},
        CodePagePair{7, 138, u'Ő', CodePagePair::kBoth}, CodePagePair{7, 251, u'ű', CodePagePair::kBoth},
        CodePagePair{8, 253, u'ř', CodePagePair::kBoth}, CodePagePair{8, 133, u'ů', CodePagePair::kBoth},
        CodePagePair{9, 136, u'ł', CodePagePair::kBoth}, CodePagePair{9, 189, u'Ż', CodePagePair::kBoth},
        CodePagePair{10, 173, u'ş', CodePagePair::kBoth}, CodePagePair{10, 198, u'Ă', CodePagePair::kBoth},
        CodePagePair{11, 136, u'ê', CodePagePair::kBoth}, CodePagePair{11, 235, u'Ù', CodePagePair::kBoth},
        CodePagePair{12, 0x10, u'\u0410', CodePagePair::kWideToByte},
        CodePagePair{12, 200, u'?', CodePagePair::kByteToWide},
        CodePagePair{13, 208, u'đ', CodePagePair::kBoth}, CodePagePair{13, 0x41, u'Ł', CodePagePair::kWideToByte},
        CodePagePair{14, 225, u'ß', CodePagePair::kBoth}, CodePagePair{14, 132, u'ä', CodePagePair::kBoth},
        CodePagePair{14, 228, u'\u0084', CodePagePair::kBoth},
        CodePagePair{15, 'A', u'?', CodePagePair::kByteToWide}, CodePagePair{15, 'A', u'A', CodePagePair::kWideToByte},
        CodePagePair{15, '?', u'é', CodePagePair::kWideToByte}),
    testnames::ByPrint{});

// Only slots 0 to 14 are looped, because slot 15 reads 'A' as u'?' in the pairs above; byte 0 is
// left out.
TEST(CodePageText, BytesBelow128AreThemselvesInEverySlot) {
  for (int slot = 0; slot < 15; ++slot) {
    SlotScope scope(slot);
    for (int b = 1; b < 128; ++b) {
      ASSERT_EQ(DeviceToWide(static_cast<unsigned char>(b)), char16_t(b)) << slot;
      ASSERT_EQ(WideToDevice(char16_t(b)), b) << slot;
    }
  }
}

// With room for four, three characters and the zero are written and the fourth source byte is
// dropped. A null source leaves the destination as it was.
TEST(CodePageText, StringsAreCutToTheDestinationWithTheirZero) {
  SlotScope slot(0);
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  DeviceToWideString("\x80\x81\x82\x83\x84", wide, 4);
  EXPECT_EQ(std::u16string(wide), u"АБВ");
  char bytes[8];
  std::memset(bytes, 'x', sizeof bytes);
  WideToDeviceString(u"Ёж", bytes, 8);
  EXPECT_STREQ(bytes, "\xA8\xE6");
  DeviceToWideString(nullptr, wide, 4);  // converts nothing
  EXPECT_EQ(std::u16string(wide), u"АБВ");
}

// With no destination, Utf8ToWide returns the count it would need, its zero included: one
// character gives 2 and empty text gives 1. A cut sequence, a byte that is not a continuation, or
// a null source gives 0.
TEST(Utf8, CountsWithoutADestination) {
  EXPECT_EQ(Utf8ToWide(nullptr, 0, "\xD1\x8F", 2), 2);  // я is one character
  EXPECT_EQ(Utf8ToWide(nullptr, 0, "", 0), 1);
  EXPECT_EQ(Utf8ToWide(nullptr, 0, "a\xD1", 2), 0);      // cut
  EXPECT_EQ(Utf8ToWide(nullptr, 0, "\xD1\x41", 2), 0);   // not a continuation
  EXPECT_EQ(Utf8ToWide(nullptr, 0, nullptr, 3), 0);
}

TEST(Utf8, DecodesByTheHandheldsRules) {
  char16_t out[8];
  // The count includes the zero, so three characters give 4.
  EXPECT_EQ(Utf8ToWide(out, 8, "A\xD0\x96\xE2\x82\xAC", 6), 4);
  EXPECT_EQ(std::u16string(out), u"AЖ€");
  // A four-byte lead reads as a three-byte sequence, cut to 16 bits: the next byte is left over as a lead.
  EXPECT_EQ(Utf8ToWide(out, 8, "\xF0\x9F\x98", 3), 2);
  // The value is built from the lead's low four bits, then six bits from each continuation: 0x9F
  // gives 0x1F and 0x98 gives 0x18.
  EXPECT_EQ(out[0], char16_t(((0xF0 & 0x0F) << 12) | (0x1F << 6) | 0x18));
  // The destination fills: its last place gets the zero and the size comes back.
  EXPECT_EQ(Utf8ToWide(out, 3, "abcdef", 6), 3);
  EXPECT_EQ(std::u16string(out), u"ab");
}

TEST(Utf8, EncodesIntoOneToThreeBytes) {
  char out[16];
  // WideToUtf8 returns the bytes written, not counting the zero: 1 + 2 + 3 = 6.
  EXPECT_EQ(WideToUtf8(out, 16, u"AЖ€", 3), 6);
  EXPECT_STREQ(out, "A\xD0\x96\xE2\x82\xAC");
  // No room for a character and the zero: nothing is written.
  EXPECT_EQ(WideToUtf8(out, 3, u"€", 1), 0);
  EXPECT_STREQ(out, "");
  // Four bytes hold "ab" and the zero but not € as well, so the copy stops before € and 2 comes
  // back.
  EXPECT_EQ(WideToUtf8(out, 4, u"ab€", 3), 2);
  EXPECT_STREQ(out, "ab");
  // A null destination gives 0 here, whereas Utf8ToWide with a null destination counts.
  EXPECT_EQ(WideToUtf8(nullptr, 4, u"a", 1), 0);
  EXPECT_EQ(Utf8ToWideString(WideToUtf8String(u"Борщ & Co")), u"Борщ & Co");
}

// GetLine40 copies line n, counted from 1, into line. B is ended by the answer's carriage return
// rather than a line feed, so there is no second line and line is left empty. A line longer than
// 40 is cut to 40, while GetLine256 keeps all 50 characters.
TEST(AnswerLines, LinesEndAtALineFeedAndTheAnswerAtACarriageReturn) {
  char line[41];
  EXPECT_EQ(GetLine40("A\nB\r", 2, line), nullptr);
  EXPECT_STREQ(line, "");
  ASSERT_NE(GetLine40("A\nB\r", 1, line), nullptr);
  EXPECT_STREQ(line, "A");
  EXPECT_EQ(GetLine40("A\nB\n\rC\n", 3, line), nullptr);  // the answer ended before
  EXPECT_EQ(GetLine40(nullptr, 1, line), nullptr);
  const std::string longLine = std::string(50, 'x') + "\n";
  ASSERT_NE(GetLine40(longLine.c_str(), 1, line), nullptr);
  EXPECT_EQ(std::string(line), std::string(40, 'x'));
  char wide[257];
  ASSERT_NE(GetLine256(longLine.c_str(), 1, wide), nullptr);
  EXPECT_EQ(std::string(wide), std::string(50, 'x'));
}

// GetNumlCount reads the number on the line after NUML, within the answer's carriage return, and
// gives 0 when either is missing. A long text with no answer end gives -1.
TEST(AnswerLines, NumlCount) {
  EXPECT_EQ(GetNumlCount("a\nb\nNUML\n12\n\r"), 12);
  EXPECT_EQ(GetNumlCount("a\nNUML\n"), 0);   // the number's line is missing
  EXPECT_EQ(GetNumlCount("a\nb\n\r"), 0);    // the answer ends first
  EXPECT_EQ(GetNumlCount(nullptr), 0);
  std::string many;
  for (int i = 0; i < 100; ++i) many += "x\n";
  EXPECT_EQ(GetNumlCount(many.c_str()), -1);
}

// SafeAtoi reads null as 0, and IntToWString replaces the text and returns 1. SecondsBetween drops
// the fraction towards zero in either order, so 2.2 s gives 2 and -2.
TEST(Helpers, NumbersAndTime) {
  EXPECT_EQ(SafeAtoi(nullptr), 0);
  EXPECT_EQ(SafeAtoi("-42"), -42);
  std::u16string text = u"old";
  EXPECT_EQ(IntToWString(-123, 10, text), 1);
  EXPECT_EQ(text, u"-123");
  os::DateTime a{2024, 2, 28, 23, 59, 58, 900};
  os::DateTime b{2024, 2, 29, 0, 0, 1, 100};
  EXPECT_EQ(SecondsBetween(a, b), 2);   // 2.2 s
  EXPECT_EQ(SecondsBetween(b, a), -2);
  os::DateTime c{2025, 1, 1, 0, 0, 0, 0};
  // This gap is whole days plus 1.1 s, and the 1.1 s is again cut to 1.
  EXPECT_EQ(SecondsBetween(a, c), (307LL * 86400) + 1);
}

}  // namespace
