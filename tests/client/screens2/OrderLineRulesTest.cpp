// The order dialog's rules for a line and for the end of a visit, each as a table of cases run through its buttons,
// the number pad's keys and the device's keys: the quantity typed for each number of quantity decimals, one portion
// more or less, the four kinds of deletion, packing and the save question, trailing course separators, the bill
// question on a printed bill, the printing setting, the sum paid against the sum due, and the hardware keys.
#include <string>

#include "OrderDialogHost.h"
#include "client/controls/OrderItemView.h"
#include "client/controls/OrderLineText.h"
#include "client/core/Printing.h"
#include "client/core/Registration.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace {

using namespace orderhost;

class OrderLineRules : public OrderDialogHost {
 protected:
  // The order holds these lines, the one at `current` current; none of them added in this visit.
  static void Start(std::vector<COrderItem> lines, int current) {
    CTableOrder& order = *Order();
    order.SetName(u"7");
    order.state = 1;
    order.lines = std::move(lines);
    order.firstUnsent = 0;
    order.storedLines = 0;
    for (const COrderItem& line : order.lines)
      if (line.sent) order.firstUnsent = ++order.storedLines;
    order.RecalcSums();
    order.SetCurrentItem(current);
  }
  // The handheld pays through the scripted server, the waiter having the payment right and its button.
  static bool PayThrough(handheldserver::TScriptedServer& server) {
    if (!server.Start()) return false;
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = server.Port();
    g_bPaymentAllowed = 1;
    g_bPaymentButton = 1;
    return true;
  }
  static void StopPaying(handheldserver::TScriptedServer& server) {
    g_bPaymentAllowed = 0;
    g_bPaymentButton = 0;
    server.Stop();
  }
  static std::vector<int> Quantities() {
    std::vector<int> quantities;
    for (const COrderItem& line : Order()->lines) quantities.push_back(line.quantity);
    return quantities;
  }
};

// The number pad's quantity: more than nothing, in whole steps of the dish's quantity decimals (of ORDFCL QDN when
// the menu has no record of the dish), and not below the line's quantity when decreases are not allowed. A quantity
// the dish's decimals cannot show is refused with a message that names the dish and its step.
TEST_P(OrderLineRules, AQuantityTypedOnThePad) {
  struct Case {
    int decimals;
    int decreases;
    bool sent;
    int before;
    std::u16string typed;
    int after;
    const char16_t* refusal = nullptr;  // the message, when the quantity is refused with one
  };
  const Case cases[] = {
      {0, 1, false, 2000, u"1", 1000},
      {0, 1, false, 1000, u"1.5", 1000, u"The quantity of Bread must be a multiple of 1."},
      {0, 1, false, 2000, u"1.0", 1000},
      {0, 1, false, 2000, u"0.5", 2000, u"The quantity of Bread must be a multiple of 1."},
      {0, 1, false, 1000, u"2", 2000},    {1, 1, false, 1000, u"0.1", 100},
      {1, 1, false, 1000, u"0.05", 1000, u"The quantity of Bread must be a multiple of 0.1."},
      {2, 1, false, 1000, u"0.01", 10},
      {2, 1, false, 1000, u"0.005", 1000, u"The quantity of Bread must be a multiple of 0.01."},
      {3, 1, false, 1000, u"0.350", 350}, {3, 1, false, 1000, u"0.001", 1}, {3, 1, false, 1000, u"0", 1000},
      {3, 1, false, 1000, u"1.2345", 1000, u"The quantity of Bread must be a multiple of 0.001."},
      {3, 1, false, 1000, u"1.2340", 1234}, {1, 0, false, 2000, u"1.5", 2000}, {1, 0, false, 2000, u"3", 3000},
      {1, 1, true, 1000, u"2", 2000},  // a line already on the server takes a quantity too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("decimals " + std::to_string(c.decimals) + ", decreases " + std::to_string(c.decreases) + ", typed " +
                 gui::WideToUtf8(c.typed));
    Menu().FindItem(kBread)->digits = c.decimals;
    g_Settings.QDN = 3 - c.decimals;  // the dish's own decimals count, not the setting's
    g_Settings.CAN.DDQ = c.decreases;
    COrderItem line = DishLine(kBread, c.sent);
    line.quantity = c.before;
    Start({line}, 0);
    Run({Button(COrderDlg::kQuantity), OnPad(c.typed),
         Check([&] {
           if (c.refusal) {
             EXPECT_TRUE(m_driver.Answer(gui::IDOK)) << "the refusal is told";
           }
         })});
    EXPECT_EQ(Quantities(), std::vector<int>{c.after});
    EXPECT_NEAR(Order()->total, c.after * 0.001, 1e-9);
    EXPECT_EQ(Boxes(), c.refusal ? std::vector<std::u16string>{c.refusal} : std::vector<std::u16string>{});
  }
  // A dish the menu does not hold is judged by ORDFCL QDN.
  g_Settings.QDN = 0;
  COrderItem unknown = DishLine(kBread);
  unknown.menuId = 9999;
  Start({unknown}, 0);
  Run({Button(COrderDlg::kQuantity), OnPad(u"0.5"), Check([&] { EXPECT_TRUE(m_driver.Answer(gui::IDOK)); })});
  EXPECT_EQ(Quantities(), std::vector<int>{1000});
}

// A weighed dish sold in thousandths and a dish sold whole: the list shows what the order holds, the pad refuses a
// half of the whole one with a message in the language of the settings, and the bill prints the weight as entered,
// beside the sum the list shows.
TEST_P(OrderLineRules, AQuantityReadsTheSameInTheListAndOnTheBill) {
  struct Case {
    int slot;
    const char* lang;
    std::u16string refusal;
  };
  const Case cases[] = {
      {12, "en", u"The quantity of Pizza must be a multiple of 1."},
      {0, "ru", u"Количество блюда Pizza должно быть кратно 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    g_Settings.LANG.Use = c.slot;
    SetLanguageSlot(c.slot);
    g_Settings.KEYS.K[5] = 0xC6;
    Menu().FindItem(kBread)->digits = 3;
    Menu().FindItem(kPizza)->digits = 0;
    CPrintQueue queue;
    g_pPrintQueue = &queue;
    Start({DishLine(kBread), DishLine(kPizza)}, 0);
    Run({Button(COrderDlg::kQuantity), OnPad(u"0.350"), TapRow(1), Button(COrderDlg::kQuantity), OnPad(u"1.5"),
         Check([&] {
           ASSERT_TRUE(m_driver.TopMessageBox());
           SaveScreenshot(m_driver, m_driver.TopMessageBox(), std::string("order-quantity-refused-") + c.lang,
                          GetParam());
           EXPECT_TRUE(m_driver.Answer(gui::IDOK));
         }),
         Shot(std::string("order-weighed-quantity-") + c.lang), Key(0xC6)});
    g_pPrintQueue = nullptr;
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.refusal});
    EXPECT_EQ(Quantities(), (std::vector<int>{350, 1000}));
    EXPECT_EQ(QuantityText(Order()->lines[0]), u"0.350");
    EXPECT_EQ(QuantityText(Order()->lines[1]), u"1   ");
    EXPECT_EQ(SumText(Order()->lines[0]), u"  0.35");
    std::unique_ptr<CPrintJob> job = queue.TakeFirstJob();
    ASSERT_TRUE(job);
    ASSERT_GT(job->lines.size(), 9u);
    EXPECT_EQ(gui::WideToUtf8(job->lines[8]), "Bread             0.350   0.35");
    EXPECT_EQ(gui::WideToUtf8(job->lines[9]), "Pizza               1.0   9.00");
  }
  SetLanguageSlot(12);
}

// After a dish is deleted whose next line is the server's, the grid leaves the deleted dish's groups, which no line
// could take any more, and shows the menu again; no line is current.
TEST_P(OrderLineRules, DeletingADishBeforeALineFromTheServerLeavesItsGroups) {
  g_Settings.CAN.DDQ = 1;
  COrderItem fromServer = DishLine(kBread, true);
  fromServer.serverModCount = 1;
  Start({DishLine(kPizza), fromServer}, 0);
  Run({Button(COrderDlg::kModifiers), Check([&] {
         EXPECT_EQ(m_dialog->Panel().TopLevelKind(), kLevelSchemeGroups);
         EXPECT_EQ(Shown(), std::vector<int>{kToppings});
       }),
       Button(COrderDlg::kDeleteLine), Check([&] {
         EXPECT_NE(m_dialog->Panel().TopLevelKind(), kLevelSchemeGroups);
         EXPECT_EQ(Shown(), (std::vector<int>{kMeat, kSoups, kGrill, kBread}));
       }),
       Shot("order-deleted-before-server-line")});
  EXPECT_EQ(Lines(), std::vector<int>{kBread});
  EXPECT_EQ(Order()->currentLine, -1);
}

// One portion more or less: only on a line not yet sent, never below a tenth, less only when decreases are
// allowed; a combo's components follow its quantity.
TEST_P(OrderLineRules, OnePortionMoreOrLess) {
  struct Case {
    const char* what;
    int decreases;
    bool sent;
    int before;
    gui::UINT button;
    int after;
  };
  const Case cases[] = {
      {"plus one", 1, false, 1000, COrderDlg::kPlusOne, 2000},
      {"plus one on a sent line", 1, true, 1000, COrderDlg::kPlusOne, 1000},
      {"minus one", 1, false, 1500, COrderDlg::kMinusOne, 500},
      {"minus one to nothing", 1, false, 1000, COrderDlg::kMinusOne, 1000},
      {"minus one without decreases", 0, false, 2000, COrderDlg::kMinusOne, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Settings.CAN.DDQ = c.decreases;
    COrderItem line = DishLine(kBread, c.sent);
    line.quantity = c.before;
    Start({line}, 0);
    Run({Button(c.button)});
    EXPECT_EQ(Quantities(), std::vector<int>{c.after});
  }
  COrderItem combo = DishLine(kLunch);
  combo.combo = 1;
  Start({combo, ModifierLine(kRare, kLunch), DishLine(kBread)}, 0);
  Run({Button(COrderDlg::kPlusOne)});
  EXPECT_EQ(Quantities(), (std::vector<int>{2000, 2000, 1000}));
}

// Deleting the current line takes the lines that belong to it and leaves the next line the rules name current.
TEST_P(OrderLineRules, TheFourKindsOfDeletion) {
  struct Case {
    const char* what;
    int decreases;
    std::vector<COrderItem> lines;
    int current;
    std::vector<int> after;
    int currentAfter;
  };
  const COrderItem pepperUnderRare = ModifierLine(kPepper, kRare);
  const Case cases[] = {
      {"a course separator", 1, {DishLine(kBread), Separator(), DishLine(kPizza)}, 1, {kBread, kPizza}, 0},
      {"a sub-modifier", 1, {DishLine(kSteak), ModifierLine(kRare), pepperUnderRare}, 2, {kSteak, kRare}, 1},
      {"a modifier with its sub-modifier", 1,
       {DishLine(kSteak), ModifierLine(kRare), pepperUnderRare, DishLine(kBread)}, 1, {kSteak, kBread}, 0},
      {"a dish with its modifiers", 1, {DishLine(kSteak), ModifierLine(kRare), DishLine(kBread)}, 0, {kBread}, 0},
      {"a dish without decreases", 0, {DishLine(kBread), DishLine(kPizza)}, 1, {kBread, kPizza}, 1},
      {"a modifier without decreases", 0, {DishLine(kSteak), ModifierLine(kRare)}, 1, {kSteak}, 0},
      {"a sent line", 1, {DishLine(kBread, true)}, 0, {kBread}, 0},
      {"a modifier of a sent dish", 1, {DishLine(kSteak, true), ModifierLine(kRare)}, 1, {kSteak}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Settings.CAN.DDQ = c.decreases;
    Start(c.lines, c.current);
    Run({Button(COrderDlg::kDeleteLine)});
    EXPECT_EQ(Lines(), c.after);
    EXPECT_EQ(Order()->currentLine, c.currentAfter);
  }
}

// Saving: equal lines are packed (or asked about, only when lines were added), "Save order?" is asked only when
// lines were added, and course separators at the end go.
TEST_P(OrderLineRules, SavingPacksAsksAndDropsTrailingSeparators) {
  struct Case {
    const char* what;
    int pack;
    int ask;
    bool add;  // the waiter adds a bread in this visit
    std::vector<COrderItem> lines;
    std::vector<std::u16string> questions;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"packing asked and done", 2, 0, true, {DishLine(kBread)}, {u"Pack order?"}, {kBread}},
      {"packing not asked without new lines", 2, 0, false, {DishLine(kBread), DishLine(kBread)}, {}, {kBread, kBread}},
      {"packing always", 1, 0, false, {DishLine(kBread), DishLine(kBread)}, {}, {kBread}},
      {"save not asked without new lines", 0, 1, false, {DishLine(kBread)}, {}, {kBread}},
      {"save asked for new lines", 0, 1, true, {DishLine(kBread)}, {u"Save order?"}, {kBread, kBread}},
      {"two trailing separators", 0, 0, false, {DishLine(kBread), Separator(), Separator()}, {}, {kBread}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Settings.CHPACK.Pack = c.pack;
    g_Settings.CAN.QOS = c.ask;
    Start(c.lines, -1);
    std::vector<std::function<void()>> steps;
    if (c.add) steps.push_back(Tap(kBread));
    steps.push_back(Button(COrderDlg::kSave));
    for (std::size_t i = 0; i < c.questions.size(); ++i) steps.push_back(Answer(gui::IDYES));
    EXPECT_EQ(Run(steps), ORDER_EXIT_SYNC);
    EXPECT_EQ(Boxes(), c.questions);
    EXPECT_EQ(Lines(), c.after);
  }
}

// A bill printed for the order makes it read-only: the bill question is not asked again.
TEST_P(OrderLineRules, TheBillOfAnOrderWithABillPrintedIsNotAskedFor) {
  Start({DishLine(kBread, true)}, -1);
  Order()->preCheck = 1;
  EXPECT_EQ(Run({Button(COrderDlg::kBill), Answer(gui::IDOK), Check([this] {
                   EXPECT_TRUE(gui::IsWindow(m_dialog->hwnd));  // the dialog stays
                 })}),
            ORDER_EXIT_OTHER);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{std::u16string(GetString(129))});
  EXPECT_EQ(Order()->billRequested, 0);
}

// With printing setting 3 a save prints no ticket; the button prints the whole bill only once every line is sent,
// and K6 prints it whatever is unsent.
TEST_P(OrderLineRules, PrintingSettingThree) {
  CPrintQueue queue;
  g_pPrintQueue = &queue;
  g_Settings.CAN.CLC = 3;
  Start({DishLine(kBread, true)}, -1);
  Run({Tap(kBread), Button(COrderDlg::kSave)});
  EXPECT_EQ(queue.JobCount(), 0u);
  Start({DishLine(kBread, true), DishLine(kPizza)}, -1);
  Run({Button(COrderDlg::kCalculator)});
  EXPECT_EQ(queue.JobCount(), 0u);
  Start({DishLine(kBread, true), DishLine(kPizza, true)}, -1);
  Run({Button(COrderDlg::kCalculator)});
  EXPECT_EQ(queue.JobCount(), 1u);
  g_Settings.KEYS.K[5] = 0xC6;
  Start({DishLine(kBread, true), DishLine(kPizza)}, -1);
  Run({Key(0xC6)});
  EXPECT_EQ(queue.JobCount(), 2u);
  g_pPrintQueue = nullptr;
}

// The sum typed is read in currency units with two decimals and must reach the sum due; a due sum of 0 takes any.
TEST_P(OrderLineRules, ThePaymentMustReachTheSumDue) {
  handheldserver::TScriptedServer server;
  ASSERT_TRUE(PayThrough(server));
  struct Case {
    int due;
    std::u16string typed;
    std::u16string box;
    std::string sent;  // the sum PAYORD carries; empty when nothing is sent
  };
  const Case cases[] = {
      {1250, u"12.5", u"The order payed off. Change: 0.00", "1250"},
      {1250, u"12.49", u"The sum is less than the payment amount.", ""},
      {1250, u"20", u"The order payed off. Change: 7.50", "2000"},
      {0, u"0", u"The order payed off. Change: 0.00", "0"},
  };
  std::size_t requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(gui::WideToUtf8(c.typed));
    Start({DishLine(kBread, true)}, -1);
    Order()->dueSum = c.due;
    Order()->visitId = 11;
    Order()->orderId = 12;
    Run({Button(COrderDlg::kPay), OnPad(c.typed), Answer(gui::IDOK)});
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.box});
    const std::vector<std::string> commands = server.Commands();
    std::vector<std::string> payments;
    for (const std::string& command : commands)
      if (command == "PAYORD") payments.push_back(command);
    if (c.sent.empty()) {
      EXPECT_EQ(payments.size(), requests);
      continue;
    }
    ASSERT_EQ(payments.size(), ++requests);
    const std::vector<std::vector<char>> bytes = server.Requests();
    bool found = false;
    for (const std::vector<char>& request : bytes)
      found = found || std::string(request.begin(), request.end()).find(";" + c.sent + ";") != std::string::npos;
    EXPECT_TRUE(found) << "no payment of " << c.sent;
  }
  StopPaying(server);
}

// A payment the order server holds back (taken earlier for a request whose answer the handheld never heard) comes
// as a refusal: the waiter reads its whole text as an error, and the table keeps its order and its sum due, so that
// nothing says "paid" for money this payment did not pay.
TEST_P(OrderLineRules, APaymentTheServerHoldsBackIsShownAsARefusal) {
  handheldserver::TScriptedServer server;
  ASSERT_TRUE(PayThrough(server));
  const std::u16string refusal =
      u"A payment of 1.00 on this order was taken at 12:03 while the handheld was not waiting for its answer. 214.64 "
      u"is still due";
  server.SetReplyText("PAYORD", "1;ERR:" + gui::WideToUtf8(refusal));
  Start({DishLine(kBread, true)}, -1);
  Order()->dueSum = 100;
  Order()->visitId = 11;
  Order()->orderId = 12;
  Run({Button(COrderDlg::kPay), OnPad(u"1"), Answer(gui::IDOK),
       Check([this] { EXPECT_TRUE(gui::IsWindow(m_dialog->hwnd)) << "the dialog stays"; })});
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{refusal});
  EXPECT_EQ(Lines(), std::vector<int>{kBread});
  EXPECT_EQ(Order()->dueSum, 100);
  StopPaying(server);
}

// The device's keys: K1 and K5 the enlarged menu, K2 the enlarged list, K7 the bill question; F6 and F7 page the
// list in the enlarged list.
TEST_P(OrderLineRules, TheDevicesKeys) {
  struct Case {
    int from;
    int key;
    int to;
  };
  const Case cases[] = {{0, kKeyK1, 2}, {2, kKeyK1, 0}, {0, kKeyK2, 1}, {1, kKeyK2, 0},
                        {0, kKeyK5, 2}, {2, kKeyK5, 1}, {1, kKeyK5, 2}};
  std::vector<COrderItem> many;
  for (int i = 0; i < 40; ++i) many.push_back(DishLine(kFirstMeat + i, true));
  Start(many, -1);
  // Straight to a mode by its commands: 523 gives 1 from 0 and 2, 526 gives 2 from 0 and 1.
  auto toMode = [this](int mode) {
    const int now = m_dialog->DisplayMode();
    if (now == mode) return;
    const int command = mode == 0 ? (now == 1 ? 523 : 527) : mode == 1 ? 523 : 526;
    gui::SendMessage(m_dialog->hwnd, gui::WM_COMMAND, gui::WPARAM(command), 0);
  };
  std::vector<std::function<void()>> steps;
  for (const Case& c : cases) {
    steps.push_back([=] { toMode(c.from); });
    steps.push_back(Key(gui::UINT(c.key)));
    steps.push_back([this, c] {
      EXPECT_EQ(m_dialog->DisplayMode(), c.to) << "key " << c.key << " from mode " << c.from;
    });
  }
  auto list = [this] { return gui::GetDlgItem(m_dialog->hwnd, int(COrderDlg::kListId)); };
  auto top = [list] { return int(gui::SendMessage(list(), gui::LVM_GETTOPINDEX, 0, 0)); };
  int first = 0;
  steps.push_back([&] {
    toMode(1);
    gui::SendMessage(list(), gui::LVM_ENSUREVISIBLE, 0, 0);
    first = top();
  });
  steps.push_back(Key(gui::VK_F7));
  steps.push_back([&] { EXPECT_GT(top(), first); });
  steps.push_back(Key(gui::VK_F6));
  steps.push_back([&] {
    EXPECT_EQ(top(), first);
    toMode(0);
  });
  steps.push_back(Key(gui::VK_F7));  // nothing in the normal layout
  steps.push_back([&] { EXPECT_EQ(top(), first); });
  steps.push_back(Key(kKeyK7));
  steps.push_back(Answer(gui::IDNO));
  Run(steps);
  ASSERT_FALSE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(m_driver.MessageBoxes().back().text, u"Print Bill?");
}

INSTANTIATE_TEST_SUITE_P(Layouts, OrderLineRules, ::testing::Values(kNormalScreen, kHighResScreen), LayoutCaseName);

}  // namespace
