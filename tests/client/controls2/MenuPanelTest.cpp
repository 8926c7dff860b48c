// The order menu panel over a menu: which entries its levels show, how they page, the groups' limits and counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "OrderScreenHost.h"
#include "bench/client/controls2/RestaurantMenu.h"
#include "client/controls/Layout.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace c2test;

namespace {

// Root: two folders of 13 and 12 dishes, a nested folder, and dishes with schemes. Group 500 has 20 modifiers;
// schemes 900 (a dish's) and 920 (a modifier's own) have 15 groups each, more than the 12 cells of the grid.
std::vector<Dish> Dishes() {
  // The fourth field is the parent, so Cakes sits in Desserts and Cheesecake in Cakes, and the
  // fifth is a scheme: Lunch set takes 900 and Steak 910. Bread, Lunch set and Steak sit at the
  // root beside three folders.
  std::vector<Dish> d{{10, "Drinks", 'T'}, {20, "Soups", 'T'}, {30, "Bread"}, {300, "Lunch set", 'L', 0, 900},
                      {310, "Steak", 'F', 0, 910}, {40, "Desserts", 'T'}, {41, "Cakes", 'T', 40},
                      {411, "Cheesecake", 'F', 41}};
  // Drinks 101 to 113 make thirteen, one more than the 3 x 4 grid holds, so folder 10 needs a
  // second page.
  for (int i = 1; i <= 13; ++i) d.push_back({100 + i, "Drink " + std::to_string(i), 'F', 10});
  // Soups 201 to 212 make exactly twelve, which fill the grid with nothing left to page.
  for (int i = 1; i <= 12; ++i) d.push_back({200 + i, "Soup " + std::to_string(i), 'F', 20});
  return d;
}

std::vector<Modifier> Modifiers() {
  std::vector<Modifier> m{{500, 0, "Sauces"}};
  // Sauces 501 to 520 all belong to group 500, and only the first, 501, carries a scheme of its
  // own, 920.
  for (int i = 1; i <= 20; ++i) m.push_back({500 + i, 500, "Sauce " + std::to_string(i), i == 1 ? 920 : 0});
  // Groups 600 to 614 each get one choice, 7000 plus the same index, so every group the schemes
  // name has a record and a child.
  for (int i = 0; i < 15; ++i) {
    m.push_back({600 + i, 0, "Group " + std::to_string(i)});
    m.push_back({7000 + i, 600 + i, "Choice " + std::to_string(i)});
  }
  return m;
}

std::vector<Scheme> Schemes() {
  Scheme fifteen{900, {}};
  // Each scheme entry is group, minimum, maximum: group 600 gets 1 and 2, group 601 only a maximum
  // of 3, and the other thirteen no limits.
  for (int i = 0; i < 15; ++i) fifteen.groups.push_back({600 + i, i == 0 ? 1 : 0, i == 0 ? 2 : i == 1 ? 3 : 0});
  // Scheme 920 copies the fifteen groups of 900 under its own id, so modifier 501's groups page
  // like the Lunch set's.
  Scheme own = fifteen;
  own.id = 920;
  // Scheme 910 holds only group 500, and scheme 930 names group 699, which no modifier record
  // matches, before group 600.
  return {fifteen, {910, {{500, 0, 0}}}, own, {930, {{699, 1, 1}, {600, 0, 2}}}};
}

// Returns cells of one kind for the ids from to to, both included, in ascending order, leaving out
// those in except; Range(2, 201, 212, {205}) gives eleven cells.
std::vector<ShownCell> Range(int kind, int from, int to, std::vector<int> except = {}) {
  std::vector<ShownCell> out;
  for (int id = from; id <= to; ++id) {
    if (std::find(except.begin(), except.end(), id) == except.end()) out.push_back({kind, id});
  }
  return out;
}

class MenuPanelFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The high-resolution layout must be set before Layout so the panel sizes a 3 x 4 grid, and
    // every expected list below counts on those twelve cells.
    SetScreenLayout(480, 640);
    panel.Layout(2000, 0);
    ASSERT_EQ(panel.columns, 3);
    ASSERT_EQ(panel.rows, 4);
  }
  // Restores the normal layout so the next test does not inherit the high-resolution one.
  void TearDown() override { SetScreenLayout(240, 320); }

  MenuSession menu{Dishes(), Modifiers(), Schemes()};
  COrderMenuPanel panel;
};

struct NavigationCase {
  const char* name;
  // Runs on the fixture's panel and menu before the cells and the paging flags are read.
  std::function<void(COrderMenuPanel&, CMenuModel&)> act;
  std::vector<ShownCell> shown;
  bool canPageBack;
  bool canPageForward;
};

class MenuPanelNavigation : public MenuPanelFixture, public testing::WithParamInterface<NavigationCase> {};

TEST_P(MenuPanelNavigation, ShowsTheLevelsEntries) {
  const NavigationCase& c = GetParam();
  c.act(panel, menu.Menu());
  EXPECT_EQ(Shown(panel), c.shown);
  // The panel's flags are integers, so the expected booleans are turned into 1 or 0.
  EXPECT_EQ(panel.canPageBack, c.canPageBack ? 1 : 0);
  EXPECT_EQ(panel.canPageForward, c.canPageForward ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuPanelNavigation,
    testing::Values(
        NavigationCase{"RootInFileOrder", [](COrderMenuPanel& p, CMenuModel&) { p.Fill(0, kLevelFolder); },
                       {{1, 10}, {1, 20}, {2, 30}, {2, 300}, {2, 310}, {1, 40}}, false, false},
        NavigationCase{"ThirteenDishesShowTwelve",
                       [](COrderMenuPanel& p, CMenuModel&) { p.Fill(10, kLevelFolder); }, Range(2, 101, 112), false,
                       true},
        // 13 dishes fill 5 rows, 4 shown: forward shows the dishes from the fourth on.
        NavigationCase{"ThirteenDishesPageForward",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         // The paging cases push the level before filling so ScrollPage has a
                         // level to move; the cases that only Fill never page.
                         p.PushLevel(kLevelFolder, 10, 0, 0);
                         p.Fill(10, kLevelFolder);
                         // 13 dishes in 3 columns make 5 rows, and with 4 shown the last first row
                         // is 1, so the page starts at the fourth dish, 104, and shows ten cells.
                         EXPECT_EQ(p.ScrollPage(kScrollForward), 1);
                       },
                       Range(2, 104, 113), true, false},
        NavigationCase{"ThirteenDishesPageBackAgain",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelFolder, 10, 0, 0);
                         p.Fill(10, kLevelFolder);
                         p.ScrollPage(kScrollForward);
                         // Back from row 1 returns to row 0, the first twelve dishes again.
                         p.ScrollPage(kScrollBack);
                       },
                       Range(2, 101, 112), false, true},
        // Twelve dishes fill the 3 x 4 grid whole: there is no further page, and forward changes nothing.
        NavigationCase{"FullGridHasNoSecondPage",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelFolder, 20, 0, 0);
                         p.Fill(20, kLevelFolder);
                         // 12 dishes make exactly 4 rows, so the last first row is 0 and forward
                         // answers 0.
                         EXPECT_EQ(p.ScrollPage(kScrollForward), 0);
                       },
                       Range(2, 201, 212), false, false},
        NavigationCase{"UnavailableDishTakesNoCell",
                       [](COrderMenuPanel& p, CMenuModel& m) {
                         // The flag is set on the model after it was built; Fill leaves the dish
                         // out, and the eleven left fit without paging.
                         m.FindItem(205)->unavailable = 1;
                         p.Fill(20, kLevelFolder);
                       },
                       Range(2, 201, 212, {205}), false, false},
        NavigationCase{"GroupModifiers", [](COrderMenuPanel& p, CMenuModel&) { p.Fill(500, kLevelGroup); },
                       Range(3, 501, 512), false, true},
        // 20 modifiers fill 7 rows, 4 shown: forward goes to row 3 at most.
        NavigationCase{"GroupModifiersPageForward",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelGroup, 500, 0, 0);
                         p.Fill(500, kLevelGroup);
                         // 20 modifiers make 7 rows, so forward lands on row 3, cell index 9,
                         // showing ids 510 to 520, with only two on the last row.
                         p.ScrollPage(kScrollForward);
                       },
                       Range(3, 510, 520), true, false},
        // Sub-modifiers stay sub-modifiers on every page.
        NavigationCase{"SubModifiersKeepTheirKindWhenPaged",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         // The sub-group level is pushed with scheme 920, and the cells stay kind
                         // 6 after the page moves rather than turning into kind 3.
                         p.PushLevel(kLevelSubGroup, 500, 920, 0);
                         p.Fill(500, kLevelSubGroup);
                         p.ScrollPage(kScrollForward);
                       },
                       Range(6, 510, 520), true, false},
        // A dish's scheme of 15 groups: the groups past the twelfth cell are a page away, on the last of five rows.
        NavigationCase{"SchemeGroupsFirstPage",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelSchemeGroups, 300, 0, 0);
                         // 15 groups make 5 rows: the first page shows 600 to 611, and row 1, the
                         // last first row, starts at 603.
                         p.Fill(900, kLevelSchemeGroups);
                       },
                       Range(5, 600, 611), false, true},
        NavigationCase{"SchemeGroupsBeyondTheGridReached",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelSchemeGroups, 300, 0, 0);
                         p.Fill(900, kLevelSchemeGroups);
                         p.ScrollPage(kScrollForward);
                       },
                       Range(5, 603, 614), true, false},
        // A modifier's own groups page as groups, not as the modifiers of a group.
        NavigationCase{"ModifierGroupsPageAsGroups",
                       [](COrderMenuPanel& p, CMenuModel&) {
                         p.PushLevel(kLevelModifierGroups, 920, 0, 0);
                         // These are the same fifteen groups as scheme 900, but the cells are kind
                         // 7 rather than 5, and paging keeps that kind.
                         p.Fill(920, kLevelModifierGroups);
                         p.ScrollPage(kScrollForward);
                       },
                       Range(7, 603, 614), true, false},
        NavigationCase{"GroupWithoutRecordTakesNoCell",
                       [](COrderMenuPanel& p, CMenuModel&) { p.Fill(930, kLevelModifierGroups); }, {{7, 600}},
                       false, false},
        // A dish identifier stands for its scheme.
        NavigationCase{"DishIdentifierGivesItsScheme",
                       [](COrderMenuPanel& p, CMenuModel&) { p.Fill(310, kLevelSchemeGroups); }, {{5, 500}}, false,
                       false},
        NavigationCase{"NestedFolder", [](COrderMenuPanel& p, CMenuModel&) { p.Fill(41, kLevelFolder); },
                       {{2, 411}}, false, false}),
    [](const testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(MenuPanelFixture, AnEmptyOrMissingLevelClearsEveryCell) {
  // The root fill first puts cells on the panel, so the empty answer can be seen clearing them.
  panel.Fill(0, kLevelFolder);
  EXPECT_EQ(panel.Fill(30, kLevelFolder), 0);  // a dish has no children
  EXPECT_TRUE(Shown(panel).empty());
  panel.Fill(0, kLevelFolder);
  // 12345 matches no group, which answers 0 and clears the cells the same way.
  EXPECT_EQ(panel.Fill(12345, kLevelGroup), 0);
  EXPECT_TRUE(Shown(panel).empty());
}

TEST_F(MenuPanelFixture, PagingALevelThatFitsAnswersZero) {
  // The root's six entries take 2 rows, so the last first row is 0 and there is nothing to page.
  panel.Fill(0, kLevelFolder);
  EXPECT_EQ(panel.lastFirstRow, 0);
  EXPECT_EQ(panel.ScrollPage(kScrollForward), 0);
  panel.Fill(10, kLevelFolder);
  EXPECT_EQ(panel.ScrollPage(7), 0);  // no such direction
}

TEST_F(MenuPanelFixture, GroupsShowTheirLimitsAndTheModifiersChosenUnderTheDish) {
  CTableOrder& order = menu.Order();
  order.lines = {Line(kItemDish, 300, u"Lunch set"), Line(kItemModifier, 7000, u"Choice 0"),
                 Line(kItemModifier, 7000, u"Choice 0"), Line(kItemModifier, 7001, u"Choice 1"),
                 Line(kItemDish, 30, u"Bread"), Line(kItemModifier, 7000, u"Choice 0")};
  order.SetCurrentItem(3);  // a modifier of the dish: the count starts at its dish
  panel.Fill(900, kLevelSchemeGroups);
  ASSERT_GE(panel.cells.size(), 2u);
  EXPECT_EQ(panel.cells[0].minimum, 1);
  EXPECT_EQ(panel.cells[0].maximum, 2);
  EXPECT_EQ(panel.cells[0].chosen, 2);  // the third choice belongs to the bread
  EXPECT_EQ(panel.cells[1].maximum, 3);
  EXPECT_EQ(panel.cells[1].chosen, 1);
  EXPECT_EQ(panel.cells[2].chosen, 0);  // a group without limits is not counted

  // The modifier's own groups count from the current line on; the last line counts nothing.
  order.SetCurrentItem(5);
  panel.Fill(920, kLevelModifierGroups);
  EXPECT_EQ(panel.cells[0].chosen, 0);
  order.SetCurrentItem(0);
  panel.Fill(920, kLevelModifierGroups);
  EXPECT_EQ(panel.cells[0].chosen, 2);
}

TEST_F(MenuPanelFixture, RefreshRefillsOnlyOnItsSecondCall) {
  panel.Fill(10, kLevelFolder);
  menu.Menu().FindItem(101)->unavailable = 1;
  // The first Refresh only sets fill state 2, and the cells still show 101, now unavailable.
  panel.Refresh();
  EXPECT_EQ(panel.fillState, 2);
  EXPECT_EQ(Shown(panel).front().id, 101);  // not rebuilt yet
  // The second call rebuilds the cells: 101 drops out, 102 leads, and the state returns to 1.
  panel.Refresh();
  EXPECT_EQ(panel.fillState, 1);
  EXPECT_EQ(Shown(panel).front().id, 102);
}

TEST_F(MenuPanelFixture, LevelsStackWithoutRepeatsAndTheCommandsNameTheCells) {
  panel.PushLevel(kLevelFolder, 10, 0, 0);
  // A push identical to the top level is ignored, while changing only the last argument makes a
  // second level.
  panel.PushLevel(kLevelFolder, 10, 0, 0);
  EXPECT_EQ(panel.levels.size(), 1u);
  panel.PushLevel(kLevelFolder, 10, 0, 1);
  EXPECT_EQ(panel.levels.size(), 2u);
  // With two levels stacked, showing the current one allows going back.
  panel.ShowCurrentLevel();
  EXPECT_EQ(panel.canGoBack, 1);
  const CMenuCell& fifth = panel.cells[4];
  // Cell index 4 answers 2004, which matches the 2000 given to Layout plus 4.
  EXPECT_EQ(panel.HitTestCommand(fifth.left + 1, fifth.top + 1), 2004);
  EXPECT_EQ(panel.HitTestCommand(0, 0), 0);
}

TEST(SchemeMandatoryGroups, AGroupWithAMinimumMakesTheSchemeMandatory) {
  CModifierScheme scheme;
  scheme.count = 2;
  scheme.groups[0] = {1, 3, 0, 0, 0};
  // Only the second field of the first group is set, and the answer stays 0.
  EXPECT_EQ(SchemeHasMandatoryGroup(&scheme), 0);
  scheme.groups[1] = {2, 0, 1, 0, 0};
  // A nonzero third field in the second group, within count 2, makes the answer 1, and a null
  // scheme answers 0.
  EXPECT_EQ(SchemeHasMandatoryGroup(&scheme), 1);
  EXPECT_EQ(SchemeHasMandatoryGroup(nullptr), 0);
}

// ---- the demo restaurant ----

class DemoRestaurantPanel : public testing::Test {
 protected:
  void SetUp() override {
    SetScreenLayout(480, 640);
    // The process id in the directory name keeps concurrent test processes apart.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("controls2_demo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work / "menu");
    // The demo restaurant goes through the server directory into menu files that the model loads;
    // the directory is removed right after, so the tests use only the loaded model.
    WriteMenuFiles(ReadRestaurantMenu(DemoRestaurant(), (work / "server").string()), (work / "menu/").string());
    ASSERT_EQ(session.m_pMenu->LoadFilesFrom((work / "menu/").string()), 1);
    std::filesystem::remove_all(work);
    // The global session points at this one while the panel is laid out and used, and TearDown
    // clears it before the session is destroyed.
    g_pSession = &session;
    panel.Layout(2000, 0);
  }
  void TearDown() override {
    g_pSession = nullptr;
    SetScreenLayout(240, 320);
  }

  // Pages forward from the first page to the last, gathering what each page shows that an earlier one did not.
  std::vector<ShownCell> EveryPage(int id, int kind) {
    // One level of the given kind replaces any stack, so paging always starts from that single
    // level.
    panel.levels = {{kind, id, 0, 0}};
    EXPECT_EQ(panel.Fill(id, kind), 1);
    std::vector<ShownCell> seen = Shown(panel);
    // A forward page can repeat rows an earlier page showed, since the last page starts at the
    // last first row, so only new cells are added, in the order first seen; 13 entries give 12
    // cells and then just the thirteenth.
    while (panel.canPageForward) {
      panel.ScrollPage(kScrollForward);
      for (const ShownCell& cell : Shown(panel)) {
        if (std::find(seen.begin(), seen.end(), cell) == seen.end()) seen.push_back(cell);
      }
    }
    return seen;
  }

  CWaiterSession session;
  COrderMenuPanel panel;
};

TEST_F(DemoRestaurantPanel, EveryEntryOfTheDeepestFolderIsReachedInOrder) {
  const CMenuModel& menu = *session.m_pMenu;
  // The folder furthest from the root.
  auto depth = [&menu](const CMenuItem& item) {
    int d = 0;
    // Walks the parents up to the root, and the cap of 100 steps bounds the walk.
    for (int32_t up = item.parent; up != 0 && d < 100; ++d) up = menu.FindItem(up)->parent;
    return d;
  };
  const CMenuItem* deepest = nullptr;
  for (const CMenuItem& item : menu.Items()) {
    // Ident 0 is skipped, and on equal depth the folder found first is kept.
    if (item.ident != 0 && item.IsFolder() && (!deepest || depth(item) > depth(*deepest))) deepest = &item;
  }
  ASSERT_NE(deepest, nullptr);
  EXPECT_GE(depth(*deepest), 1);
  int available = 0;
  const CMenuModel::ItemList* children = menu.GetGroupChildren(deepest->ident, available);
  ASSERT_NE(children, nullptr);
  std::vector<ShownCell> expected;
  for (const CMenuItem* child : *children) {
    // The expected cells are the available children in the model's order, with folders as folder
    // cells and the rest as dishes.
    if (!child->unavailable) expected.push_back({child->IsFolder() ? kCellFolder : kCellDish, child->ident});
  }
  EXPECT_EQ(EveryPage(deepest->ident, kLevelFolder), expected);
}

TEST_F(DemoRestaurantPanel, EveryGroupOfTheLargestSchemeIsReachedInOrder) {
  const CMenuModel& menu = *session.m_pMenu;
  const CModifierScheme* largest = nullptr;
  for (const CModifierScheme& scheme : menu.Schemes()) {
    // Takes the scheme with the most groups; on a tie the first one wins.
    if (!largest || scheme.count > largest->count) largest = &scheme;
  }
  ASSERT_NE(largest, nullptr);
  std::vector<ShownCell> expected;
  for (int i = 0; i < largest->count; ++i) {
    // Groups without a modifier record get no cell, so they are left out of the expectation too.
    if (menu.FindModifier(largest->groups[i].group)) expected.push_back({kCellLineGroup, largest->groups[i].group});
  }
  EXPECT_EQ(EveryPage(largest->ident, kLevelModifierGroups), expected);
}

}  // namespace
