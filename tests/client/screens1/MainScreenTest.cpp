// The main work screen without a server: every slot of the working list can be reached, a table picked on the hall
// plan opens its own order, an old synchronisation result never opens a table again, and a log-off never drops
// orders the server has not received.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/commands/SyncTestSupport.h"

using namespace gui;
using namespace screenstest;

namespace {

// A bitmap file of a plain grey picture, as a hall plan's picture comes from the server.
std::vector<std::uint8_t> PlanPicture(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + std::uint32_t(row * height);
  std::vector<std::uint8_t> file(size, 0xC0);
  auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, size, 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, std::uint32_t(row * height), 4);
  for (std::size_t at = 38; at < 54; ++at) file[at] = 0;
  return file;
}

CPlanTablePos Position(int left, int top, const std::u16string& code, const std::u16string& name) {
  CPlanTablePos p;
  p.left = left;
  p.top = top;
  CopyWide(p.code, 12, code);
  CopyWide(p.name, 80, name);
  CopyWide(p.text, 80, code);
  return p;
}

bool IsOrderDialog(HWND hwnd) { return hwnd && IsWindowVisible(hwnd) && GetDlgItem(hwnd, int(COrderDlg::kListId)); }

class MainScreenTest : public testing::TestWithParam<TScreenSize> {
 protected:
  MainScreenTest()
      : driver(GetParam()), world(testing::UnitTest::GetInstance()->current_test_info()->name()), script(driver) {
    g_pSession->SetWaiterCode("1");
    g_pSession->SetWaiterName(u"Anna Berg");
    g_bDynamicTableList = 0;
  }
  ~MainScreenTest() override { g_bDynamicTableList = 0; }

  // An order as the server sent it, in a slot of the working list.
  CTableOrder& Table(int slot, const std::u16string& name) {
    CTableOrder& t = *g_pSession->m_pTables->At(slot);
    t.Reset();
    t.SetName(name);
    t.state = 2;
    t.visitId = 100 + slot;
    t.orderId = 200 + slot;
    t.guests = 2;
    t.closedSeats.assign(2, false);
    t.dishPrices = {{1001, 450}};
    return t;
  }
  // The session's plans in use, each a plain picture with its tables.
  void UsePlans(const std::vector<std::pair<std::u16string, std::vector<CPlanTablePos>>>& halls) {
    g_Settings.Plan.Use = 1;
    g_Settings.PlanNR.Use = 1;
    g_pSession->m_pHallPlans = std::make_unique<CHallPlans>();
    for (const auto& [name, positions] : halls) {
      CHallPlan plan(name);
      plan.picture = PlanPicture(400, 300);
      plan.positions = positions;
      g_pSession->m_pHallPlans->push_back(plan);
    }
  }
  // One plan of the tables 5 and 7.
  void Plans() {
    UsePlans({{u"Main hall", {Position(100, 100, u"5", u"Table 5"), Position(300, 100, u"7", u"Table 7")}}});
  }
  // Two halls with a "Table 1" each: hall A with table 101 and a table whose name is too long (12), hall B with
  // table 201 and "Table 2" (202).
  void TwoHallPlans() {
    UsePlans({{u"Hall A", {Position(100, 100, u"101", u"Table 1"), Position(300, 100, u"12", u"Window table 12")}},
              {u"Hall B", {Position(100, 100, u"201", u"Table 1"), Position(300, 100, u"202", u"Table 2")}}});
  }
  // Taps the table of that code on the plan shown.
  void TapPlanTable(const std::u16string& code) {
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Main()->PlanView()->TablePopupPos(code, x, y)) << WideToUtf8String(code);
    driver.Tap(Main()->hwnd, x + ByLayout(50, 25), y + 10);
  }
  CMainDlg* Main() const { return CMainDlg::Current(); }
  // The main screen in use, with no dialog over it.
  bool MainInUse() const {
    CMainDlg* main = Main();
    return main && GetKeyTargetWindow() == main->hwnd && IsWindowEnabled(main->hwnd) &&
           GetActiveWindow() == main->hwnd && !driver.TopMessageBox();
  }
  void WaitForMain(const std::string& what) {
    script.WaitFor([this] { return MainInUse(); }, what);
  }
  // Waits for the order dialog, lets the check see it, and closes it with nothing changed.
  void ExpectOrderDialog(std::function<void()> check) {
    script.WaitFor([] { return IsOrderDialog(GetKeyTargetWindow()); }, "the order dialog");
    script.Do(std::move(check));
    script.Do([] { PostMessage(GetKeyTargetWindow(), WM_COMMAND, COrderDlg::kClose, 0); });
    WaitForMain("the main screen after the order");
  }
  void LogOff() {
    script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kLogOffButton); });
  }
  INT_PTR Run() {
    script.Start();
    CMainDlg main;
    const INT_PTR result = main.DoModal(nullptr, CMainDlg::kTemplate);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(driver.Starved());
    return result;
  }
  int State(int slot) const { return g_pSession->m_pTables->At(slot)->state; }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
};

// Without the dynamic table list the working list still has 15 slots; the page cells reach the fifteenth.
TEST_P(MainScreenTest, PageCellsReachTheFifteenthTable) {
  for (int slot = 0; slot < kTableSlots; ++slot) Table(slot, u"T" + Utf8ToWideString(std::to_string(slot + 1)));
  WaitForMain("the main screen");
  script.Do([this] { SaveScreenshot(driver, Main()->hwnd, "main-tables", GetParam()); });
  script.Do([this] { TapCell(driver, Main()->hwnd, Main()->PagePanel(), CMainDlg::kPageNext); });
  script.Do([this] {
    EXPECT_EQ(Main()->CurrentPage(), 1);
    EXPECT_EQ(Main()->TablePanel().cells[0].tableSlot, 14);
    SaveScreenshot(driver, Main()->hwnd, "main-page2", GetParam());
    TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell);
  });
  ExpectOrderDialog([this] {
    EXPECT_EQ(State(14), 1);
    EXPECT_EQ(State(0), 2);
  });
  script.Do([this] { TapCell(driver, Main()->hwnd, Main()->PagePanel(), CMainDlg::kPageFirst); });
  script.Do([this] { EXPECT_EQ(Main()->CurrentPage(), 0); });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  EXPECT_TRUE(g_pSession->m_WaiterCode.empty());
}

// Long table names stay readable on the table buttons: a name too wide for the button's label plate is set in a
// smaller font, and past that in a label as wide as the button, in two lines when it must.
TEST_P(MainScreenTest, LongTableNamesFitTheirButtons) {
  Table(0, u"Table 5");
  Table(1, u"Terrace 12");
  Table(2, u"12").state = 1;
  Table(3, u"Business lunch table").preCheck = 1;
  Table(4, u"Терраса 12").state = 1;
  Table(5, u"Table 5.1");
  WaitForMain("the main screen");
  script.Do([this] {
    const std::string shot = SaveScreenshot(driver, Main()->hwnd, "main-long-names", GetParam());
    // The second button's label reaches beyond the plate, to the button's left edge, in the busy table's red.
    const CMenuCell& cell = Main()->TablePanel().cells[1];
    const int plateMiddle = cell.top + ByLayout(14, 7);
    EXPECT_EQ(driver.Pixel(Main()->hwnd, cell.left + 3, plateMiddle), gui::RGB(255, 0, 0)) << shot;
    // A short name keeps to the plate: the first button's left edge shows the button's own picture.
    const CMenuCell& shortName = Main()->TablePanel().cells[2];
    EXPECT_NE(driver.Pixel(Main()->hwnd, shortName.left + 3, shortName.top + ByLayout(14, 7)), gui::RGB(255, 0, 0))
        << shot;
  });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
}

// Table 5's order is in the second slot; picking table 5 on the plan opens that order, not the first slot's.
TEST_P(MainScreenTest, TablePickedOnThePlanOpensItsOwnOrder) {
  Plans();
  Table(0, u"7");
  Table(1, u"Table 5");  // the POS server names the order after the table
  WaitForMain("the main screen");
  script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kPlanToggle); });
  WaitForMain("plan mode");
  script.Do([this] {
    ASSERT_TRUE(Main()->PlanMode());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Main()->PlanView()->TablePopupPos(u"5", x, y));
    driver.Tap(Main()->hwnd, x + ByLayout(50, 25), y + 10);
  });
  ExpectOrderDialog([this] {
    EXPECT_EQ(Main()->PickedTable(), u"5");
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(State(0), 2);
  });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
}

// The order server names the orders of the two halls' "Table 1" and of the table whose name is too long by their
// codes. The waiter sees the three in the table cells and each on its own hall's plan, and a tap, in a cell or on
// the plan, opens that table's order.
TEST_P(MainScreenTest, TablesSharingANameShowAndOpenTheirOwnOrders) {
  handheldserver::TScriptedServer server;
  server.SetReplyText("SYNC", commandstest::TSyncAnswer()
                                  .Table("101", 6, 11, 21, 2)
                                  .EndTable()
                                  .Table("201", 6, 12, 22, 3)
                                  .EndTable()
                                  .Table("12", 6, 13, 23, 1)
                                  .EndTable()
                                  .Text());
  server.SetReplyText("OPENO", "0;0;1;1001;450;0;");
  ASSERT_TRUE(server.Start());
  world.PointAt(server.Port());
  TwoHallPlans();
  ASSERT_EQ(g_pSession->SyncTables(), 1);
  const std::vector<std::u16string> names = {u"101", u"201", u"12"};
  for (int slot = 0; slot < 3; ++slot) ASSERT_EQ(g_pSession->m_pTables->At(slot)->Name(), names[std::size_t(slot)]);
  // The order dialog of the slot expected, opened for its own order.
  auto opened = [this](int slot, std::int32_t visit) {
    ExpectOrderDialog([this, slot, visit] {
      ASSERT_TRUE(COrderDlg::Current());
      EXPECT_EQ(COrderDlg::Current()->slot, slot);
      EXPECT_EQ(g_pSession->m_pTables->At(slot)->visitId, visit);
    });
  };

  WaitForMain("the main screen");
  script.Do([this] {
    SaveScreenshot(driver, Main()->hwnd, "main-same-named", GetParam());
    TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell + 1);
  });
  opened(1, 12);
  script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kPlanToggle); });
  WaitForMain("plan mode");
  script.Do([this] {
    ASSERT_TRUE(Main()->PlanMode());
    ASSERT_EQ(Main()->PlanView()->planIndex(), 0);
    SaveScreenshot(driver, Main()->hwnd, "main-same-named-hall-a", GetParam());
    TapPlanTable(u"101");
  });
  opened(0, 11);
  script.Do([this] { TapPlanTable(u"12"); });
  opened(2, 13);
  script.Do([this] { TapCell(driver, Main()->hwnd, Main()->PlanPanel(), CMainDlg::kNextPlan); });
  script.Do([this] {
    ASSERT_EQ(Main()->PlanView()->planIndex(), 1);
    int x = 0;
    int y = 0;
    EXPECT_FALSE(Main()->PlanView()->TablePopupPos(u"101", x, y)) << "hall A's table is not on hall B's plan";
    SaveScreenshot(driver, Main()->hwnd, "main-same-named-hall-b", GetParam());
    TapPlanTable(u"201");
  });
  opened(1, 12);
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "OPENO"), 3) << "each order's prices, once";
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "NEWORD"), 0) << "no table was taken for a free one";
  server.Stop();
}

// A server that names table 5's two orders alike ("Table 5" both): the waiter sees both in the table cells, and
// each cell and each entry of the plan's sub-table list opens its own order, found by its key.
TEST_P(MainScreenTest, TwoOrdersOfOneNameEachOpenTheirOwn) {
  handheldserver::TScriptedServer server;
  server.SetReplyText("SYNC", commandstest::TSyncAnswer()
                                  .Table("Table 5", 6, 11, 21, 2)
                                  .EndTable()
                                  .Table("Table 5", 6, 12, 22, 3)
                                  .EndTable()
                                  .Text());
  server.SetReplyText("OPENO", "0;0;1;1001;450;0;");
  ASSERT_TRUE(server.Start());
  world.PointAt(server.Port());
  Plans();
  ASSERT_EQ(g_pSession->SyncTables(), 1);
  ASSERT_EQ(g_pSession->m_pTables->At(0)->visitId, 11);
  ASSERT_EQ(g_pSession->m_pTables->At(1)->visitId, 12);
  auto opened = [this](int slot, std::int32_t visit) {
    ExpectOrderDialog([slot, visit] {
      ASSERT_TRUE(COrderDlg::Current());
      EXPECT_EQ(COrderDlg::Current()->slot, slot);
      EXPECT_EQ(g_pSession->m_pTables->At(slot)->visitId, visit);
    });
  };
  WaitForMain("the main screen");
  script.Do([this] { TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell + 1); });
  opened(1, 12);
  script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kPlanToggle); });
  WaitForMain("plan mode");
  script.Do([this] {
    ASSERT_TRUE(Main()->PlanMode());
    TapControl(driver, Main()->hwnd, CMainDlg::kOpenAtOnce);
  });
  script.Do([this] { ASSERT_EQ(IsDlgButtonChecked(Main()->hwnd, CMainDlg::kOpenAtOnce), UINT(BST_UNCHECKED)); });
  // "New" and the two orders, each entry standing for its own; the third is the second order.
  for (const auto& [entry, slot, visit] : {std::tuple{2, 1, 12}, std::tuple{1, 0, 11}}) {
    script.Do([this] { TapPlanTable(u"5"); });
    script.Do([this, entry = entry] {
      HWND list = GetDlgItem(Main()->hwnd, int(CMainDlg::kSubTableList));
      ASSERT_TRUE(IsWindowVisible(list));
      ASSERT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 3);
      SendMessage(list, CB_SETCURSEL, WPARAM(entry), 0);
      PostMessage(Main()->hwnd, WM_COMMAND, MAKEWPARAM(CMainDlg::kSubTableList, CBN_SELCHANGE), LPARAM(list));
    });
    opened(slot, visit);
  }
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "NEWORD"), 0);
  server.Stop();
}

// A quantity limit met by a synchronisation long ago does not open the table again after the order dialog.
TEST_P(MainScreenTest, AnOldSynchronisationResultNeverOpensATableAgain) {
  Table(0, u"7");
  g_pSession->m_pExchange->NoteQuantityLimit();
  int orderDialogs = 0;
  WaitForMain("the main screen");
  script.Do([this] { TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell); });
  ExpectOrderDialog([&orderDialogs] { ++orderDialogs; });
  // A while on the main screen: no order dialog comes back.
  for (int i = 0; i < 20; ++i) {
    script.Do([&orderDialogs] {
      if (IsOrderDialog(GetKeyTargetWindow())) ++orderDialogs;
    });
  }
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  EXPECT_EQ(orderDialogs, 1);
}

// Saved lines the server has not received: the log-off asks. "Yes" sends them, and while that fails the waiter
// stays with them; "No" logs him off with them kept in his file, so that the handheld passes to the next waiter
// while the server is out of reach, and they come back (to go) at his next log-in, not at another waiter's.
TEST_P(MainScreenTest, LogOffWithUnsentOrdersAsksAndKeepsThem) {
  CTableOrder& order = Table(0, u"7");
  COrderItem line;
  line.menuId = 1001;
  line.quantity = 1000;
  line.price = 450;
  order.lines.push_back(line);
  order.state = 1;
  g_pSession->SaveUnsentWork();  // as the save that left the line did
  WaitForMain("the main screen");
  LogOff();
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question");
  script.Do([this] {
    SaveScreenshot(driver, driver.TopMessageBox(), "unsent-question", GetParam());
    driver.Answer(IDYES);
  });
  // The synchronisation's error (no server answers here), then the main screen with the order kept.
  script.WaitFor([this] {
    if (MainInUse()) return true;
    if (driver.TopMessageBox()) driver.Answer(IDOK);
    return false;
  }, "the main screen after the synchronisation");
  script.Do([this] {
    EXPECT_EQ(g_pSession->m_pTables->At(0)->lines.size(), 1u);
    EXPECT_EQ(g_pSession->m_WaiterCode, "1");
  });
  LogOff();
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question again");
  script.Do([this] { driver.Answer(IDNO); });
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  EXPECT_TRUE(g_pSession->m_WaiterCode.empty());
  EXPECT_EQ(g_pSession->m_pTables->At(0)->state, 0) << "the next waiter does not see his tables";

  // Another waiter uses the handheld and logs off; then the first logs in again and has his line back.
  g_pSession->SetWaiterCode("1002");
  g_pSession->m_pExchange->TakeWaiter("1002");
  EXPECT_EQ(g_pSession->m_pTables->At(0)->state, 0);
  g_pSession->PutAwayWork();
  g_pSession->SetWaiterCode("1");
  g_pSession->m_pExchange->TakeWaiter("1");
  const CTableOrder& back = *g_pSession->m_pTables->At(0);
  EXPECT_EQ(back.Name(), u"7");
  EXPECT_EQ(back.state, 1);
  ASSERT_EQ(back.lines.size(), 1u);
  EXPECT_EQ(back.lines[0].menuId, 1001);
}

// A table the POS server closed leaves the list and the header at once: one paid at the cash desk, which the
// waiter's payment then finds refused and no longer listed (one box, no save, no "entered information lost"), and
// one a synchronisation no longer brought.
TEST_P(MainScreenTest, ATableThePosServerClosedLeavesTheListAndTheHeader) {
  auto header = [this] {
    char16_t text[128] = {};
    GetWindowText(GetDlgItem(Main()->hwnd, int(CMainDlg::kNameLabel)), text, 128);
    return std::u16string(text);
  };
  handheldserver::TScriptedServer server;
  server.SetReplyText("PAYORD", "1;ERR: Order has been closed");
  server.SetReplyText("SYNC", commandstest::TSyncAnswer().Table("12", 12, 101, 201, 2).EndTable().Text());
  ASSERT_TRUE(server.Start());
  world.PointAt(server.Port());
  g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
  g_bPaymentAllowed = 1;
  g_bPaymentButton = 1;
  Table(0, u"11").dueSum = 450;
  Table(1, u"12");
  g_pSession->m_TableNotice = u"11";  // as his last save left it
  WaitForMain("the main screen");
  script.Do([&] {
    EXPECT_EQ(header(), u"Anna Berg/11");
    TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell);
  });
  script.WaitFor([] { return IsOrderDialog(GetKeyTargetWindow()); }, "table 11's order");
  script.Do([] {
    SetNumPadDefaultText(u"4.5");
    PostMessage(GetKeyTargetWindow(), WM_COMMAND, COrderDlg::kPay, 0);
  });
  script.Do([] { PostMessage(GetKeyTargetWindow(), WM_COMMAND, CNumPadDlg::kOkKey, 0); });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the refusal");
  script.Do([this] {
    ASSERT_FALSE(driver.MessageBoxes().empty());
    EXPECT_EQ(driver.MessageBoxes().back().text, u"Order has been closed");
    driver.Answer(IDOK);
  });
  WaitForMain("the main screen after the payment");
  script.Do([&] {
    EXPECT_EQ(header(), u"Anna Berg");
    EXPECT_EQ(g_pSession->m_pTables->At(0)->Name(), u"12") << "table 11 left the list";
    EXPECT_EQ(Main()->TablePanel().cells[0].tableSlot, 0);
    SaveScreenshot(driver, Main()->hwnd, "main-after-closed-table", GetParam());
  });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  EXPECT_EQ(driver.MessageBoxes().size(), 1u) << "one box: the refusal";
  g_bPaymentAllowed = 0;
  g_bPaymentButton = 0;

  // The synchronisation finds table 12 closed too: the next main screen's header no longer names it.
  g_pSession->SetWaiterCode("1");
  g_pSession->m_pExchange->TakeWaiter("1");
  Table(0, u"12");
  g_pSession->m_TableNotice = u"12";
  server.SetReplyText("SYNC", commandstest::TSyncAnswer().Text());
  ASSERT_EQ(g_pSession->SyncTables(), 1);
  WaitForMain("the main screen after the synchronisation");
  script.Do([&] { EXPECT_EQ(header(), u"Anna Berg"); });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  server.Stop();
}

// An order opened without its prices: the main screen opens it under the information dialog, with no progress
// dialog to show why the menu then offers nothing, so the waiter is told in one box; the order opens all the same.
TEST_P(MainScreenTest, AnOrderWhosePricesDidNotArriveSaysSoInOneBox) {
  struct Case {
    const char* what;
    const char* answer;  // OPENO's; null: nobody listens
    std::u16string box;  // empty: none
    std::size_t prices;
  };
  const Case cases[] = {
      {"whole", "55;67;1;1001;455;0;", u"", 1},
      {"cut inside the dishes", "55;67;2;1001;455;", GetString(kTextPricesCut), 0},
      {"nobody listens", nullptr, GetString(68), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handheldserver::TScriptedServer server;
    ASSERT_TRUE(server.Start());
    if (c.answer) server.SetReplyText("OPENO", c.answer);
    world.PointAt(server.Port());
    if (!c.answer) server.Stop();
    Table(0, u"7").dishPrices.clear();
    const std::size_t boxes = driver.MessageBoxes().size();
    WaitForMain("the main screen");
    script.Do([this] { TapCell(driver, Main()->hwnd, Main()->TablePanel(), CMainDlg::kFirstTableCell); });
    if (!c.box.empty()) {
      script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the box");
      script.Do([this] { driver.Answer(IDOK); });
    }
    ExpectOrderDialog([this, &c] { EXPECT_EQ(g_pSession->m_pTables->At(0)->dishPrices.size(), c.prices); });
    LogOff();
    EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
    std::vector<std::u16string> shown;
    for (std::size_t i = boxes; i < driver.MessageBoxes().size(); ++i) shown.push_back(driver.MessageBoxes()[i].text);
    EXPECT_EQ(shown, c.box.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.box});
    g_pSession->SetWaiterCode("1");
    server.Stop();
  }
}

// The header shows the waiter's name and the table he saved last; a log-off, by the button, by the idle time or by
// the exit, takes the table with it, so the next waiter's header shows his own name alone.
TEST_P(MainScreenTest, TheNextWaitersHeaderNeverShowsTheLastWaitersTable) {
  enum class Way { Button, Idle, Exit };
  struct Case {
    const char* what;
    Way way;
    INT_PTR result;
  };
  const Case cases[] = {{"log-off button", Way::Button, CMainDlg::kResultLogOff},
                        {"idle log-off", Way::Idle, CMainDlg::kResultLogOff},
                        {"exit", Way::Exit, CMainDlg::kResultExit}};
  auto header = [this] {
    char16_t text[128] = {};
    GetWindowText(GetDlgItem(Main()->hwnd, int(CMainDlg::kNameLabel)), text, 128);
    return std::u16string(text);
  };
  g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
  g_Settings.CAN.CC = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_pSession->SetWaiterCode("1");
    g_pSession->SetWaiterName(u"Anna Berg");
    Table(0, u"Table 5");
    g_pSession->m_TableNotice = u"Table 5";  // as her last save left it
    g_Settings.TIMES.Lgf = c.way == Way::Idle ? 1 : 0;
    WaitForMain("the first waiter's main screen");
    script.Do([&] {
      EXPECT_EQ(header(), u"Anna Berg/Table 5");
      if (c.way == Way::Button) SaveScreenshot(driver, Main()->hwnd, "main-header-with-table", GetParam());
    });
    if (c.way == Way::Button) LogOff();
    if (c.way == Way::Idle) script.Do([] { gui::AdvanceManualClock(61'000); });
    if (c.way == Way::Exit) {
      script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kExitButton); });
      script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
      script.Do([this] { driver.Answer(IDYES); });
    }
    EXPECT_EQ(Run(), c.result);

    g_pSession->SetWaiterCode("1002");
    g_pSession->SetWaiterName(u"Иван Петров");
    g_Settings.TIMES.Lgf = 0;
    WaitForMain("the next waiter's main screen");
    script.Do([&] {
      EXPECT_EQ(header(), u"Иван Петров");
      if (c.way == Way::Button) SaveScreenshot(driver, Main()->hwnd, "main-header-next-waiter", GetParam());
    });
    LogOff();
    EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  }
}

// The idle log-off: after TIMES Lgf minutes without a tap the screen logs off by itself; with 0 it never does.
TEST_P(MainScreenTest, IdleLogOffAfterItsMinutesAndNeverWithZero) {
  struct Case {
    int minutes;
    std::uint64_t idleMs;
    bool logsOff;
  };
  for (const Case c : {Case{1, 59'000, false}, Case{1, 61'000, true}, Case{0, 50 * 60'000, false}}) {
    SCOPED_TRACE("Lgf " + std::to_string(c.minutes) + ", idle " + std::to_string(c.idleMs) + " ms");
    g_pSession->SetWaiterCode("1");
    g_Settings.TIMES.Lgf = c.minutes;
    g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
    WaitForMain("the main screen");
    script.Do([c] { gui::AdvanceManualClock(c.idleMs); });
    if (!c.logsOff) {
      for (int i = 0; i < 5; ++i) script.Do([] {});  // a few timer ticks
      script.Do([this] { EXPECT_TRUE(MainInUse()); });
      LogOff();
    }
    EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  }
}

// A new table: one on no hall plan is refused with "Wrong table number"; with GUESTS DefTab the table opens at
// once, without the new-order dialog; with the dynamic table list it takes the cell after the page's last order.
TEST_P(MainScreenTest, NewTablesByTheDefaultTableAndTheDynamicCells) {
  struct Case {
    const char* what;
    bool plans;
    const char* defaultTable;
    bool dynamic;
    int occupied;  // orders in the first slots
    gui::UINT cell;
    int openedSlot;  // -1: refused with "Wrong table number"
  };
  const Case cases[] = {
      {"a table on no plan", true, "9", false, 0, CMainDlg::kFirstTableCell, -1},
      {"no plans at all", false, "5", false, 0, CMainDlg::kFirstTableCell, -1},
      {"the default table", true, "5", false, 0, CMainDlg::kFirstTableCell + 2, 2},
      {"the cell after the last order", true, "5", true, 3, CMainDlg::kLastTableCell, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_pSession->SetWaiterCode("1");
    g_pSession->m_pTables->ResetAll();
    g_pSession->m_pHallPlans = std::make_unique<CHallPlans>();
    if (c.plans) Plans();
    g_Settings.GUESTS.DefTab = c.defaultTable;
    g_Settings.GUESTS.DefNum = 2;
    g_Settings.MMPRCS.TC = "1";  // orders are made here and created on the server by the next synchronisation
    g_bDynamicTableList = c.dynamic ? 1 : 0;
    for (int slot = 0; slot < c.occupied; ++slot) Table(slot, u"T" + Utf8ToWideString(std::to_string(slot + 1)));
    WaitForMain("the main screen");
    script.Do([this, c] { TapCell(driver, Main()->hwnd, Main()->TablePanel(), int(c.cell)); });
    if (c.openedSlot < 0) {
      script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the refusal");
      script.Do([this] {
        EXPECT_EQ(driver.MessageBoxes().back().text, u"Wrong table number");
        driver.Answer(IDOK);
      });
      WaitForMain("the main screen after the refusal");
    } else {
      ExpectOrderDialog([c] {
        const CTableOrder* order = g_pSession->m_pTables->At(c.openedSlot);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->Name(), Utf8ToWideString(c.defaultTable));
        EXPECT_EQ(order->guests, 2);
        EXPECT_EQ(order->state, 1);
      });
    }
    script.Do([c] {
      int occupied = 0;
      for (int i = 0; i < g_pSession->m_pTables->Size(); ++i)
        occupied += g_pSession->m_pTables->At(i) && g_pSession->m_pTables->At(i)->state != 0;
      EXPECT_EQ(occupied, c.occupied + (c.openedSlot < 0 ? 0 : 1));
      g_pSession->m_pTables->ResetAll();  // nothing left to send at the log-off
    });
    LogOff();
    EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  }
  g_Settings.GUESTS.DefTab.clear();
  g_Settings.MMPRCS.TC.clear();
}

// Two orders on one table. A free cell's new-order dialog on table 5, which has an order, asks first: Cancel goes
// back to the dialog, "No" makes a further order (the server names it "Table 5.1"), "Yes" opens the table's order.
// On the plan the table's list drops with every entry at once: each entry opens its own order, and "New" makes a
// further one without asking. Every order keeps its own name on the cells and in the list.
TEST_P(MainScreenTest, TwoOrdersOnOneTableFromACellAndFromThePlansList) {
  handheldserver::TScriptedServer server;
  server.QueueReplyText("NEWORD", "0;11;21;Table 5.1;1;1001;450;0;");
  server.QueueReplyText("NEWORD", "0;12;22;Table 5.2;1;1001;450;0;");
  server.SetReplyText("OPENO", "0;0;1;1001;450;0;");
  ASSERT_TRUE(server.Start());
  world.PointAt(server.Port());
  Plans();
  Table(0, u"Table 5");
  g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
  g_Settings.GUESTS.DefNum = 2;
  auto opened = [this](int slot, std::int32_t visit, const std::u16string& name) {
    ExpectOrderDialog([slot, visit, name] {
      ASSERT_TRUE(COrderDlg::Current());
      EXPECT_EQ(COrderDlg::Current()->slot, slot);
      const CTableOrder* order = g_pSession->m_pTables->At(slot);
      EXPECT_EQ(order->visitId, visit);
      EXPECT_EQ(order->Name(), name);
    });
  };
  auto newOrderDialog = [] { return GetDlgItem(GetKeyTargetWindow(), CNewOrderDlg::kTableCombo); };
  // A free cell, table 5 chosen in the new-order dialog, OK.
  auto newOrderOnTable5 = [this, newOrderDialog](int cell) {
    script.Do([this, cell] { TapCell(driver, Main()->hwnd, Main()->TablePanel(), cell); });
    script.WaitFor([newOrderDialog] { return newOrderDialog() != nullptr; }, "the new-order dialog");
    script.Do([] {
      HWND dialog = GetKeyTargetWindow();
      HWND combo = GetDlgItem(dialog, CNewOrderDlg::kTableCombo);
      SendMessage(combo, CB_SETCURSEL, WPARAM(SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                          reinterpret_cast<LPARAM>(u"5"))), 0);
    });
    script.Do([this] { TapControl(driver, GetKeyTargetWindow(), CNewOrderDlg::kOkButton); });
    script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question");
  };
  auto tapListRow = [this](int row) {
    HWND list = FindWindow(WC_COMBOLBOX, nullptr);
    ASSERT_TRUE(list) << "the list is not dropped";
    const int itemHeight = int(SendDlgItemMessage(Main()->hwnd, CMainDlg::kSubTableList, CB_GETITEMHEIGHT, 0, 0));
    driver.Tap(list, 10, row * itemHeight + itemHeight / 2);
  };
  // The list of table 5, dropped: every entry in sight, in this order.
  auto dropped = [this](const std::vector<std::u16string>& entries, const std::string& shot) {
    script.Do([this] { TapPlanTable(u"5"); });
    script.WaitFor([] { return FindWindow(WC_COMBOLBOX, nullptr) != nullptr; }, "the sub-table list");
    script.Do([this, entries, shot] {
      HWND combo = GetDlgItem(Main()->hwnd, CMainDlg::kSubTableList);
      ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), LRESULT(entries.size()));
      for (std::size_t i = 0; i < entries.size(); ++i) {
        char16_t text[32] = {};
        SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::u16string(text), entries[i]);
      }
      RECT field{};
      RECT list{};
      GetWindowRect(combo, &field);
      GetWindowRect(FindWindow(WC_COMBOLBOX, nullptr), &list);
      const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
      EXPECT_EQ(list.Height(), int(entries.size()) * itemHeight + 2) << "every entry in sight";
      EXPECT_LT(field.Height(), 2 * itemHeight) << "the field keeps its own height";
      EXPECT_GE(list.left, 0);
      EXPECT_LE(list.right, ScreenWidth());
      EXPECT_TRUE(list.top >= field.bottom || list.bottom <= field.top) << "the list leaves its field in sight";
      if (!shot.empty()) {
        const std::string path = std::string(T7_SCREENSHOT_DIR) + "/" + shot + "-" + LayoutName(GetParam()) + ".png";
        EXPECT_TRUE(SaveScreenImage(path)) << path;
      }
    });
  };

  WaitForMain("the main screen");
  newOrderOnTable5(CMainDlg::kFirstTableCell + 1);
  script.Do([this] {
    SaveScreenshot(driver, driver.TopMessageBox(), "table-has-an-order", GetParam());
    EXPECT_EQ(driver.MessageBoxes().back().text,
              u"Table 5 already has an order. Open it?\nYes: open it. No: make a further order on this table.");
    driver.Answer(IDCANCEL);
  });
  script.WaitFor([this, newOrderDialog] { return newOrderDialog() && !driver.TopMessageBox(); }, "the dialog again");
  script.Do([this] { TapControl(driver, GetKeyTargetWindow(), CNewOrderDlg::kOkButton); });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question again");
  script.Do([this] { driver.Answer(IDNO); });
  opened(1, 11, u"Table 5.1");
  newOrderOnTable5(CMainDlg::kFirstTableCell + 2);
  script.Do([this] { driver.Answer(IDYES); });
  opened(0, 100, u"Table 5");
  script.Do([this] {
    EXPECT_EQ(State(2), 0) << "no order made for the cell";
    SaveScreenshot(driver, Main()->hwnd, "two-orders-cells", GetParam());
    TapControl(driver, Main()->hwnd, CMainDlg::kPlanToggle);
  });
  WaitForMain("plan mode");
  script.Do([this] { TapControl(driver, Main()->hwnd, CMainDlg::kOpenAtOnce); });
  script.Do([this] { ASSERT_EQ(IsDlgButtonChecked(Main()->hwnd, CMainDlg::kOpenAtOnce), UINT(BST_UNCHECKED)); });
  dropped({u"New", u"Table 5", u"Table 5.1"}, "two-orders-list");
  script.Do([&] { tapListRow(2); });
  opened(1, 11, u"Table 5.1");
  dropped({u"New", u"Table 5", u"Table 5.1"}, "");
  script.Do([&] { tapListRow(1); });
  opened(0, 100, u"Table 5");
  dropped({u"New", u"Table 5", u"Table 5.1"}, "");
  script.Do([&] { tapListRow(0); });
  script.WaitFor([newOrderDialog] { return newOrderDialog() != nullptr; }, "the new-order dialog of New");
  script.Do([this] {
    EXPECT_EQ(WindowText(GetDlgItem(GetKeyTargetWindow(), CNewOrderDlg::kTableCombo)), u"5");
    TapControl(driver, GetKeyTargetWindow(), CNewOrderDlg::kOkButton);
  });
  opened(2, 12, u"Table 5.2");
  dropped({u"New", u"Table 5", u"Table 5.1", u"Table 5.2"}, "three-orders-list");
  script.Do([&] { tapListRow(3); });
  opened(2, 12, u"Table 5.2");
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "NEWORD"), 2);
  for (const MessageBoxRecord& box : driver.MessageBoxes()) {
    EXPECT_NE(box.text, u"Wrong table number");
    EXPECT_NE(box.text, u"The same table number already exists.");
  }
  server.Stop();
  g_Settings.GUESTS.DefNum = 0;
}

// The default table (GUESTS DefTab) opens without the new-order dialog, but not into a second order unasked: with
// table 5 served, a free cell asks; "No" makes a further order, "Yes" opens the table's order, Cancel opens nothing.
TEST_P(MainScreenTest, TheDefaultTableAsksWhenItHasAnOrder) {
  Plans();
  Table(0, u"Table 5");
  g_Settings.GUESTS.DefTab = "5";
  g_Settings.GUESTS.DefNum = 2;
  g_Settings.MMPRCS.TC = "1";  // orders are made here and created on the server by the next synchronisation
  g_Settings.TIMES.Sync = 24 * 60;
  struct Case {
    int answer;
    int freeCell;
    int openedSlot;  // -1: nothing opens
  };
  for (const Case c : {Case{IDCANCEL, 1, -1}, Case{IDNO, 1, 1}, Case{IDYES, 2, 0}}) {
    script.Do([this, c] {
      TapCell(driver, Main()->hwnd, Main()->TablePanel(), int(CMainDlg::kFirstTableCell) + c.freeCell);
    });
    script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question");
    script.Do([this, c] {
      EXPECT_EQ(driver.MessageBoxes().back().text,
                u"Table 5 already has an order. Open it?\nYes: open it. No: make a further order on this table.");
      driver.Answer(c.answer);
    });
    if (c.openedSlot < 0) {
      WaitForMain("the main screen after Cancel");
      script.Do([this] { EXPECT_EQ(State(1), 0); });
    } else {
      ExpectOrderDialog([c] { EXPECT_EQ(COrderDlg::Current()->slot, c.openedSlot); });
    }
  }
  script.Do([this] {
    EXPECT_EQ(State(2), 0) << "no third order";
    g_pSession->m_pTables->ResetAll();  // nothing left to send at the log-off
  });
  LogOff();
  EXPECT_EQ(Run(), CMainDlg::kResultLogOff);
  g_Settings.GUESTS.DefTab.clear();
  g_Settings.MMPRCS.TC.clear();
  g_Settings.GUESTS.DefNum = 0;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainScreenTest, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
