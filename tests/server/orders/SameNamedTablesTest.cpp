// Tables that share a name, and names too long for the bill exchange, against the POS simulator: a restaurant of two
// halls with a "Table 1" each, its halls loaded as the server loads them. Every order goes by a name that stands
// for its table alone, in the create answer and in every synchronisation, and a create whose reply was lost is read
// back on its own table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HallRestaurant.h"
#include "sim/pos/SimCommands.h"

namespace {

using Ids = orderstest::TOrderIds;

class SameNamedTablesTest : public orderstest::THallRestaurantFixture {
 protected:
  // Hall A: "Table 1" (101) and a table whose name has 26 characters (102). Hall B: "Table 1" (201) and the bar
  // (202).
  SameNamedTablesTest()
      : THallRestaurantFixture({{"Hall A", {{"101", "Table 1", "1"}, {"102", "Window table by the garden", "W"}}},
                                {"Hall B", {{"201", "Table 1", "1"}, {"202", "Bar", "B"}}}}) {}

  // NWORD for one guest of waiter 1: the answer text.
  static std::string Create(const std::string& table) { return CreateAnswer("NWORD", table + ";1;1;"); }
  // What the answer of a created order must be: its identifiers as the simulator holds them and its name.
  std::string Created(Ids ids, const std::string& name) {
    return "0;" + std::to_string(ids.first) + ";" + std::to_string(ids.second) + ";" + name + ";";
  }
  // The newest order the simulator holds on a table.
  Ids NewestOn(const std::string& table) {
    auto lock = m_sim.LockRestaurant();
    Ids ids;
    for (const auto& visit : Book().Visits())
      for (const auto& order : visit->orders)
        if (order->tableCode == table) ids = {visit->visitID, order->orderID};
    return ids;
  }
  // The waiter's orders in a SYNC answer, identifiers and name, sorted.
  std::vector<std::pair<Ids, std::string>> Synchronised() {
    std::vector<std::pair<Ids, std::string>> orders = Listed("SYNC");
    std::sort(orders.begin(), orders.end());
    return orders;
  }
};

// Each hall's "Table 1" gets an order: both go by their tables' codes, as does the table whose name is too long,
// while the bar keeps its name, taken from the halls even where the POS server named the order otherwise.
TEST_F(SameNamedTablesTest, EveryOrderGoesByANameOfItsTableAlone) {
  const std::string hallA = Create("101");
  EXPECT_EQ(hallA, Created(NewestOn("101"), "101"));
  const std::string hallB = Create("201");
  EXPECT_EQ(hallB, Created(NewestOn("201"), "201"));
  const std::string window = Create("102");
  EXPECT_EQ(window, Created(NewestOn("102"), "102"));
  const Ids bar = Seed("202", "1");  // from the POS terminal, named "Table 202" there

  std::vector<std::pair<Ids, std::string>> expected = {
      {NewestOn("101"), "101"}, {NewestOn("201"), "201"}, {NewestOn("102"), "102"}, {bar, "Bar"}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Synchronised(), expected);
}

// The create request's reply is lost after the POS server made the order. The waiter's orders are read back, and
// the order taken is the new one on the table asked for: not the other hall's "Table 1", and not an order the table
// had before.
TEST_F(SameNamedTablesTest, ALostCreateReplyIsReadBackOnItsOwnTable) {
  const Ids before = Seed("201", "1");
  m_sim.SetHandler("CreateOrder", [](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("CreateOrder")(ctx);
    ctx.sim.InjectFault("cut-reply*1");
  });
  const std::string hallA = Create("101");
  EXPECT_EQ(hallA, Created(NewestOn("101"), "101"));
  const std::string again = Create("201");
  EXPECT_NE(NewestOn("201"), before);
  EXPECT_EQ(again, Created(NewestOn("201"), "201.1")) << "a further order of the table";
  EXPECT_NE(Log().find("the waiter's orders hold the new order"), std::string::npos) << Log();
}

}  // namespace
