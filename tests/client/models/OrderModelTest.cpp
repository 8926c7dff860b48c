// The operations on one table order's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelsTestSupport.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"

namespace {

using namespace modeltest;

// Dishes: 1 Steak (scheme 7: group 100, 1 to 2), 2 Lunch (combo, scheme 8: group 200, exactly 1), 3 Tea.
// Group 100: 101 Rare, 102 Salt. Group 200: 201 Soup (own scheme 9: group 300, at least 1), 202 Salad.
// Group 300: 301 Croutons.
class OrderModel : public TempFolderTest {
 protected:
  // Prices are in hundredths and Modis prices every modifier at 50, so Steak with one modifier
  // totals 5.50. Tea's name and code carry spaces the order lines must not show.
  void SetUp() override {
    TempFolderTest::SetUp();
    Write("MENU7.TXT", Menu({{1, "Steak", 'L', 0, 7, 500, "11"}, {2, "Lunch", 'L', 0, 8, 900, "12", "0", "0", true},
                             {3, "  Tea ", 'F', 0, 0, 120, " 13 "}}));
    Write("MODI7.TXT", Modis({{100, 0}, {101, 100, 0, "Rare"}, {102, 100, 0, "Salt"}, {200, 0},
                              {201, 200, 9, "Soup"}, {202, 200, 0, "Salad"}, {300, 0}, {301, 300, 0, "Croutons"}}));
    Write("MODSC7.TXT", SchemeRecord(1, false, 7, {{100, 1, 2}}) + SchemeRecord(2, false, 8, {{200, 1, 1}}) +
                            SchemeRecord(3, true, 9, {{300, 1, 0}}));
    ASSERT_EQ(m_menu.LoadFiles(), 1);
  }

  // Quantity is in thousandths: 1000 is one portion.
  COrderItem Dish(int id, int quantity = 1000) {
    COrderItem line;
    line.FromMenuItem(*m_menu.FindItem(id));
    line.quantity = quantity;
    return line;
  }
  // Owner 0 ties the modifier to the dish above; a nonzero owner is the menu identifier of the
  // modifier line it belongs to, as croutons (301) belong to soup (201).
  COrderItem Mod(int id, int owner = 0) { return ModifierLineOf(m_menu, id, owner); }
  static COrderItem Separator() { return SeparatorLine(); }
  // A bare line without a menu identifier, so sums depend on kind, quantity and price alone.
  static COrderItem Priced(int kind, int quantity, int price) {
    COrderItem line;
    line.kind = kind;
    line.quantity = quantity;
    line.price = price;
    return line;
  }
  // Lines are assigned directly; no order method runs on them until a test calls one.
  static CTableOrder Order(std::vector<COrderItem> lines) {
    CTableOrder order;
    order.lines = std::move(lines);
    return order;
  }
  // Separators show as -1, every other line as its menu identifier.
  static std::vector<int> Ids(const CTableOrder& order) {
    std::vector<int> ids;
    for (const auto& l : order.lines) ids.push_back(l.kind == kItemSeparator ? -1 : l.menuId);
    return ids;
  }

  CMenuModel m_menu;
};

TEST_F(OrderModel, LinesFromTheMenu) {
  const COrderItem tea = Dish(3);
  EXPECT_EQ(WideView(tea.name), u"Tea");
  EXPECT_EQ(WideView(tea.code), u"13");
  EXPECT_EQ(tea.quantity, 1000);
  // One portion (1000/1000) at 120 hundredths gives 1.2.
  EXPECT_DOUBLE_EQ(tea.sum, 1.2);
  EXPECT_EQ(tea.value20, -1);
  EXPECT_EQ(Dish(2).combo, 1);
  const COrderItem salt = Mod(102);
  // A modifier line is indented by three spaces and its code is two spaces.
  EXPECT_EQ(WideView(salt.name), u"   Salt");
  EXPECT_EQ(WideView(salt.code), u"  ");
  EXPECT_EQ(salt.quantity, 0);
  EXPECT_EQ(salt.kind, kItemModifier);

  CModifier longName;
  CopyWide(longName.name, 80, std::u16string(79, u'x'));
  COrderItem cut;
  cut.FromModifier(longName);
  // The indent shares the 79-character limit, so a 79-character name keeps only 76 of its
  // characters.
  EXPECT_EQ(WideView(cut.name), u"   " + std::u16string(76, u'x'));
}

// A modifier's price is multiplied by its dish's quantity and added to the dish line's sum, its
// own sum staying 0: 2 × 5.00 + 2 × 0.50 = 11.00; 1.5 × 2.00 = 3.00, plus 1.20 after the separator
// gives 4.20.
TEST_F(OrderModel, SumsWithModifiersAndCombos) {
  struct Case {
    const char* what;
    std::vector<COrderItem> lines;
    double total, firstSum;
  } cases[] = {
      {"dish 2 x 5.00 with a 0.50 modifier",
       {Priced(kItemDish, 2000, 500), Priced(kItemModifier, 0, 50)}, 11.0, 11.0},
      {"a modifier before any dish counts nothing",
       {Priced(kItemModifier, 0, 50), Priced(kItemDish, 1000, 120)}, 1.2, 0.0},
      {"a server combo with its component's price",
       {Priced(kItemServerCombo, 1000, 900), Priced(kItemModifier, 0, 100)}, 10.0, 10.0},
      {"separators count nothing",
       {Priced(kItemDish, 1500, 200), Separator(), Priced(kItemDish, 1000, 120)}, 4.2, 3.0},
  };
  for (auto& c : cases) {
    CTableOrder order = Order(c.lines);
    order.RecalcSums();
    EXPECT_NEAR(order.total, c.total, 1e-9) << c.what;
    EXPECT_NEAR(order.lines[0].sum, c.firstSum, 1e-9) << c.what;
    for (const auto& l : order.lines)
      if (l.kind == kItemModifier) {
        EXPECT_EQ(l.sum, 0.0) << c.what;
      }
  }
}

TEST_F(OrderModel, InsertingGivesSeatsToDishesOnly) {
  CTableOrder order;
  order.currentSeat = 2;
  // With current seat 2 the dish gets seat 3, one more than the current seat; the modifier then
  // gets seat 0.
  order.InsertItem(Dish(1), 1);
  order.InsertItem(Mod(101), 0);
  EXPECT_EQ(order.lines[0].seat, 3);
  EXPECT_EQ(order.lines[1].seat, 0);
  EXPECT_EQ(order.currentLine, 1);
  // Inserting recalculates the total: 5.00 for the steak plus 0.50 for its modifier.
  EXPECT_NEAR(order.total, 5.5, 1e-9);
  order.currentSeat = -1;
  order.InsertItemAfter(Dish(3), 0);
  EXPECT_EQ(Ids(order), (std::vector<int>{1, 3, 101}));
  EXPECT_EQ(order.lines[1].seat, 0);
  order.SetCurrentItem(2);
  EXPECT_EQ(order.lines[2].current, 1);
  EXPECT_EQ(order.lines[0].current, 0);
}

// Scheme 7 asks for 1 to 2 of group 100: none fails, and once it passes, remaining is how many
// more the maximum allows, 1 after one modifier and 0 after two. Starting at -5 shows remaining is
// always written.
TEST_F(OrderModel, SchemeGroupLimits) {
  const CModifierScheme* steak = m_menu.FindScheme(7);
  struct Case {
    int modifiers, passes, remaining;
  } cases[] = {{0, 0, 1000}, {1, 1, 1}, {2, 1, 0}};
  for (const Case& c : cases) {
    std::vector<COrderItem> lines{Dish(1)};
    for (int i = 0; i < c.modifiers; ++i) lines.push_back(Mod(101));
    CTableOrder order = Order(lines);
    int remaining = -5;
    EXPECT_EQ(order.CheckSchemeGroup(m_menu, 0, steak, 100, remaining), c.passes) << c.modifiers;
    EXPECT_EQ(remaining, c.remaining) << c.modifiers;
    // Group 100 is the scheme's only group, so checking all groups gives the same answer.
    EXPECT_EQ(order.CheckSchemeGroups(m_menu, 0, steak), c.passes) << c.modifiers;
  }
}

// An expected -9 means the output must stay untouched when the check fails, or, for at, that it is
// not checked. In the soup case at is 1, the soup line whose own scheme 9 lacks croutons.
TEST_F(OrderModel, RequiredModifiers) {
  struct Case {
    const char* what;
    std::vector<COrderItem> lines;
    int line, result, kind, group, at;
  } cases[] = {
      {"a steak without its doneness", {Dish(1)}, 0, 0, 0, 0, -9},
      {"a steak with it", {Dish(1), Mod(101)}, 0, 1, -9, -9, -9},
      {"a combo without components", {Dish(2)}, 0, 0, -9, -9, -9},
      {"a combo whose soup lacks croutons", {Dish(2), Mod(201)}, 0, 0, 1, 0, 1},
      {"a combo whose soup has them", {Dish(2), Mod(201), Mod(301, 201)}, 0, 1, -9, -9, -9},
      {"the soup line itself", {Dish(2), Mod(201)}, 1, 0, 0, 0, -9},
      {"a croutons line checks its soup", {Dish(2), Mod(201), Mod(301, 201)}, 2, 1, -9, -9, -9},
      // The order's current line (the last one in every case) says nothing of a combo examined elsewhere.
      {"a whole combo while a dish after it is current", {Dish(2), Mod(201), Mod(301, 201), Dish(3)}, 0, 1, -9, -9,
       -9},
      {"a combo without components while a dish with a modifier is current", {Dish(2), Dish(1), Mod(101)}, 0, 0, -9,
       -9, -9},
      {"a separator", {Separator()}, 0, 1, -9, -9, -9},
      {"a dish without a scheme", {Dish(3)}, 0, 1, -9, -9, -9},
  };
  for (const Case& c : cases) {
    CTableOrder order = Order(c.lines);
    order.SetCurrentItem(order.LineCount() - 1);
    int kind = -9, group = -9, at = -9;
    EXPECT_EQ(order.CheckRequiredModifiers(m_menu, c.line, kind, group, at), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(kind, c.kind) << c.what;
      EXPECT_EQ(group, c.group) << c.what;
      if (c.at != -9) {
        EXPECT_EQ(at, c.at) << c.what;
      }
    }
  }
}

TEST_F(OrderModel, ModifiersAlreadyChosenInTheCurrentBlock) {
  CTableOrder order = Order({Dish(1), Mod(101), Mod(101), Dish(2), Mod(201), Mod(301, 201)});
  order.SetCurrentItem(0);
  EXPECT_EQ(order.CanAddModifier(m_menu, 101), 2);
  order.SetCurrentItem(2);
  // The answer is the same whether the dish or one of its modifier lines is current; a modifier
  // unknown to the menu gives 0.
  EXPECT_EQ(order.CanAddModifier(m_menu, 101), 2);
  order.SetCurrentItem(5);
  EXPECT_EQ(order.CanAddModifier(m_menu, 301), 1);
  EXPECT_EQ(order.CanAddModifier(m_menu, 999), 0);
  order.firstUnsent = 6;  // nothing added since the order was opened
  // The question that gave 1 above now gives 0.
  EXPECT_EQ(order.CanAddModifier(m_menu, 301), 0);
}

// Merging adds quantities, two of 1000 making 2000, only for lines with the same seat and the same
// modifiers in any order but with equal counts, equal typed names, none sent and no separator
// between.
TEST_F(OrderModel, MergingEqualLines) {
  // A modifier line carrying a typed name instead of its menu name.
  auto named = [&](int id, const char16_t* text) {
    COrderItem line = Mod(id);
    line.nameGiven = 1;
    CopyWide(line.name, 80, text);
    return line;
  };
  auto sent = [](COrderItem line) {
    line.sent = 1;
    return line;
  };
  auto seat = [](COrderItem line, int s) {
    line.seat = s;
    return line;
  };
  struct Case {
    const char* what;
    std::vector<COrderItem> lines;
    std::vector<int> ids;
    int firstQuantity;
  } cases[] = {
      {"equal steaks merge", {Dish(1), Mod(101), Dish(1), Mod(101)}, {1, 101}, 2000},
      {"modifiers in another order merge", {Dish(1), Mod(101), Mod(102), Dish(1), Mod(102), Mod(101)}, {1, 101, 102}, 2000},
      {"a separator keeps them apart", {Dish(1), Mod(101), Separator(), Dish(1), Mod(101)}, {1, 101, -1, 1, 101}, 1000},
      {"a sent line is never merged into", {sent(Dish(1)), Dish(1)}, {1, 1}, 1000},
      {"a sent line is never merged away", {Dish(1), sent(Dish(1))}, {1, 1}, 1000},
      {"other seats stay apart", {seat(Dish(3), 1), seat(Dish(3), 2)}, {3, 3}, 1000},
      {"duplicate modifiers count", {Dish(1), Mod(101), Mod(101), Dish(1), Mod(101), Mod(102)}, {1, 101, 101, 1, 101, 102}, 1000},
      {"typed names count", {Dish(1), named(101, u"very rare"), Dish(1), named(101, u"blue")}, {1, 101, 1, 101}, 1000},
      {"combos merge with the same components", {Dish(2), Mod(201), Mod(301, 201), Dish(2), Mod(201), Mod(301, 201)}, {2, 201, 301}, 2000},
      {"combos with other components stay", {Dish(2), Mod(201), Dish(2), Mod(202)}, {2, 201, 2, 202}, 1000},
      {"three in a row become one", {Dish(3), Dish(3), Dish(3)}, {3}, 3000},
  };
  for (auto& c : cases) {
    CTableOrder order = Order(c.lines);
    order.MergeEqualLines();
    EXPECT_EQ(Ids(order), c.ids) << c.what;
    EXPECT_EQ(order.lines[0].quantity, c.firstQuantity) << c.what;
  }
}

// A separator right after another and one at the end are removed; in the second order firstUnsent
// 3 makes both separators sent lines, so both stay.
TEST_F(OrderModel, EmptySeparatorsGoBeforeSaving) {
  CTableOrder order = Order({Dish(1), Dish(3), Dish(3), Separator(), Separator(), Dish(3), Separator()});
  order.RemoveEmptySeparators();
  EXPECT_EQ(Ids(order), (std::vector<int>{1, 3, 3, -1, 3}));
  CTableOrder sentOnes = Order({Dish(1), Separator(), Separator(), Dish(3)});
  sentOnes.firstUnsent = 3;
  sentOnes.RemoveEmptySeparators();
  EXPECT_EQ(Ids(sentOnes), (std::vector<int>{1, -1, -1, 3}));
}

// MoveItems swaps the block at the first index with the block at the second, lines between them
// staying put; first returns where the second block now starts, second where the first does.
// Moving Tea (6) with the steak (3) leaves the separator between them.
TEST_F(OrderModel, MovingBlocks) {
  CTableOrder order = Order({Dish(1), Mod(101), Dish(2), Mod(201), Mod(301, 201), Separator(), Dish(3)});
  int first = -1, second = -1;
  ASSERT_EQ(order.MoveItems(0, 2, first, second), 1);
  EXPECT_EQ(Ids(order), (std::vector<int>{2, 201, 301, 1, 101, -1, 3}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);
  ASSERT_EQ(order.MoveItems(6, 3, first, second), 1);
  EXPECT_EQ(Ids(order), (std::vector<int>{2, 201, 301, 3, -1, 1, 101}));
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(order.MoveItems(1, 3, first, second), 0);  // a modifier line
  // Equal indexes and an index past the end are refused.
  EXPECT_EQ(order.MoveItems(3, 3, first, second), 0);
  EXPECT_EQ(order.MoveItems(3, 70, first, second), 0);
}

TEST_F(OrderModel, WalkingBackToDishesAndOwners) {
  CTableOrder order = Order({Dish(1), Mod(101), Dish(2), Mod(201), Mod(301, 201)});
  int index = 4;
  EXPECT_EQ(order.ModifierRunLength(index), 2);
  EXPECT_EQ(index, 2);
  index = 9;
  EXPECT_EQ(order.ModifierRunLength(index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(order.FindOwnerLine(4), 3);
  EXPECT_EQ(order.FindDishLine(99), 2);
}

TEST_F(OrderModel, SeatLabels) {
  CTableOrder order;
  // Seat 0 has a label and is closed; seat 11 has none and shows its number, 12; seat 12 lies past
  // the twelve guests and gives 0.
  order.guests = 12;
  order.closedSeats.assign(12, false);
  order.closedSeats[0] = true;
  CopyWide(order.seatLabels[0], 5, u"Ann");
  CSeatLabel label;
  ASSERT_EQ(order.GetSeatLabel(0, label), 1);
  EXPECT_EQ(WideView(label.text), u"Ann");
  EXPECT_EQ(label.closed, 1);
  ASSERT_EQ(order.GetSeatLabel(11, label), 1);
  EXPECT_EQ(WideView(label.text), u"12");
  EXPECT_EQ(order.GetSeatLabel(12, label), 0);
  EXPECT_EQ(order.FirstOpenSeat(), 1);
  order.currentSeat = 0;
  // The closed current seat 0 moves to the first open seat, 1.
  order.EnsureOpenCurrentSeat();
  EXPECT_EQ(order.currentSeat, 1);
}

TEST_F(OrderModel, ServiceTimeAcrossTheWeek) {
  CTableOrder order;
  // Minutes count from Sunday 00:00: Saturday is day 6, so 6 × 1440 + 23 × 60 + 50 = 10070.
  order.changeStamp = CTableOrder::MinuteOfWeek({2024, 6, 1, 23, 50, 0, 0});  // a Saturday
  EXPECT_EQ(order.changeStamp, 10070);
  const os::DateTime sunday{2024, 6, 2, 0, 10, 0, 0};
  // Sunday 00:10 is minute 10; across the week's end that is 10080 − 10070 + 10 = 20 minutes, over
  // limits of 15 and 19 but not 20.
  EXPECT_EQ(order.IsServiceTimeExceeded(15, sunday), 1);
  EXPECT_EQ(order.IsServiceTimeExceeded(20, sunday), 0);
  EXPECT_EQ(order.IsServiceTimeExceeded(19, sunday), 1);
}

TEST_F(OrderModel, EqualityAndPrices) {
  CTableOrder a = Order({Dish(1), Mod(101)});
  a.SetName(u"7");
  CTableOrder b = a;
  EXPECT_EQ(a.Equals(b), 1);
  CopyWide(b.lines[0].name, 80, u"other text");
  EXPECT_EQ(a.Equals(b), 1);  // texts do not count
  // Sums, unlike texts, are compared: 0.001 more makes the orders differ.
  b.lines[0].sum += 0.001;
  EXPECT_EQ(a.Equals(b), 0);
  EXPECT_EQ(a.SameHeader(a), 0);

  a.dishPrices = {{1, 700}};
  a.modifierPrices = {{101, 80}};
  // The order's prices reach both its modifier line and the menu; Tea, absent from the dish
  // prices, becomes unavailable.
  a.ApplyPricesToMenu(m_menu);
  EXPECT_EQ(a.lines[1].price, 80);
  EXPECT_EQ(m_menu.FindItem(1)->price, 700);
  EXPECT_EQ(m_menu.FindItem(3)->unavailable, 1);
  a.SetCurrentItem(1);
  // A modifier line reports no sub-modifiers; the steak line, with scheme 7, reports 1.
  EXPECT_EQ(a.CurrentLineHasSubModifiers(m_menu), 0);
  a.SetCurrentItem(0);
  EXPECT_EQ(a.CurrentLineHasSubModifiers(m_menu), 1);
}

}  // namespace
