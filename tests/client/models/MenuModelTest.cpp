// Loading the menu files into the menu model, and the model's availability and limit rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/PinnedColours.h"
#include "ModelsTestSupport.h"
#include "client/core/MenuModel.h"
#include "client/core/TextUtil.h"

namespace {

using namespace modeltest;

class MenuModelLoad : public modeltest::TempFolderTest {
 protected:
  // An empty modi or schemes argument writes nothing, so a file written by an earlier Load in the
  // same test stays and is read again; MENU7.TXT is rewritten every time.
  int Load(const std::string& menu, const std::string& modi = "", const std::string& schemes = "") {
    Write("MENU7.TXT", menu);
    if (!modi.empty()) Write("MODI7.TXT", modi);
    if (!schemes.empty()) Write("MODSC7.TXT", schemes);
    return m_menu.LoadFiles();
  }
  // Identifiers of the entries GetGroupChildren lists for a folder, in list order, or none when it
  // returns null; the count it also gives back is ignored here.
  std::vector<int> Children(int folder) {
    int count = 0;
    std::vector<int> ids;
    if (const auto* list = m_menu.GetGroupChildren(folder, count))
      for (const CMenuItem* item : *list) ids.push_back(item->ident);
    return ids;
  }
  CMenuModel m_menu;
};

// The name goes in as UTF-8 bytes, the colours as decimal text, and MenuRecord always writes 2 in
// the thirteenth field, which is where digits comes from.
TEST_F(MenuModelLoad, ReadsEveryFieldOfADish) {
  ASSERT_EQ(Load(Menu({{1, "Drinks", 'T'},
                       {2, "\xD0\x91\xD0\xBE\xD1\x80\xD1\x89", 'L', 1, 7, 1250, "12", "255", "65280", true},
                       {3, "Tea", 'F', 1, 0, 90, "", "255", "255"}})),
            1);
  const CMenuItem* borscht = m_menu.FindItem(2);
  ASSERT_NE(borscht, nullptr);
  EXPECT_EQ(WideView(borscht->name), u"Борщ");
  EXPECT_EQ(WideView(borscht->code), u"12");
  EXPECT_EQ(borscht->type, 'L');
  EXPECT_EQ(borscht->price, 1250);
  EXPECT_EQ(borscht->scheme, 7);
  EXPECT_EQ(borscht->digits, 2);
  EXPECT_EQ(borscht->combo, 1);
  EXPECT_EQ(borscht->bkColor, 255u);
  EXPECT_EQ(borscht->fgColor, 65280u);
  EXPECT_EQ(m_menu.FindItemByCode(u"12"), borscht);
  // Equal colours become white on black.
  EXPECT_EQ(m_menu.FindItem(3)->bkColor, pinned::kWhite);
  EXPECT_EQ(m_menu.FindItem(3)->fgColor, pinned::kBlack);
}

// Folder 1 is the only entry without a parent, so it is removed and dishes 2, 3 and 4 become
// top-level entries in file order.
TEST_F(MenuModelLoad, ASingleTopFolderIsDissolved) {
  ASSERT_EQ(Load(Menu({{1, "All", 'T'}, {2, "a", 'F', 1}, {3, "b", 'F', 1}, {4, "c", 'F', 1}})), 1);
  EXPECT_EQ(m_menu.FindItem(1), nullptr);
  EXPECT_EQ(Children(0), (std::vector<int>{2, 3, 4}));
}

// Folder 4 holds nothing and goes; folder 3 then holds nothing either and goes too. Food and the
// loose dish remain as two top-level entries, so no single top folder is dissolved.
TEST_F(MenuModelLoad, EmptyFoldersGoWithTheFoldersThatHeldOnlyThem) {
  ASSERT_EQ(Load(Menu({{1, "Food", 'T'}, {2, "Soup", 'F', 1}, {3, "Outer", 'T'}, {4, "Inner", 'T', 3},
                       {5, "Loose", 'F'}})),
            1);
  EXPECT_EQ(m_menu.FindItem(3), nullptr);
  EXPECT_EQ(m_menu.FindItem(4), nullptr);
  EXPECT_EQ(Children(0), (std::vector<int>{1, 5}));
}

// Running numbers go 1, 2, 3, 5, 4: the record numbered 5 arrives where 4 is due and is dropped,
// while the later record 4, marked last, is taken and stored at index 3, the slot of running
// number 4.
TEST_F(MenuModelLoad, RecordsOutOfStepAreDropped) {
  const std::string menu = MenuRecord(1, false, {1, "a"}) + MenuRecord(2, false, {2, "b"}) +
                           MenuRecord(3, false, {3, "c"}) + MenuRecord(5, false, {5, "e"}) +
                           MenuRecord(4, true, {4, "d"});
  ASSERT_EQ(Load(menu), 1);
  EXPECT_EQ(m_menu.FindItem(5), nullptr);
  ASSERT_NE(m_menu.FindItem(4), nullptr);
  EXPECT_EQ(&m_menu.Items()[3], m_menu.FindItem(4));
}

// Each bad record is skipped on its own and the load still succeeds; an ItemCount of 2 shows the
// slots of skipped records are not counted.
TEST_F(MenuModelLoad, AMalformedRecordIsSkippedAndTheRestIsRead) {
  std::string menu = MenuRecord(1, false, {1, "a"});
  menu += Record({"2", "0", "x2", "b", "100", "", "F", "0", "0", "0", "0", "0", "0", "0"});  // identifier
  menu += Record({"3", "0", "3", "c"});                                                  // ends early
  menu += Record({"4", "0", "4", "\xD0", "100", "", "F", "0", "0", "0", "0", "0", "0", "0"});  // not UTF-8
  menu += MenuRecord(5, true, {5, "e"});
  ASSERT_EQ(Load(menu), 1);
  EXPECT_NE(m_menu.FindItem(1), nullptr);
  EXPECT_EQ(m_menu.FindItem(3), nullptr);
  EXPECT_EQ(m_menu.FindItem(4), nullptr);
  EXPECT_NE(m_menu.FindItem(5), nullptr);
  EXPECT_EQ(m_menu.ItemCount(), 2);
}

// Every case fails the whole load, names the file MENU.TXT in the error and leaves the model
// empty, yet the file stays on disk, unlike the next test. The second case swaps the closing
// carriage return for a fifteenth field.
TEST_F(MenuModelLoad, CorruptedMenuFiles) {
  struct Case {
    const char* what;
    std::string menu;
  };
  const std::string first = MenuRecord(1, false, {1, "a"});
  const Case cases[] = {
      {"no last record", first},
      {"no record end after the fourteenth field", first.substr(0, first.size() - 1) + "extra\n\r"},
      {"a bad character in a first field", "1\t\n"},
  };
  // A new RecordingStatus per case, so errors holds only that case's lines; its destructor
  // unregisters it.
  for (const Case& c : cases) {
    RecordingStatus status;
    EXPECT_EQ(Load(c.menu), 0) << c.what;
    EXPECT_EQ(status.errors, std::vector<std::u16string>{u"File MENU.TXT is corrupted."}) << c.what;
    EXPECT_EQ(m_menu.ItemCount(), 0) << c.what;
    EXPECT_TRUE(Exists("MENU7.TXT")) << c.what;
  }
}

TEST_F(MenuModelLoad, ARecordThatCannotBeStoredDeletesTheFile) {
  // Short records (each skipped, its slot left empty) make a file of few lines; the running numbers then pass the
  // slots its lines allow for. The file goes, so that the next log-in downloads it again.
  std::string shortRecords;
  // Forty records of two fields each; only the fortieth is marked last.
  for (int i = 1; i <= 40; ++i) shortRecords += Record({std::to_string(i), i == 40 ? "1" : "0"});
  {
    RecordingStatus status;
    EXPECT_EQ(Load(shortRecords), 0);
    EXPECT_EQ(status.errors, std::vector<std::u16string>{u"File MENU.TXT is corrupted."});
    EXPECT_FALSE(Exists("MENU7.TXT"));
  }
  {
    RecordingStatus status;
    // A good menu with the short records as the modifier file: the load fails, no dishes are left
    // in the model and MODI7.TXT is deleted.
    EXPECT_EQ(Load(Menu({{1, "a"}}), shortRecords), 0);
    EXPECT_EQ(status.errors, std::vector<std::u16string>{u"File MODI.TXT is corrupted."});
    EXPECT_FALSE(Exists("MODI7.TXT"));
    EXPECT_EQ(m_menu.ItemCount(), 0);
  }
}

// After a successful load, a load that finds no menu file returns 0 but the dishes from the first
// load are still found.
TEST_F(MenuModelLoad, AMissingMenuLeavesTheModelAsItWas) {
  ASSERT_EQ(Load(Menu({{1, "a"}})), 1);
  std::filesystem::remove(Path("MENU7.TXT"));
  EXPECT_EQ(m_menu.LoadFiles(), 0);
  EXPECT_NE(m_menu.FindItem(1), nullptr);
}

TEST_F(MenuModelLoad, AFolderCycleEndsEveryWalk) {
  // Folders 2 and 3 hold each other: reachable from nowhere, but the availability walk must end.
  ASSERT_EQ(Load(Menu({{1, "Top", 'T'}, {4, "a", 'F', 1}, {2, "A", 'T', 3}, {3, "B", 'T', 2}, {5, "b", 'F', 2}})), 1);
  // ApplyPrices takes (identifier, price) pairs for dishes, then for modifiers; pricing dish 5
  // makes folder 2 available.
  m_menu.ApplyPrices({{4, 100}, {5, 100}}, {});
  EXPECT_EQ(m_menu.FolderHasAvailableEntry(2), 1);  // dish 5 is in it
  // With only dish 4 priced, folder 3 leads only to folder 2, whose dish 5 is unpriced, and back
  // to 3; the walk must stop on that loop, answer 0 and mark folder 3 unavailable.
  m_menu.ApplyPrices({{4, 100}}, {});
  EXPECT_EQ(m_menu.FolderHasAvailableEntry(3), 0);
  EXPECT_EQ(m_menu.FindItem(3)->unavailable, 1);
}

// Modis writes 1 in the group-flag field when the group is 0, so 100 is a group holding 101 and
// 102; 102 also has its own scheme 9 and a use limit of 2.
TEST_F(MenuModelLoad, ModifiersGroupsAndSchemes) {
  const std::string schemes = SchemeRecord(1, false, 7, {{100, 1, 2}}) + SchemeRecord(2, true, 8, {{100, 0, 0}});
  ASSERT_EQ(Load(Menu({{1, "Steak", 'L', 0, 7}}), Modis({{100, 0}, {101, 100, 0, "Rare"}, {102, 100, 9, "Well", 2}}),
                 schemes),
            1);
  ASSERT_NE(m_menu.FindModifier(102), nullptr);
  EXPECT_EQ(WideView(m_menu.FindModifier(101)->name), u"Rare");
  EXPECT_EQ(m_menu.FindModifier(102)->maxUse, 2);
  EXPECT_EQ(m_menu.FindModifier(100)->groupFlag, 1);
  ASSERT_NE(m_menu.FindModifierGroup(100), nullptr);
  EXPECT_EQ(m_menu.FindModifierGroup(100)->size(), 2u);
  const CModifierScheme* scheme = m_menu.FindScheme(7);
  ASSERT_NE(scheme, nullptr);
  ASSERT_NE(scheme->FindGroupEntry(100), nullptr);
  EXPECT_EQ(scheme->FindGroupEntry(100)->maxCount, 2);  // the file gives the minimum first
  EXPECT_EQ(scheme->FindGroupEntry(100)->minCount, 1);
  EXPECT_EQ(m_menu.Schemes().size(), 2u);
}

// The second scheme lists 21 details; reading stops there, so schemes 8 and 9 are missing while
// scheme 7 stays and the load still returns 1.
TEST_F(MenuModelLoad, ASchemeOfTwentyOneDetailsEndsTheSchemeFile) {
  std::vector<Detail> many(21, Detail{100, 0, 0});
  ASSERT_EQ(Load(Menu({{1, "a"}}), Modis({{100, 0}, {101, 100}}),
                 SchemeRecord(1, false, 7, {{100, 0, 1}}) + SchemeRecord(2, false, 8, many) +
                     SchemeRecord(3, true, 9, {})),
            1);
  EXPECT_NE(m_menu.FindScheme(7), nullptr);
  EXPECT_EQ(m_menu.FindScheme(8), nullptr);
  EXPECT_EQ(m_menu.FindScheme(9), nullptr);
}

// Only MENU7.TXT exists in this fresh folder; missing modifier and scheme files do not fail the
// load.
TEST_F(MenuModelLoad, WithoutModifierFilesTheMenuStillLoads) {
  EXPECT_EQ(Load(Menu({{1, "a"}})), 1);
  EXPECT_EQ(m_menu.ModifierCount(), 0);
}

// Scheme 7 takes group 100 from 1 to 2 and group 200 with both limits 0; scheme 9 needs at least
// one of group 100; scheme 6 allows at most one of group 300. Modifier 201 opens scheme 9, and
// Drinks (20) makes a second top folder, so nothing is dissolved.
class MenuModelRules : public MenuModelLoad {
 protected:
  void SetUp() override {
    MenuModelLoad::SetUp();
    // Folder 10 holds dishes 1 (scheme 7) and 2 and folder 11, which holds dish 3.
    const std::string schemes = SchemeRecord(1, false, 7, {{100, 1, 2}, {200, 0, 0}}) +
                                SchemeRecord(2, false, 8, {{200, 0, 0}}) + SchemeRecord(3, false, 9, {{100, 1, 0}}) +
                                SchemeRecord(4, true, 6, {{300, 0, 1}});
    ASSERT_EQ(Load(Menu({{10, "Food", 'T'}, {1, "Steak", 'L', 10, 7}, {2, "Fish", 'F', 10, 8}, {11, "More", 'T', 10},
                         {3, "Cake", 'F', 11, 6}, {20, "Drinks", 'T'}, {4, "Tea", 'F', 20}}),
                   Modis({{100, 0}, {101, 100}, {102, 100}, {200, 0}, {201, 200, 9}, {300, 0}, {301, 300}}), schemes),
              1);
  }
};

// Dish 1 uses scheme 7: two of group 100 fit its maximum of 2, three do not; group 200's maximum
// of 0 caps nothing, so 50 pass. A group outside the scheme, Tea without a scheme and an unknown
// dish all give 0.
TEST_F(MenuModelRules, ModifierCountLimits) {
  struct Case {
    int dish, group, count, allowed;
  } cases[] = {{1, 100, 2, 1}, {1, 100, 3, 0}, {1, 200, 50, 1}, {1, 999, 1, 0}, {4, 100, 1, 0}, {999, 100, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(m_menu.IsModifierCountAllowed(c.dish, c.group, c.count), c.allowed)
        << c.dish << "/" << c.group << "/" << c.count;
}

TEST_F(MenuModelRules, SchemesThatAskForAChoice) {
  EXPECT_EQ(m_menu.SchemeRequiresChoice(7), 1);  // group 100 has a minimum
  EXPECT_EQ(m_menu.SchemeRequiresChoice(8), 1);  // modifier 201 of group 200 opens scheme 9, which has one
  EXPECT_EQ(m_menu.SchemeRequiresChoice(6), 0);
  // An unknown scheme neither requires a choice nor forbids going without one.
  EXPECT_EQ(m_menu.SchemeRequiresChoice(555), 0);
  EXPECT_EQ(m_menu.SchemeAllowsWithoutChoice(7), 0);
  EXPECT_EQ(m_menu.SchemeAllowsWithoutChoice(8), 0);  // scheme 9 has no group without a minimum
  EXPECT_EQ(m_menu.SchemeAllowsWithoutChoice(6), 1);
  EXPECT_EQ(m_menu.SchemeAllowsWithoutChoice(555), 1);
}

TEST_F(MenuModelRules, PricesSetAvailability) {
  // With both price lists empty, every item with a nonzero identifier becomes unavailable; slots
  // with identifier 0 are skipped.
  m_menu.ApplyPrices({}, {});
  for (const CMenuItem& item : m_menu.Items())
    if (item.ident) {
      EXPECT_EQ(item.unavailable, 1) << item.ident;
    }

  // Only Cake (3) and Tea (4) get dish prices and only 101 a modifier price; these replace the
  // loaded prices.
  m_menu.ApplyPrices({{3, 450}, {4, 120}}, {{101, 30}});
  EXPECT_EQ(m_menu.FindItem(3)->price, 450);
  EXPECT_EQ(m_menu.FindItem(1)->unavailable, 1);
  EXPECT_EQ(m_menu.FindItem(3)->unavailable, 0);
  EXPECT_EQ(m_menu.FindItem(11)->unavailable, 0);  // holds the cake
  // Folder 10 is available only through folder 11, since neither of its own dishes is priced.
  EXPECT_EQ(m_menu.FindItem(10)->unavailable, 0);
  EXPECT_EQ(m_menu.FindItem(20)->unavailable, 0);
  EXPECT_EQ(m_menu.FindModifier(101)->price, 30);
  EXPECT_EQ(m_menu.FindModifier(101)->unavailable, 0);
  EXPECT_EQ(m_menu.FindModifier(102)->unavailable, 1);
  EXPECT_EQ(m_menu.FindModifier(100)->unavailable, 0);  // a group with an available modifier
  EXPECT_EQ(m_menu.FindModifier(200)->unavailable, 1);
  int available = 0;
  ASSERT_NE(m_menu.GetGroupChildren(10, available), nullptr);
  EXPECT_EQ(available, 1);  // folder 11 only
  // Tea is a dish, not a folder: no list comes back and the count is reset to 0.
  EXPECT_EQ(m_menu.GetGroupChildren(4, available), nullptr);
  EXPECT_EQ(available, 0);
}

}  // namespace
