// The restaurant of the order-name tests, built from its hall plans: the tables each plan places, the one soup and
// the one waiter (Anna, code 1) that making and listing orders need, with the halls loaded as the server loads them;
// and what the waiter's create and synchronisation answers say of the orders.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "OrdersTestSupport.h"
#include "server/orders/BillExchange.h"
#include "server/orders/OrderCreate.h"
#include "sim/handheld/SyncPayload.h"

namespace orderstest {

// A table on a hall plan: its code, its name on the POS server and the text of its mark on the plan.
struct TPlanTable {
  std::string code;
  std::string name;
  std::string mark;
};
struct TPlanHall {
  std::string name;
  std::vector<TPlanTable> tables;
};

// The restaurant's text: every table (ident 3000 + its code) in the table list and on its hall's plan, two to a row.
inline std::string HallRestaurant(const std::vector<TPlanHall>& halls) {
  std::string tables;
  std::string plans;
  for (std::size_t h = 0; h < halls.size(); ++h) {
    std::string marks;
    std::string children;
    const std::vector<TPlanTable>& placed = halls[h].tables;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const TPlanTable& t = placed[i];
      const std::string ident = std::to_string(3000 + std::stoi(t.code));
      tables += "    <Item Ident=\"" + ident + "\" Code=\"" + t.code + "\" Name=\"" + t.name +
                "\" TableUseKind=\"0\" Status=\"3\"/>\n";
      marks += "        <Item Ident=\"" + ident + "\" Left=\"" + std::to_string(60 + 100 * (i % 2)) + "\" Top=\"" +
               std::to_string(70 + 100 * (i / 2)) + "\" ImageIndex=\"0\" Text=\"" + t.mark + "\"/>\n";
      children += "        <Item Ident=\"" + ident + "\" Code=\"" + t.code + "\" Name=\"" + t.name + "\"/>\n";
    }
    plans += "    <Item Ident=\"" + std::to_string(7001 + h) + "\" Code=\"" + std::to_string(1 + h) + "\" Name=\"" +
             halls[h].name + "\" Status=\"3\" ActiveHierarchy=\"1\">\n      <Items><Layer>\n" + marks +
             "      </Layer></Items>\n      <RIChildItems>\n" + children + "      </RIChildItems>\n    </Item>\n";
  }
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Restaurant>
  <MenuItems>
    <Item Ident="1001" Code="11" Name="Tomato soup" Price="450" Status="3"/>
  </MenuItems>
  <Employees>
    <Item Ident="2001" Code="1" Name="Anna" Status="3"/>
  </Employees>
  <Tables>
)" + tables + "  </Tables>\n  <HallPlans>\n" +
         plans + "  </HallPlans>\n</Restaurant>\n";
}

using TOrderIds = std::pair<int32_t, int32_t>;

// A test on the restaurant of the hall plans given.
class THallRestaurantFixture : public THallsFixture {
 protected:
  explicit THallRestaurantFixture(const std::vector<TPlanHall>& halls) : m_restaurant(HallRestaurant(halls)) {}
  const char* RestaurantText() const override { return m_restaurant.c_str(); }

  // The answer of a create command (NEWORD, or NWORD without prices) of waiter 1 with the data given.
  static std::string CreateAnswer(const std::string& command, const std::string& data) {
    THandheldCall call(command, data, "1");
    VQ7CreateOrder(call.Request(), command == "NEWORD");
    return call.Answer();
  }
  // Waiter 1's orders in a SYNC or SYNCDR answer, as it lists them: identifiers and name.
  std::vector<std::pair<TOrderIds, std::string>> Listed(const std::string& command) {
    THandheldCall call(command, "", "1");
    if (command == "SYNC") {
      VQ7SynchroTables(call.Request());
    } else {
      VQ7SynchroDraftTables(call.Request());
    }
    FlushDumps();
    std::vector<std::pair<TOrderIds, std::string>> orders;
    for (const handheld::TSyncRecord& r : handheld::SplitSyncAnswer(call.Answer()))
      if (r.Keyword() == "TABL") orders.push_back({{std::stoi(r.Field(2)), std::stoi(r.Field(3))}, r.Field(5)});
    return orders;
  }

 private:
  std::string m_restaurant;
};

}  // namespace orderstest
