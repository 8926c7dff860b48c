// End to end: a handheld (sim/handheld) sends CARD to a real WBX7, which asks the card server simulator over the
// packet channel and the POS simulator over the POS transport; the discount shows on the simulator's order.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ServerWithPos.h"
#include "platform/os/Clock.h"
#include "sim/cards/CardServer.h"

namespace {

class CardServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    cards::ServerOptions cardOptions;
    cardOptions.table = cards::LoadCardTable(T7_DEMO_DATA "/cards.txt");
    cardOptions.compress = true;
    m_cards = std::make_unique<cards::CardServer>(std::move(cardOptions), nullptr);
    m_cards->Start();
    StartServers("[Kadrion]\r\nAddr=127.0.0.1:" + std::to_string(m_cards->Port()) +
                 "\r\nInterface=3\r\nCashier=9\r\n[LOG]\r\nCardInfo=1\r\n");
  }
  void TearDown() override {
    TServerWithPos::TearDown();
    m_cards->Stop();
  }

  // The card number as the handheld sends it today.
  static std::string Encoded(int64_t card) {
    const os::DateTime today = os::Now();
    return std::to_string(card + today.year + today.month + today.day);
  }

  // The answer to CARD, checked against the reply convention; nothing when the server closed without answering.
  std::optional<std::string> Ask(const std::string& data) {
    const std::optional<handheld::TReply> reply = Request("CARD", data, "1");
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->Header().Seq, 5);
    EXPECT_EQ(reply->Header().FullLength, static_cast<int32_t>(reply->DataText().size() + 31));
    return reply->DataText();
  }

  // An open order with one dish in the POS simulator; its visit.
  int32_t Seed() {
    auto lock = m_pos->LockRestaurant();
    simpos::SimOrderBook& book = Book();
    simpos::SimOrderHead head;
    head.tableCode = "3";
    head.orderName = "Table 3";
    head.waiterCode = "1";
    simpos::SimOrder& order = book.CreateOrder({{"A", false}}, 0, head);
    simpos::SimDish dish;
    dish.id = 1001;
    dish.price = 5000;
    book.AddDish(book.AddSession(order, {}), dish);
    book.Touch(order);
    return book.VisitOf(order)->visitID;
  }

  // The simulator's order as the POS server gives it (GetOrder).
  std::string PosOrder(int32_t visit) {
    return m_pos->Handle("<?xml version=\"1.0\" encoding=\"utf-8\"?><VQ7Query><VQ7CMD CMD=\"GetOrder\"><Order visit=\"" +
                         std::to_string(visit) + "\" orderIdent=\"1\"/></VQ7CMD></VQ7Query>");
  }

  std::unique_ptr<cards::CardServer> m_cards;
};

TEST_F(CardServerTest, AValidCardWithAPromoCodeShowsOnThePosOrder) {
  const int32_t visit = Seed();
  const std::optional<std::string> answer = Ask(Encoded(1000) + ":AUTUMN:" + std::to_string(visit));
  ASSERT_TRUE(answer.has_value()) << m_server.Log();
  EXPECT_EQ(*answer, "1\nИванова Мария Сергеевна\n\r");

  const std::string order = PosOrder(visit);
  EXPECT_NE(order.find("promoCode=\"AUTUMN\""), std::string::npos) << order;
  EXPECT_NE(order.find("<Discount card=\"1000\" percent=\"10\" amount=\"500\"/>"), std::string::npos) << order;
  {
    auto lock = m_pos->LockRestaurant();
    const simpos::SimOrder* o = Book().FindOrder(visit, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->toPaySum, 4500);
  }
  EXPECT_EQ(m_cards->Requests(), 3);

  const std::string log = m_server.Log();
  EXPECT_NE(log.find("Command CARD"), std::string::npos) << log;
  EXPECT_NE(log.find("GetCardData: cardno 1000 promo *** visitid " + std::to_string(visit)), std::string::npos) << log;
  EXPECT_EQ(log.find("AUTUMN"), std::string::npos) << log;
}

TEST_F(CardServerTest, ARefusedCardLeavesThePosOrderAlone) {
  const int32_t visit = Seed();
  EXPECT_EQ(Ask(Encoded(1015) + "::" + std::to_string(visit)), "2\nИстек срок действия\n\r");
  EXPECT_EQ(Ask(Encoded(2018) + "::" + std::to_string(visit)), "2\nВременно заблокирована\n\r");
  EXPECT_EQ(PosOrder(visit).find("Discount"), std::string::npos);
  for (const simpos::SimExchange& e : m_pos->Exchanges()) EXPECT_NE(e.command, "ApplyPersonalCard");

  // A card number that is no number: no answer, the session closes, and the error is logged.
  EXPECT_FALSE(Ask("12x4::" + std::to_string(visit)).has_value());
  bool logged = false;
  for (int i = 0; i < 500 && !logged; ++i) {
    logged = m_server.Log().find("Error on GetCardData: ") != std::string::npos;
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(logged) << m_server.Log();
}

}  // namespace
