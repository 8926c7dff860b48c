// Names converted for the displays, character by character.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kitchen/display/DisplayText.h"

namespace {

TEST(DisplayText, EncodesIntoTheConfiguredCodePage) {
  struct Case {
    const char* codePage;
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"CP1251", "Борщ", "\xC1\xEE\xF0\xF9"},
      {"CP866", "Борщ", "\x81\xAE\xE0\xE9"},
      {"CP1251", "Fish & Chips", "Fish & Chips"},
      {"CP1251", "\xE2\x82\xAC", "\x88"},                  // the euro sign has a place in 1251
      {"CP1251", "日本", "??"},                             // no place: one "?" per character
      {"CP1251", "\xFF" "ab", "?ab"},                      // not UTF-8
      {"CP1251", "a\xD0", "a?"},                           // a sequence cut short
      {"CP1251", "\xED\xA0\x80", "???"},                    // a surrogate is not a character
      {"CP1252", "Crème brûlée", "Cr\xE8me br\xFBl\xE9" "e"},
  };
  for (const Case& c : cases) {
    const TEncodedText text = EncodeDisplayText(c.utf8, c.codePage);
    EXPECT_EQ(text.Bytes, c.expected) << c.codePage << " " << c.utf8;
    EXPECT_EQ(text.CharEnds.size(), c.expected.size()) << "one byte per character in a single-byte code page";
  }
}

TEST(DisplayText, CutsOnlyBetweenCharacters) {
  const TEncodedText text = EncodeDisplayText("aБc", "UTF-8");
  EXPECT_EQ(text.CharEnds, (std::vector<std::size_t>{1, 3, 4}));
  EXPECT_EQ(text.Prefix(2), "a");
  EXPECT_EQ(text.Prefix(3), "aБ");
  EXPECT_EQ(text.Prefix(100), "aБc");
  EXPECT_EQ(text.Prefix(0), "");
}

TEST(DisplayText, UnknownCodePageIsAnError) {
  EXPECT_THROW(EncodeDisplayText("a", "NO-SUCH-PAGE"), std::runtime_error);
}

}  // namespace
