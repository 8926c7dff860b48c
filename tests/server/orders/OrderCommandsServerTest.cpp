// End to end: a handheld (sim/handheld) works on open orders through a real WBX7 and the POS simulator: it creates
// two orders, saves dishes with a bill exchange, voids one, moves one to another seat and one to the other order,
// adds and closes seats, activates the drafts and pays; the POS simulator's orders show each step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "ServerWithPos.h"
#include "sim/handheld/SyncPayload.h"

namespace {

using Ids = std::pair<int32_t, int32_t>;

class OrderCommandsServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    StartServers("PayStationID=15\r\n[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n[LOG]\r\nPersQuery=1\r\n");
  }

  // The answer's text of a request as the handheld sends it (its waiter field is empty for these commands).
  std::string Ask(const std::string& command, const std::string& data) {
    const std::optional<handheld::TReply> reply = Request(command, data);
    if (!reply) return "<no answer>";
    EXPECT_EQ(reply->Header().Seq, DATAGRAM_SEQ_REPLY);
    EXPECT_EQ(reply->Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + reply->DataText().size() + 1));
    return reply->DataText();
  }

  // The server knows its waiters once the reference refresh has read the staff.
  bool WaitForStaff() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Ask("RIGHTS", "1").rfind("0;", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // "0;visit;order;..." of a create answer.
  static Ids Created(const std::string& answer) {
    int32_t visit = 0;
    int32_t order = 0;
    EXPECT_EQ(std::sscanf(answer.c_str(), "0;%d;%d;", &visit, &order), 2) << answer;
    return {visit, order};
  }
  static std::string Text(Ids ids) { return std::to_string(ids.first) + ";" + std::to_string(ids.second); }

  simpos::SimOrder& Order(Ids ids) { return *Book().FindOrder(ids.first, ids.second); }

  // A dish of that price in a session of its own, saved on the POS server as if by another station.
  void AddDish(Ids ids, int64_t price) {
    auto lock = m_pos->LockRestaurant();
    simpos::SimDish dish;
    dish.id = 1001;
    dish.price = price;
    Book().AddDish(Book().AddSession(Order(ids), {}), dish);
    Book().Touch(Order(ids));
  }
};

TEST_F(OrderCommandsServerTest, AHandheldWorksOnItsOpenOrdersUntilOneIsPaid) {
  ASSERT_TRUE(WaitForStaff());
  const Ids first = Created(Ask("NEWORD", "5;1;2;Ann|Bob|"));
  const Ids second = Created(Ask("NWORD", "6;1;1;Cy|"));

  // Three soups of 450 reach the first order with a bill exchange, two for seat 1 and one for seat 2.
  handheld::TSyncTable table;
  table.name = "Table 5";
  table.visit = first.first;
  table.order = first.second;
  table.guests = 2;
  for (int32_t seat : {1, 1, 2}) {
    handheld::TSyncLine soup;
    soup.id = 1001;
    soup.price = 450;
    soup.seat = seat;
    table.lines.push_back(soup);
  }
  handheld::TRequest sync;
  sync.command = "SYNC";
  sync.waiter = "1";
  sync.data = handheld::BuildSyncPayload({table}, "1", true);
  sync.terminateData = false;
  const std::optional<handheld::TReply> synced = Request(sync);
  ASSERT_TRUE(synced.has_value());
  ASSERT_EQ(synced->DataText().find("ERR"), std::string::npos) << synced->DataText();

  int32_t session = 0;
  int32_t unis[3] = {};
  {
    auto lock = m_pos->LockRestaurant();
    ASSERT_EQ(Order(first).sessions.size(), 1u);
    const simpos::SimSession& s = Order(first).sessions[0];
    ASSERT_EQ(s.dishes.size(), 3u);
    session = s.sessionID;
    for (int i = 0; i < 3; ++i) unis[i] = s.dishes[static_cast<std::size_t>(i)].uni;
  }
  const std::string ids = Text(first);
  const std::string sessionText = std::to_string(session);

  EXPECT_EQ(Ask("DELDSH", ids + ";" + sessionText + ";1;" + std::to_string(unis[0]) + ";1;2;1000"), "0;900");
  EXPECT_EQ(Ask("DSHST", ids + ";" + sessionText + ";1;" + std::to_string(unis[1]) + ";2"), "0;");
  EXPECT_EQ(Ask("DSHTR", ids + ";" + Text(second) + ";1;" + std::to_string(unis[2]) + ";0;1000"), "0;450");
  // Another waiter cannot pay it.
  EXPECT_EQ(Ask("PAYORD", ids + ";1002;450;"), "1;ERR: Order has been closed");
  EXPECT_EQ(Ask("PAYORD", ids + ";1;450;"), "0;");

  EXPECT_EQ(Ask("ADDPLS", Text(second) + ";1;Dee"), "0;");
  EXPECT_EQ(Ask("ADDPLS", Text(second) + ";1;Cy"), "1;ERR: Seat label already in use");
  EXPECT_EQ(Ask("CLSPLS", Text(second) + ";1;1"), "0;Cy\n1\n\rDee\n0\n\r");
  EXPECT_EQ(Ask("DFT2AC", Text(second) + ";1"), "0;");

  auto lock = m_pos->LockRestaurant();
  const simpos::SimOrder& paid = Order(first);
  EXPECT_TRUE(paid.closed);
  EXPECT_TRUE(Book().FindVisit(first.first)->finished);
  ASSERT_EQ(paid.sessions.size(), 1u);
  ASSERT_EQ(paid.sessions[0].dishes.size(), 1u);  // one voided, one transferred
  EXPECT_EQ(paid.sessions[0].dishes[0].uni, unis[1]);
  EXPECT_EQ(paid.sessions[0].dishes[0].seat, 2);
  EXPECT_EQ(paid.sessions[0].dishes[0].paidAmount, 450);

  const simpos::SimOrder& other = Order(second);
  EXPECT_FALSE(other.closed);
  ASSERT_EQ(other.sessions.size(), 1u);
  ASSERT_EQ(other.sessions[0].dishes.size(), 1u);
  EXPECT_EQ(other.sessions[0].dishes[0].id, 1001);
  EXPECT_EQ(other.toPaySum, 450);
  const simpos::SimVisit& visit = *Book().FindVisit(second.first);
  ASSERT_EQ(visit.guests.size(), 2u);
  EXPECT_EQ(visit.guests[1].label, "Dee");
  EXPECT_TRUE(visit.guests[0].closed);
  EXPECT_EQ(Book().OpenOrderCount(), 1);

  const std::string log = m_server.Log();
  for (const char* line : {"Command DELDSH", "Command DSHST", "Command DSHTR", "Command PAYORD", "Command ADDPLS",
                           "Command CLSPLS"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// A handheld that gives up waiting for a payment's answer asks for the same payment again. Given up while the POS
// server was taking it, the repeat is not told "paid" for the earlier request's money: it is refused once with what
// the POS server holds, and asked once more it is a payment of its own. Given up before it was sent, the payment was
// not sent, and the repeat pays it.
TEST_F(OrderCommandsServerTest, APaymentAskedAgainAfterTheHandheldGaveUpIsNeverPaidUnseen) {
  ASSERT_TRUE(WaitForStaff());
  struct Case {
    const char* what;
    const char* table;
    const char* fault;  // holds the first request past the handheld's wait
    bool taken;         // the POS server took the payment the handheld gave up on
  };
  for (const Case& c : {Case{"given up while the POS server takes it", "3", "slow@PayOrder*1=2500", true},
                        Case{"given up before it is sent", "4", "slow@GetOrderList*1=2500", false}}) {
    SCOPED_TRACE(c.what);
    const Ids ids = Created(Ask("NEWORD", std::string(c.table) + ";1;1;A|"));
    AddDish(ids, 1000);
    m_pos->ClearExchanges();
    m_pos->InjectFault(c.fault);
    const std::string payment = Text(ids) + ";1;300;";
    EXPECT_FALSE(Request("PAYORD", payment, "", 1000).has_value()) << "the handheld stops waiting after 1 s";
    const auto payments = [this] {
      int n = 0;
      for (const simpos::SimExchange& e : m_pos->Exchanges()) n += e.command == "PayOrder";
      return n;
    };
    if (c.taken) {
      const std::string refusal = Ask("PAYORD", payment);
      EXPECT_TRUE(std::regex_match(refusal, std::regex("1;ERR:A payment of 3\\.00 on this order was taken at "
                                                       "[0-2][0-9]:[0-5][0-9] while the handheld was not waiting for "
                                                       "its answer\\. 7\\.00 is still due")))
          << refusal;
      EXPECT_EQ(payments(), 1);
      EXPECT_EQ(Ask("PAYORD", payment), "0;400");
      EXPECT_EQ(payments(), 2);
    } else {
      EXPECT_EQ(Ask("PAYORD", payment), "0;700");
      EXPECT_EQ(payments(), 1);
    }
  }
  const std::string log = m_server.Log();
  EXPECT_NE(log.find("the handheld hung up before it could hear so"), std::string::npos);
  EXPECT_NE(log.find("the handheld hung up before the payment of 300"), std::string::npos);
}

// The POS server is stopped and started again with no orders on the same address: the first order created after
// it is back is created, whatever the order server kept of the POS server's earlier life (its pooled connection, its
// copy of the open orders, the identifiers the new life gives again).
TEST_F(OrderCommandsServerTest, TheFirstOrderAfterThePosServerCameBackEmptyIsCreated) {
  ASSERT_TRUE(WaitForStaff());
  const Ids before = Created(Ask("NEWORD", "5;1;1;A|"));
  AddDish(before, 450);
  EXPECT_EQ(Ask("PAYORD", Text(before) + ";1;100;"), "0;350");
  RestartPosEmpty();
  const Ids after = Created(Ask("NEWORD", "5;1;1;A|"));
  AddDish(after, 900);
  EXPECT_EQ(Ask("PAYORD", Text(after) + ";1;100;"), "0;800");
  auto lock = m_pos->LockRestaurant();
  EXPECT_EQ(Book().OpenOrderCount(), 1);
}

// A payment of 110.79 whose reply and read-back were lost; the POS server then starts afresh with no orders. Asked
// again, the order is in no list of open orders, but nothing shows the payment on it: the waiter is sent to the cash
// desk, never told it was taken. Asked once more it is a new payment, on an order that is not open.
TEST_F(OrderCommandsServerTest, APaymentLostBeforeThePosServerCameBackEmptyIsNeverToldTaken) {
  ASSERT_TRUE(WaitForStaff());
  const Ids ids = Created(Ask("NEWORD", "5;1;1;A|"));
  AddDish(ids, 11079);
  m_pos->InjectFault("drop@PayOrder*1>drop@GetOrderList*1");
  const std::string payment = Text(ids) + ";1;11079;";
  EXPECT_EQ(Ask("PAYORD", payment),
            "1;ERR:The cash server's answer was lost and whether it took the payment is unknown. Check the order at "
            "the cash desk before paying again");
  RestartPosEmpty();
  const std::string refusal = Ask("PAYORD", payment);
  EXPECT_TRUE(std::regex_match(refusal, std::regex("1;ERR:Whether the payment of 110\\.79 on this order sent at "
                                                   "[0-2][0-9]:[0-5][0-9] was taken is unknown\\. The cash server does "
                                                   "not list this order any more\\. Check it at the cash desk\\. Asked "
                                                   "again, it is sent as a new payment")))
      << refusal;
  EXPECT_EQ(Ask("PAYORD", payment), "1;ERR: Order has been closed");
  for (const simpos::SimExchange& e : m_pos->Exchanges()) EXPECT_NE(e.command, "PayOrder") << "nothing paid anew";
}

TEST_F(OrderCommandsServerTest, AnEmptyVisitIsClosedAndAVisitWithDishesIsNot) {
  ASSERT_TRUE(WaitForStaff());
  const Ids empty = Created(Ask("NEWORD", "7;1;1;A|"));
  const Ids full = Created(Ask("NEWORD", "8;1;1;B|"));
  AddDish(full, 450);
  EXPECT_EQ(Ask("CLSEV", std::to_string(empty.first) + ";0;"), "0;");
  EXPECT_EQ(Ask("CLSEV", std::to_string(full.first) + ";0;").rfind("1;ERR:", 0), 0u);
  auto lock = m_pos->LockRestaurant();
  EXPECT_TRUE(Book().FindVisit(empty.first)->finished);
  EXPECT_FALSE(Book().FindVisit(full.first)->finished);
}

}  // namespace

namespace {

// The same server with the demo's Russian texts beside it.
class RussianTextsServerTest : public OrderCommandsServerTest {
 protected:
  void SetUp() override {
    std::ifstream in(T7_DEMO_DATA "/WBX7.po", std::ios::binary);
    const std::string po((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(po.empty());
    StartServers("PayStationID=15\r\n[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n", {{"WBX7.po", po}});
  }
};

// What the waiter is told comes from the restaurant's WBX7.po: an order another waiter cannot pay, a table in
// service, a payment held back once, each in Russian; every text of the demo's table is taken.
TEST_F(RussianTextsServerTest, TheWaiterIsAnsweredInTheRestaurantsLanguage) {
  ASSERT_TRUE(WaitForStaff());
  const Ids ids = Created(Ask("NEWORD", "3;1;1;A|"));
  AddDish(ids, 1000);
  EXPECT_EQ(Ask("PAYORD", Text(ids) + ";1002;300;"), "1;ERR: Заказ закрыт");
  EXPECT_EQ(Ask("NEWORD", "3;1002;1;"), "1;ERR:Стол уже обслуживается");

  m_pos->InjectFault("slow@PayOrder*1=2500");
  const std::string payment = Text(ids) + ";1;300;";
  EXPECT_FALSE(Request("PAYORD", payment, "", 1000).has_value()) << "the handheld stops waiting after 1 s";
  const std::string refusal = Ask("PAYORD", payment);
  EXPECT_TRUE(std::regex_match(refusal, std::regex("1;ERR:Оплата 3\\.00 по этому заказу принята в [0-2][0-9]:[0-5][0-9], "
                                                   "когда терминал уже не ждал ответа\\. К оплате осталось 7\\.00")))
      << refusal;
  const std::string log = m_server.Log();
  EXPECT_EQ(log.find("is not used"), std::string::npos) << "every translation of the demo's table is taken";
  EXPECT_NE(log.find("WBX7.po: "), std::string::npos);
}

}  // namespace
