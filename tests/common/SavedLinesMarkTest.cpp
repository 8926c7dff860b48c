// The saved-lines mark of a SYNC answer: what the order server writes, the handheld reads back, and nothing else
// (the usual last-update text above all) reads as a mark.
#include "common/SavedLinesMark.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedLinesMark, WrittenMarksReadBackAndFitTheTablesFile) {
  const savedlines::TMark marks[] = {{0, 1}, {1, 1}, {12, 3}, {32767, 9999}};
  for (const savedlines::TMark& mark : marks) {
    const std::string text = savedlines::Write(mark);
    SCOPED_TRACE(text);
    EXPECT_LE(text.size(), 11u);
    const auto read = savedlines::Read(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->storedLines, mark.storedLines);
    EXPECT_EQ(read->dishes, mark.dishes);
  }
  // More dishes than the text holds are cut to fewer, which is still true of them.
  EXPECT_EQ(savedlines::Write({32767, 123456}), "J32767.9999");
  // Nothing saved, or a count no check states: no mark.
  EXPECT_EQ(savedlines::Write({3, 0}), "");
  EXPECT_EQ(savedlines::Write({-1, 2}), "");
  EXPECT_EQ(savedlines::Write({40000, 2}), "");
}

TEST(SavedLinesMark, OtherTextsAreNoMark) {
  for (const char* text : {"123456789", "", "J", "J1.", "J.1", "J1.0", "J-1.2", "J1.2x", "K1.2", "J40000.1",
                           "J1.2.3", "J123456.1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(savedlines::Read(text).has_value());
  }
}

}  // namespace
