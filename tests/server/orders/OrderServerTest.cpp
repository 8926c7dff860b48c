// End to end: a handheld (sim/handheld) asks a real WBX7 to create and open orders, and WBX7 asks the POS simulator
// over the POS transport.
#include <gtest/gtest.h>

#include <string>

#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace {

class OrderServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simpos::SimOptions options;
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    options.key = "demo key";
    m_pos = std::make_unique<simpos::PosSimulator>(options);
    m_pos->Start();
    m_port = handheld::FreePortPair();
    ASSERT_NE(m_port, 0);
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = "[WBX]\r\nPort=" + std::to_string(m_port) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" + m_pos->Address() +
                "\r\nServPWD=demo key\r\nStationID=15\r\nRefUpdateTime=3600\r\n[LOG]\r\nPersQuery=1\r\n";
    ASSERT_TRUE(m_server.Start(setup)) << m_server.Error();
    ASSERT_TRUE(m_server.WaitListening(m_port)) << m_server.Log();
  }
  void TearDown() override {
    m_server.Stop();
    m_pos->Stop();
  }

  // One request on a connection of its own, as the handheld sends it; the reply's text, or nothing when the
  // server closed the connection without answering.
  std::optional<std::string> Ask(const std::string& command, const std::string& data, const std::string& waiter) {
    handheld::THandheldConnection c;
    handheld::TConnectOptions o;
    o.port = m_port;
    o.timeoutMs = 30000;
    if (!c.Connect(o)) {
      ADD_FAILURE() << c.LastError();
      return std::nullopt;
    }
    handheld::TRequest request;
    request.command = command;
    request.data = data;
    request.waiter = waiter;
    const std::optional<handheld::TReply> reply = c.Request(request);
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->Header().Seq, 5);
    EXPECT_EQ(reply->Command(), command);
    c.End();
    return reply->DataText();
  }

  // An order of `waiter` on `table` in the POS simulator, with one dish; "visit;order".
  std::string Seed(const std::string& table, const std::string& waiter) {
    auto lock = m_pos->LockRestaurant();
    simpos::SimOrderBook& book = m_pos->Restaurant().State<simpos::SimOrderBook>();
    simpos::SimOrderHead head;
    head.tableCode = table;
    head.orderName = "Table " + table;
    head.waiterCode = waiter;
    simpos::SimOrder& order = book.CreateOrder({{"A", false}}, 0, head);
    simpos::SimDish dish;
    dish.id = 1001;
    dish.price = 450;
    book.AddDish(book.AddSession(order, {}), dish);
    book.Touch(order);
    return std::to_string(book.VisitOf(order)->visitID) + ";" + std::to_string(order.orderID);
  }

  std::unique_ptr<simpos::PosSimulator> m_pos;
  handheld::TServerProcess m_server;
  std::uint16_t m_port = 0;
};

TEST_F(OrderServerTest, OpeningAnOrderAnswersTheStationPricesOfTheOrder) {
  const std::string ids = Seed("3", "1002");
  const std::optional<std::string> answer = Ask("OPENO", ids, "1002");
  ASSERT_TRUE(answer.has_value()) << m_server.Log();
  EXPECT_EQ(answer->rfind(ids + ";", 0), 0u) << *answer;
  EXPECT_NE(answer->find(";1001;450;"), std::string::npos) << *answer;
  EXPECT_NE(m_server.Log().find("Command OPENO"), std::string::npos);

  {
    auto lock = m_pos->LockRestaurant();
    simpos::SimOrderBook& book = m_pos->Restaurant().State<simpos::SimOrderBook>();
    book.FinishVisit(*book.FindVisit(std::stoi(ids)));
  }
  EXPECT_EQ(Ask("OPENO", ids, "1002"), ids + ";0;0");

  // An identifier that is no number ends the session without an answer, and no order request reaches the POS
  // server (the reference refresh may still be talking to it meanwhile, so only order requests are counted).
  auto orderRequests = [this] {
    size_t n = 0;
    for (const simpos::SimExchange& e : m_pos->Exchanges())
      if (e.command == "GetOrder" || e.request.find("1 OR 1") != std::string::npos) ++n;
    return n;
  };
  const size_t sent = orderRequests();
  EXPECT_FALSE(Ask("OPENO", "1 OR 1;2", "1002").has_value());
  EXPECT_EQ(orderRequests(), sent);
  EXPECT_NE(m_server.Log().find("Open order: "), std::string::npos) << m_server.Log();
}

TEST_F(OrderServerTest, ATableAnotherWaiterServesIsRefused) {
  Seed("4", "1002");
  EXPECT_EQ(Ask("NEWORD", "4;1;2;A|B|", "1"), "1;ERR:The table is in service already");
  EXPECT_EQ(Ask("NWORD", "4;1;100;", "1"), "1;ERR:Guest quantity can not be less than 1 or greater 99.");
  for (const simpos::SimExchange& e : m_pos->Exchanges()) EXPECT_NE(e.command, "CreateOrder");
}

TEST_F(OrderServerTest, AWaiterCreatesAnOrderOnAFreeTableAndOpensItAgain) {
  const std::optional<std::string> created = Ask("NEWORD", "5;1;2;Ann|Bob|", "1");
  ASSERT_TRUE(created.has_value()) << m_server.Log();
  ASSERT_EQ(created->rfind("0;", 0), 0u) << *created << "\n" << m_server.Log();
  std::string ids;
  {
    auto lock = m_pos->LockRestaurant();
    const simpos::SimOrderBook& book = m_pos->Restaurant().State<simpos::SimOrderBook>();
    ASSERT_EQ(book.Visits().size(), 1u);
    const simpos::SimVisit& visit = *book.Visits()[0];
    ASSERT_EQ(visit.guests.size(), 2u);
    EXPECT_EQ(visit.guests[1].label, "Bob");
    EXPECT_EQ(visit.orders[0]->tableCode, "5");
    EXPECT_EQ(visit.orders[0]->waiterID, 2001);
    ids = std::to_string(visit.visitID) + ";" + std::to_string(visit.orders[0]->orderID);
  }
  // Identifiers, the table's name, then the prices.
  EXPECT_EQ(created->rfind("0;" + ids + ";Table 5;", 0), 0u) << *created;
  EXPECT_NE(created->find(";1001;450;"), std::string::npos) << *created;

  // The table is served now: another waiter is refused it, its own waiter may open a second order on it.
  EXPECT_EQ(Ask("NWORD", "5;1002;1;", "1002"), "1;ERR:The table is in service already");
  const std::optional<std::string> second = Ask("NORDWP", "5;1;1;", "1");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->rfind("0;", 0), 0u) << *second;
  // Without prices the answer ends with the order's name: the table's, a full stop and its number.
  EXPECT_EQ(second->substr(second->size() - 11), ";Table 5.1;") << *second;

  const std::optional<std::string> opened = Ask("OPENO", ids, "1");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->rfind(ids + ";", 0), 0u);
  EXPECT_NE(opened->find(";1001;450;"), std::string::npos) << *opened;
}

}  // namespace
