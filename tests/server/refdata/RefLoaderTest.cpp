// The reference loader against canned POS replies: what it asks, how it reads each reply, the rework of the lists,
// and that a bad reply fails the read instead of emptying lists.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "RefTestSupport.h"
#include "server/refdata/RefLoader.h"
#include "TestNames.h"

namespace {

using reftest::ErrorReply;
using reftest::ParamReply;
using reftest::RefReply;

// Fixture that loads the small restaurant into the canned server before each test. Reads go into
// m_lists rather than the shared lists, and the helpers look items up there by ident.
class Loader : public reftest::RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    reftest::LoadSmallRestaurant(m_pos);
  }
  bool Read() { return Read_Menu(m_lists); }
  const TVQ7DishItem* Dish(int sifr) const { return m_lists.Dishes.GetBySifr(sifr); }
  const TVQ7ModSchemeItem* Scheme(int ident) const { return m_lists.ModySchemes.GetBySifr(ident); }
  // Collects the ModiGroup of the first DetailNumber details in order, so a scheme's groups
  // compare as one vector. The scheme must exist.
  std::vector<int32_t> Groups(const TVQ7ModSchemeItem* scheme) const {
    std::vector<int32_t> groups;
    for (int i = 0; i < scheme->DetailNumber; ++i) groups.push_back(scheme->Detailes[static_cast<std::size_t>(i)].ModiGroup);
    return groups;
  }

  TVQ7MenuLists m_lists;
};

// Keys lists the reply keys in the order asked. "AllMenuItems" is the second MenuItems request,
// the one without OnlyActive. ClassificatorGroups is absent because the small restaurant answers
// KDSClassiffication with "0". Employees is absent because the menu read never asks it.
TEST_F(Loader, SendsTheRequestsInOrderAndKeepsEveryReply) {
  ASSERT_TRUE(Read());
  EXPECT_EQ(m_pos.Keys(),
            (std::vector<std::string>{"CategList", "MenuItems", "AllMenuItems", "KDSVDUComboComponents",
                                      "KDSClassiffication", "ModiGroups", "ModiSchemes", "GuestTypes",
                                      "UnchangeableOrderTypes", "Kurses", "OrderVoids"}));
  const auto requests = m_pos.Requests();
  EXPECT_EQ(requests[0], refrequest::kCategList);
  EXPECT_EQ(requests[1], refrequest::kMenuItems);
  // Index 5 is the sixth request, ModiGroups, compared as exact text, attribute order included.
  EXPECT_EQ(requests[5],
            R"req(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="ModiGroups" IgnoreEnums="1" OnlyActive="1" PropMask="items.(Ident,Name,VisualType_BColor,VisualType_TextColor,CommonModifier,RIChildItems.(Ident,Name,Dish,Code,VisualType_BColor,VisualType_TextColor,InputName,MaxOneDish,Flags))" WithChildItems="2"/></VQ7Query>)req");
  // Each of the eleven replies is kept in XMLs under a file name of its own.
  for (const char* file : {"menutree.xml", "menuitems.xml", "allmenuitems.xml", "KDSVDUComboComponents.xml",
                           "kdsclassiffication.xml", "modifiers.xml", "modischemes.xml", "guesttypes.xml",
                           "unchordertypes.xml", "cources.xml", "ordervoids.xml"})
    EXPECT_TRUE(std::filesystem::exists(Xmls(file))) << file;
  // Replies are written under names of their own first; none is left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir / "XMLs")) {
    EXPECT_EQ(entry.path().string().find(".~"), std::string::npos) << entry.path();
    ++files;
  }
  // Eleven files for eleven answered requests: nothing extra is left in the folder.
  EXPECT_EQ(files, 11);
}

// The dish list holds categories and dishes together: 2 categories plus 4 dishes on sale give 6.
// "Old pie" comes only in the AllMenuItems reply, with Status 2, so it lands in InactiveDishes
// alone.
TEST_F(Loader, BuildsCategoriesDishesAndTheInactiveList) {
  ASSERT_TRUE(Read());
  ASSERT_EQ(m_lists.Dishes.Count(), 6);
  // Categories are marked 'T' and plain dishes 'F'.
  EXPECT_EQ(Dish(10)->Dish, 'T');
  EXPECT_EQ(Dish(10)->Name, "Drinks");
  EXPECT_EQ(Dish(101)->Dish, 'F');
  EXPECT_EQ(Dish(101)->Parent, 10);
  // Tea has no VisualType_BColor in its reply, and the test expects crBkg to be 16777215.
  EXPECT_EQ(Dish(101)->crBkg, 16777215u);
  EXPECT_EQ(Dish(201)->Dish, 'L');  // its scheme has a group with a lower limit
  // Lunch has SaleObjectType 2 and no Price, so it is a combo priced 0.
  EXPECT_TRUE(Dish(202)->IsCombo);
  EXPECT_EQ(Dish(202)->Price, 0);
  ASSERT_EQ(m_lists.InactiveDishes.Count(), 1);
  EXPECT_EQ(m_lists.InactiveDishes.GetItem(0)->Name, "Old pie");
  // The KDSVDUComboComponents parameter answered "1" sets the combo title switch.
  EXPECT_EQ(g_VDU.btShowComboTitle, 1);
}

TEST_F(Loader, ReadsItemsWithOrWithoutTheReferenceWrapper) {
  // No VQ7Reference wrapper here: the items sit right under the result, and only Item elements
  // count, so <Other Ident="11"> is skipped.
  m_pos.Set("CategList", R"(<VQ7QueryResult Status="Ok"><Items><Item Ident="10" Name="Drinks"/>)"
                         R"(<Other Ident="11"/></Items></VQ7QueryResult>)");
  ASSERT_TRUE(Read());
  EXPECT_NE(Dish(10), nullptr);
  EXPECT_EQ(Dish(11), nullptr);
}

TEST_F(Loader, AttributesAbsentDifferFromEmptyAndZero) {
  const std::string reply =
      RefReply(R"(<Item Ident="0" Name="no ident"/><Item Name="absent ident"/>)"
               R"(<Item Ident="1" Name="" Code="" VisualType_BColor="-1" VisualType_TextColor="4294967296"/>)"
               R"(<Item Ident="2" Status=""/><Item Ident="3" Status="3"/><Item Ident="4" Status="1" QntDecDigits="4"/>)"
               R"(<Item Ident="5" SaleObjectType="1" Status="1"/><Item Ident="6" QntDecDigits="2" VisualType_Image="8"/>)");
  // The same reply serves both menu requests, so the active list and the inactive list are built
  // from one set of items.
  m_pos.Set("MenuItems", reply);
  m_pos.Set("AllMenuItems", reply);
  ASSERT_TRUE(Read());
  // Of the eight items, Ident 0, the absent Ident and the sale object of type 1 are dropped.
  // Idents 1, 2, 3, 4 and 6 remain, next to the 2 categories.
  EXPECT_EQ(m_lists.Dishes.Count(), 2 + 5);
  // An empty Name stays empty instead of falling back to anything.
  EXPECT_EQ(Dish(1)->Name, "");
  // The test expects -1 to come out as 4294967295 in the unsigned colour, and 4294967296 (one past
  // 32 bits) to come out as 0.
  EXPECT_EQ(Dish(1)->crBkg, 4294967295u);
  EXPECT_EQ(Dish(1)->crFg, 0u);
  // QntDecDigits 4 is expected to give DigNum 0, while 2 is kept as 2.
  EXPECT_EQ(Dish(4)->DigNum, 0);
  EXPECT_EQ(Dish(6)->DigNum, 2);
  EXPECT_EQ(Dish(6)->ImgSifr, 8);
  EXPECT_EQ(Dish(5), nullptr);  // a sale object of type 1 is in neither list
  std::vector<int32_t> inactive;
  // Ident 2 has Status "" and Ident 4 has Status 1, so both are inactive. Ident 3 has Status 3.
  // Idents 1 and 6 have no Status. Ident 5 is dropped as a sale object of type 1.
  for (const auto& d : m_lists.InactiveDishes) inactive.push_back(d.Sifr);
  EXPECT_EQ(inactive, (std::vector<int32_t>{2, 4}));  // Status present and not 3
}

// use is the value given to g_sUseAltName, attrs is appended to the item, and expected is the Name
// that must result.
struct AltNameCase {
  const char* use;
  const char* attrs;
  const char* expected;
};
// gtest prints a parameter with this; the expected name is left out of the text.
void PrintTo(const AltNameCase& c, std::ostream* os) { *os << "UseAltName " << c.use << ", " << c.attrs; }

class AltNames : public Loader, public ::testing::WithParamInterface<AltNameCase> {};

TEST_P(AltNames, ShownNameFollowsTheSetting) {
  // The setting is changed before the read and the reply is rebuilt for each case.
  g_sUseAltName = GetParam().use;
  m_pos.Set("MenuItems", RefReply(std::string(R"(<Item Ident="1" Name="Name" )") + GetParam().attrs + "/>"));
  ASSERT_TRUE(Read());
  EXPECT_EQ(Dish(1)->Name, GetParam().expected);
  // Whatever the setting, AltName itself is left empty after the read.
  EXPECT_EQ(Dish(1)->AltName, "");
}

// "5" and "AltName" take AltName, while "", "0", "10" and "Other" keep Name. With "1", an empty or
// absent AltName falls back to Name. ShortName and AltShortName take their own attribute, but a
// 31-character ShortName is expected to give "no name".
INSTANTIATE_TEST_SUITE_P(
    Cases, AltNames,
    ::testing::Values(AltNameCase{"", R"(AltName="Alt")", "Name"}, AltNameCase{"0", R"(AltName="Alt")", "Name"},
                      AltNameCase{"5", R"(AltName="Alt")", "Alt"}, AltNameCase{"10", R"(AltName="Alt")", "Name"},
                      AltNameCase{"AltName", R"(AltName="Альт")", "Альт"},
                      AltNameCase{"1", R"(AltName="")", "Name"}, AltNameCase{"1", "", "Name"},
                      AltNameCase{"ShortName", R"(ShortName="Short")", "Short"},
                      AltNameCase{"ShortName", R"(ShortName="1234567890123456789012345678901")", "no name"},
                      AltNameCase{"AltShortName", R"(AltShortName="Короткое имя")", "Короткое имя"},
                      AltNameCase{"Other", R"(AltName="Alt")", "Name"}),
    testnames::ByPrint{});

// With g_iSortMenuBy 1 the list is ordered by code as a number, categories included: "4" comes
// before "30", and the empty code comes last.
TEST_F(Loader, SortsTheMenuByTheSetting) {
  g_iSortMenuBy = 1;
  m_pos.Set("MenuItems", RefReply(R"(<Item Ident="1" Code="30"/><Item Ident="2" Code="4"/><Item Ident="3" Code=""/>)"));
  ASSERT_TRUE(Read());
  std::vector<std::string> codes;
  for (const auto& d : m_lists.Dishes) codes.push_back(d.Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "2", "4", "30", ""}));
}

TEST_F(Loader, ReadsModifiersWithTheirGroups) {
  // Group 310 has two children, RIChildItems and <X/>. In group 300 the <Other> element and the
  // modifier with Ident 0 are skipped.
  m_pos.Set("ModiGroups",
            RefReply(R"(<Item Ident="300" Name="Sugar"><RIChildItems>)"
                     R"(<TModifier Ident="301" Name="One" InputName="0" MaxOneDish="3"/>)"
                     R"(<TModifier Ident="302" Name="Two" InputName="1" MaxOneDish="3" Flags="64"/>)"
                     R"(<TModifier Ident="303" Name="Three" InputName="" MaxOneDish="3" Flags="1"/>)"
                     R"(<Other Ident="304"/><TModifier Ident="0"/></RIChildItems></Item>)"
                     R"(<Item Ident="310" Name="Two children"><RIChildItems><TModifier Ident="311"/></RIChildItems><X/></Item>)"));
  ASSERT_TRUE(Read());
  const TVQ7ModList& mody = m_lists.ModyList;
  // Five entries: group 300, modifiers 301 to 303, and group 310 without its child.
  ASSERT_EQ(mody.Count(), 5);
  // The first entry is the group itself: Group 1, no parent.
  EXPECT_EQ(mody.GetItem(0)->Group, 1);
  EXPECT_EQ(mody.GetItem(0)->Parent, 0);
  const TVQ7ModItem* one = mody.GetBySifr(301);
  EXPECT_EQ(one->Parent, 300);
  // InputName "0" leaves VarName off.
  EXPECT_FALSE(one->VarName);
  // MaxOneDish is kept both with Flags absent (301) and with Flags holding 64 (302).
  EXPECT_EQ(one->MaxUse, 3);
  EXPECT_TRUE(mody.GetBySifr(302)->VarName);
  EXPECT_EQ(mody.GetBySifr(302)->MaxUse, 3);
  EXPECT_TRUE(mody.GetBySifr(303)->VarName);  // present and not "0"
  EXPECT_EQ(mody.GetBySifr(303)->MaxUse, 0);  // Flags without 64
  EXPECT_EQ(mody.GetBySifr(311), nullptr);    // its group has two children
}

TEST_F(Loader, SchemeDetailsNeedFlagsAndStopAtNineteen) {
  m_pos.Set("ModiGroups", RefReply(R"(<Item Ident="300" Name="Sugar"/>)"));  // no common group to add
  std::string groups;
  // Twenty-five details, groups 1001 to 1025, each with Flags present.
  for (int i = 1; i <= 25; ++i) groups += "<G ModiGroup=\"" + std::to_string(1000 + i) + "\" Flags=\"0\"/>";
  m_pos.Set("ModiSchemes",
            RefReply(R"(<Item Ident="700" Status="3" AutoOpen="1" IgnoreDefaultForKitchen="true"><RIChildItems>)"
                     R"(<G ModiGroup="300" UpLimit="5" DownLimit="2"/>)"
                     R"(<G ModiGroup="301" Flags="1" UpLimit="5" DownLimit="2" DefaultModifier="9" ReplaceDefModifier="257"/>)"
                     R"(<G ModiGroup="0" Flags="3"/><G ModiGroup="302" Flags="2" UpLimit="5" DownLimit="2"/>)"
                     R"(</RIChildItems></Item>)"
                     R"(<Item Ident="701" Status="3"><RIChildItems>)" +
                     groups +
                     R"(</RIChildItems></Item><Item Ident="702" Status="2"/><Item Ident="703"/>)"));
  ASSERT_TRUE(Read());
  const TVQ7ModSchemeItem* s = Scheme(700);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->AutoOpen);
  EXPECT_TRUE(s->IgnoreDefaultForKitchen);
  ASSERT_EQ(s->DetailNumber, 2);  // the group without Flags was overwritten by the next
  // Flags 1 keeps UpLimit and zeroes DownLimit, while Flags 2 does the reverse. The detail with
  // ModiGroup 0 is dropped. In the first detail, ReplaceDefModifier 257 is expected to end as 1.
  EXPECT_EQ(s->Detailes[0], (TVQ7ModSchemeDetail{301, 5, 0, 9, 1}));
  EXPECT_EQ(s->Detailes[1], (TVQ7ModSchemeDetail{302, 0, 2, 0, 0}));
  // The 25 details are cut at 19, so the last kept is the 19th, group 1019.
  EXPECT_EQ(Scheme(701)->DetailNumber, 19);
  EXPECT_EQ(Scheme(701)->Detailes[18].ModiGroup, 1019);
  // Only schemes with Status 3 are kept: Status 2 and an absent Status are both dropped.
  EXPECT_EQ(Scheme(702), nullptr);
  EXPECT_EQ(Scheme(703), nullptr);
}

TEST_F(Loader, CommonGroupsJoinEverySchemeButCombos) {
  // Groups 400 and 410 are common. Group 600 holds modifiers tied to dishes 201, 102 and one
  // unknown dish.
  m_pos.Set("ModiGroups",
            RefReply(R"(<Item Ident="300" Name="Sugar"/><Item Ident="400" Name="Comments" CommonModifier="1"/>)"
                     R"(<Item Ident="410" Name="Allergies" CommonModifier="1"/>)"
                     R"(<Item Ident="600" Name="Lunch parts"><RIChildItems><TModifier Ident="601" Dish="201"/>)"
                     R"(<TModifier Ident="602" Dish="102"/><TModifier Ident="603" Dish="55555"/></RIChildItems></Item>)"));
  m_pos.Set("ModiSchemes",
            RefReply(R"(<Item Ident="500" Status="3"><RIChildItems><G ModiGroup="300" Flags="3"/>)"
                     R"(<G ModiGroup="410" Flags="3"/></RIChildItems></Item>)"
                     R"(<Item Ident="501" Status="3"/><Item Ident="502" Status="3"/>)"));
  // Ident for the scheme that is built from the common groups alone.
  g_iCommonSchemeIdent = 77;
  ASSERT_TRUE(Read());
  // Missing common groups are appended after the scheme's own groups, in the order 400 and then
  // 410. Scheme 501 had none, so it gets both.
  EXPECT_EQ(Groups(Scheme(500)), (std::vector<int32_t>{300, 410, 400}));  // 410 was named already
  EXPECT_EQ(Groups(Scheme(501)), (std::vector<int32_t>{400, 410}));
  EXPECT_EQ(Groups(Scheme(502)), (std::vector<int32_t>{1}));  // the lunch combo: one marker, no common group
  EXPECT_EQ(Groups(Scheme(77)), (std::vector<int32_t>{400, 410}));
  // The common scheme is appended as the last scheme.
  EXPECT_EQ(m_lists.ModySchemes.Last()->Ident, 77);
  EXPECT_EQ(Dish(102)->ModScheme, 77);  // no scheme of its own
  EXPECT_EQ(Dish(10)->ModScheme, 77);   // categories too
  // Modifier 601 is tied to dish 201 (Soup) and takes its scheme 501. Modifier 603 names an
  // unknown dish, so it gets 0.
  EXPECT_EQ(m_lists.ModyList.GetBySifr(601)->ModSchm, 501);
  EXPECT_EQ(m_lists.ModyList.GetBySifr(602)->ModSchm, 0);  // taken before the dish got the common scheme
  EXPECT_EQ(m_lists.ModyList.GetBySifr(603)->ModSchm, 0);
}

TEST_F(Loader, WithoutCommonGroupsNothingIsAdded) {
  // This reply replaces the small restaurant's groups, so no group is common.
  m_pos.Set("ModiGroups", RefReply(R"(<Item Ident="600" Name="Lunch parts"><RIChildItems>)"
                                   R"(<TModifier Ident="601" Dish="201"/></RIChildItems></Item>)"));
  ASSERT_TRUE(Read());
  // Without common groups nothing is rewritten: Coffee keeps no scheme and modifier 601 takes no
  // scheme from its dish.
  EXPECT_EQ(Dish(102)->ModScheme, 0);
  EXPECT_EQ(m_lists.ModyList.GetBySifr(601)->ModSchm, 0);
  EXPECT_EQ(Scheme(1), nullptr);
  // The combo's scheme keeps its own group 600 and gets no marker.
  EXPECT_EQ(Groups(Scheme(502)), (std::vector<int32_t>{600}));
}

TEST_F(Loader, KitchenClassificationOnlyWhenTheParameterIsSet) {
  ASSERT_TRUE(Read());
  // With the parameter at "0" the classification groups are never asked.
  EXPECT_EQ(m_pos.Count("ClassificatorGroups"), 0);
  EXPECT_EQ(Dish(101)->DishCateg, 0);

  // Only groups whose MainParentIdent equals the parameter, 50, give their Code to the dishes they
  // list. An entry without ItemIdent is skipped.
  m_pos.Set("KDSClassiffication", ParamReply("50"));
  m_pos.Set("ClassificatorGroups",
            RefReply(R"(<Item Ident="1" Code="7" MainParentIdent="50"><RIChildItems><C ItemIdent="101"/><C/>)"
                     R"(<C ItemIdent="201"/></RIChildItems></Item>)"
                     R"(<Item Ident="2" Code="8" MainParentIdent="51"><RIChildItems><C ItemIdent="102"/></RIChildItems></Item>)"
                     R"(<Item Ident="3" Code="9"><RIChildItems><C ItemIdent="202"/></RIChildItems></Item>)"));
  // The fixture lists survive between reads, so they are emptied before reading again.
  m_lists.Clear();
  ASSERT_TRUE(Read());
  EXPECT_EQ(m_pos.Count("ClassificatorGroups"), 1);
  EXPECT_EQ(Dish(101)->DishCateg, 7);
  EXPECT_EQ(Dish(201)->DishCateg, 7);
  EXPECT_EQ(Dish(102)->DishCateg, 0);
  EXPECT_EQ(Dish(202)->DishCateg, 0);
}

TEST_F(Loader, CoursesGuestTypesOrderTypesAndVoids) {
  // Course 4 has Manually "0" and is dropped. An empty SortNum is kept.
  m_pos.Set("Kurses", RefReply(R"(<Item Ident="1" Manually="1" Name="Late" SortNum="2"/>)"
                               R"(<Item Ident="2" Manually="1" Name="Any" SortNum=""/>)"
                               R"(<Item Ident="3" Manually="1" Name="Early" SortNum="1" DelayCooking="1"/>)"
                               R"(<Item Ident="4" Manually="0" Name="Auto" SortNum="0"/>)"));
  // Only voids with ImplOnDishVoid "1" are kept.
  m_pos.Set("OrderVoids", RefReply(R"(<Item ImplOnDishVoid="1" Name="Spilt" Code="3"/><Item ImplOnDishVoid="0" Name="No"/>)"
                                   R"(<Item Name="Absent"/>)"));
  // Guest types are kept without an ident check: the empty item becomes Ident 0.
  m_pos.Set("GuestTypes", RefReply(R"(<Item Ident="1" Name="Adult"/><Item/>)"));
  ASSERT_TRUE(Read());
  std::vector<std::string> names;
  for (const auto& c : m_lists.Cources) names.push_back(c.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Late", "Any", "Early"}));
  EXPECT_TRUE(m_lists.Cources.GetItem(2)->DelayCooking);
  ASSERT_EQ(m_lists.OrderVoids.Count(), 1);
  EXPECT_EQ(m_lists.OrderVoids.GetItem(0)->Code, "3");
  EXPECT_EQ(m_lists.GuestTypes.Count(), 2);
  EXPECT_EQ(m_lists.GuestTypes.GetItem(1)->Ident, 0);
  // The order type comes from the small restaurant's reply.
  EXPECT_EQ(m_lists.UnchngOrderTypes.GetItem(0)->Code, "D");
}

TEST_F(Loader, AFailedRequestStopsTheReadAtOnce) {
  // The request is recorded and then fails like an unreachable server.
  m_pos.Fail("GuestTypes");
  EXPECT_FALSE(Read());
  const auto keys = m_pos.Keys();
  // The failed request is the last one asked, so Kurses is never reached.
  EXPECT_EQ(keys.back(), "GuestTypes");
  EXPECT_EQ(m_pos.Count("Kurses"), 0);
  // Lists after the failure point stay empty.
  EXPECT_TRUE(m_lists.Cources.Empty());
  EXPECT_EQ(Dish(102)->ModScheme, 0);  // no post-processing
  EXPECT_EQ(LogCount(R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="GuestsTypes")"), 1);
}

// key picks the reply to replace, reply is its text, and logText must appear in the log exactly
// once.
struct BadReplyCase {
  const char* key;
  std::string reply;
  const char* logText;
};
// An empty reply prints nothing, so the name says so instead.
void PrintTo(const BadReplyCase& c, std::ostream* os) {
  *os << c.key << ": " << (c.reply.empty() ? "empty reply, " : "") << c.logText;
}

class BadReplies : public Loader, public ::testing::WithParamInterface<BadReplyCase> {};

// An error reply, a reply of another shape or one that is not XML fails the read with a log line: the shared
// lists then keep what they had instead of taking empty ones.
TEST_P(BadReplies, FailTheReadWithALogLine) {
  m_pos.Set(GetParam().key, GetParam().reply);
  EXPECT_FALSE(Read());
  // On failure the whole log is printed.
  EXPECT_EQ(LogCount(GetParam().logText), 1) << LogText();
}

// Error replies log their ErrorText. Well-formed replies without usable items log "unable to read"
// with the file name. Truncated or empty text logs the file name followed by "reading".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadReplies,
    ::testing::Values(BadReplyCase{"CategList", ErrorReply(12, "Database is busy"), "Database is busy"},
                      BadReplyCase{"CategList", R"(<VQ7QueryResult Status="Ok"/>)", "unable to read menutree.xml"},
                      BadReplyCase{"MenuItems", ErrorReply(3, "No rights"), "menuitems.xml: the POS server answered"},
                      BadReplyCase{"MenuItems", "<VQ7QueryResult", "menuitems.xml reading"},
                      BadReplyCase{"MenuItems", "", "menuitems.xml reading"},
                      BadReplyCase{"ModiGroups", R"(<VQ7QueryResult Status="Ok"><A/><B/></VQ7QueryResult>)",
                                   "unable to read modifiers.xml"},
                      BadReplyCase{"ModiSchemes", ErrorReply(1, "Schemes locked"), "Schemes locked"},
                      BadReplyCase{"Kurses", R"(<VQ7QueryResult Status="Ok"><VQ7Reference><Nothing/></VQ7Reference></VQ7QueryResult>)",
                                   "unable to read cources.xml"},
                      BadReplyCase{"OrderVoids", ErrorReply(2, "Voids gone"), "Voids gone"}),
    testnames::ByPrint{});

TEST_F(Loader, AnErrorReplyToAParameterCountsAsAbsent) {
  // Both parameters answer with an error, yet the read succeeds.
  m_pos.Set("KDSClassiffication", ErrorReply(5, "Unknown parameter"));
  m_pos.Set("KDSVDUComboComponents", ErrorReply(5, "Unknown parameter"));
  g_VDU.btShowComboTitle = 9;
  EXPECT_TRUE(Read());
  // The switch keeps its earlier value, and classification groups are not asked.
  EXPECT_EQ(g_VDU.btShowComboTitle, 9);
  EXPECT_EQ(m_pos.Count("ClassificatorGroups"), 0);
}

TEST_F(Loader, ComboTitleTakesTheLowByteOfTheParameter) {
  m_pos.Set("KDSVDUComboComponents", ParamReply("258"));
  ASSERT_TRUE(Read());
  // 258 is 256 + 2, so the low byte gives 2.
  EXPECT_EQ(g_VDU.btShowComboTitle, 2);
}

TEST_F(Loader, AValueThatIsNotANumberSkipsItsRecordOnly) {
  // Dish "1x" and dish 102 with MainParentIdent "abc" are skipped. Categories 10 and 20 plus
  // dishes 101 and 103 make the count of 4.
  m_pos.Set("MenuItems", RefReply(R"(<Item Ident="101" Name="Tea"/><Item Ident="1x" Name="Bad"/>)"
                                  R"(<Item Ident="102" Name="Coffee" MainParentIdent="abc"/><Item Ident="103" Name="Milk"/>)"));
  // Modifier 302 is skipped for its MaxOneDish value. Group 310 is skipped for its colour, and its
  // child 311 goes with it.
  m_pos.Set("ModiGroups", RefReply(R"(<Item Ident="300" Name="Sugar"><RIChildItems><TModifier Ident="301"/>)"
                                   R"(<TModifier Ident="302" MaxOneDish="many"/><TModifier Ident="303"/></RIChildItems></Item>)"
                                   R"(<Item Ident="310" VisualType_BColor="red"><RIChildItems><TModifier Ident="311"/></RIChildItems></Item>)"));
  ASSERT_TRUE(Read());
  EXPECT_NE(Dish(101), nullptr);
  EXPECT_NE(Dish(103), nullptr);
  EXPECT_EQ(Dish(102), nullptr);
  EXPECT_EQ(m_lists.Dishes.Count(), 4);
  std::vector<int32_t> mody;
  for (const auto& m : m_lists.ModyList) mody.push_back(m.Sifr);
  EXPECT_EQ(mody, (std::vector<int32_t>{300, 301, 303}));
  // Each bad value is logged once, naming the attribute and its text.
  EXPECT_EQ(LogCount(R"(Ident="1x" is not a number)"), 1);
  EXPECT_EQ(LogCount(R"(MainParentIdent="abc" is not a number)"), 1);
  EXPECT_EQ(LogCount(R"(MaxOneDish="many" is not a number)"), 1);
  EXPECT_EQ(LogCount(R"(VisualType_BColor="red" is not a number)"), 1);
}

TEST_F(Loader, ACodeOrSortNumberThatCannotBeOrderedFailsTheReadWithALogLine) {
  g_iSortMenuBy = 1;
  // Sorting by code needs every code to be a number, and "A5" fails the whole read.
  m_pos.Set("MenuItems", RefReply(R"(<Item Ident="1" Code="5"/><Item Ident="2" Code="A5"/>)"));
  EXPECT_FALSE(Read());
  EXPECT_EQ(LogCount(R"(the menu cannot be sorted by code: dish code "A5")"), 1);

  // Sorting is switched off so that the dish code "A5", still in the reply, does not fail the
  // second read.
  g_iSortMenuBy = 0;
  m_pos.Set("Kurses", RefReply(R"(<Item Ident="1" Manually="1" SortNum="x"/><Item Ident="2" Manually="1" SortNum="1"/>)"));
  m_lists.Clear();
  EXPECT_FALSE(Read());
  EXPECT_EQ(LogCount(R"(the courses cannot be ordered: course SortNum "x")"), 1);
}

// ---- staff ----

TEST_F(Loader, StaffReadTakesRegisteredEmployeesWithCodes) {
  // Only Status 3 with a Code and a nonzero Ident is kept: Smith, Ident 4 and Ident 5. The root
  // attribute carries the server version.
  m_pos.Set("Employees", RefReply(R"(<Item Ident="1" Status="3" Code="123" Name="Smith"/>)"
                                  R"(<Item Ident="2" Status="2" Code="124" Name="Gone"/>)"
                                  R"(<Item Ident="3" Status="3" Name="No code"/>)"
                                  R"(<Item Ident="0" Status="3" Code="125"/>)"
                                  R"(<Item Ident="4" Status="3" Code="123456789012345678"/>)"
                                  R"(<Item Ident="5" Status="3" Code="5" Name="Александра Константиновна Преображенская"/>)",
                                  R"( ServerVersion="7.4.21")"));
  TVQ7PersonalList staff;
  ASSERT_TRUE(ReadPersonal(staff));
  ASSERT_EQ(staff.Count(), 3);
  EXPECT_EQ(staff.GetByCode("123")->Name, "Smith");
  EXPECT_EQ(staff.GetByCode("123")->Ptype, 'W');
  const TVQ7PersonalItem* noName = staff.GetItem(1);
  // GetItem(1) is Ident 4, whose 18-digit code is cut to 14 characters; with no Name, both names
  // stay empty.
  EXPECT_EQ(noName->Code, "12345678901234");
  EXPECT_EQ(noName->WName, "");
  EXPECT_EQ(noName->Name, "");
  const TVQ7PersonalItem* longName = staff.GetByCode("5");
  EXPECT_EQ(longName->WName, "Александра Константиновна Преображенская");
  // The first ten letters and the space take 21 bytes, two bytes for each Cyrillic letter.
  // "Константи" adds 18 bytes for 39 in all, and one more letter would make 41.
  EXPECT_EQ(longName->Name, "Александра Константи");  // 40 bytes at most, whole letters only
  EXPECT_LE(longName->Name.size(), 40u);
  EXPECT_EQ(LogCount("VQ7 ServerVersion: 7.4.21"), 1);

  // The second read goes into a list that already holds waiters, and the version line is not
  // written again.
  ASSERT_TRUE(ReadPersonal(staff));  // the list held waiters: no version line
  EXPECT_EQ(LogCount("VQ7 ServerVersion: "), 1);
  EXPECT_EQ(m_pos.Requests().back(), refrequest::kEmployees);
}

TEST_F(Loader, StaffErrorReplyLeavesTheListAlone) {
  TVQ7PersonalList staff;
  // One entry that every failing read must leave in place.
  staff.Add()->Code = "keep";
  m_pos.Set("Employees", ErrorReply(4, "Staff unavailable"));
  EXPECT_FALSE(ReadPersonal(staff));
  EXPECT_EQ(staff.Count(), 1);
  // An Ok reply without items fails like an error reply.
  m_pos.Set("Employees", R"(<VQ7QueryResult Status="Ok"/>)");
  EXPECT_FALSE(ReadPersonal(staff));
  EXPECT_EQ(staff.Count(), 1);
  // A transport failure logs the call error once.
  m_pos.Fail("Employees");
  EXPECT_FALSE(ReadPersonal(staff));
  EXPECT_EQ(LogCount(R"(Error: CallVQ7XMLRPC on CMD="Employees" RefName="Employees")"), 1);
}

// ---- on-demand reread ----

struct AgeCase {
  // Age of the stamp in seconds, the RefUpdateTime setting in seconds, and whether a reread is
  // expected.
  double ageSeconds;
  int refUpdateTime;
  bool rereads;
};
void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.ageSeconds << " s old, RefUpdateTime " << c.refUpdateTime; }

class MenuAge : public ::testing::TestWithParam<AgeCase> {};

// Times are given in days, so the age in seconds is divided by 86400.
TEST_P(MenuAge, RereadsWhenOverADayOldAndTheTimeOfDayPartExceedsTheInterval) {
  const double now = 45000.25;
  EXPECT_EQ(MenuNeedsReread(now, now - GetParam().ageSeconds / 86400.0, GetParam().refUpdateTime), GetParam().rereads)
      << GetParam().ageSeconds;
}

// A reread needs more than a day of age plus a leftover above the interval. 86400+60 with 60 does
// not reread, 86400+61 does. 10 days+90 rereads, 10 days+30 does not. An interval of 0 at exactly
// one day, and 2 days+3599 against 3600, both do not.
INSTANTIATE_TEST_SUITE_P(Cases, MenuAge,
                         ::testing::Values(AgeCase{10 * 86400.0 + 30, 60, false}, AgeCase{10 * 86400.0 + 90, 60, true},
                                           AgeCase{3600, 60, false}, AgeCase{86400 + 30, 60, false},
                                           AgeCase{86400 + 120, 60, true}, AgeCase{86400 + 60, 60, false},
                                           AgeCase{86400 + 61, 60, true}, AgeCase{86400, 0, false},
                                           AgeCase{2 * 86400 + 3599, 3600, false}),
                         testnames::ByPrint{});

TEST_F(Loader, OnDemandRereadFollowsTheStampAndSwapsOnlyAWholeRead) {
  os::SetNow({2013, 8, 27, 14, 0, 0, 0});
  ResetSharedRefData();
  // ReadMenu runs with g_vq7CS held by this thread. The mutex is recursive, so locking it again on
  // the same thread does not block.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  os::AdvanceNow(std::chrono::seconds(30));
  // 30 seconds after the reset, ReadMenu asks the server nothing.
  EXPECT_TRUE(ReadMenu());
  EXPECT_TRUE(m_pos.Keys().empty());

  os::AdvanceNow(std::chrono::seconds(60));
  // 90 seconds after the reset the menu is read again.
  EXPECT_TRUE(ReadMenu());
  EXPECT_EQ(m_pos.Count("KDSVDUComboComponents"), 0);  // the reread leaves the combo switch alone
  EXPECT_EQ(m_pos.Count("Employees"), 0);
  // The shared menu holds the 2 categories and 4 dishes, and its stamp is the current time.
  EXPECT_EQ(g_VQ7Menu.Count(), 6);
  EXPECT_DOUBLE_EQ(g_VQ7Menu.FLastUpdate, RefNow());

  // Only the history is cleared: the replies stay.
  m_pos.ClearLog();
  os::AdvanceNow(std::chrono::hours(1));
  EXPECT_TRUE(ReadMenu());
  EXPECT_TRUE(m_pos.Keys().empty());

  // A day and two minutes later the reread runs; when it fails the shared menu keeps every list.
  os::AdvanceNow(std::chrono::hours(23) + std::chrono::minutes(2));
  m_pos.Set("OrderVoids", ErrorReply(1, "busy"));
  EXPECT_FALSE(ReadMenu());
  EXPECT_EQ(g_VQ7Menu.Count(), 6);
  EXPECT_EQ(g_VQ7OrderVoids.Count(), 1);
  // 7 is groups 300, 400 and 600 with modifiers 301, 302, 401 and 601, all from the earlier read.
  EXPECT_EQ(g_VQ7Mody.Count(), 7);
  // The stamp still moves to the time of the failed attempt.
  EXPECT_DOUBLE_EQ(g_VQ7Menu.FLastUpdate, RefNow());
}

}  // namespace
