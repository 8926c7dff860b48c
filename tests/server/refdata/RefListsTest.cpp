// The reference lists: ordering rules, lookups, deep copies and the hall records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "server/refdata/RefLists.h"
#include "TestNames.h"

namespace {

// Collects codes in list order so sort results can be compared as one vector.
std::vector<std::string> Codes(const TVQ7DishList& list) {
  std::vector<std::string> codes;
  for (const auto& d : list) codes.push_back(d.Code);
  return codes;
}

// Works on any list whose items have a Name field.
std::vector<std::string> Names(const auto& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item.Name);
  return names;
}

// Sifr values count up from 1, and names are "n" plus the code, so items stay distinguishable
// after sorting.
TVQ7DishList Dishes(const std::vector<std::string>& codes) {
  TVQ7DishList list;
  int sifr = 1;
  for (const auto& code : codes) {
    TVQ7DishItem* d = list.Add();
    d->Sifr = sifr++;
    d->Code = code;
    d->Name = "n" + code;
  }
  return list;
}

struct SortCase {
  std::vector<std::string> codes;
  int iWhat;
  std::vector<std::string> expected;
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << testing::PrintToString(c.codes) << " by " << c.iWhat; }

class DishSortByCode : public ::testing::TestWithParam<SortCase> {};

// With iWhat 1, empty and "0" codes keep their places and split the list into runs, each sorted
// numerically. For example, {"12","","5","3"} gives 12, then "", then 3 and 5. "007" sorts as 7.
// Other iWhat values, such as 0 and 7, keep the order.
TEST_P(DishSortByCode, EmptyAndZeroCodesStayInPlaceAndSplitRuns) {
  TVQ7DishList list = Dishes(GetParam().codes);
  list.SortBy(GetParam().iWhat);
  EXPECT_EQ(Codes(list), GetParam().expected);
  EXPECT_EQ(list.Count(), static_cast<int>(GetParam().codes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DishSortByCode,
    ::testing::Values(SortCase{{"12", "", "5", "3"}, 1, {"12", "", "3", "5"}},
                      SortCase{{"9", "0", "2", "1"}, 1, {"9", "0", "1", "2"}},
                      SortCase{{"30", "4", "200", "007"}, 1, {"4", "007", "30", "200"}},
                      SortCase{{"5"}, 1, {"5"}},
                      SortCase{{"3", "1", "2"}, 0, {"3", "1", "2"}},
                      SortCase{{"3", "1", "2"}, 7, {"3", "1", "2"}},
                      // equal values keep their order
                      SortCase{{"2", "02", "1", "2"}, 1, {"1", "2", "02", "2"}}),
    testnames::ByPrint{});

// Byte order puts uppercase before lowercase, a prefix before its longer word, and multibyte
// Cyrillic after ASCII.
TEST(DishSort, ByNameIsPlainByteOrderWithPrefixFirst) {
  TVQ7DishList list;
  for (const char* name : {"beta", "Beta", "alpha", "alph", "Жаркое", "Zebra"}) list.Add()->Name = name;
  list.SortBy(2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Beta", "Zebra", "alph", "alpha", "beta", "Жаркое"}));
}

// "A1" only fails when the sort compares it. Between two empty codes it forms a run of one, so no
// error is raised.
TEST(DishSort, ACodeThatIsNotANumberIsReportedOnlyWhenCompared) {
  TVQ7DishList alone = Dishes({"5", "", "A1", "", "3"});
  EXPECT_NO_THROW(alone.SortBy(1));  // A1 stands between two empty codes: never compared
  TVQ7DishList compared = Dishes({"5", "A1", "3"});
  EXPECT_THROW(compared.SortBy(1), RefValueError);
}

// In this list, SortBy(1) leaves the order unchanged, while SortBy(2) orders groups and modifiers
// together by name bytes.
TEST(ModifierSort, OnlyByNameSortsGroupsAndModifiersTogether) {
  TVQ7ModList list;
  auto add = [&](const char* name, uint8_t group, int parent) {
    TVQ7ModItem* m = list.Add();
    m->Name = name;
    m->Group = group;
    m->Parent = parent;
  };
  add("Sugar", 1, 0);
  add("two", 0, 1);
  add("one", 0, 1);
  add("Milk", 1, 0);
  list.SortBy(1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Sugar", "two", "one", "Milk"}));
  list.SortBy(2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Milk", "Sugar", "one", "two"}));
}

// SortNum follows the same run rule as dish codes: {3,1,"",9,4} becomes {1,3,"",4,9}.
TEST(CourseSort, EmptySortNumsStayInPlace) {
  TVQ7Cources list;
  for (const char* n : {"2", "", "1"}) list.Add()->SortNum = n;
  list.SortBySortNum();
  std::vector<std::string> order;
  for (const auto& c : list) order.push_back(c.SortNum);
  EXPECT_EQ(order, (std::vector<std::string>{"2", "", "1"}));

  TVQ7Cources runs;
  for (const char* n : {"3", "1", "", "9", "4"}) runs.Add()->SortNum = n;
  runs.SortBySortNum();
  order.clear();
  for (const auto& c : runs) order.push_back(c.SortNum);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "3", "", "4", "9"}));
}

// GetBySifr returns the first of two equal Sifrs. GetItem gives null outside 0..Count-1. GetByCode
// compares text, so "123" does not find "0123".
TEST(Lookups, FirstMatchWinsAndMissingGivesNull) {
  TVQ7DishList list = Dishes({"1", "2"});
  list.GetItem(1)->Sifr = 1;
  EXPECT_EQ(list.GetBySifr(1), list.GetItem(0));
  EXPECT_EQ(list.GetBySifr(42), nullptr);
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);

  TVQ7PersonalList staff;
  staff.Add()->Code = "0123";
  EXPECT_NE(staff.GetByCode("0123"), nullptr);
  EXPECT_EQ(staff.GetByCode("123"), nullptr);
}

// Assign replaces the destination's own item, copies the items and the zip bytes, and keeps the
// destination's FLastUpdate. The copies are separate objects, so a later change to the source does
// not reach them.
TEST(DeepCopy, DishListCopiesItemsAndZipButKeepsItsOwnStamp) {
  TVQ7DishList source = Dishes({"1", "2"});
  source.SetZipped({1, 2, 3});
  source.FLastUpdate = 100.0;
  TVQ7DishList copy;
  copy.FLastUpdate = 5.0;
  copy.Add();
  copy.Assign(source);
  EXPECT_EQ(Codes(copy), Codes(source));
  EXPECT_EQ(copy.FZipSize, 3);
  EXPECT_EQ(copy.FZipped, source.FZipped);
  EXPECT_EQ(copy.FLastUpdate, 5.0);
  source.GetItem(0)->Code = "changed";
  EXPECT_EQ(copy.GetItem(0)->Code, "1");
  EXPECT_NE(copy.GetItem(0), source.GetItem(0));
}

// Unlike the dish list, the staff list takes the source's FLastUpdate. Operations and Tables are
// copied out to index 999.
TEST(DeepCopy, StaffListTakesTheSourceStampAndEveryRightAndTable) {
  TVQ7PersonalList source;
  source.FLastUpdate = 42.5;
  TVQ7PersonalItem* w = source.Add();
  w->Code = "7";
  w->Operations[1] = 65;
  w->Tables[999] = 12;
  w->TableCount = 1000;
  TVQ7PersonalList copy;
  copy.Assign(source);
  EXPECT_EQ(copy.FLastUpdate, 42.5);
  EXPECT_EQ(copy.GetItem(0)->Operations[1], 65);
  EXPECT_EQ(copy.GetItem(0)->Tables[999], 12);
  EXPECT_EQ(copy.GetItem(0)->TableCount, 1000);
}

// Slot 19 is the twentieth detail slot and is still copied.
TEST(DeepCopy, SchemeCopiesAllTwentyDetailSlots) {
  TVQ7ModSchemeList source;
  TVQ7ModSchemeItem* s = source.Add();
  s->DetailNumber = 20;
  s->Detailes[19] = {1, 0, 0, 0, 0};
  TVQ7ModSchemeList copy;
  copy.Assign(source);
  EXPECT_EQ(copy.GetItem(0)->Detailes[19].ModiGroup, 1);
}

// An oversize set returns false and empties both the size and the bytes, even after an earlier set
// succeeded.
TEST(ZipBytes, MoreThanTheCapacityIsNotKept) {
  TVQ7ModList list;
  EXPECT_TRUE(list.SetZipped(std::vector<uint8_t>(kZipCapacity, 7)));
  EXPECT_EQ(list.FZipSize, static_cast<int32_t>(kZipCapacity));
  EXPECT_FALSE(list.SetZipped(std::vector<uint8_t>(kZipCapacity + 1, 7)));
  EXPECT_EQ(list.FZipSize, 0);
  EXPECT_TRUE(list.FZipped.empty());
}

// CutChars counts characters. CutBytes stops at the last whole character within the limit, so
// "Борщ" at 3 bytes keeps only "Б".
TEST(Texts, CutsNeverSplitACharacter) {
  EXPECT_EQ(CutChars("Борщ красный", 4), "Борщ");
  EXPECT_EQ(CutBytes("Борщ", 3), "Б");  // 2 bytes per letter: the third byte would split "о"
  EXPECT_EQ(CutBytes("abc", 3), "abc");
  EXPECT_EQ(CutBytes("abcd", 3), "abc");
}

// ---- halls ----

TVQ7HallPlanItem* HallWithTables(TVQ7HallPlans& halls, const char* name, std::vector<std::pair<int, std::string>> tables) {
  // Tables are appended by raising TableNumber. Left and Top derive from the ident (ident 3 gives
  // 30 and 60) so that a moved record can be checked field by field.
  TVQ7HallPlanItem* hall = halls.Add(name, 1);
  for (const auto& [ident, code] : tables) {
    TVQ7HallPlanTable& t = hall->Tables[static_cast<std::size_t>(hall->TableNumber++)];
    t.Ident = ident;
    t.Code = code;
    t.Name = "T" + code;
    t.Text = "text" + code;
    t.Left = ident * 10;
    t.Top = ident * 20;
    t.Found = true;
  }
  return hall;
}

// When the last table is removed, no record moves; only TableNumber drops from 3 to 2.
TEST(Halls, DeletingTheLastTableOnlyLowersTheCount) {
  TVQ7HallPlans halls;
  TVQ7HallPlanItem* hall = HallWithTables(halls, "Main", {{1, "1"}, {2, "2"}, {3, "3"}});
  EXPECT_TRUE(halls.DeleteTableByIdent(3));
  EXPECT_EQ(hall->TableNumber, 2);
  EXPECT_EQ(hall->Tables[1].Ident, 2);
}

// Every field of table 3 moves down into slot 1. A second delete of ident 2 finds nothing and
// returns false.
TEST(Halls, DeletingAMiddleTableShiftsWholeRecords) {
  TVQ7HallPlans halls;
  TVQ7HallPlanItem* hall = HallWithTables(halls, "Main", {{1, "1"}, {2, "2"}, {3, "3"}});
  EXPECT_TRUE(halls.DeleteTableByIdent(2));
  ASSERT_EQ(hall->TableNumber, 2);
  const TVQ7HallPlanTable& moved = hall->Tables[1];
  EXPECT_EQ(moved.Ident, 3);
  EXPECT_EQ(moved.Code, "3");
  EXPECT_EQ(moved.Name, "T3");
  EXPECT_EQ(moved.Text, "text3");
  EXPECT_EQ(moved.Left, 30);
  EXPECT_EQ(moved.Top, 60);
  EXPECT_TRUE(moved.Found);
  EXPECT_FALSE(halls.DeleteTableByIdent(2));
}

// When two halls hold ident 5, the table in hall B, added later, is returned.
TEST(Halls, ATableInALaterHallWins) {
  TVQ7HallPlans halls;
  HallWithTables(halls, "A", {{5, "1"}});
  TVQ7HallPlanItem* b = HallWithTables(halls, "B", {{5, "2"}});
  EXPECT_EQ(halls.GetTableByIdent(5), &b->Tables[0]);
  EXPECT_EQ(halls.GetTableByIdent(6), nullptr);
}

// Codes are compared as numbers, so "010" matches 10. The lookup reaches hall A's "x" before hall
// B's 7, and "x" throws RefValueError.
TEST(Halls, HallByCodeReadsCodesAsNumbers) {
  TVQ7HallPlans halls;
  halls.Add("A", 1)->Code = "010";
  halls.Add("B", 2)->Code = "7";
  EXPECT_EQ(halls.GetHallByCode(10)->HallName, "A");
  EXPECT_EQ(halls.GetHallByCode(3), nullptr);
  halls.GetItem(0)->Code = "x";
  EXPECT_THROW(halls.GetHallByCode(7), RefValueError);
}

// The empty code keeps slot 1, and the run after it sorts by number: codes 5 and 3 become 3 and 5,
// giving idents 1, 2, 4, 3. Names move with their tables.
TEST(Halls, TablesSortByCodeAroundEmptyCodes) {
  TVQ7HallPlans halls;
  TVQ7HallPlanItem* hall = HallWithTables(halls, "Main", {{1, "12"}, {2, ""}, {3, "5"}, {4, "3"}});
  hall->SortByCode();
  std::vector<int> order;
  for (int i = 0; i < hall->TableNumber; ++i) order.push_back(hall->Tables[static_cast<std::size_t>(i)].Ident);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(hall->Tables[2].Name, "T3");
}

// Assigne copies the name, bitmap and tables, but leaves JPGBuffer empty.
TEST(Halls, AssigneCopiesTheBitmapButNotTheJpeg) {
  TVQ7HallPlans halls;
  TVQ7HallPlanItem* a = HallWithTables(halls, "A", {{1, "1"}});
  a->Buffer = {1, 2};
  a->JPGBuffer = {3};
  a->Code = "4";
  TVQ7HallPlanItem* b = halls.Add("B", 2);
  b->Assigne(*a);
  EXPECT_EQ(b->HallName, "A");
  EXPECT_EQ(b->Buffer, a->Buffer);
  EXPECT_TRUE(b->JPGBuffer.empty());
  EXPECT_EQ(b->TableNumber, 1);
  EXPECT_EQ(b->Tables[0].Ident, 1);
}

TEST(Halls, PicturesAreReadFromXmlsAndBothStayLoaded) {
  // The process id keeps the temporary directory apart from other runs.
  const auto dir = std::filesystem::temp_directory_path() / ("refdata_halls_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "XMLs");
  os::SetProgramDir(dir.string());
  std::ofstream(HallPictureFile("Main/../hall", 0), std::ios::binary) << "BM12";
  std::ofstream(HallPictureFile("Main/../hall", 1), std::ios::binary) << "JPEG5";
  // The file lands directly in XMLs even though the hall name holds a path.
  EXPECT_EQ(std::filesystem::path(HallPictureFile("Main/../hall", 0)).parent_path(), dir / "XMLs");

  TVQ7HallPlans halls;
  TVQ7HallPlanItem* hall = halls.Add("Main/../hall", 1);
  // Kind 0 reads the bitmap and kind 1 the JPEG, and each keeps its own buffer. Kind 2 leaves the
  // bitmap as it was.
  hall->ReadImage(0);
  hall->ReadImage(1);
  EXPECT_EQ(hall->BuffSize(), 4);
  EXPECT_EQ(hall->JPGBuffSize(), 5);
  hall->ReadImage(2);
  EXPECT_EQ(hall->BuffSize(), 4);

  TVQ7HallPlanItem* missing = halls.Add("Terrace", 2);
  missing->Buffer = {9};
  // When the picture file is missing, the earlier bitmap is dropped and the size becomes 0.
  missing->ReadImage(0);
  EXPECT_EQ(missing->BuffSize(), 0);
  // The program directory is reset so later tests do not read from the removed directory.
  os::SetProgramDir("");
  std::filesystem::remove_all(dir);
}

// GetByIdent matches on MsgID and returns null when no message has that identifier.
TEST(Messages, LookupByMessageIdentifier) {
  TVQ7Messages messages;
  messages.Add()->MsgID = 17;
  EXPECT_NE(messages.GetByIdent(17), nullptr);
  EXPECT_EQ(messages.GetByIdent(18), nullptr);
}

}  // namespace
