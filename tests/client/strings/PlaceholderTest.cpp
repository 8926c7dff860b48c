// Every language slot has every message of the English texts, with the same format placeholders in the same order,
// so a translated text formats the same arguments as the English one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/Strings.h"

namespace {

// The printf directives of a text ("%10.2f", "%hs", "%i"), "%%" left out.
std::vector<std::u16string> Placeholders(const std::u16string& text) {
  std::vector<std::u16string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    size_t end = i + 1;
    if (end < text.size() && text[end] == u'%') {
      i = end;
      continue;
    }
    auto is = [&](std::u16string_view set) { return end < text.size() && set.find(text[end]) != std::u16string::npos; };
    while (is(u"-+ #0")) ++end;
    while (is(u"0123456789*")) ++end;
    if (is(u".")) {
      ++end;
      while (is(u"0123456789*")) ++end;
    }
    while (is(u"hlLqjztI36")) ++end;
    if (end < text.size()) ++end;  // the conversion
    found.push_back(text.substr(i, end - i));
    i = end - 1;
  }
  return found;
}

TEST(PlaceholdersTest, AreReadWithFlagsWidthPrecisionAndLength) {
  EXPECT_EQ(Placeholders(u"Sum: %10.2f and %hs, %i%% of %-5s"),
            (std::vector<std::u16string>{u"%10.2f", u"%hs", u"%i", u"%-5s"}));
}

class SlotTextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLanguageSlot(0);
    SetDeviceLanguage("");
  }

  static std::u16string Text(int slot, int index) {
    SetLanguageSlot(slot);
    return GetString(index);
  }

  // Every English message has a text in the slot, with the English placeholders in their order.
  static void ExpectLikeEnglish(int slot, const char* language) {
    for (int index = 0; index < kStringCount; ++index) {
      const std::u16string english = Text(12, index);
      const std::u16string text = Text(slot, index);
      SCOPED_TRACE(testing::Message() << "slot " << slot << " (" << language << "), message " << index);
      EXPECT_EQ(text.empty(), english.empty());
      EXPECT_EQ(Placeholders(text), Placeholders(english));
      EXPECT_EQ(!text.empty() && text.back() == u' ', !english.empty() && english.back() == u' ');
    }
  }
};

TEST_F(SlotTextsTest, EverySlotHasEveryMessageWithTheEnglishPlaceholders) {
  const char* languages[] = {"ru", "bg", "es", "", "lt", "lv", "et", "hu", "cs", "pl", "ro", "fr", "en", "hr", "de"};
  for (int slot = 0; slot < 15; ++slot) {
    if (slot != 3) ExpectLikeEnglish(slot, languages[slot]);
  }
  SetDeviceLanguage("uk");
  ExpectLikeEnglish(9, "uk");
}

TEST_F(SlotTextsTest, TheMessagesWithFormatsHaveThem) {
  // The texts that callers format: their arguments are fixed, whatever the language.
  struct Case {
    int index;
    std::vector<std::u16string> placeholders;
  };
  const Case cases[] = {{0, {u"%s"}},         {13, {u"%10.2f"}},     {14, {u"%10.2f"}},    {40, {u"%hs"}},
                        {65, {u"%s", u"%i"}}, {73, {u"%s", u"%hs"}}, {95, {u"%s", u"%i"}}, {109, {u"%s"}},
                        {133, {u"%i"}},       {139, {u"%s"}}};
  for (const Case& c : cases) EXPECT_EQ(Placeholders(Text(12, c.index)), c.placeholders) << c.index;
}

}  // namespace
