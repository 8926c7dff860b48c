// The slots of table orders, finding orders by key and by name and naming a table's further orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/HallPlans.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"

namespace {

// The name alone is not enough to make a slot a live order, so state 2 is set too; a state of 0
// marks a closed order, as the key test shows when it closes one.
void Name(CTableList& tables, int slot, std::u16string_view name) {
  tables.At(slot)->SetName(name);
  tables.At(slot)->state = 2;
}

// One plan at index 0 with a non-empty picture; the test of plans the screens show relies on a
// plan without a picture being refused.
CHallPlans OnePlan() {
  CHallPlans plans{CHallPlan(u"Hall")};
  plans[0].ident = 5;
  plans[0].picture = {'B', 'M'};
  return plans;
}

// FindNextSubTable(base, after) returns the first slot past `after` whose name is the base
// followed by a full stop: from -1 it finds 1, from 1 it finds 3, and after 3 nothing is left.
// "123" never matches, having no full stop, and an empty base finds nothing.
TEST(TableList, FindsSubTablesByNameAndFullStop) {
  CTableList tables;
  Name(tables, 0, u"12");
  Name(tables, 1, u"12.1");
  Name(tables, 2, u"123");
  Name(tables, 3, u"12.3");
  EXPECT_EQ(tables.FindNextSubTable(u"12", -1), 1);
  EXPECT_EQ(tables.FindNextSubTable(u"12", 1), 3);
  EXPECT_EQ(tables.FindNextSubTable(u"12", 3), -1);
  EXPECT_EQ(tables.FindNextSubTable(u"", -1), -1);
  EXPECT_EQ(tables.IndexOfName(u"123"), 2);
  EXPECT_EQ(tables.FindByName(u""), nullptr);
  // The narrow name ends at its zero, so the bytes after it must play no part in the match.
  const char narrow[11] = {'1', '2', '.', '3', 0, 'j', 'u', 'n', 'k', '!', '?'};
  EXPECT_EQ(tables.FindByNarrowName(narrow), tables.At(3));
}

// Two orders of one name are two orders: each is found by its key; an order without one (not yet made on the
// server) by its name among the orders without one, and a screen's reference by its slot.
TEST(TableList, OrdersAreFoundByTheirKeysWhateverTheirNames) {
  CTableList tables;
  Name(tables, 0, u"Table 5");
  Name(tables, 1, u"Table 5");
  Name(tables, 2, u"Table 5");
  tables.At(0)->visitId = 10;
  tables.At(0)->orderId = 20;
  tables.At(1)->visitId = 10;
  tables.At(1)->orderId = 21;
  CTableOrder listed;
  listed.SetName(u"Table 5");
  listed.visitId = 10;
  listed.orderId = 21;
  // With keys set the match goes by visitId and orderId: slot 0 shares the visit but not the
  // order, so slot 1 is found.
  EXPECT_EQ(tables.IndexOfSame(listed), 1);
  listed.orderId = 22;
  EXPECT_EQ(tables.IndexOfSame(listed), -1) << "a key the list does not hold, whatever the name";
  listed.visitId = listed.orderId = 0;
  EXPECT_EQ(tables.IndexOfSame(listed), 2) << "without a key: the order of that name without one";
  // A zero key is no key, so it finds nothing even though slot 2 has both keys at zero.
  EXPECT_EQ(tables.IndexOfKey(0, 0), -1);

  EXPECT_EQ(SlotOfRef(tables, RefOfSlot(tables, 1)), 1);
  const COrderRef unmade = RefOfSlot(tables, 2);
  const COrderRef second = RefOfSlot(tables, 1);
  tables.RemoveAt(0);  // the slots move up
  EXPECT_EQ(SlotOfRef(tables, second), 0);
  EXPECT_EQ(SlotOfRef(tables, unmade), -1) << "an order without a key is known by its slot, and its slot has moved";
  EXPECT_EQ(SlotOfRef(tables, RefOfSlot(tables, 1)), 1);
  // State 0 closes the order without touching its keys.
  tables.At(0)->state = 0;
  EXPECT_EQ(SlotOfRef(tables, second), -1) << "a closed order is gone";
  EXPECT_EQ(SlotOfRef(tables, COrderRef()), -1);
}

// MakeSubTableName appends a full stop and the lowest number from 1 not used by a table, cuts the
// result to six characters and returns 1. When that cut name is already taken it returns 0 and
// leaves the name unchanged: with 1234.1 to 1234.9 taken, 1234.10 cuts to 1234.1.
TEST(TableList, SubTableNamesTakeTheLowestFreeNumber) {
  struct Case {
    std::vector<std::u16string> existing;
    std::u16string base, made;
    int result;
  } cases[] = {
      {{u"5", u"5.1", u"5.3"}, u"5", u"5.2", 1},
      {{u"5", u"5.1", u"5.2"}, u"5", u"5.3", 1},
      {{u"5"}, u"5", u"5.1", 1},
      {{u"5", u"5.2"}, u"5", u"5.1", 1},  // number 1 free: the lowest unused number wins
      {{u"12", u"12.1", u"12.2", u"12.4"}, u"12", u"12.3", 1},
      {{u"12345"}, u"12345", u"12345.", 1},  // cut to six characters, whatever the number
      // The next name cut to six characters is taken: refused, the name stays as it was.
      {{u"12345", u"12345."}, u"12345", u"12345", 0},
      {{u"1234", u"1234.1", u"1234.2", u"1234.3", u"1234.4", u"1234.5", u"1234.6", u"1234.7", u"1234.8",
        u"1234.9"},
       u"1234", u"1234", 0},
  };
  const CHallPlans plans = OnePlan();
  for (const Case& c : cases) {
    CTableList tables;
    for (std::size_t i = 0; i < c.existing.size(); ++i) Name(tables, static_cast<int>(i), c.existing[i]);
    std::u16string name = c.base;
    EXPECT_EQ(MakeSubTableName(tables, plans, name, 0), c.result) << WideToUtf8String(c.base);
    EXPECT_EQ(WideToUtf8String(name), WideToUtf8String(c.made));
  }
}

// With plan index 1, which has no picture, the call still returns 1 but leaves the name as it was;
// index 0 gives "7.1".
TEST(TableList, SubTableNamesOnlyForAPlanTheScreensShow) {
  CTableList tables;
  Name(tables, 0, u"7");
  CHallPlans plans = OnePlan();
  plans.emplace_back(u"_Null_Plan_");  // the collecting plan, without a picture, is not shown
  std::u16string name = u"7";
  EXPECT_EQ(MakeSubTableName(tables, plans, name, 1), 1);
  EXPECT_EQ(name, u"7");
  EXPECT_EQ(MakeSubTableName(tables, plans, name, 0), 1);
  EXPECT_EQ(name, u"7.1");
}

// The list keeps at least fifteen slots. RemoveAt shifts the later slots up and puts a fresh
// state-0 order in the last one, and it returns 0 past the end. AddNew grows the list to sixteen,
// and DeleteAt sets a slot to null. Neither DeleteAt nor RemoveAt succeeds on a null slot. Clear
// leaves fifteen null slots, which ResetAll fills again.
TEST(TableList, SlotsStayAtLeastFifteen) {
  CTableList tables;
  ASSERT_EQ(tables.Size(), 15);
  Name(tables, 0, u"first");
  Name(tables, 14, u"last");
  EXPECT_EQ(tables.RemoveAt(0), 1);
  EXPECT_EQ(tables.Size(), 15);
  EXPECT_EQ(tables.At(13)->Name(), u"last");
  ASSERT_NE(tables.At(14), nullptr);
  EXPECT_EQ(tables.At(14)->state, 0);
  EXPECT_EQ(tables.RemoveAt(15), 0);

  tables.AddNew();
  EXPECT_EQ(tables.Size(), 16);
  EXPECT_EQ(tables.DeleteAt(15), 1);
  EXPECT_EQ(tables.DeleteAt(15), 0);  // already null
  EXPECT_EQ(tables.RemoveAt(15), 0);

  tables.Clear();
  EXPECT_EQ(tables.Size(), 15);
  EXPECT_EQ(tables.At(0), nullptr);
  tables.ResetAll();
  EXPECT_NE(tables.At(0), nullptr);
}

// Assign gives the copy its own orders and lines, so clearing the source's lines leaves the copy's
// intact. A null source slot becomes a new state-0 order, and assigning a list to itself loses
// nothing.
TEST(TableList, AssignCopiesDeeplyAndFillsNullSlots) {
  CTableList source;
  Name(source, 1, u"9");
  COrderItem line;
  line.menuId = 42;
  source.At(1)->lines.push_back(line);
  source.DeleteAt(2);
  CTableList copy;
  copy.Assign(source);
  ASSERT_NE(copy.At(2), nullptr);
  EXPECT_EQ(copy.At(2)->state, 0);
  ASSERT_NE(copy.At(1), source.At(1));
  EXPECT_EQ(copy.At(1)->lines.at(0).menuId, 42);
  source.At(1)->lines.clear();
  EXPECT_EQ(copy.At(1)->LineCount(), 1);
  copy.Assign(copy);
  EXPECT_EQ(copy.At(1)->LineCount(), 1);
}

// Reset clears stampValid and guests and sets syncedLines to -1, but keeps changeStamp, localNew,
// firstUnsent and serverAmount.
TEST(TableOrder, ResetKeepsWhatTheSynchronisationKeeps) {
  CTableOrder order;
  EXPECT_EQ(std::string(order.lastUpdate), "167791103");
  EXPECT_EQ(order.currentLine, -1);
  EXPECT_EQ(order.currentSeat, -1);
  order.changeStamp = 77;
  order.localNew = 1;
  order.firstUnsent = 3;
  order.serverAmount = 9.5;
  order.stampValid = 1;
  order.guests = 4;
  order.Reset();
  EXPECT_EQ(order.changeStamp, 77);
  EXPECT_EQ(order.localNew, 1);
  EXPECT_EQ(order.firstUnsent, 3);
  EXPECT_EQ(order.serverAmount, 9.5);
  EXPECT_EQ(order.stampValid, 0);
  EXPECT_EQ(order.guests, 0);
  EXPECT_EQ(order.syncedLines, -1);
}

}  // namespace
