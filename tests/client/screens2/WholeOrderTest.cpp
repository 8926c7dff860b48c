// A waiter's whole order, tapped on the handheld's real screens against WBX7 and the POS simulator with the demo
// restaurant, in both layouts: a table opened on the hall plan with named seats, a coffee by its code with a
// modifier, a course of a steak with its required modifiers and a business lunch with its components, a held-back
// (draft) course, a dish voided before it was sent, the order sent with the bill exchange, then the whole bill
// printed on the portable printer and paid. The POS simulator's order and the printed bill are the proof.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "client/controls/OrderMenuPanel.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/Registration.h"
#include "client/core/ServerMessages.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/models/ModelsTestSupport.h"
#include "client/screens1/ScreenTestSupport.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SeatDlg.h"
#include "server/orders/ServerWithPos.h"
#include "tools/waiter/DemoOrders.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/PosOrders.h"
#include "tools/waiter/Script.h"
#include "tools/waiter/ServerReady.h"
#include "tools/waiter/Turn.h"
#include "tools/waiter/Waiter.h"

namespace {

using namespace screenstest;

constexpr int kActiveCourse = 1;

class WholeOrder : public orderstest::TServerWithPos, public testing::WithParamInterface<TScreenSize> {
 protected:
  WholeOrder()
      : driver(GetParam()),
        script(driver),
        root(std::filesystem::temp_directory_path() /
             ("whole_order_" + std::to_string(::getpid()) + "_" + LayoutName(GetParam()))),
        anna(script, driver, restaurant, "Anna", u"1") {
    std::string error;
    EXPECT_TRUE(restaurant.Load(T7_DEMO_DATA "/restaurant.xml", error)) << error;
    std::filesystem::remove_all(root);
    script.SetFailureShot(std::string(T7_SCREENSHOT_DIR) + "/whole-order-failed-" + LayoutName(GetParam()) + ".png");
    if (std::getenv("T7_NARRATE")) script.SetNarration(&std::cout);
  }
  ~WholeOrder() override { std::filesystem::remove_all(root); }

  // The POS simulator with the demo restaurant behind WBX7 (paying and the active course configured), once WBX7
  // knows the demo's waiters.
  void StartDemoServers() {
    StartServers("[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n[DRAFTTODO]\r\nActiveCourseCode=" +
                 std::to_string(kActiveCourse) + "\r\n");
    std::string error;
    ASSERT_TRUE(waiter::AwaitServerReady({"127.0.0.1", m_port}, "1", 60, error)) << error;
  }

  waiter::THandheldSetup Setup() const {
    waiter::THandheldSetup setup;
    setup.name = "Anna's handheld";
    setup.deviceRoot = (root / "anna").string();
    setup.server.port = m_port;
    setup.printerLibrary = T7_BIN_DIR "/libBixolonPrn.so";
    return setup;
  }

  void Play(waiter::THandheld& handheld) {
    std::string error;
    const bool played = waiter::PlayTurn(handheld, script, {&anna}, error);
    EXPECT_TRUE(played) << error;
    if (played) return;
    for (const gui::MessageBoxRecord& box : driver.MessageBoxes())
      std::cerr << "box: " << gui::WideToUtf8(box.caption) << ": " << gui::WideToUtf8(box.text) << "\n";
  }

  THandheldDriver driver;
  waiter::TScript script;
  std::filesystem::path root;
  waiter::TRestaurantMenu restaurant;
  waiter::TWaiter anna;
};

TEST_P(WholeOrder, EveryDishReachesThePosServerOnceAndTheBillIsPrintedAndPaid) {
  StartDemoServers();
  if (HasFatalFailure()) return;
  waiter::THandheld handheld(Setup());

  anna.LogIn();
  anna.OpenTableOnPlan({u"5", 3, {u"Ann", u"Bob"}});
  waiter::OrderTableFive(anna);
  anna.OnOrder([this](COrderDlg& dialog, CTableOrder& order) {
    SaveScreenshot(driver, dialog.hwnd, "whole-order", GetParam());
    ASSERT_FALSE(order.lines.empty());
    EXPECT_EQ(order.lines.back().menuId, waiter::demo::kTiramisu);  // the garlic bread is gone
  });
  anna.Save();
  anna.OpenTable(u"5");
  anna.PrintBill();
  anna.Pay();
  anna.LogOff();
  anna.ExitProgram();
  Play(handheld);

  const waiter::TTableNote* note = anna.Notes().Find("5");
  ASSERT_NE(note, nullptr);
  ASSERT_EQ(note->dishes.size(), 4u);
  EXPECT_TRUE(note->paid);
  std::vector<waiter::TPosOrder> orders;
  std::string error;
  ASSERT_TRUE(waiter::ReadPosOrders({{"127.0.0.1", std::uint16_t(m_pos->Port())}, "demo key"}, orders, error)) << error;
  const waiter::TPosOrder* order = waiter::FindPosOrder(orders, "5", "1");
  ASSERT_NE(order, nullptr);
  EXPECT_FALSE(order->open) << "the order was paid in full";
  EXPECT_EQ(waiter::CompareWithPos(*note, *order, kActiveCourse), std::vector<std::string>{});
  const std::vector<waiter::TPrintedBill> bills = handheld.PrintedBills();
  ASSERT_FALSE(bills.empty());
  EXPECT_EQ(waiter::CompareWithBill(*note, bills.back(), order->Total()), std::vector<std::string>{});
}

// What the whole order showed, on the dialog alone: a component with its own required side, and paying an order as
// the synchronisation brought it.
class WholeOrderDialog : public modeltest::TempFolderTest, public testing::WithParamInterface<TScreenSize> {
 protected:
  static constexpr int kLunch = 4, kCod = 201, kSide = 301, kTea = 211, kSteak = 2;

  void SetUp() override {
    TempFolderTest::SetUp();
    g_Settings = CClientSettings();
    g_Settings.LANG.Use = 12;
    SetScreenLayout(GetParam().width, GetParam().height);
    using modeltest::Menu, modeltest::Modis, modeltest::SchemeRecord;
    // A lunch of a main (a cod that needs its side) and a drink; the cod's own scheme asks for one side.
    Write("MENU7.TXT", Menu({{kSteak, "Steak", 'F', 0, 0, 500, "11"},
                             {kLunch, "Lunch", 'L', 0, 8, 900, "12", "0", "0", true}}));
    Write("MODI7.TXT", Modis({{200, 0, 0, "Main"}, {kCod, 200, 9, "Cod"}, {210, 0, 0, "Drink"}, {kTea, 210, 0, "Tea"},
                              {300, 0, 0, "Sides"}, {kSide, 300, 0, "Mash"}}));
    Write("MODSC7.TXT", SchemeRecord(1, false, 8, {{200, 1, 1}, {210, 1, 1}}) + SchemeRecord(2, true, 9, {{300, 1, 1}}));
    CreateAppObjects();
    ASSERT_EQ(g_pSession->m_pMenu->LoadFiles(), 1);
    order = g_pSession->m_pTables->At(0);
    order->SetName(u"7");
    order->state = 1;
  }
  void TearDown() override {
    DestroyAppObjects();
    TempFolderTest::TearDown();
  }

  // Taps the cell of the menu grid that shows that entry.
  std::function<void()> Tap(int ident) {
    return [this, ident] {
      if (!screenstest::TapMenuEntry(driver, dialog.hwnd, dialog.Panel(), ident))
        ADD_FAILURE() << "no cell shows " << ident;
    };
  }
  std::function<void()> Do(gui::UINT command) {
    return [this, command] { gui::PostMessage(dialog.hwnd, gui::WM_COMMAND, command, 0); };
  }
  void Run(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) driver.Then(step);
    driver.Then([this] {
      if (gui::IsWindow(dialog.hwnd)) gui::EndDialog(dialog.hwnd, 0);
    });
    dialog.Run(nullptr);
  }
  std::vector<std::pair<int, int>> Lines() const {
    std::vector<std::pair<int, int>> lines;
    for (const COrderItem& line : order->lines) lines.emplace_back(line.menuId, line.owner);
    return lines;
  }

  THandheldDriver driver{GetParam()};
  COrderDlg dialog;
  CTableOrder* order = nullptr;
};

// The bill exchange reads a component's own modifiers from the lines right under it: the drink chosen after the
// cod's side goes after that side, not between the cod and its side.
TEST_P(WholeOrderDialog, AComponentKeepsItsOwnModifierUnderItWhenTheNextComponentIsChosen) {
  Run({Tap(kLunch), Tap(200), Tap(kCod),
       [this] { EXPECT_EQ(dialog.Panel().TopLevelKind(), kLevelModifierGroups); },  // the cod asks for its side
       Tap(300), Tap(kSide), Do(COrderDlg::kBack), Do(COrderDlg::kBack),  // back from the cod's sides, the mains
       Tap(210), Tap(kTea)});
  EXPECT_TRUE(driver.MessageBoxes().empty());
  EXPECT_EQ(Lines(), (std::vector<std::pair<int, int>>{{kLunch, 0}, {kCod, 0}, {kSide, kCod}, {kTea, 0}}));
}

// An order as the synchronisation brings it has every line sent (and its first unsent line at 0): it can be paid.
TEST_P(WholeOrderDialog, ASynchronisedOrderCanBePaid) {
  COrderItem sent;
  sent.FromMenuItem(*g_pSession->m_pMenu->FindItem(kSteak));
  sent.sent = 1;
  order->lines = {sent, sent};
  order->storedLines = 2;
  order->state = 2;
  order->dueSum = 1000;
  g_bPaymentAllowed = 1;
  std::u16string caption;
  Run({Do(COrderDlg::kPay),
       [&caption] {
         caption = gui::WindowText(gui::GetDlgItem(GetKeyTargetWindow(), CNumPadDlg::kSecondLabelId));
         gui::PostMessage(GetKeyTargetWindow(), gui::WM_COMMAND, CNumPadDlg::kCancelKey, 0);
       }});
  g_bPaymentAllowed = 0;
  EXPECT_TRUE(driver.MessageBoxes().empty()) << gui::WideToUtf8(driver.MessageBoxes().front().text);
  EXPECT_EQ(caption, u"To pay 10.00");
}

// While the number pad runs over the order dialog, the order dialog stays behind it: neither its coming to the front
// just after it opened nor a message from the POS server (which waits until the pad is gone) puts it over the pad.
TEST_P(WholeOrderDialog, TheNumberPadStaysInFrontOfTheOrderDialog) {
  gui::HWND pad = nullptr;
  Run({Do(COrderDlg::kDishByCode),
       [&pad] {
         pad = GetKeyTargetWindow();
         CServerMessage message;
         message.Text = u"Table 7 asks for the bill";
         message.Time = u"12.00:000";
         QueueServerMessage(message);
         gui::AdvanceManualClock(2000);
       },
       [this, &pad] {
         EXPECT_EQ(driver.TopMessageBox(), nullptr);
         EXPECT_EQ(GetKeyTargetWindow(), pad);
         EXPECT_EQ(gui::GetActiveWindow(), pad);
         gui::PostMessage(pad, gui::WM_COMMAND, CNumPadDlg::kCancelKey, 0);
       },
       [] { gui::AdvanceManualClock(2000); },
       [this] {
         ASSERT_NE(driver.TopMessageBox(), nullptr) << "the message shows once the pad is gone";
         driver.Answer(gui::IDOK);
       }});
  ClearMessageQueue();
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].text, u"12.00:000\nTable 7 asks for the bill");
}

// The same with the seat dialog, opened before the order dialog's own coming to the front was due.
TEST_P(WholeOrderDialog, TheSeatDialogStaysInFrontOfTheOrderDialog) {
  gui::HWND seats = nullptr;
  Run({Do(COrderDlg::kSeats),
       [&seats] {
         seats = GetKeyTargetWindow();
         gui::AdvanceManualClock(2000);
       },
       [&seats] {
         EXPECT_NE(seats, nullptr);
         EXPECT_EQ(GetKeyTargetWindow(), seats);
         EXPECT_EQ(gui::GetActiveWindow(), seats);
         gui::PostMessage(seats, gui::WM_COMMAND, CSeatDlg::kClose, 0);
       }});
}

INSTANTIATE_TEST_SUITE_P(Layouts, WholeOrderDialog, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

INSTANTIATE_TEST_SUITE_P(Layouts, WholeOrder, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
