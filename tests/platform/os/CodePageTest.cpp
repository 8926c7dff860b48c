/*
 * Tests conversions between UTF-8, single-byte code pages named by string, and UTF-16, together
 * with UTF-8 checking and cutting by character. Bad or unmappable characters are replaced by a
 * mark instead of being dropped, and an unknown code page name throws CodePageError.
 */
#include <gtest/gtest.h>

#include "platform/os/CodePage.h"

namespace {

const std::string kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
// The same word as kPrivetUtf8 in CP1251: six bytes, one per letter, against twelve bytes in
// UTF-8.
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";

TEST(CodePage, SingleByteTextConvertsBothWays) {
  EXPECT_EQ(os::ToUtf8(kPrivet1251, "CP1251"), kPrivetUtf8);
  EXPECT_EQ(os::FromUtf8(kPrivetUtf8, "CP1251"), kPrivet1251);
  EXPECT_EQ(os::ToUtf8("caf\xE9", "CP1252"), "caf\xC3\xA9");
  EXPECT_EQ(os::ToUtf8("", "CP1251"), "");
  EXPECT_EQ(os::ToUtf8("plain ascii", "CP1251"), "plain ascii");
}

TEST(CodePage, BadOrUnmappableCharactersAreReplacedNotDropped) {
  // 0x98 has no character in CP1251.
  EXPECT_EQ(os::ToUtf8("a\x98" "b", "CP1251"), "a\xEF\xBF\xBD" "b");
  // Greek alpha has no place in CP1251; a broken UTF-8 byte neither.
  EXPECT_EQ(os::FromUtf8("a\xCE\xB1" "b", "CP1251"), "a?b");
  // A lead byte with no continuation byte, whether in the middle or at the end, gives exactly one
  // '?'.
  EXPECT_EQ(os::FromUtf8("a\xC3" "b", "CP1251"), "a?b");
  EXPECT_EQ(os::FromUtf8("ab\xD0", "CP1251"), "ab?");
}

TEST(CodePage, UnknownCodePageIsAnError) {
  EXPECT_THROW(os::ToUtf8("x", "NO-SUCH-PAGE"), os::CodePageError);
}

TEST(CodePage, Utf16RoundTripIncludingSurrogatePairs) {
  const std::string text = kPrivetUtf8 + " \xF0\x9F\x8D\xB2 1";  // a dish emoji needs two UTF-16 units
  const std::u16string wide = os::Utf8ToUtf16(text);
  // Six letters, a space, two units for the emoji's surrogate pair, then a space and a digit:
  // 6+1+2+2 = 11.
  EXPECT_EQ(wide.size(), 6u + 1 + 2 + 2);
  EXPECT_EQ(wide[0], u'\x041F');
  EXPECT_EQ(os::Utf16ToUtf8(wide), text);
  EXPECT_EQ(os::Utf8ToUtf16("a\xFF" "b"), u"a\xFFFD" "b");
  // A lone high surrogate with no low half is replaced just as a bad byte is.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(os::Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, Utf8HelpersCountCharactersNotBytes) {
  EXPECT_TRUE(os::IsValidUtf8(kPrivetUtf8));
  EXPECT_FALSE(os::IsValidUtf8(kPrivet1251));
  EXPECT_FALSE(os::IsValidUtf8("\xC0\xAF"));  // overlong '/'
  // The limit counts characters, so two letters take four bytes here; a limit above the length
  // returns the text unchanged.
  EXPECT_EQ(os::CutUtf8(kPrivetUtf8, 2), "\xD0\x9F\xD1\x80");
  EXPECT_EQ(os::CutUtf8("abc", 255), "abc");
}

}  // namespace
