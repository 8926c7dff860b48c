// The handheld's reference records and the price scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "server/foundation/Settings.h"
#include "server/refdata/MenuRecords.h"
#include "TestNames.h"

namespace {

// Holds one case: a price, the divisor it is scaled by, and the rounded result.
struct ScaleCase {
  int64_t price;
  int64_t scale;
  int64_t expected;
};
// Gives readable case names through testnames::ByPrint and readable failure output.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.price << " / " << c.scale; }

class PriceScale : public ::testing::TestWithParam<ScaleCase> {};

// Halves go to the even neighbour: 12350/100 = 123.5 gives 124, and 12250/100 = 122.5 gives 122.
// This also holds for negatives: -150 gives -2, -250 gives -2, and -251 gives -3.
TEST_P(PriceScale, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(ScalePrice(GetParam().price, GetParam().scale), GetParam().expected)
      << GetParam().price << " / " << GetParam().scale;
}

// The last case checks that no overflow occurs. INT64_MAX/2 is 4611686018427387903.5, which rounds
// to the even value ...904, which is max/2 + 1.
INSTANTIATE_TEST_SUITE_P(Cases, PriceScale,
                         ::testing::Values(ScaleCase{12345, 100, 123}, ScaleCase{12300, 100, 123},
                                           ScaleCase{12350, 100, 124}, ScaleCase{12250, 100, 122},
                                           ScaleCase{12251, 100, 123}, ScaleCase{12349, 100, 123},
                                           ScaleCase{-150, 100, -2}, ScaleCase{-250, 100, -2},
                                           ScaleCase{-251, 100, -3}, ScaleCase{-1, 100, 0},
                                           ScaleCase{-1, 1, -1}, ScaleCase{12345, 1, 12345},
                                           ScaleCase{5, 10, 0}, ScaleCase{15, 10, 2}, ScaleCase{25, 10, 2},
                                           ScaleCase{1, 2, 0}, ScaleCase{3, 2, 2},
                                           ScaleCase{std::numeric_limits<int64_t>::max(), 2,
                                                     std::numeric_limits<int64_t>::max() / 2 + 1}),
                         testnames::ByPrint{});

// A price counts as truncated only when the scale is above 1 and the division leaves a remainder.
TEST(PriceScale, TruncationIsNotedOnlyAboveScaleOne) {
  EXPECT_TRUE(PriceIsTruncated(12345, 100));
  EXPECT_FALSE(PriceIsTruncated(12300, 100));
  EXPECT_FALSE(PriceIsTruncated(12345, 1));
}

// g_iPriceScale is global, so each test puts it back to 1.
class Records : public ::testing::Test {
 protected:
  void TearDown() override { g_iPriceScale = 1; }
};

// The expected fields run in this order: index, last flag as 0/1, Sifr, name, price scaled by 100
// (12350 becomes 124), code, dish letter, parent, scheme, image, colours, DigNum and combo flag.
// The record ends with "\n\r".
TEST_F(Records, MenuRecordFieldsInOrderEndWithCarriageReturn) {
  g_iPriceScale = 100;
  TVQ7DishItem d;
  d.Sifr = 201;
  d.Name = "Борщ";
  d.Price = 12350;
  d.Code = "21";
  d.Dish = 'L';
  d.Parent = 20;
  d.ModScheme = 501;
  d.ImgSifr = 3;
  d.crBkg = 4294967295u;
  d.crFg = 0;
  d.DigNum = 3;
  d.IsCombo = true;
  std::string out;
  AppendMenuRecord(out, 2, true, d);
  EXPECT_EQ(out, "2\n1\n201\nБорщ\n124\n21\nL\n20\n501\n3\n4294967295\n0\n3\n1\n\r");
}

// The scale is 1 here, so the price of -1 is written as is. VarName is written as 1, followed by
// MaxUse.
TEST_F(Records, ModifierRecord) {
  TVQ7ModItem m;
  m.Sifr = 601;
  m.Group = 0;
  m.ModSchm = 501;
  m.Dish = 201;
  m.Name = "Soup";
  m.Parent = 600;
  m.Price = -1;
  m.crBkg = 16777215;
  m.crFg = 1;
  m.VarName = true;
  m.MaxUse = 2;
  std::string out;
  AppendModiRecord(out, 1, false, m);
  EXPECT_EQ(out, "1\n0\n601\n0\n501\n201\nSoup\n600\n-1\n16777215\n1\n1\n2\n\r");
}

// Each detail's second and third values are written swapped: {300,2,1,301,1} comes out as 300, 1,
// 2, 301, 1. Only DetailNumber details are written, so the 77 slot is absent.
TEST_F(Records, SchemeRecordWritesTheLowerLimitBeforeTheUpper) {
  TVQ7ModSchemeItem s;
  s.Ident = 500;
  s.AutoOpen = true;
  s.DetailNumber = 2;
  s.Detailes[0] = {300, 2, 1, 301, 1};
  s.Detailes[1] = {1, 0, 0, 0, 0};
  s.Detailes[2] = {77, 7, 7, 7, 7};
  std::string out;
  AppendSchemeRecord(out, 1, true, s);
  EXPECT_EQ(out, "1\n1\n500\n1\n2\n300\n1\n2\n301\n1\n1\n0\n0\n0\n0\n\r");
}

// These four record kinds end in a plain "\n" with no "\r". The course record writes Draft as 1
// and then a 0 before its code.
TEST_F(Records, ShortRecordsHaveNoRecordEnd) {
  TVQ7CourceItem c;
  c.Ident = 2;
  c.Draft = true;
  c.Code = "K2";
  c.Name = "Main";
  TVQ7GuestTypeItem g;
  g.Ident = 1;
  g.Name = "Adult";
  TVQ7UnchngOrderTypeItem t;
  t.Ident = 7;
  t.Code = "D";
  t.Name = "Delivery";
  TVQ7OrderVoidItem v;
  v.Code = "3";
  v.Name = "Spilt";
  std::string out;
  AppendCourceRecord(out, 1, false, c);
  EXPECT_EQ(out, "1\n0\n2\n1\n0\nK2\nMain\n");
  out.clear();
  AppendGuestTypeRecord(out, 1, true, g);
  EXPECT_EQ(out, "1\n1\n1\nAdult\n");
  out.clear();
  AppendOrderTypeRecord(out, 3, true, t);
  EXPECT_EQ(out, "3\n1\n7\nD\nDelivery\n");
  out.clear();
  AppendOrderVoidRecord(out, 1, true, v);
  EXPECT_EQ(out, "1\n1\n3\nSpilt\n");
}

// Indexes start at 1, and only the final record has its last flag set. An empty list gives an
// empty string.
TEST_F(Records, ASectionNumbersFromOneAndFlagsOnlyTheLast) {
  TVQ7DishList list;
  for (int i = 1; i <= 3; ++i) {
    TVQ7DishItem* d = list.Add();
    d->Sifr = i;
    d->Dish = 'F';
  }
  const std::string menu = MenuSection(list);
  EXPECT_EQ(menu.substr(0, 4), "1\n0\n");
  // Searching from size()-2 skips the closing "\r" of the third record, finds the end of the
  // second, and +1 lands on the third record's start.
  const std::size_t third = menu.rfind("\r", menu.size() - 2) + 1;
  EXPECT_EQ(menu.substr(third, 4), "3\n1\n");
  EXPECT_EQ(menu.back(), '\r');
  EXPECT_EQ(MenuSection(TVQ7DishList()), "");
}

// Each of "\r" and "\n" in a name becomes a space, so a record keeps its line count.
TEST_F(Records, ALineBreakInANameCannotShiftTheFields) {
  TVQ7GuestTypeItem g;
  g.Ident = 1;
  g.Name = "Two\r\nlines";
  std::string out;
  AppendGuestTypeRecord(out, 1, true, g);
  EXPECT_EQ(out, "1\n1\n1\nTwo  lines\n");
}

}  // namespace
