// Test helpers of the open-order service: a program folder of its own, the POS simulator in-process with a small
// restaurant, orders seeded into it, hall plans, and handheld requests run straight through a handler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/Datagram.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/orders/BufOrders.h"
#include "server/orders/Dispatcher.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/VQ7info.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace orderstest {

// Six tables; waiter 3 may serve tables 1 and 2 only, waiter 4 is not registered.
inline constexpr const char* kRestaurant = R"(<?xml version="1.0" encoding="utf-8"?>
<Restaurant>
  <MenuItems>
    <Item Ident="1001" Code="11" Name="Tomato soup" Price="450" Status="3"/>
    <Item Ident="1002" Code="12" Name="Trout" Price="12350" Status="3"/>
    <Item Ident="1003" Code="13" Name="Stew" Price="12250" Status="3"/>
    <Item Ident="1004" Code="14" Name="Old dish" Price="100" Status="1"/>
  </MenuItems>
  <ModiGroups>
    <Item Ident="50" Name="Cooking">
      <RIChildItems>
        <TModifier Ident="501" Name="Rare" Price="0"/>
        <TModifier Ident="502" Name="Extra sauce" Price="150"/>
      </RIChildItems>
    </Item>
  </ModiGroups>
  <Employees>
    <Item Ident="2001" Code="1" Name="Anna" Status="3"/>
    <Item Ident="2002" Code="2" Name="Boris" Status="3"/>
    <Item Ident="2003" Code="3" Name="Clara" Status="3" Tables="1,2"/>
    <Item Ident="2004" Code="4" Name="Dmitri" Status="3" Registered="0"/>
  </Employees>
  <Tables>
    <Item Ident="3001" Code="1" Name="Table 1" Status="3"/>
    <Item Ident="3002" Code="2" Name="Table 2" Status="3"/>
    <Item Ident="3003" Code="3" Name="Table 3" Status="3"/>
    <Item Ident="3004" Code="4" Name="Terrace 4" Status="3"/>
    <Item Ident="3005" Code="5" Name="Terrace 5" Status="3"/>
    <Item Ident="3006" Code="6" Name="Bar 6" Status="3"/>
  </Tables>
</Restaurant>
)";

// A running POS simulator serving the test restaurant, with the server's settings pointing at it, a program folder
// of its own (log, TMP dumps) and an empty open-order cache.
class TOrdersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetProgramDir(m_dir.Dir());
    ResetSettings();
    InitLog(m_dir.File("WBX7.LOG"));
    ResetLogCounter();
    ResetBufOrders();
    m_sim.Restaurant().LoadText(RestaurantText());
    m_sim.Start();
    g_VQ7SERV.sServIP = m_sim.Address();
    g_VQ7SERV.iRecvTimeout = 20;
  }
  void TearDown() override {
    FlushDumps();  // the bill exchange's dumps, before their folder goes
    CloseConnects();
    m_sim.Stop();
    ResetBufOrders();
    {
      std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
      g_VQ7HallPlans.Clear();
    }
    CloseLog();
    ResetSettings();
    os::SetProgramDir("");
  }

  // The restaurant the simulator serves.
  virtual const char* RestaurantText() const { return kRestaurant; }

  simpos::SimOrderBook& Book() { return m_sim.Restaurant().State<simpos::SimOrderBook>(); }

  // An order seeded into the simulator: `dishes` dishes of one session, each with one modifier.
  std::pair<int32_t, int32_t> Seed(const std::string& table, const std::string& waiterCode, int guests = 2,
                                   int dishes = 2) {
    auto lock = m_sim.LockRestaurant();
    simpos::SimOrderHead head;
    head.tableCode = table;
    head.orderName = "Table " + table;
    head.waiterCode = waiterCode;
    head.waiterID = 2000 + std::stoi(waiterCode);
    std::vector<simpos::SimGuest> seats;
    for (int i = 0; i < guests; ++i) seats.push_back({"G" + std::to_string(i + 1), false});
    simpos::SimOrder& order = Book().CreateOrder(seats, 0, head);
    if (dishes > 0) {
      simpos::SimSession& session = Book().AddSession(order, {});
      for (int i = 0; i < dishes; ++i) {
        simpos::SimDish dish;
        dish.id = 1001 + i % 3;
        dish.price = 450;
        dish.quantity = 1000;
        dish.seat = 1 + i % guests;
        dish.modifiers.push_back({502, 150, ""});
        Book().AddDish(session, dish);
      }
      Book().Touch(order);
    }
    return {Book().VisitOf(order)->visitID, order.orderID};
  }

  // Adds a dish to an order in the simulator (a new version).
  void AddDish(std::pair<int32_t, int32_t> ids, int32_t dishID = 1003) {
    auto lock = m_sim.LockRestaurant();
    simpos::SimOrder* order = Book().FindOrder(ids.first, ids.second);
    ASSERT_NE(order, nullptr);
    simpos::SimDish dish;
    dish.id = dishID;
    dish.price = 12250;
    Book().AddDish(Book().AddSession(*order, {}), dish);
    Book().Touch(*order);
  }

  void Finish(std::pair<int32_t, int32_t> ids) {
    auto lock = m_sim.LockRestaurant();
    Book().FinishVisit(*Book().FindVisit(ids.first));
  }

  // Every table code given lies on one hall plan.
  void HallTables(const std::vector<std::string>& codes) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7HallPlanItem* hall = g_VQ7HallPlans.Add("Main", 1);
    for (const std::string& code : codes) {
      hall->Tables[static_cast<std::size_t>(hall->TableNumber)].Ident = 3000 + hall->TableNumber + 1;
      hall->Tables[static_cast<std::size_t>(hall->TableNumber)].Code = code;
      ++hall->TableNumber;
    }
  }

  // How many requests of a command the simulator handled.
  int Sent(const std::string& command) const {
    int n = 0;
    for (const simpos::SimExchange& e : m_sim.Exchanges()) n += e.command == command;
    return n;
  }
  std::vector<std::string> Requests(const std::string& command) const {
    std::vector<std::string> out;
    for (const simpos::SimExchange& e : m_sim.Exchanges())
      if (e.command == command) out.push_back(e.request);
    return out;
  }

  std::string Log() const { return m_dir.Read("WBX7.LOG"); }

  TempDir m_dir;
  simpos::PosSimulator m_sim;
};

// The same with the restaurant's hall plans loaded as the server loads them (the restaurant must have some).
class THallsFixture : public TOrdersFixture {
 protected:
  void SetUp() override {
    TOrdersFixture::SetUp();
    g_VQ7SERV.sStationID = "15";
    std::filesystem::create_directories(m_dir.File("XMLs"));  // where the hall loader keeps the POS replies
    ReadPlans();
    ASSERT_FALSE(HallTableNames().Empty()) << Log();
  }
  void TearDown() override {
    ResetHallPictureState();
    ResetSharedRefData();
    TOrdersFixture::TearDown();
  }
};

// A handheld request in a datagram buffer of its own, handed to a handler as the session would.
class THandheldCall {
 public:
  THandheldCall(const std::string& command, const std::string& data, const std::string& waiter = "1")
      : m_bytes(DATAGRAM_HEADER_SIZE + 60000, 0) {
    TDatagramBuffer buffer(m_bytes.data(), m_bytes.size());
    TDatagramHeader& h = buffer.Header();
    h.FullLength = static_cast<int32_t>(DATAGRAM_HEADER_SIZE + data.size() + 1);
    h.ProtocolNo = DATA_PROTOCOL_NO;
    SetDatagramCommand(h, command);
    SetDatagramWaiterNum(h, waiter);
    std::copy(data.begin(), data.end(), buffer.Data());
    m_request.emplace(buffer, command, 7);
  }
  TSessionRequest& Request() { return *m_request; }
  const TDatagramHeader& Header() const { return *reinterpret_cast<const TDatagramHeader*>(m_bytes.data()); }
  std::string Answer() const { return std::string(m_bytes.data() + DATAGRAM_HEADER_SIZE); }

 private:
  std::vector<char> m_bytes;
  std::optional<TSessionRequest> m_request;
};

}  // namespace orderstest
