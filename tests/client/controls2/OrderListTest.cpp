// The order list on a headless screen: taps that make a line current and open its groups, moving blocks, and the
// colours of its rows at 32 and 16 bits per pixel.
#include <gtest/gtest.h>

#include "client/PinnedColours.h"
#include "OrderScreenHost.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/OrderColours.h"
#include "client/controls/OrderLineText.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "TestNames.h"

using namespace c2test;
using namespace gui;

namespace {

std::vector<Dish> Dishes() {
  // The sixth field is the code, with two, four and five characters for Bread, Steak and Lunch
  // set; Lunch set is marked L and has scheme 900.
  return {{10, "Starters", 'T'}, {30, "Bread", 'F', 10, 0, "12"}, {310, "Steak", 'F', 10, 910, "1234"},
          {300, "Lunch set", 'L', 10, 900, "12345"}, {320, "Soup", 'F', 10}};
}
std::vector<Modifier> Modifiers() {
  // Pepper sauce carries scheme 920 of its own.
  return {{500, 0, "Sauces"}, {501, 500, "Pepper sauce", 920}, {502, 500, "Cream"}, {600, 0, "Sides"},
          {601, 600, "Fries"}};
}
// Scheme 900 gives group 600 minimum 1 and maximum 1, scheme 910 lets group 500 go up to 2, and
// scheme 920 allows one side.
std::vector<Scheme> Schemes() { return {{900, {{600, 1, 1}}}, {910, {{500, 0, 2}}}, {920, {{600, 0, 1}}}}; }

COrderItem Sent(COrderItem line) {
  // Marks the line as already sent.
  line.sent = 1;
  return line;
}

// A course line is a separator whose id names the course.
COrderItem Course(int id, const std::u16string& name) { return Line(kItemSeparator, id, name, 0); }

// The order list as the order dialog makes it: font, four columns, bound to the order of slot 0.
class OrderListFixture : public testing::Test {
 protected:
  // The default is high resolution at 32 bits, and the colour cases pass their own screen.
  explicit OrderListFixture(Screen s = kHighRes32) : screen(s) {}
  void SetUp() override {
    // A 480-wide screen takes the high-resolution list settings, and any other width takes the
    // normal ones.
    const TOrdFclSettings& f = screen.screen.width == 480 ? g_Settings.ORDFCL : g_Settings.ORDFCLNR;
    dialog.panel.Layout(2000, 0);
    list = std::make_unique<CFRQCheckListCtrl>(screen.parent, 501, 0, f.T, screen.screen.width + 40, f.H);
    // The font is kept so TearDown can delete it after the list is gone.
    font = SetControlFont(list->hwnd, f.LFSZ, FW_NORMAL);
    int column = 0;
    for (int width : {f.CW0, f.CW1, f.CW2, f.CW3}) {
      ListViewInsertColumn(list->hwnd, column++, u"", width, LVCFMT_LEFT, -1, -1, -1);
    }
    // With the dialog as owner, taps reach its panel and its counters.
    list->owner = &dialog;
  }
  void TearDown() override {
    list.reset();
    DeleteObject(font);
  }
  void Show(std::vector<COrderItem> lines, int firstUnsent) {
    CTableOrder& order = menu.Order();
    order.lines = std::move(lines);
    order.firstUnsent = firstUnsent;
    // Sums are recalculated before slot 0 is bound, then Pump lets the list draw.
    order.RecalcSums();
    list->SetTableOrder(0);
    screen.driver.Pump();
  }
  RECT RowRect(int row) {
    RECT r;
    r.left = LVIR_BOUNDS;
    SendMessage(list->hwnd, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  void TapRow(int row) {
    const RECT r = RowRect(row);
    screen.driver.Tap(list->hwnd, 100, (r.top + r.bottom) / 2);
  }
  CTableOrder& Order() { return menu.Order(); }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (const COrderItem& line : Order().lines) ids.push_back(line.menuId);
    return ids;
  }

  OrderScreen screen;
  MenuSession menu{Dishes(), Modifiers(), Schemes()};
  FakeOrderDialog dialog;
  std::unique_ptr<CFRQCheckListCtrl> list;
  HFONT font = nullptr;
};

// A sent bread; then a steak with a sauce that has its own groups and a sub-modifier under the sauce; a course; the
// lunch set whose scheme has a mandatory group.
std::vector<COrderItem> TapOrder() {
  // The rows are 0 the sent bread, 1 the steak, 2 the sauce with scheme 920, 3 Fries whose last
  // field is 501, 4 the course and 5 the lunch set; Show passes 1 as the first unsent line.
  return {Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 310, u"Steak"),
          Line(kItemModifier, 501, u"   Pepper sauce"), Line(kItemModifier, 601, u"   Fries", 0, 501),
          Course(7, u"Main course"), Line(kItemDish, 300, u"Lunch set")};
}

struct TapCase {
  const char* name;
  int row;
  int current;           // the order's current line afterwards
  int topKind;           // the menu panel's top level afterwards
  int topId;
  int shownKind;         // kind of the panel's first cell afterwards (0: nothing shown)
  // These are the values the dialog recorded for each close, in order, and the number of levels it
  // popped.
  std::vector<bool> closes;
  int pops;
};

class OrderListTaps : public OrderListFixture, public testing::WithParamInterface<TapCase> {};

TEST_P(OrderListTaps, MakeTheLineCurrentAndOpenItsGroups) {
  const TapCase& c = GetParam();
  Show(TapOrder(), 1);
  TapRow(c.row);
  EXPECT_EQ(Order().currentLine, c.current);
  EXPECT_EQ(dialog.panel.TopLevelKind(), c.topKind);
  EXPECT_EQ(dialog.panel.TopLevelId(), c.topId);
  const auto shown = Shown(dialog.panel);
  EXPECT_EQ(shown.empty() ? 0 : shown.front().kind, c.shownKind);
  EXPECT_EQ(dialog.closes, c.closes);
  EXPECT_EQ(dialog.pops, c.pops);
  // The dialog redraws once when the tap left something shown, and not at all otherwise.
  EXPECT_EQ(dialog.redraws, c.shownKind ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderListTaps,
    testing::Values(TapCase{"SentLineStays", 0, -1, 0, 0, 0, {}, 0},
                    TapCase{"PlainDishOpensNothing", 1, 1, 0, 0, 0, {}, 0},
                    // A modifier with its own scheme opens that scheme's groups.
                    TapCase{"ModifierOpensItsOwnGroups", 2, 2, kLevelModifierGroups, 920, kCellLineGroup, {false}, 1},
                    TapCase{"SubModifierClosesItsLevel", 3, 3, 0, 0, 0, {true}, 0},
                    TapCase{"CourseLineClosesModifierLevels", 4, 4, 0, 0, 0, {}, 1},
                    // A dish marked L opens its scheme's groups.
                    TapCase{"MandatoryDishOpensItsGroups", 5, 5, kLevelSchemeGroups, 900, kCellSchemeGroup, {}, 0}),
    [](const testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST_F(OrderListFixture, ATapWaitsForTheComponentsCheck) {
  Show(TapOrder(), 1);
  // A failed components check stops the tap after that one check, leaving no current line and no
  // level.
  dialog.componentsPass = false;
  TapRow(5);
  EXPECT_EQ(dialog.checks, 1);
  EXPECT_EQ(Order().currentLine, -1);
  EXPECT_TRUE(dialog.panel.levels.empty());
}

// A sent bread, then unsent: a salad (id 320) with two modifiers, a steak (310) with one.
std::vector<COrderItem> MoveOrder() {
  // The rows are 0 the sent bread, 1 to 3 the soup and its two modifiers, and 4 and 5 the steak
  // and its modifier.
  return {Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 320, u"Soup"), Line(kItemModifier, 501, u"   a"),
          Line(kItemModifier, 502, u"   b"), Line(kItemDish, 310, u"Steak"), Line(kItemModifier, 601, u"   c")};
}

TEST_F(OrderListFixture, MovingADishUpTakesItsModifiersOverTheWholeBlockAbove) {
  Show(MoveOrder(), 1);
  Order().SetCurrentItem(4);
  // The steak's two-line block goes above the soup's three-line block, and the current line
  // follows it to 1.
  EXPECT_EQ(list->MoveItemUp(), 1);
  EXPECT_EQ(Ids(), (std::vector<int>{30, 310, 601, 320, 501, 502}));
  EXPECT_EQ(Order().currentLine, 1);
  // Now the first line added since opening: it stays.
  EXPECT_EQ(list->MoveItemUp(), 0);
  // Down moves the block back below the soup, and the current line follows it to 4.
  EXPECT_EQ(list->MoveItemDown(), 1);
  EXPECT_EQ(Ids(), (std::vector<int>{30, 320, 501, 502, 310, 601}));
  EXPECT_EQ(Order().currentLine, 4);
  EXPECT_EQ(list->MoveItemDown(), 0);  // its block ends at the last row
}

TEST_F(OrderListFixture, AMovedCourseLineKeepsItsCourse) {
  Show({Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 320, u"Soup"), Course(7, u"Dessert"),
        Line(kItemDish, 310, u"Steak")},
       1);
  // A course code set after Show must travel with the line.
  Order().lines[2].courseCode = 44;
  Order().SetCurrentItem(2);
  EXPECT_EQ(list->MoveItemUp(), 1);
  const COrderItem& course = Order().lines[1];
  EXPECT_EQ(course.kind, kItemSeparator);
  EXPECT_EQ(course.menuId, 7);
  EXPECT_EQ(course.courseCode, 44);
  EXPECT_EQ(std::u16string(course.name), u"Dessert");
  EXPECT_EQ(Order().currentLine, 1);
  EXPECT_EQ(list->MoveItemDown(), 1);
  EXPECT_EQ(Order().lines[2].menuId, 7);
  EXPECT_EQ(Order().lines[2].courseCode, 44);
}

struct RefusedMove {
  const char* name;
  std::vector<COrderItem> lines;
  int current;
  bool up;
  int answer;
};

class OrderListRefusedMoves : public OrderListFixture, public testing::WithParamInterface<RefusedMove> {};

TEST_P(OrderListRefusedMoves, LeaveTheOrderAsItWas) {
  const RefusedMove& c = GetParam();
  Show(c.lines, 1);
  Order().SetCurrentItem(c.current);
  const std::vector<int> before = Ids();
  // The answer is checked apart from the order, since a move can answer 1 and still leave the ids
  // as they were, as the server-combo case expects.
  EXPECT_EQ(c.up ? list->MoveItemUp() : list->MoveItemDown(), c.answer);
  EXPECT_EQ(Ids(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderListRefusedMoves,
    testing::Values(
        RefusedMove{"ModifierLine", MoveOrder(), 2, true, 0},
        RefusedMove{"OverASentLine",
                    {Sent(Line(kItemDish, 30, u"Bread")), Sent(Line(kItemDish, 320, u"Soup")),
                     Line(kItemDish, 310, u"Steak")},
                    2, true, 0},
        RefusedMove{"CourseAboveCourse",
                    {Sent(Line(kItemDish, 30, u"Bread")), Course(7, u"A"), Course(8, u"B"), Line(kItemDish, 310, u"S")},
                    2, true, 0},
        RefusedMove{"CourseDownOverADishBeforeACourse",
                    {Sent(Line(kItemDish, 30, u"Bread")), Course(7, u"A"), Line(kItemDish, 310, u"S"),
                     Course(8, u"B")},
                    1, false, 0},
        RefusedMove{"ServerComboStays",
                    {Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 320, u"Soup"),
                     Line(kItemServerCombo, 300, u"Lunch")},
                    2, true, 1},
        RefusedMove{"DownPastAServerCombo",
                    {Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 320, u"Soup"),
                     Line(kItemServerCombo, 300, u"Lunch")},
                    1, false, 0}),
    [](const testing::TestParamInfo<RefusedMove>& info) { return std::string(info.param.name); });

TEST(OrderLineTexts, CodesOfMoreThanFourCharactersAreShortened) {
  COrderItem line = Line(kItemDish, 1, u"x");
  std::u16string code = u"1234";
  std::copy(code.begin(), code.end(), line.code);
  EXPECT_EQ(CodeText(line), u"1234");
  line.code[4] = u'5';
  // Five characters do not fit the four shown, so one character is followed by three dots.
  EXPECT_EQ(CodeText(line), u"1...");
  line.sum = 11.5;
  // Sums show two decimals, padded to six characters; 1234.567 rounds to 1234.57, seven
  // characters, and is not cut.
  EXPECT_EQ(SumText(line), u" 11.50");
  line.sum = 1234.567;
  EXPECT_EQ(SumText(line), u"1234.57");
}

// Row colours: the order's lines are a sent bread, an unsent soup, the current steak and a course.
struct ColourCase {
  Screen screen;
  COLORREF sent;
  COLORREF unsent;
};

// Test names come from the screen's name.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.screen.name; }

class OrderListColours : public OrderListFixture, public testing::WithParamInterface<ColourCase> {
 protected:
  // The parameter is read in the constructor so the screen is built with the case's depth before
  // SetUp runs.
  OrderListColours() : OrderListFixture(GetParam().screen) {}
};

TEST_P(OrderListColours, FollowTheScreensColourDepth) {
  const ColourCase& c = GetParam();
  Show({Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 320, u"Soup"), Line(kItemDish, 310, u"Steak"),
        Course(7, u"Dessert")},
       1);
  Order().SetCurrentItem(2);
  InvalidateRect(list->hwnd, nullptr, 1);
  screen.driver.Pump();
  // Samples the pixel two in and one below the top of each row.
  auto pixel = [&](int row) { return screen.driver.Pixel(list->hwnd, 2, RowRect(row).top + 1); };
  EXPECT_EQ(pixel(0), c.sent);
  EXPECT_EQ(pixel(1), c.unsent);
  EXPECT_EQ(pixel(2), pinned::kBlack);  // the current line
  EXPECT_EQ(pixel(3), COLORREF(g_Settings.Cources.clrCourse));
}

// 16-bit screens expect light and middle grey where 32-bit ones expect red and yellow, in both
// layouts.
INSTANTIATE_TEST_SUITE_P(Depths, OrderListColours,
                         testing::Values(ColourCase{kHighRes32, pinned::kRed, pinned::kYellow},
                                         ColourCase{kHighRes16, pinned::kGreyLight, pinned::kGreyMiddle},
                                         ColourCase{kNormal32, pinned::kRed, pinned::kYellow},
                                         ColourCase{kNormal16, pinned::kGreyLight, pinned::kGreyMiddle}),
                         testnames::ByPrint{});

}  // namespace
