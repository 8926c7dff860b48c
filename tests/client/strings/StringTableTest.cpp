// The language-table compiler: .po texts reach the compiled table unchanged, as UTF-16, in the order GetString
// searches; fuzzy, untranslated and obsolete entries give no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/lang/StringTable.h"

namespace {

struct Row {
  int id;
  std::string language;
  std::u16string text;
};

std::vector<Row> Table() {
  std::vector<Row> rows;
  for (size_t i = 0; i < lang::kStringResourceCount; ++i) {
    const lang::StringResource& r = lang::kStringResources[i];
    rows.push_back({r.id, r.language, r.text});
  }
  return rows;
}

TEST(StringTableTest, HoldsTheTextsOfItsFilesDecodedAndInIdOrder) {
  // Sample.po and Sample-second.po are compiled as slot 2.
  const int slot = 2 * lang::kSlotIdStep;
  const std::vector<Row> expected = {
      {lang::StringId(0) + slot, "aa", u"Line one\nline \"two\"\t\\ end"},
      {lang::StringId(0) + slot, "bb", u"Second language"},
      {lang::StringId(1) + slot, "aa", u"\U0001F600 Я AB %s"},
      {lang::StringId(143) + slot, "aa", u"Letzte"},
  };
  const std::vector<Row> rows = Table();
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, expected[i].id) << i;
    EXPECT_EQ(rows[i].language, expected[i].language) << i;
    EXPECT_EQ(rows[i].text, expected[i].text) << i;
  }
}

}  // namespace
