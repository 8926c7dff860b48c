// CARD through its handler: the card server simulator and the POS simulator in-process on loopback, the request's
// decoding, the discount step's requests, the answers and what reaches the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "OrdersTestSupport.h"
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "server/foundation/Settings.h"
#include "server/orders/CardDialogue.h"
#include "server/orders/Cards.h"
#include "sim/cards/CardServer.h"

namespace {

// On 27 August 2013 the handheld adds 2013 + 8 + 27 to the card number.
constexpr int64_t kDateSum = 2048;

// With the clock fixed at 27 August 2013, card 1000 is sent as 1000 + 2048 = 3048. Later tests
// also use that number literally.
std::string Encoded(int64_t card) { return std::to_string(card + kDateSum); }

// Fixture on top of the orders fixture. It adds a card server simulator on loopback and a fixed
// clock. The globals set in SetUp point GetCardData at the simulator and supply the station,
// interface and cashier that ApplyPersonalCard carries (15, 7 and 77 in the expected XML).
class CardsTest : public orderstest::TOrdersFixture {
 protected:
  void SetUp() override {
    TOrdersFixture::SetUp();
    // The hook is installed for each test and cleared in TearDown, so it never outlives the
    // fixture.
    SetSetDiscountHook(Set_Discount);
    // Without the fixed date, kDateSum would not match the sum the code subtracts. UseSystemClock
    // in TearDown undoes this.
    os::SetNow({2013, 8, 27, 14, 5, 9});
    cards::ServerOptions options;
    options.table = cards::LoadCardTable(std::string(T7_DEMO_DATA) + "/cards.txt");
    m_cards = std::make_unique<cards::CardServer>(std::move(options), nullptr);
    m_cards->Start();
    g_Kadrion.sAddr = "127.0.0.1:" + std::to_string(m_cards->Port());
    g_Kadrion.sInterface = "7";
    g_Kadrion.sCashier = "77";
    g_VQ7SERV.sStationID = "15";
  }
  void TearDown() override {
    // The card server stops first, then the clock and hook are restored, and only then is the base
    // fixture torn down.
    m_cards->Stop();
    os::UseSystemClock();
    SetSetDiscountHook(nullptr);
    TOrdersFixture::TearDown();
  }

  // The answer to a CARD request, checked against the reply convention.
  std::string Card(const std::string& data) {
    orderstest::THandheldCall call("CARD", data);
    GetCardData(call.Request());
    const std::string answer = call.Answer();
    // The reply convention is checked on every answer: the header's full length is the answer's
    // byte size plus 31, and Seq is 5.
    EXPECT_EQ(call.Header().FullLength, static_cast<int32_t>(answer.size() + 31));
    EXPECT_EQ(call.Header().Seq, 5);
    return answer;
  }

  // Copies the order while the restaurant lock is held, so the test reads it after the lock is
  // released. The ids must name an existing order.
  simpos::SimOrder Order(std::pair<int32_t, int32_t> ids) {
    auto lock = m_sim.LockRestaurant();
    return *Book().FindOrder(ids.first, ids.second);
  }

  // Every file the server wrote into its folder (log, dumps, reply files), names and contents.
  std::string EverythingWritten() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Dir())) {
      all += entry.path().string() + "\n";
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }

  std::unique_ptr<cards::CardServer> m_cards;
};

TEST_F(CardsTest, AValidCardIsAppliedToTheVisitWithoutAPromoCodeRequest) {
  const auto ids = Seed("3", "1");
  const int64_t before = Order(ids).toPaySum;
  const std::string visit = std::to_string(ids.first);

  // "3048" is Encoded(1000). No promo code lies between the colons.
  EXPECT_EQ(Card("3048::" + visit), "1\nИванова Мария Сергеевна\n\r");

  const std::vector<std::string> applied = Requests("ApplyPersonalCard");
  ASSERT_EQ(applied.size(), 1u);
  // The orderIdent 256 and the visit come from Seed. The station, interface and cashier come from
  // the globals set in SetUp.
  EXPECT_EQ(applied[0],
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><VQ7Query><VQ7CMD CMD=\"ApplyPersonalCard\" orderIdent=\"256\" "
            "visit=\"" + visit + "\" CardCode=\"1000\"><Station id=\"15\" /><Interface code=\"7\"/>"
            "<Cashier code=\"77\"/></VQ7CMD></VQ7Query>");
  EXPECT_EQ(Sent("UpdateOrder"), 0) << "an empty promo code is not sent";

  const simpos::SimOrder order = Order(ids);
  EXPECT_EQ(order.cardCode, "1000");
  EXPECT_EQ(order.cardDiscount, 10);
  // The 10 percent discount is taken with integer division: an order of 5000 goes to 5000 - 500 =
  // 4500.
  EXPECT_EQ(order.toPaySum, before - before / 10);
}

TEST_F(CardsTest, WithoutAStationIdentifierTheStationCodeIsSent) {
  // With the station identifier empty, the station code "5" goes in the Station element instead.
  g_VQ7SERV.sStationID.clear();
  g_VQ7SERV.sStationCode = "5";
  const auto ids = Seed("3", "1");
  EXPECT_EQ(Card(Encoded(1001) + "::" + std::to_string(ids.first)), "1\nПетров Пётр\n\r");
  ASSERT_EQ(Sent("ApplyPersonalCard"), 1);
  EXPECT_NE(Requests("ApplyPersonalCard")[0].find("><Station code=\"5\" /><Interface"), std::string::npos);
}

TEST_F(CardsTest, APromoCodeIsSentEscapedAndSetOnTheVisitsOrder) {
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);
  const std::string promo = "A&\"<b>' x";

  // The promo code holds every character XML needs escaped. In the request each becomes its entity
  // and the space stays. The simulator decodes it, so the order holds the raw text again.
  EXPECT_EQ(Card(Encoded(1000) + ":" + promo + ":" + visit), "1\nИванова Мария Сергеевна\n\r");

  const std::vector<std::string> update = Requests("UpdateOrder");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0],
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><VQ7Query><VQ7CMD CMD=\"UpdateOrder\" "
            "promoCode=\"A&amp;&quot;&lt;b&gt;&apos; x\"><Order visit=\"" + visit +
            "\" orderIdent=\"256\"/></VQ7CMD></VQ7Query>");
  const simpos::SimOrder order = Order(ids);
  EXPECT_EQ(order.promoCode, promo);
  EXPECT_EQ(order.cardCode, "1000");
}

TEST_F(CardsTest, ARefusedCardSendsNoPromoCodeAndARefusedPromoCodeLeavesTheCardApplied) {
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);

  // The injected fault makes ApplyPersonalCard fail. The answer then reports the card as not
  // applied, and no UpdateOrder follows.
  m_sim.InjectFault("error*1=31 Card blocked at the POS");
  EXPECT_EQ(Card(Encoded(1000) + ":SUMMER:" + visit), "2\nКарта не была применена\n\r");
  EXPECT_EQ(Sent("ApplyPersonalCard"), 1);
  EXPECT_EQ(Sent("UpdateOrder"), 0);
  EXPECT_EQ(Order(ids).cardCode, "");
  EXPECT_NE(Log().find("Error on ApplyPersonalCard: Card blocked at the POS"), std::string::npos) << Log();

  // Now only UpdateOrder fails. The card stays applied from this call while the promo code stays
  // empty, and the answer reports the promo code as not set.
  m_sim.SetHandler("UpdateOrder", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(32, "Unknown promo code"); });
  EXPECT_EQ(Card(Encoded(1000) + ":SUMMER:" + visit), "2\nПромо код не установлен\n\r");
  EXPECT_EQ(Sent("UpdateOrder"), 1);
  EXPECT_EQ(Order(ids).cardCode, "1000");
  EXPECT_EQ(Order(ids).promoCode, "");
}

TEST_F(CardsTest, TheRestaurantsOwnCardListGivesTheDiscountAndRefusesOtherCards) {
  {
    auto lock = m_sim.LockRestaurant();
    std::string data = orderstest::kRestaurant;
    // Replacing zero characters at the closing tag inserts the card list just before it.
    data.replace(data.find("</Restaurant>"), 0,
                 "<PersonalCards><Item Code=\"1001\" Discount=\"25\"/></PersonalCards>");
    m_sim.Restaurant().LoadText(data);
  }
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);
  EXPECT_EQ(Card(Encoded(1000) + "::" + visit), "2\nКарта не была применена\n\r");
  EXPECT_EQ(Card(Encoded(1001) + "::" + visit), "1\nПетров Пётр\n\r");
  EXPECT_EQ(Order(ids).cardDiscount, 25);
  // Card 1001 is in the list, but the visit does not exist, so it is refused all the same.
  EXPECT_EQ(Card(Encoded(1001) + "::" + std::to_string(ids.first + 100)), "2\nКарта не была применена\n\r")
      << "a visit the POS server does not have";
}

TEST_F(CardsTest, UndeliveredRequestsNeverReportTheCardApplied) {
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);

  // The promo code's request cannot be delivered: the card is applied, the promo code is not set.
  m_sim.SetHandler("ApplyPersonalCard", [](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("ApplyPersonalCard")(ctx);
    ctx.sim.InjectFault("drop");
  });
  EXPECT_EQ(Card(Encoded(1000) + ":SUMMER:" + visit), "2\nПромо код не установлен\n\r");
  EXPECT_EQ(Order(ids).cardCode, "1000");
  EXPECT_NE(Log().find("Error: CallVQ7XMLRPC on CMD=\"UpdateOrder\""), std::string::npos) << Log();

  // The POS server cannot be reached at all.
  m_sim.Stop();
  EXPECT_EQ(Card(Encoded(1000) + "::" + visit), "2\nКарта не была применена\n\r");
  EXPECT_NE(Log().find("Error: CallVQ7XMLRPC on CMD=\"ApplyPersonalCard\""), std::string::npos) << Log();
}

TEST_F(CardsTest, ACardTheCardServerRefusesNeverReachesThePosServer) {
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);
  EXPECT_EQ(Card(Encoded(1015) + ":SUMMER:" + visit), "2\nИстек срок действия\n\r");
  EXPECT_EQ(Card(Encoded(2018) + "::" + visit), "2\nВременно заблокирована\n\r");
  EXPECT_EQ(Card(Encoded(2007) + "::" + visit), "2\nОшибка чтения карты\n\r");
  // Refusals by the card server, including a lock status outside the table (2007), end before any
  // POS exchange.
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);

  m_cards->Stop();
  EXPECT_EQ(Card(Encoded(1000) + "::" + visit), "2\nСервер карт не доступен\n\r");
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

// The answer limit is 255 bytes. "1\n" (2 bytes) plus "\n\r" (2 bytes) leave 251 for the holder,
// and 125 two-byte letters use 250 of them. A 126th letter would need 252, so it is dropped whole
// and the answer is 254 bytes.
TEST_F(CardsTest, ALongHolderNameIsCutWithinTheAnswerAtACharacterBoundary) {
  const auto ids = Seed("3", "1");
  const std::string answer = Card(Encoded(3000) + "::" + std::to_string(ids.first));
  EXPECT_LE(answer.size(), 255u);
  EXPECT_TRUE(os::IsValidUtf8(answer));
  std::string expected = "1\n";
  for (int i = 0; i < 125; ++i) expected += "Ж";  // 250 bytes of the 400
  EXPECT_EQ(answer, expected + "\n\r");
}

TEST_F(CardsTest, ARequestWhoseNumbersAreNotNumbersRaisesBeforeTheDialogue) {
  // Each request is malformed: a non-numeric card or visit, an empty visit, missing colons, an
  // empty card, or a space inside the number. Each must throw before the card server or the POS
  // server is asked.
  for (const std::string data : {"abc::1", "3048::x", "3048::", "3048", "::1", "3048:PROMO", "30 48::1"}) {
    orderstest::THandheldCall call("CARD", data);
    EXPECT_THROW(GetCardData(call.Request()), std::invalid_argument) << data;
  }
  EXPECT_EQ(m_cards->Requests(), 0);
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

TEST_F(CardsTest, CardNumbersAndPromoCodesAreMaskedInTheLogAndTheDumps) {
  // Card logging is switched on, so the masks below are what protects the number and the promo
  // code.
  g_LOG.bCardInfo = true;
  const auto ids = Seed("3", "1");
  const std::string visit = std::to_string(ids.first);
  EXPECT_EQ(Card(Encoded(4276550012345678) + ":SECRETPROMO:" + visit), "1\nSmith John\n\r");
  ASSERT_EQ(Sent("UpdateOrder"), 1);
  // The POS server still gets the clear number and promo code; only what is written is masked.
  EXPECT_NE(Requests("ApplyPersonalCard")[0].find("CardCode=\"4276550012345678\""), std::string::npos);
  EXPECT_NE(Requests("UpdateOrder")[0].find("promoCode=\"SECRETPROMO\""), std::string::npos);

  EXPECT_NE(Log().find("GetCardData: cardno ************5678 promo *** visitid " + visit), std::string::npos)
      << Log();
  const std::string written = EverythingWritten();
  // The dump names keep the last digits (a file name cannot hold '*').
  EXPECT_NE(written.find("call_ApplayPC_" + visit + "_____________5678"), std::string::npos) << written;
  EXPECT_EQ(written.find("4276550012345678"), std::string::npos);
  EXPECT_EQ(written.find("SECRETPROMO"), std::string::npos);

  // A request that raises is logged by the session with its message: the card number is not in it.
  orderstest::THandheldCall call("CARD", "4276550012345678::x");
  try {
    GetCardData(call.Request());
    ADD_FAILURE() << "a visit that is no number raises";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()).find("4276550012345678"), std::string::npos) << e.what();
  }
}

// ParseCardRequest takes year + month + day off the number. For example, 4276550012347726 - 2048 =
// 4276550012345678. A result of zero or below, such as 0 - 2048, is kept as it is.
TEST(CardRequest, TheDaysDateIsTakenOffTheCardNumber) {
  const os::DateTime day{2013, 8, 27};
  struct Case {
    const char* text;
    int64_t card;
    const char* promo;
    const char* visit;
  };
  const Case cases[] = {
      {"3048::15", 1000, "", "15"},
      {"3048:SUMMER:15", 1000, "SUMMER", "15"},
      {"4276550012347726:x:7", 4276550012345678, "x", "7"},
      {"2048::1", 0, "", "1"},
      {"0::1", -2048, "", "1"},
  };
  for (const Case& c : cases) {
    const TCardRequest r = ParseCardRequest(c.text, day);
    EXPECT_EQ(r.cardNo, c.card) << c.text;
    EXPECT_EQ(r.promo, c.promo) << c.text;
    EXPECT_EQ(r.visit, c.visit) << c.text;
  }
  // On 1 January 2024 the sum is 2024 + 1 + 1 = 2026.
  EXPECT_EQ(ParseCardRequest("3048::15", {2024, 1, 1}).cardNo, 3048 - 2026);
  // Everything after the second colon is the visit field.
  EXPECT_THROW(ParseCardRequest("3048:a:b:15", day), std::invalid_argument);
  // The smallest 64-bit value and a number beyond the 64-bit range are both rejected.
  EXPECT_THROW(ParseCardRequest("-9223372036854775808::1", day), std::invalid_argument);
  EXPECT_THROW(ParseCardRequest("99999999999999999999::1", day), std::invalid_argument);
}

TEST(CardRequest, AnswersKeepTheirEndWithinTheLimit) {
  EXPECT_EQ(CardAnswer(true, "Smith John"), "1\nSmith John\n\r");
  EXPECT_EQ(CardAnswer(false, "Запрещено"), "2\nЗапрещено\n\r");
  EXPECT_EQ(CardAnswer(true, ""), "1\n\n\r");
  const std::string ascii(300, 'a');
  // With 300 ASCII bytes, the first 251 fit exactly and the answer is 255 bytes.
  EXPECT_EQ(CardAnswer(true, ascii), "1\n" + std::string(251, 'a') + "\n\r");
  // One byte into a two-byte letter at the limit: the whole letter goes.
  const std::string mixed = std::string(250, 'a') + "Ж";
  // 250 ASCII bytes plus a two-byte letter would need 252 bytes. The letter is dropped whole, and
  // the answer is 254 bytes.
  EXPECT_EQ(CardAnswer(true, mixed), "1\n" + std::string(250, 'a') + "\n\r");
  EXPECT_EQ(CardAnswer(true, std::string(251, 'a')).size(), 255u);
}

TEST(CardRequest, MasksHideAllButTheLastFourDigitsAndTheWholePromoCode) {
  // Numbers of four characters or fewer stay as they are. Longer ones lose all digits but the last
  // four: "12345" becomes "*2345". "-2048" stays unchanged, sign included. A non-empty promo code
  // always becomes three stars, whatever its length.
  EXPECT_EQ(MaskCardNumber("4276550012345678"), "************5678");
  EXPECT_EQ(MaskCardNumber("1000"), "1000");
  EXPECT_EQ(MaskCardNumber("12345"), "*2345");
  EXPECT_EQ(MaskCardNumber("-2048"), "-2048");
  EXPECT_EQ(MaskPromoCode("SUMMER"), "***");
  EXPECT_EQ(MaskPromoCode(""), "");
}

}  // namespace
