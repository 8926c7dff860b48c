// GetString: texts by message index per language slot, and its ring of four buffers.
#include "client/core/Strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguageSlot(0); }
};

TEST_F(StringsTest, EnglishSlotGivesTheEnglishTextAndSlotThreeNothing) {
  SetLanguageSlot(12);
  EXPECT_EQ(std::u16string(GetString(47)), u"Are you sure?");
  EXPECT_EQ(std::u16string(GetString(86)), u"Error");
  EXPECT_EQ(std::u16string(GetString(101)), u"QUILLARO");
  SetLanguageSlot(3);
  EXPECT_EQ(std::u16string(GetString(47)), u"");
}

TEST_F(StringsTest, IndexOrSlotOutsideTheTableGivesAnEmptyText) {
  SetLanguageSlot(12);
  EXPECT_EQ(std::u16string(GetString(-1)), u"");
  EXPECT_EQ(std::u16string(GetString(kStringCount)), u"");
  EXPECT_EQ(std::u16string(GetString(28)), u"");
  SetLanguageSlot(15);
  EXPECT_EQ(std::u16string(GetString(47)), u"");
}

TEST_F(StringsTest, TextsStayValidForThreeFurtherCallsAndTheFifthReusesTheFirstBuffer) {
  SetLanguageSlot(12);
  const char16_t* first = GetString(86);
  const char16_t* second = GetString(87);
  const char16_t* third = GetString(46);
  const char16_t* fourth = GetString(138);
  EXPECT_EQ(std::u16string(first), u"Error");
  EXPECT_EQ(std::u16string(second), u"Message");
  EXPECT_EQ(std::u16string(third), u"Bill");
  EXPECT_EQ(std::u16string(fourth), u"Error!");
  EXPECT_NE(first, second);
  EXPECT_NE(first, third);
  EXPECT_NE(first, fourth);
  const char16_t* fifth = GetString(47);
  EXPECT_EQ(fifth, first);
  EXPECT_EQ(std::u16string(first), u"Are you sure?");
}

}  // namespace
