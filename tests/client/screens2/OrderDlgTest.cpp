// The order dialog as a waiter uses it: dishes, modifiers and combo components from the menu grid, the checks that
// keep required components, display modes, saving for the next synchronisation, the service time and payment entry.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "client/controls/OrderMenuPanel.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/Registration.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/models/ModelsTestSupport.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens1/ScreenTestSupport.h"
#include "platform/os/DeviceClock.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace {

using namespace modeltest;
using namespace screenstest;

// Dish idents match the MENU7 records below; kRare and kSoup are modifiers inside groups 100 and
// 200 of MODI7, so the tests tap them only after opening their group.
constexpr int kSteak = 2, kTea = 3, kLunch = 4, kJuice = 5, kRare = 101, kSoup = 201;

// Each test runs once per screen layout given by the instantiation at the end, and the driver lays
// out taps for that size.
class OrderDialog : public TempFolderTest, public ::testing::WithParamInterface<TScreenSize> {
 protected:
  // The settings are reset before the layout and files so one test's settings never reach the
  // next, and the menu files are written before CreateAppObjects so LoadFiles reads them.
  void SetUp() override {
    TempFolderTest::SetUp();
    g_Settings = CClientSettings();
    g_Settings.LANG.Use = 12;
    SetScreenLayout(GetParam().width, GetParam().height);
    Write("MENU7.TXT", Menu({{1, "Drinks", 'T'}, {kSteak, "Steak", 'L', 0, 7, 500, "11"},
                             {kTea, "Tea", 'F', 0, 0, 120, "13"}, {kLunch, "Lunch", 'L', 0, 8, 900, "12", "0", "0", true},
                             {kJuice, "Juice", 'F', 1, 0, 200, "14"}}));
    Write("MODI7.TXT", Modis({{100, 0, 0, "Cooking"}, {kRare, 100, 0, "Rare"}, {102, 100, 0, "Salt"},
                              {200, 0, 0, "Starter"}, {kSoup, 200, 0, "Soup"}, {202, 200, 0, "Salad"}}));
    // The second record, flagged true, belongs to the combo Lunch: its group 200 is full after one
    // component and must hold one, which the full-group and missing-starter tests rely on.
    Write("MODSC7.TXT", SchemeRecord(1, false, 7, {{100, 1, 2}}) + SchemeRecord(2, true, 8, {{200, 1, 1}}));
    CreateAppObjects();
    // A menu that fails to load ends the test here, before any dialog runs.
    ASSERT_EQ(g_pSession->m_pMenu->LoadFiles(), 1);
    // With a zero offset, local time and UTC agree; the 10:00 set here is the start the
    // service-time test counts its 11 minutes from.
    os::SetDeviceUtcOffset(0);
    os::SetDeviceLocalTime(os::DateTime{2026, 12, 9, 10, 0, 0, 0});
    CTableOrder* order = Order(0);
    ASSERT_NE(order, nullptr);
    order->SetName(u"7");
    order->state = 1;
  }
  // Objects go in reverse order of SetUp, and the offset is cleared so later suites see the
  // device's own.
  void TearDown() override {
    DestroyAppObjects();
    os::SetDeviceUtcOffset(std::nullopt);
    TempFolderTest::TearDown();
  }

  static CTableOrder* Order(int slot) { return g_pSession->m_pTables->At(slot); }

  // Taps the menu grid's cell that shows that dish, folder or modifier.
  void TapEntry(int ident) {
    // A missing cell is a non-fatal failure, so the remaining steps still run and the dialog is
    // still closed.
    if (!TapMenuEntry(m_driver, m_dialog.hwnd, m_dialog.Panel(), ident))
      ADD_FAILURE() << "no cell shows " << ident;
  }
  // SendMessage handles the command before returning, unlike Do, which posts it for the dialog's
  // loop.
  void Command(gui::UINT id) { gui::SendMessage(m_dialog.hwnd, gui::WM_COMMAND, id, 0); }

  std::vector<int> Lines(int slot = 0) {
    std::vector<int> ids;
    for (const COrderItem& line : Order(slot)->lines) ids.push_back(line.menuId);
    return ids;
  }
  // Runs the dialog on slot 0, each step while the dialog (or a box it opened) waits for input, then answers the
  // exit choice. A step that opens a box is followed by the step that answers it.
  int Run(const std::vector<std::function<void()>>& steps) {
    // The closing step is queued last, so Run returns even when no step ends the dialog; a step
    // that ends it, such as a save, sets the exit value instead of 0.
    for (const auto& step : steps) m_driver.Then(step);
    m_driver.Then([this] {
      if (gui::IsWindow(m_dialog.hwnd)) gui::EndDialog(m_dialog.hwnd, 0);
    });
    return m_dialog.Run(nullptr);
  }
  std::function<void()> Tap(int ident) {
    return [this, ident] { TapEntry(ident); };
  }
  std::function<void()> Answer(int button) {
    return [this, button] { EXPECT_TRUE(m_driver.Answer(button)); };
  }

  // Posting lets the step return first, so a box the command opens waits for input and the
  // following Answer step can close it.
  std::function<void()> Do(gui::UINT command) {
    return [this, command] { gui::PostMessage(m_dialog.hwnd, gui::WM_COMMAND, command, 0); };
  }

  THandheldDriver m_driver{GetParam()};
  COrderDlg m_dialog;
};

TEST_P(OrderDialog, ADishWithItsRequiredModifierAndAPlainDishAreSaved) {
  const int exit = Run({Tap(kSteak),
                        [this] { EXPECT_EQ(m_dialog.Panel().TopLevelKind(), kLevelSchemeGroups); },  // at once
                        Tap(100), Tap(kRare), Do(COrderDlg::kMenuRoot), Tap(kTea),
                        Tap(kTea),  // the same dish again raises the quantity
                        [this] { SaveScreenshot(m_driver, m_dialog.hwnd, "order-dialog", GetParam()); },
                        Do(COrderDlg::kSave)});
  // A save with new lines returns the sync exit and writes the table file that the last check
  // looks for.
  EXPECT_EQ(exit, ORDER_EXIT_SYNC);
  EXPECT_EQ(Lines(), (std::vector<int>{kSteak, kRare, kTea}));
  // Quantities are in thousandths: 2000 is two teas, the second tap having raised the first tea
  // line instead of adding one.
  EXPECT_EQ(Order(0)->lines[2].quantity, 2000);
  EXPECT_EQ(Order(0)->firstUnsent, 0);
  // 5.00 for the steak, 0.50 for Rare and 2 × 1.20 for the teas give 7.90.
  EXPECT_NEAR(Order(0)->total, 5.0 + 0.5 + 2 * 1.2, 1e-9);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TEMP" / "TABLES7.TXT"));
}

TEST_P(OrderDialog, AComboWithoutItsRequiredComponentsKeepsTheWaiterThere) {
  // The root command is refused and its box is answered with OK; the next step then sees the combo
  // alone and its groups still shown.
  Run({Tap(kLunch), Do(COrderDlg::kMenuRoot), Answer(gui::IDOK),  // refused: the combo needs its starter
       [this] {
         EXPECT_EQ(Lines(), std::vector<int>{kLunch});
         EXPECT_EQ(m_dialog.Panel().TopLevelKind(), kLevelSchemeGroups);
       }});
  // Asserted before indexing, so an empty list cannot be read at [0].
  ASSERT_FALSE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(m_driver.MessageBoxes()[0].text, u"This combodish requires components.");
}

TEST_P(OrderDialog, AFullComponentGroupLeadsBackToTheCombosGroups) {
  Run({Tap(kLunch), Tap(200),
       Tap(kSoup),  // the group is full: the dialog goes back to the combo's groups by itself
       [this] { EXPECT_EQ(m_dialog.Panel().TopLevelKind(), kLevelSchemeGroups); },
       Do(COrderDlg::kMenuRoot), Tap(kTea)});
  EXPECT_TRUE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(Lines(), (std::vector<int>{kLunch, kSoup, kTea}));
}

TEST_P(OrderDialog, DisplayModesFollowTheirCommands) {
  struct Case {
    int from;
    gui::UINT command;
    int to;
  };
  // Modes 0, 1 and 2: 506 swaps 0 and 1 and keeps 2; 523 swaps 0 and 1 and takes 2 to 1; 526 and
  // 527 take 0 and 1 to 2, and from 2 lead to 1 and 0.
  const Case cases[] = {{0, 506, 1}, {1, 506, 0}, {2, 506, 2}, {0, 523, 1}, {1, 523, 0}, {2, 523, 1},
                        {0, 526, 2}, {1, 526, 2}, {2, 526, 1}, {0, 527, 2}, {1, 527, 2}, {2, 527, 0}};
  // All cases run in one step, so the dialog stays open throughout and each Command is handled
  // synchronously.
  Run({[&] {
    for (const Case& c : cases) {
      // Back to mode 0 (523 from 1, 527 from 2), then to the case's mode.
      if (m_dialog.DisplayMode() != 0) Command(m_dialog.DisplayMode() == 1 ? 523 : 527);
      if (c.from != 0) Command(c.from == 1 ? 523 : 527);
      ASSERT_EQ(m_dialog.DisplayMode(), c.from);
      Command(c.command);
      EXPECT_EQ(m_dialog.DisplayMode(), c.to) << "command " << c.command << " from mode " << c.from;
      // Each screenshot is taken once, at the first case that reaches its mode by its own command.
      if (c.to == 2 && c.command == 526) SaveScreenshot(m_driver, m_dialog.hwnd, "order-dialog-menu", GetParam());
      if (c.to == 1 && c.command == 523) SaveScreenshot(m_driver, m_dialog.hwnd, "order-dialog-list", GetParam());
    }
  }});
}

TEST_P(OrderDialog, NoToSaveOrderRemovesExactlyTheLinesAddedInTheMiddle) {
  CTableOrder* order = Order(0);
  COrderItem sent;
  sent.FromMenuItem(*g_pSession->m_pMenu->FindItem(kTea));
  sent.sent = 1;
  // Both tea lines are stored and sent, so only lines added in this visit count as new.
  order->lines = {sent, sent};
  order->storedLines = 2;
  order->firstUnsent = 2;
  // QOS 1 makes a save with new lines ask "Save order?", and answering No discards exactly those
  // lines.
  g_Settings.CAN.QOS = 1;
  const int exit = Run({[] { Order(0)->SetCurrentItem(0); },
                        Tap(1),       // the drinks folder
                        Tap(kJuice),  // juice goes after the first line's block, in the middle of the order
                        [this] { EXPECT_EQ(Lines(), (std::vector<int>{kTea, kJuice, kTea})); },
                        Do(COrderDlg::kSave), Answer(gui::IDNO)});
  EXPECT_EQ(exit, ORDER_EXIT_NOTHING);
  EXPECT_EQ(Lines(), (std::vector<int>{kTea, kTea}));
}

TEST_P(OrderDialog, ASaveAfterTheServiceTimeLosesOnlyThisVisitsLines) {
  COrderItem kept;
  kept.FromMenuItem(*g_pSession->m_pMenu->FindItem(kTea));
  Order(0)->lines = {kept};
  Order(1)->SetName(u"8");
  Order(1)->lines = {kept, kept};
  g_Settings.TIMES.Serv = 10;
  // Serv is 10 and the clock moves from 10:00 to 10:11, one minute past the limit, so the save
  // drops this visit's line.
  const int exit = Run({Tap(kTea), [] { os::SetDeviceLocalTime(os::DateTime{2026, 12, 9, 10, 11, 0, 0}); },
                        Do(COrderDlg::kSave), Answer(gui::IDOK)});
  EXPECT_EQ(exit, ORDER_EXIT_NOTHING);
  ASSERT_FALSE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(m_driver.MessageBoxes().back().text, u"Service time is more than allowed. Etered information will be lost.");
  EXPECT_EQ(Lines(0), std::vector<int>{kTea});
  // The other table's lines stay as they were.
  EXPECT_EQ(Lines(1), (std::vector<int>{kTea, kTea}));
}

TEST_P(OrderDialog, APaymentTooLargeForTheOrderIsRefusedAndNothingIsSent) {
  g_bPaymentAllowed = 1;
  // Sums are in hundredths: 1250 is 12.50.
  Order(0)->dueSum = 1250;
  const int exit = Run({[] { SetNumPadDefaultText(u"9999999999999"); }, Do(COrderDlg::kPay),
                        [] { gui::PostMessage(GetKeyTargetWindow(), gui::WM_COMMAND, CNumPadDlg::kOkKey, 0); },
                        Answer(gui::IDOK)});
  // Cleared by hand because it is global and another test would otherwise see the payment right.
  g_bPaymentAllowed = 0;
  EXPECT_EQ(exit, ORDER_EXIT_OTHER);
  ASSERT_FALSE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(m_driver.MessageBoxes().back().text, u"The number is too large.");
  EXPECT_EQ(Order(0)->dueSum, 1250);
}

// A payment that never reached the server, or one it never answered (which the POS server may have taken): the box
// titled "Error" says which, the order and the dialog stay.
TEST_P(OrderDialog, APaymentThatFailsSaysWhyAndTheOrderStays) {
  struct TCase {
    const char* what;
    bool listening;
    int message;
  } cases[] = {{"nobody listens", false, 68}, {"the answer is lost", true, kTextPaymentUnknown}};
  g_bPaymentAllowed = 1;
  Order(0)->visitId = 55;
  Order(0)->orderId = 66;
  Order(0)->dueSum = 1250;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    handheldserver::TScriptedServer server;
    ASSERT_TRUE(server.Start());
    server.SetFault(handheldserver::TFault::Close);
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = server.Port();
    if (!c.listening) server.Stop();
    // Boxes are counted before each case, so each case checks that it adds exactly one box.
    const std::size_t boxes = m_driver.MessageBoxes().size();
    Run({[] { SetNumPadDefaultText(u"12.5"); }, Do(COrderDlg::kPay),
         [] { gui::PostMessage(GetKeyTargetWindow(), gui::WM_COMMAND, CNumPadDlg::kOkKey, 0); },
         [this] {
           ASSERT_NE(m_driver.TopMessageBox(), nullptr);
           SaveScreenshot(m_driver, m_driver.TopMessageBox(), "order-payment-failed", GetParam());
         },
         Answer(gui::IDOK), [this] { EXPECT_TRUE(gui::IsWindow(m_dialog.hwnd)) << "the dialog stays"; }});
    ASSERT_EQ(m_driver.MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(m_driver.MessageBoxes().back().caption, u"Error");
    EXPECT_EQ(m_driver.MessageBoxes().back().text, GetString(c.message));
    // Neither failure changes the due sum or the visit.
    EXPECT_EQ(Order(0)->dueSum, 1250);
    EXPECT_EQ(Order(0)->visitId, 55);
  }
  g_bPaymentAllowed = 0;
}

// Each instantiation is named after its layout, so screenshots and failures show which size ran.
INSTANTIATE_TEST_SUITE_P(Layouts, OrderDialog, ::testing::Values(kNormalScreen, kHighResScreen),
                         [](const auto& info) { return LayoutName(info.param); });

}  // namespace
