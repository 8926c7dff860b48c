/*
 * Tests the error-comment table read from the ERRORS section of an INI file. ReadErros fills the
 * global g_ErrroList, GetErrorComment looks a number up in it, and TErrorList::Add keeps only the
 * first comment given for a number. Each fixture test writes Orbelin.ini into a temporary folder
 * and reads it. TearDown then reads a file that does not exist, which empties the global table so
 * the next test starts without entries.
 */
#include <gtest/gtest.h>

#include "platform/os/TempDir.h"
#include "server/foundation/ErrorComments.h"

namespace {

class ErrorCommentsTest : public ::testing::Test {
 protected:
  void Read(const std::string& ini) {
    dir_.Write("Orbelin.ini", ini);
    ReadErros(dir_.File("Orbelin.ini"));
  }
  void TearDown() override { ReadErros(dir_.File("absent.ini")); }
  TempDir dir_;
};

TEST_F(ErrorCommentsTest, TheFirstCommentForANumberWins) {
  Read("[ERRORS]\nErrNum=2\nErrCode1=5\nErrComm1=A\nErrCode2=5\nErrComm2=B\n");
  EXPECT_EQ(GetErrorComment(5), "A");
  EXPECT_EQ(g_ErrroList.Count(), 1);
}

TEST_F(ErrorCommentsTest, TableFromOrbelinIni) {
  // A lower-case section name is still read.
  Read("[errors]\n"
       "ErrNum=6\n"
       "ErrCode1=1001\nErrComm1=Table is busy, ask the manager\n"
       "ErrCode2=0\nErrComm2=code 0 is a gap\n"
       "ErrCode3=1003\nErrComm3=\n"
       "ErrCode4=$3EC\nErrComm4=Hex code\n"
       "ErrCode5=-7\nErrComm5=negative is a gap\n"
       "ErrCode6=1006\nErrComm6=\xD1\xF2\xEE\xEB \xE7\xE0\xED\xFF\xF2\n"  // "Стол занят" in CP1251
       "ErrCode7=1007\nErrComm7=beyond ErrNum\n");
  const struct {
    int32_t no;
    const char* comment;
  } cases[] = {
      {1001, "Table is busy, ask the manager"},
      {0, ""},
      {1003, ""},
      {1004, "Hex code"},
      {-7, ""},
      {1006, "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xBB \xD0\xB7\xD0\xB0\xD0\xBD\xD1\x8F\xD1\x82"},
      {1007, ""},
      {4242, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetErrorComment(c.no), c.comment) << c.no;
  // Three entries are stored: 1001, 1004 read from the hexadecimal $3EC, and 1006. Code 0, the
  // negative code and the empty comment are skipped, and entry 7 lies beyond ErrNum=6.
  EXPECT_EQ(g_ErrroList.Count(), 3);
}

TEST_F(ErrorCommentsTest, NoEntriesOrNoFileGiveAnEmptyTable) {
  // An ErrNum of zero or less reads no entries, even when entries follow it.
  Read("[ERRORS]\nErrNum=0\nErrCode1=5\nErrComm1=A\n");
  EXPECT_EQ(g_ErrroList.Count(), 0);
  Read("[ERRORS]\nErrNum=-1\nErrCode1=5\nErrComm1=A\n");
  EXPECT_EQ(g_ErrroList.Count(), 0);
  ReadErros(dir_.File("absent.ini"));
  EXPECT_EQ(g_ErrroList.Count(), 0);
  EXPECT_EQ(GetErrorComment(5), "");
}

TEST(ErrorList, AddReturnsTheExistingItemUnchanged) {
  TErrorList list;
  TError& first = list.Add(5, "A");
  TError& again = list.Add(5, "B");
  // A duplicate number returns a reference to the item already stored, and its first comment
  // stays.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.FComment, "A");
  list.Add(6, "C");
  EXPECT_EQ(list.Count(), 2);
  ASSERT_NE(list.GetByNo(6), nullptr);
  EXPECT_EQ(list.GetByNo(6)->FComment, "C");
  EXPECT_EQ(list.GetByNo(7), nullptr);
  // GetItem indexes in the order of adding, so index 1 is the second number added.
  EXPECT_EQ(list.GetItem(1).FNO, 6u);
}

}  // namespace
