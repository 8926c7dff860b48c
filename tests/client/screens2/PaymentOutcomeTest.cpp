// What a waiter on a Russian handheld reads about a payment whose end the handheld did not see, in either layout: a
// payment whose answer never came, the order server's one-time refusal that follows it, and an order the POS server
// has closed, each one box in Russian without the server's "ERR:"; a closed order leaves the waiter's tables with it.
#include <algorithm>
#include <string>

#include "OrderDialogHost.h"
#include "client/core/Registration.h"
#include "client/core/Strings.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace {

using namespace orderhost;
using handheldserver::TFault;

class PaymentOutcome : public OrderDialogHost {
 protected:
  void SetUp() override {
    OrderDialogHost::SetUp();
    g_Settings.LANG.Use = 0;
    SetLanguageSlot(0);
    g_bPaymentAllowed = 1;
    g_bPaymentButton = 1;
    g_pSession->SetWaiterCode("1");
  }
  void TearDown() override {
    g_bPaymentAllowed = 0;
    g_bPaymentButton = 0;
    OrderDialogHost::TearDown();
  }
  // Table 7 (visit 11, order 12) with a bread the server holds and 1.00 due.
  static void SentOrder() {
    CTableOrder& order = *Order();
    order.Reset();
    order.SetName(u"7");
    order.state = 2;
    order.guests = 1;
    order.closedSeats.assign(1, false);
    order.lines = {DishLine(kBread, true)};
    order.storedLines = 1;
    order.firstUnsent = 1;
    order.RecalcSums();
    order.dueSum = 100;
    order.visitId = 11;
    order.orderId = 12;
  }
};

TEST_P(PaymentOutcome, EachOutcomeIsOneBoxInRussianAndAClosedOrderLeaves) {
  const std::string heldBack =
      "Платёж 1.00 по этому заказу принят в 12:03, но ответ на него потерян. К оплате 0.00";
  struct TCase {
    const char* what;
    TFault fault;        // of the payment
    std::string answer;  // the payment's answer when no fault replaces it
    bool listed;         // the server still lists the order
    std::u16string box;
    bool leaves;         // the order leaves the waiter's tables and the dialog ends
  };
  const TCase cases[] = {
      {"the answer never came", TFault::Close, "0;", true,
       u"Сервер не ответил на оплату; она могла быть принята. Проверьте сумму к оплате, прежде чем платить снова.",
       false},
      {"the late answer never came", TFault::Silence, "0;", true,
       u"Сервер не ответил на оплату; она могла быть принята. Проверьте сумму к оплате, прежде чем платить снова.",
       false},
      {"held back once, the order still open", TFault::None, "1;ERR:" + heldBack, true,
       gui::Utf8ToWide(heldBack), false},
      {"the order closed", TFault::None, "1;ERR: Заказ закрыт", false, u"Заказ закрыт", true},
  };
  g_Settings.TIMES.ST = 1;  // the late answer is given up after a second
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    SentOrder();
    handheldserver::TScriptedServer server;
    ASSERT_TRUE(server.Start());
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = server.Port();
    server.SetCommandFault("PAYORD", c.fault);
    server.SetReplyText("PAYORD", c.answer);
    commandstest::TSyncAnswer listing;
    if (c.listed) listing.Table("7", 7, 11, 12, 1).EndTable();
    server.SetReplyText("SYNC", listing.Text());

    const char* kind = c.leaves ? "closed" : c.fault == TFault::None ? "held-back" : "unanswered";
    const std::string shot = std::string("payment-") + kind;
    const int exit = Run({Button(COrderDlg::kPay), OnPad(u"1"),
                          Check([this, shot] {
                            ASSERT_NE(m_driver.TopMessageBox(), nullptr);
                            SaveScreenshot(m_driver, m_driver.TopMessageBox(), shot, GetParam());
                          }),
                          Answer(gui::IDOK),
                          Check([this, &c] { EXPECT_EQ(gui::IsWindow(m_dialog->hwnd), !c.leaves); })});
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.box});
    EXPECT_EQ(exit, ORDER_EXIT_OTHER);
    if (c.leaves) {
      EXPECT_EQ(Order()->state, 0);
      EXPECT_TRUE(Order()->lines.empty());
    } else {
      EXPECT_EQ(Order()->state, 2);
      EXPECT_EQ(Lines(), std::vector<int>{kBread});
      EXPECT_EQ(Order()->dueSum, 100);
    }
    // The server is asked about the order only after a refusal: a payment not answered may still be under way.
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PAYORD"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "SYNC"), c.fault == TFault::None ? 1 : 0);
    server.Stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PaymentOutcome, ::testing::Values(kNormalScreen, kHighResScreen), LayoutCaseName);

}  // namespace
