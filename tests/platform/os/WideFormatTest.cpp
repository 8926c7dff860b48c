/*
 * Tests the printf-style formatter that takes a UTF-16 format and returns UTF-16. It covers string
 * conversions for narrow UTF-8 and wide arguments, integer widths, flags and length modifiers, and
 * floating point whatever the locale. It also covers missing or mismatched arguments and the
 * buffer form that cuts its output. Results are compared as UTF-8 through U8.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "platform/os/CodePage.h"
#include "platform/os/WideFormat.h"

namespace {

std::string U8(const std::u16string& s) { return os::Utf16ToUtf8(s); }

TEST(WideFormat, ConversionsKeepTheHandheldsMeanings) {
  const char16_t wideName[] = u"Стол 5";
  const std::u16string wideString = u"Зал";
  // %s, %ls and %ws take wide strings, while %hs and %S take narrow UTF-8. Length modifiers cut
  // values as C does, so 70000 by %hd gives 4464 and 300 by %hhu gives 44.
  const struct {
    std::u16string got;
    const char16_t* expected;
  } cases[] = {
      {os::WFormat(u"Version %s", u"7.2.04"), u"Version 7.2.04"},
      {os::WFormat(u"There is a bill for table %hs.", "12"), u"There is a bill for table 12."},
      {os::WFormat(u"%s|%ls|%ws|%hs|%S", wideName, wideString, u"w", "\xD0\x96", "n"), u"Стол 5|Зал|w|Ж|n"},
      {os::WFormat(u"%s: %i", u"", 610), u": 610"},
      {os::WFormat(u"%02i.%02i:%03i", 7, 5, 9), u"07.05:009"},
      {os::WFormat(u"[%5s][%-5s][%.2s][%-6.3s]", u"ab", u"ab", u"abcdef", u"abcdef"), u"[   ab][ab   ][ab][abc   ]"},
      {os::WFormat(u"%d %u %x %X %o %c %%", -42, 42u, 255, 255, 8, u'Ж'), u"-42 42 ff FF 10 Ж %"},
      {os::WFormat(u"[%5d][%-5d][%05d][%+d][% d][%.3d][%5.3d]", 42, 42, -42, 42, 42, 7, -7),
       u"[   42][42   ][-0042][+42][ 42][007][ -007]"},
      {os::WFormat(u"%#x %#X %#o %x", 255, 255, 8, 0), u"0xff 0XFF 010 0"},
      {os::WFormat(u"%u %x %hd %hu %hhu", -1, -1, 70000, 70000, 300), u"4294967295 ffffffff 4464 4464 44"},
      {os::WFormat(u"%lld %I64d %llu %d", int64_t{-9000000000}, int64_t{9000000000}, UINT64_MAX, 4294967295u),
       u"-9000000000 9000000000 18446744073709551615 -1"},
      {os::WFormat(u"%c%c%hc%C", u'a', 'b', 0x41, 'C'), u"abAC"},
      {os::WFormat(u"[%*d][%-*d][%.*s]", 4, 1, 4, 2, 3, u"abcdef"), u"[   1][2   ][abc]"},
      {os::WFormat(u"Sum: %10.2f", 1234.5), u"Sum:    1234.50"},
      {os::WFormat(u"%.5f %f %e %g %g %.0f", 0.5, -1.25, 12345.678, 0.0001, 1e20, 2.5), u"0.50000 -1.250000 1.234568e+04 0.0001 1e+20 2"},
      {os::WFormat(u"%s %hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
       u"(null) (null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.got), U8(c.expected));
}

TEST(WideFormat, MismatchedOrMissingArgumentsNeverReadGarbage) {
  // The argument's actual type wins over the conversion letter, and a missing argument prints
  // nothing.
  EXPECT_EQ(U8(os::WFormat(u"%d and %s", u"text", 5)), "text and 5");
  EXPECT_EQ(U8(os::WFormat(u"%s %d|", u"a")), "a |");
  EXPECT_EQ(U8(os::WFormat(u"100%")), "100%");
  // An unknown or unfinished conversion is copied as written.
  EXPECT_EQ(U8(os::WFormat(u"%y %5")), "%y %5");
}

TEST(WideFormat, NumbersUseAPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // The test skips when neither locale is installed, since only a decimal-comma locale can show
  // the point being kept.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "ru_RU.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(U8(os::WFormat(u"%.2f %d", 3.25, 1234567)), "3.25 1234567");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(WideFormat, BufferFormIsCutAndAlwaysEnded) {
  char16_t buf[6];
  // The return counts the characters written without the terminator. Six slots hold five
  // characters and the ending zero, so abc-42 is cut to abc-4.
  EXPECT_EQ(os::WFormatTo(buf, 6, u"%s-%d", u"abc", 42), 5u);
  EXPECT_EQ(std::u16string(buf), u"abc-4");
  EXPECT_EQ(os::WFormatTo(buf, 6, u"%d", 7), 1u);
  EXPECT_EQ(std::u16string(buf), u"7");
  // A surrogate pair is never cut in half by a precision.
  EXPECT_EQ(os::WFormat(u"%.1s", u"\U0001F600x"), u"");
}

}  // namespace
