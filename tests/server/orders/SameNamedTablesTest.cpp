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

#include "OrdersTestSupport.h"
#include "server/orders/BillExchange.h"
#include "server/orders/OrderCreate.h"
#include "server/refdata/HallPlans.h"
#include "sim/handheld/SyncPayload.h"
#include "sim/pos/SimCommands.h"

namespace {

using orderstest::THandheldCall;

// Hall A: "Table 1" (101) and a table whose name has 26 characters (102). Hall B: "Table 1" (201) and the bar (202).
constexpr const char* kTwoHalls = R"(<?xml version="1.0" encoding="utf-8"?>
<Restaurant>
  <MenuItems>
    <Item Ident="1001" Code="11" Name="Tomato soup" Price="450" Status="3"/>
  </MenuItems>
  <Employees>
    <Item Ident="2001" Code="1" Name="Anna" Status="3"/>
  </Employees>
  <Tables>
    <Item Ident="3101" Code="101" Name="Table 1" TableUseKind="0" Status="3"/>
    <Item Ident="3102" Code="102" Name="Window table by the garden" TableUseKind="0" Status="3"/>
    <Item Ident="3201" Code="201" Name="Table 1" TableUseKind="0" Status="3"/>
    <Item Ident="3202" Code="202" Name="Bar" TableUseKind="0" Status="3"/>
  </Tables>
  <HallPlans>
    <Item Ident="7001" Code="1" Name="Hall A" Status="3" ActiveHierarchy="1">
      <Items><Layer>
        <Item Ident="3101" Left="60" Top="70" ImageIndex="0" Text="1"/>
        <Item Ident="3102" Left="160" Top="70" ImageIndex="0" Text="W"/>
      </Layer></Items>
      <RIChildItems>
        <Item Ident="3101" Code="101" Name="Table 1"/>
        <Item Ident="3102" Code="102" Name="Window table by the garden"/>
      </RIChildItems>
    </Item>
    <Item Ident="7002" Code="2" Name="Hall B" Status="3" ActiveHierarchy="1">
      <Items><Layer>
        <Item Ident="3201" Left="60" Top="70" ImageIndex="0" Text="1"/>
        <Item Ident="3202" Left="160" Top="70" ImageIndex="0" Text="B"/>
      </Layer></Items>
      <RIChildItems>
        <Item Ident="3201" Code="201" Name="Table 1"/>
        <Item Ident="3202" Code="202" Name="Bar"/>
      </RIChildItems>
    </Item>
  </HallPlans>
</Restaurant>
)";

class SameNamedTablesTest : public orderstest::THallsFixture {
 protected:
  const char* RestaurantText() const override { return kTwoHalls; }

  // NWORD for one guest of waiter 1: the answer text.
  static std::string Create(const std::string& table) {
    THandheldCall call("NWORD", table + ";1;1;", "1");
    VQ7CreateOrder(call.Request(), false);
    return call.Answer();
  }
  // What the answer of a created order must be: its identifiers as the simulator holds them and its name.
  std::string Created(std::pair<int32_t, int32_t> ids, const std::string& name) {
    return "0;" + std::to_string(ids.first) + ";" + std::to_string(ids.second) + ";" + name + ";";
  }
  // The newest order the simulator holds on a table.
  std::pair<int32_t, int32_t> NewestOn(const std::string& table) {
    auto lock = m_sim.LockRestaurant();
    std::pair<int32_t, int32_t> ids;
    for (const auto& visit : Book().Visits())
      for (const auto& order : visit->orders)
        if (order->tableCode == table) ids = {visit->visitID, order->orderID};
    return ids;
  }
  // The waiter's orders in a SYNC answer, as "visit/order name".
  std::vector<std::string> Synchronised() {
    THandheldCall call("SYNC", "", "1");
    VQ7SynchroTables(call.Request());
    FlushDumps();
    std::vector<std::string> orders;
    for (const handheld::TSyncRecord& r : handheld::SplitSyncAnswer(call.Answer()))
      if (r.Keyword() == "TABL") orders.push_back(r.Field(2) + "/" + r.Field(3) + " " + r.Field(5));
    return orders;
  }
  static std::string Key(std::pair<int32_t, int32_t> ids, const std::string& name) {
    return std::to_string(ids.first) + "/" + std::to_string(ids.second) + " " + name;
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
  const std::pair<int32_t, int32_t> bar = Seed("202", "1");  // from the POS terminal, named "Table 202" there

  std::vector<std::string> orders = Synchronised();
  std::sort(orders.begin(), orders.end());
  std::vector<std::string> expected = {Key(NewestOn("101"), "101"), Key(NewestOn("201"), "201"),
                                       Key(NewestOn("102"), "102"), Key(bar, "Bar")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(orders, expected);
}

// The create request's reply is lost after the POS server made the order. The waiter's orders are read back, and
// the order taken is the new one on the table asked for: not the other hall's "Table 1", and not an order the table
// had before.
TEST_F(SameNamedTablesTest, ALostCreateReplyIsReadBackOnItsOwnTable) {
  const std::pair<int32_t, int32_t> before = Seed("201", "1");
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
