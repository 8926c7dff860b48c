// The hall plans' cache: Plans7.xml and the picture files.
#include <gtest/gtest.h>

#include <string>

#include "ModelsTestSupport.h"
#include "client/core/HallPlans.h"
#include "client/core/TextUtil.h"

namespace {

using HallPlanCache = modeltest::TempFolderTest;

// Builds a table position. Each text is copied into its fixed array with the capacity given here,
// that is 80, 12 and 80.
CPlanTablePos Pos(std::u16string_view name, std::u16string_view code, int left, int top, std::u16string_view text = u"") {
  CPlanTablePos pos;
  CopyWide(pos.name, 80, name);
  CopyWide(pos.code, 12, code);
  CopyWide(pos.text, 80, text);
  pos.left = left;
  pos.top = top;
  return pos;
}

TEST_F(HallPlanCache, PlansTablesAndPicturesComeBack) {
  // Two named plans, one with a non-Latin name, and the collecting plan, which gets tables but no
  // picture.
  CHallPlans plans{CHallPlan(u"Hall 1"), CHallPlan(u"Терраса"), CHallPlan(kNullPlanName)};
  plans[0].ident = 5;
  plans[0].picture = {'B', 'M', 1, 2, 3};
  plans[0].positions = {Pos(u"Table \"1\" <window> & co", u"1", 10, 20, u"4 seats"), Pos(u"Стол 2", u"2", 30, 40)};
  plans[1].ident = 6;
  plans[1].picture = {'B', 'M', 9};
  plans[2].positions = {Pos(u"Bar", u"99", 0, 0)};
  SavePlansFile(plans);
  // Names are written as UTF-16 units of four hex digits each, so "Hall 1" becomes 0048 0061 006c
  // 006c 0020 0031.
  EXPECT_NE(Read("Plans7.xml").find("Name=\"00480061006c006c00200031\""), std::string::npos);
  // The collecting plan has no picture, so no picture file is written for it.
  EXPECT_FALSE(Exists("_Null_Plan_.bmp"));

  CHallPlans loaded;
  LoadPlansFile(loaded);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].Name(), u"Hall 1");
  EXPECT_EQ(loaded[0].ident, 5);
  EXPECT_EQ(loaded[0].picture, plans[0].picture);
  ASSERT_EQ(loaded[0].positions.size(), 2u);
  EXPECT_EQ(WideView(loaded[0].positions[0].name), u"Table \"1\" <window> & co");
  EXPECT_EQ(WideView(loaded[0].positions[0].text), u"4 seats");
  EXPECT_EQ(loaded[0].positions[1].left, 30);
  EXPECT_EQ(loaded[0].positions[1].top, 40);
  EXPECT_EQ(loaded[1].Name(), u"Терраса");
  EXPECT_EQ(loaded[1].PictureSize(), 3u);
  // The collecting plan keeps its tables, so a table it holds can still be opened after a restart.
  EXPECT_TRUE(loaded[2].IsNullPlan());
  EXPECT_NE(loaded[2].FindTablePos(u"99"), nullptr);
  // Only the last plan, the collecting plan without a picture, is left out of the count.
  EXPECT_EQ(GetPlanCount(loaded), 2);
  EXPECT_EQ(FindTableCodeByName(loaded, u"Стол 2"), u"2");
  EXPECT_EQ(FindTableCodeByName(loaded, u"none"), u"");
  EXPECT_EQ(FindPlanByName(loaded, u"Терраса"), &loaded[1]);

  // A later download lists the plans again: the cached pictures come back without a download.
  CHallPlans listed{CHallPlan(u"Hall 1"), CHallPlan(kNullPlanName)};
  // Only names are given here. The quick read fills each picture from the cache by plan name, and
  // the collecting plan gets none.
  ReadPlansFileQuick(listed);
  EXPECT_EQ(listed[0].picture, plans[0].picture);
  EXPECT_FALSE(listed[1].HasPicture());
}

TEST_F(HallPlanCache, ElementsAreReadByNameAndCheckedOneByOne) {
  // Attributes are found by name in any order. A repeated name keeps the first element's Shifr, so
  // B gets ident 2. A name that is not hex, or one of 200 digits, is skipped. A Pos names its plan
  // by Ind, so HlInd 1 and 2 both go to B, while 3, which names a skipped plan, and 9, which names
  // none, are lost. An 80-character name and a 12-character code fill their whole arrays and are
  // read as "xxx". A Pos with an empty name is dropped.
  Write("Plans7.xml",
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<Plans>\n"
        "<Plan Ind=\"0\" Shifr=\"1\" Name=\"0041\" ImgSz=\"0\"/>\n"           // A, no picture
        "<Plan ImgSz=\"10\" Name=\"0042\" Shifr=\"2\" Ind=\"1\"/>\n"          // B, attributes in another order
        "<Plan Ind=\"2\" Shifr=\"3\" Name=\"0042\" ImgSz=\"10\"/>\n"          // B again: one plan
        "<Plan Ind=\"3\" Shifr=\"4\" Name=\"zz41\" ImgSz=\"10\"/>\n"          // not hexadecimal: skipped
        "<Plan Ind=\"4\" Shifr=\"5\" Name=\"" + std::string(200, '0') + "\" ImgSz=\"10\"/>\n"  // too long
        "<Pos HlInd=\"1\" Name=\"b1\" Left=\"1\" Top=\"2\" Code=\"11\" Text=\"\"/>\n"
        "<Pos HlInd=\"2\" Name=\"b2\" Left=\"1\" Top=\"2\" Code=\"12\" Text=\"\"/>\n"
        "<Pos HlInd=\"3\" Name=\"lost\" Left=\"1\" Top=\"2\" Code=\"13\" Text=\"\"/>\n"
        "<Pos HlInd=\"9\" Name=\"beyond\" Left=\"1\" Top=\"2\" Code=\"14\" Text=\"\"/>\n"
        "<Pos HlInd=\"0\" Name=\"" + std::string(80, 'n') + "\" Left=\"1\" Top=\"2\" Code=\"123456789012\" Text=\"t\"/>\n"
        "<Pos HlInd=\"0\" Name=\"\" Left=\"1\" Top=\"2\" Code=\"15\" Text=\"\"/>\n"
        "</Plans>\n");
  CHallPlans plans;
  LoadPlansFile(plans);
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].Name(), u"A");
  EXPECT_EQ(plans[1].Name(), u"B");
  EXPECT_EQ(plans[1].ident, 2);
  ASSERT_EQ(plans[1].positions.size(), 2u);  // b1 and b2, whichever B element they name
  ASSERT_EQ(plans[0].positions.size(), 1u);
  EXPECT_EQ(WideView(plans[0].positions[0].name), u"xxx");
  EXPECT_EQ(WideView(plans[0].positions[0].code), u"xxx");
  EXPECT_EQ(WideView(plans[0].positions[0].text), u"t");
}

TEST_F(HallPlanCache, LongPlanNamesAndUnsafeFileNames) {
  // 60 characters make 240 hex digits when written, which the reader then skips. The climbing name
  // must not produce a picture file outside the folder.
  CHallPlans plans{CHallPlan(std::u16string(60, u'L')), CHallPlan(u"../../evil")};
  plans[0].picture = {1};
  plans[1].picture = {2};
  SavePlansFile(plans);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "evil.bmp"));
  EXPECT_FALSE(std::filesystem::exists(m_dir.parent_path() / "evil.bmp"));
  CHallPlans loaded;
  LoadPlansFile(loaded);
  ASSERT_EQ(loaded.size(), 1u);  // the 60-character name is written but too long to be read back
  EXPECT_EQ(loaded[0].Name(), u"../../evil");
  EXPECT_EQ(loaded[0].picture, plans[1].picture);

  CHallPlans none;
  // Saving an empty list must still go through.
  SavePlansFile(none);
  CHallPlan cut(std::u16string(100, u'c'));
  // A plan name is cut to 79 characters.
  EXPECT_EQ(cut.Name().size(), 79u);
}

TEST(HallPlans, PlanCountLeavesOutOnlyALastPlanWithoutPicture) {
  // The identifier plays no part in the count. Only whether the last plan has a picture decides
  // it, and an empty list counts 0.
  CHallPlans plans{CHallPlan(u"A"), CHallPlan(u"B")};
  plans[0].ident = 5;
  plans[0].picture = {1};
  plans[1].ident = 0;  // plans downloaded by name keep identifier 0
  plans[1].picture = {1};
  EXPECT_EQ(GetPlanCount(plans), 2);
  plans[1].picture.clear();
  EXPECT_EQ(GetPlanCount(plans), 1);
  EXPECT_EQ(GetPlanCount({}), 0);
}

}  // namespace
