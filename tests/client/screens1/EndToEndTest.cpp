// The waiter's way through the screens, driven by taps against WBX7 and the POS simulator with the demo
// restaurant: start window, log-in on the number pad, registration and menu download in the progress dialog, the
// main screen with its tables in pages (240 x 320) or on the hall plan (480 x 640), a new order with its guests and
// seat labels, the table opened, and log-off and exit. What the POS simulator holds afterwards is the proof.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "HandheldWorld.h"
#include "server/orders/ServerWithPos.h"
#include "ScreenTestSupport.h"
#include "client/controls/KeyboardDlg.h"
#include "client/core/Registration.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/StartDlg.h"

using namespace gui;
using namespace screenstest;

namespace {

HWND KeyTarget() { return GetKeyTargetWindow(); }
bool Showing(HWND hwnd) { return hwnd && IsWindowVisible(hwnd); }
bool IsNumPad(HWND hwnd) { return Showing(hwnd) && GetDlgItem(hwnd, CNumPadDlg::kDisplayId); }
bool IsNewOrder(HWND hwnd) { return Showing(hwnd) && GetDlgItem(hwnd, CNewOrderDlg::kTableCombo); }
// The main screen when it is the screen in use: no dialog of its own runs over it.
CMainDlg* MainScreen() {
  CMainDlg* main = CMainDlg::Current();
  if (!main || !Showing(main->hwnd) || KeyTarget() != main->hwnd) return nullptr;
  return IsWindowEnabled(main->hwnd) && GetActiveWindow() == main->hwnd ? main : nullptr;
}

void TapRect(test::Driver& driver, HWND hwnd, const RECT& r) {
  driver.Tap(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Selects an entry of a combo box of a dialog as a tap on it would, telling the dialog.
void Choose(HWND dialog, int comboId, int index) {
  HWND combo = GetDlgItem(dialog, comboId);
  SendMessage(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

int IndexOf(HWND dialog, int comboId, const std::u16string& text) {
  return int(SendDlgItemMessage(dialog, comboId, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
}

class ScreensEndToEnd : public orderstest::TServerWithPos, public testing::WithParamInterface<TScreenSize> {
 protected:
  ScreensEndToEnd()
      : driver(GetParam()), world(testing::UnitTest::GetInstance()->current_test_info()->name()), script(driver) {
    // Each case has a device folder of its own, where no menu was ever loaded; a case before it in this process
    // must not make the menu count as fresh and its download be skipped.
    g_bMenuFresh = 0;
    g_iMenuLoadMinutes = MENU_NEVER_LOADED;
  }

  // The POS simulator with the demo restaurant behind WBX7, once WBX7 knows the demo's staff (it reads them after
  // it starts listening, and refuses a waiter who logs in before).
  void StartDemoServers() {
    StartServers("");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::optional<handheld::TReply> reply = Request("REGIS", std::string("71") + '\0' + '\2');
      if (reply && !reply->DataText().empty() && reply->DataText()[0] != '0') break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "WBX7 never knew the demo's waiters";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    world.PointAt(m_port);
  }

  void Screenshot(HWND hwnd, const std::string& name) { SaveScreenshot(driver, hwnd, name, GetParam()); }
  bool HighRes() const { return GetParam().width == 480; }

  void LogIn(const std::u16string& code) {
    script.WaitFor([this] { return Showing(start.hwnd) && KeyTarget() == start.hwnd; }, "the start window");
    script.Do([this] { Screenshot(start.hwnd, "start"); });
    script.Do([this] { TapControl(driver, start.hwnd, CStartDlg::kLoginButton); });
    script.WaitFor([] { return IsNumPad(KeyTarget()); }, "the number pad");
    for (char16_t digit : code)
      script.Do([this, digit] { TapRect(driver, KeyTarget(), NumPadKeyRect(NumPadDigitKey(digit))); });
    script.Do([this] { Screenshot(KeyTarget(), "login"); });
    script.Do([this] { TapRect(driver, KeyTarget(), NumPadKeyRect(CNumPadDlg::kOkKey)); });
    script.WaitFor([] { return Showing(KeyTarget()) && GetDlgItem(KeyTarget(), 1004); }, "the progress dialog");
    script.Do([this] { Screenshot(KeyTarget(), "progress"); });
    script.WaitFor([] { return MainScreen() != nullptr; }, "the main screen");
  }

  // Fills the new-order dialog: the table by code, three guests, the first seat renamed.
  void DescribeNewOrder(const std::u16string& table) {
    script.WaitFor([] { return IsNewOrder(KeyTarget()); }, "the new-order dialog");
    script.Do([this, table] {
      HWND dialog = KeyTarget();
      const int index = IndexOf(dialog, CNewOrderDlg::kTableCombo, table);
      ASSERT_GE(index, 0) << "no table " << std::string(table.begin(), table.end());
      Choose(dialog, CNewOrderDlg::kTableCombo, index);
      Choose(dialog, CNewOrderDlg::kGuestsCombo, 2);
    });
    script.Do([this] {
      HWND list = GetDlgItem(KeyTarget(), CNewOrderDlg::kSeatList);
      driver.Tap(list, 20, 4);  // the first row
    });
    script.Do([this] { TapControl(driver, KeyTarget(), CNewOrderDlg::kRenameButton); });
    script.WaitFor([] { return Showing(KeyTarget()) && GetDlgItem(GetActiveWindow(), 5000); }, "the label's input");
    script.Do([this] {
      HWND edit = GetDlgItem(GetActiveWindow(), 5000);
      SetFocus(edit);
      driver.Type(u"\b\bAnn");
    });
    script.Do([this] { SaveScreenshot(driver, GetActiveWindow(), "input", GetParam()); });
    // Confirmed with the on-screen keyboard's Enter key.
    script.Do([this] { driver.TapCentre(CKeyboardDlg::Instance()->Key(CKeyboardDlg::kEnterKey)->hwnd); });
    script.WaitFor([] { return IsNewOrder(KeyTarget()) && GetActiveWindow() == KeyTarget(); }, "the dialog again");
    script.Do([this] { Screenshot(KeyTarget(), "neworder"); });
    script.Do([this] { TapControl(driver, KeyTarget(), CNewOrderDlg::kOkButton); });
  }

  // Once the main screen is up with no box open, does the action. The POS server's messages for the waiter show in
  // boxes on the main screen whenever the poll brings them: they are read (the first one looked at) and confirmed.
  void OnMainScreen(std::function<void(CMainDlg&)> action, std::string what) {
    script.WaitFor([this, action] {
      if (HWND box = driver.TopMessageBox()) {
        if (!m_bMessagesSeen) Screenshot(box, "messages");
        m_bMessagesSeen = true;
        driver.Answer(IDOK);
        return false;
      }
      CMainDlg* main = MainScreen();
      if (!main) return false;
      action(*main);
      return true;
    }, what);
  }

  // Back on the main screen after the order dialog, whatever it asked; the order dialog is closed with nothing added.
  // The poll's messages may come up on the way: they have only OK.
  void BackOnMainScreen() {
    script.WaitFor([this] {
      if (MainScreen()) return true;
      if (HWND box = driver.TopMessageBox()) driver.Answer(GetDlgItem(box, IDNO) ? IDNO : IDOK);
      else if (HWND target = KeyTarget(); target && GetDlgItem(target, int(COrderDlg::kListId)))
        PostMessage(target, WM_COMMAND, COrderDlg::kClose, 0);
      return false;
    }, "the main screen after the order");
  }

  // In the order dialog, once `check` has seen it: tomato juice by its code, then saved; the synchronisation
  // follows at once.
  void SaveTomatoJuice(std::function<void()> check) {
    script.WaitFor([] { return COrderDlg::Current() && KeyTarget() == COrderDlg::Current()->hwnd; },
                   "the order dialog");
    script.Do([this, check] {
      check();
      TapCell(driver, KeyTarget(), COrderDlg::Current()->SecondBar(), int(COrderDlg::kDishByCode));
    });
    script.WaitFor([] { return IsNumPad(KeyTarget()); }, "the number pad");
    for (UINT key : {UINT(212), UINT(212), UINT(209), CNumPadDlg::kOkKey})  // 2, 2, 6
      script.Do([this, key] { TapRect(driver, KeyTarget(), NumPadKeyRect(key)); });
    script.WaitFor([] { return COrderDlg::Current() && KeyTarget() == COrderDlg::Current()->hwnd; }, "the order");
    script.Do([this] {
      EXPECT_EQ(g_pSession->m_pTables->At(COrderDlg::Current()->slot)->LineCount(), 1);
      TapCell(driver, KeyTarget(), COrderDlg::Current()->TopBar(), int(COrderDlg::kSave));
    });
  }

  // Log-off with unread messages shows them first and stays on the main screen: the waiter reads them and taps
  // log-off again, as often as the poll brings new ones.
  void LogOffAndExit() {
    script.WaitFor([this] {
      if (Showing(start.hwnd) && KeyTarget() == start.hwnd && !CMainDlg::Current()) return true;
      if (driver.TopMessageBox()) {
        driver.Answer(IDOK);
      } else if (CMainDlg* main = MainScreen()) {
        TapControl(driver, main->hwnd, CMainDlg::kLogOffButton);
      }
      return false;
    }, "the start window after log-off");
    script.Do([this] { TapControl(driver, start.hwnd, CStartDlg::kExitButton); });
    script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
    script.Do([this] { driver.Answer(IDYES); });
  }

  void Run() {
    ASSERT_TRUE(start.CreateStartWindow());
    script.Start();
    RunMessageLoop();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(driver.Starved());
    for (const MessageBoxRecord& box : HasFailure() ? driver.MessageBoxes() : std::vector<MessageBoxRecord>{}) {
      std::cerr << "message box: " << WideToUtf8(box.caption) << ": " << WideToUtf8(box.text) << " answer " << box.answer << "\n";
    }
    EXPECT_FALSE(IsWindow(start.hwnd));
  }

  // The waiter's open order on the POS server for a table code, with its guests' labels.
  std::vector<std::string> GuestLabelsOnPos(const std::string& tableCode) {
    auto hold = m_pos->LockRestaurant();
    for (const auto& visit : Book().Visits()) {
      for (const auto& order : visit->orders) {
        if (order->tableCode != tableCode || order->closed) continue;
        EXPECT_EQ(order->waiterCode, "1");
        std::vector<std::string> labels;
        for (const simpos::SimGuest& guest : visit->guests) labels.push_back(guest.label);
        return labels;
      }
    }
    return {};
  }

  bool m_bMessagesSeen = false;
  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  CStartDlg start;
};

// The tables in pages: a free cell opens the new-order dialog, and the order is created on the server. (The hall
// plans are loaded all the same: a new table must be a table of a plan.)
TEST_P(ScreensEndToEnd, WaiterCreatesAnOrderFromATableCell) {
  StartDemoServers();
  g_Settings.PlanNR.Use = 1;
  g_Settings.Plan.Use = 1;
  LogIn(u"1");
  OnMainScreen([this](CMainDlg& main) { Screenshot(main.hwnd, "main-list"); }, "the main screen");
  OnMainScreen([this](CMainDlg& main) {
    TapCell(driver, main.hwnd, main.TablePanel(), CMainDlg::kFirstTableCell); },
               "a table cell");
  DescribeNewOrder(u"5");
  BackOnMainScreen();
  OnMainScreen([this](CMainDlg& main) {
    const CTableOrder* order = g_pSession->m_pTables->At(0);
    ASSERT_TRUE(order);
    EXPECT_NE(order->state, 0);
    EXPECT_EQ(order->guests, 3);
    Screenshot(main.hwnd, "main-order");
  }, "the main screen with the order");
  LogOffAndExit();
  Run();
  EXPECT_EQ(GuestLabelsOnPos("5"), (std::vector<std::string>{"Ann", "2", "3"}));
}

// The hall plan: a table picked on it opens the new-order dialog with that table chosen.
TEST_P(ScreensEndToEnd, WaiterCreatesAnOrderFromTheHallPlan) {
  StartDemoServers();
  g_Settings.PlanNR.Use = 1;
  g_Settings.Plan.Use = 1;
  LogIn(u"1");
  script.WaitFor([] { return MainScreen() && Showing(GetDlgItem(MainScreen()->hwnd, CMainDlg::kPlanToggle)); },
                 "the hall plans");
  OnMainScreen([this](CMainDlg& main) { TapControl(driver, main.hwnd, CMainDlg::kPlanToggle); }, "the plan toggle");
  OnMainScreen([this](CMainDlg& main) {
    ASSERT_TRUE(main.PlanMode());
    Screenshot(main.hwnd, "main-plan");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(main.PlanView()->TablePopupPos(u"5", x, y));
    driver.Tap(main.hwnd, x + ByLayout(50, 25), y + 10);
  }, "table 5 on the plan");
  script.WaitFor([] { return IsNewOrder(KeyTarget()); }, "the new-order dialog");
  script.Do([this] {
    HWND combo = GetDlgItem(KeyTarget(), CNewOrderDlg::kTableCombo);
    EXPECT_EQ(WindowText(combo), u"5");
  });
  DescribeNewOrder(u"5");
  BackOnMainScreen();
  OnMainScreen([this](CMainDlg& main) { Screenshot(main.hwnd, "main-plan-order"); }, "the plan with the order");
  LogOffAndExit();
  Run();
  EXPECT_EQ(GuestLabelsOnPos("5"), (std::vector<std::string>{"Ann", "2", "3"}));
}

// A table whose name on the POS server has ten characters ("Terrace 12", code 12): the new order takes that name
// when it is created, keeps it and its line through two synchronisations, and opening the table again opens it:
// the POS server holds one order for the table, with the dish once.
TEST_P(ScreensEndToEnd, ATableWithALongNameKeepsItsOneOrder) {
  StartDemoServers();
  g_Settings.PlanNR.Use = 1;
  g_Settings.Plan.Use = 1;
  LogIn(u"1");
  OnMainScreen([this](CMainDlg& main) {
    TapCell(driver, main.hwnd, main.TablePanel(), CMainDlg::kFirstTableCell); },
               "a table cell");
  DescribeNewOrder(u"12");
  SaveTomatoJuice([] { EXPECT_EQ(g_pSession->m_pTables->At(0)->Name(), u"Terrace 12"); });
  auto oneOrder = [](const char* when) {
    SCOPED_TRACE(when);
    const CTableList& tables = *g_pSession->m_pTables;
    int occupied = 0;
    for (int i = 0; i < tables.Size(); ++i) occupied += tables.At(i) && tables.At(i)->state != 0;
    EXPECT_EQ(occupied, 1);
    const CTableOrder* order = tables.At(0);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Name(), u"Terrace 12");
    EXPECT_EQ(order->state, 2);
    ASSERT_EQ(order->LineCount(), 1);
    EXPECT_EQ(order->lines[0].menuId, 1126);
    EXPECT_EQ(order->lines[0].sent, 1);
  };
  OnMainScreen([&](CMainDlg&) { oneOrder("after the first synchronisation"); }, "the main screen after the save");
  script.WaitFor([] { return MainScreen() && Showing(GetDlgItem(MainScreen()->hwnd, CMainDlg::kSyncButton)); },
                 "the synchronisation button");
  OnMainScreen([this](CMainDlg& main) { TapControl(driver, main.hwnd, CMainDlg::kSyncButton); }, "a synchronisation");
  OnMainScreen([&](CMainDlg& main) {
    oneOrder("after the second synchronisation");
    Screenshot(main.hwnd, "main-long-name");
    TapCell(driver, main.hwnd, main.TablePanel(), CMainDlg::kFirstTableCell);
  }, "the table again");
  script.WaitFor([] { return COrderDlg::Current() && KeyTarget() == COrderDlg::Current()->hwnd; },
                 "its order, without the new-order dialog");
  script.Do([] { EXPECT_EQ(COrderDlg::Current()->slot, 0); });
  BackOnMainScreen();
  LogOffAndExit();
  Run();
  auto hold = m_pos->LockRestaurant();
  int orders = 0;
  int dishes = 0;
  for (const auto& visit : Book().Visits()) {
    for (const auto& order : visit->orders) {
      if (order->tableCode != "12" || order->closed) continue;
      ++orders;
      for (const simpos::SimSession& session : order->sessions) dishes += int(session.dishes.size());
    }
  }
  EXPECT_EQ(orders, 1);
  EXPECT_EQ(dishes, 1);
}

// Two and three orders on table 5, each known and shown as its own. A free cell's new-order dialog makes the first;
// the next free cell's asks, as the table has an order, and "No" makes a further one, which WBX7 names after the
// table. On the plan the table's list drops with every order under its own name: each entry opens its order, and
// "New" makes a third. The POS server holds three open orders on table 5.
TEST_P(ScreensEndToEnd, TwoOrdersOnOneTableFromACellAndFromThePlansList) {
  StartDemoServers();
  g_Settings.PlanNR.Use = 1;
  g_Settings.Plan.Use = 1;
  LogIn(u"1");
  OnMainScreen([this](CMainDlg& main) { TapCell(driver, main.hwnd, main.TablePanel(), CMainDlg::kFirstTableCell); },
               "a table cell");
  DescribeNewOrder(u"5");
  BackOnMainScreen();
  OnMainScreen([this](CMainDlg& main) {
    TapCell(driver, main.hwnd, main.TablePanel(), CMainDlg::kFirstTableCell + 1);
  }, "the next table cell");
  script.WaitFor([] { return IsNewOrder(KeyTarget()); }, "the new-order dialog");
  script.Do([] { Choose(KeyTarget(), CNewOrderDlg::kTableCombo, IndexOf(KeyTarget(), CNewOrderDlg::kTableCombo, u"5")); });
  script.Do([this] { TapControl(driver, KeyTarget(), CNewOrderDlg::kOkButton); });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the question: the table has an order");
  script.Do([this] {
    Screenshot(driver.TopMessageBox(), "e2e-table-has-an-order");
    driver.Answer(IDNO);
  });
  SaveTomatoJuice([] { EXPECT_EQ(COrderDlg::Current()->slot, 1); });
  // The slots of table 5's orders, with their keys and names, once the main screen shows them.
  struct TOrderSeen {
    int slot;
    std::int32_t visit;
    std::int32_t order;
    std::u16string name;
  };
  auto orders = std::make_shared<std::vector<TOrderSeen>>();
  auto look = [orders] {
    orders->clear();
    const CTableList& tables = *g_pSession->m_pTables;
    for (int i = 0; i < tables.Size(); ++i) {
      const CTableOrder* t = tables.At(i);
      if (t && t->state != 0) orders->push_back({i, t->visitId, t->orderId, std::u16string(t->Name())});
    }
  };
  OnMainScreen([this, look, orders](CMainDlg& main) {
    look();
    ASSERT_EQ(orders->size(), 2u);
    EXPECT_NE(std::pair((*orders)[0].visit, (*orders)[0].order), std::pair((*orders)[1].visit, (*orders)[1].order));
    EXPECT_NE((*orders)[0].name, (*orders)[1].name) << "each order under a name of its own";
    EXPECT_EQ((*orders)[1].name.substr(0, (*orders)[0].name.size() + 1), (*orders)[0].name + u".");
    EXPECT_EQ(g_pSession->m_pTables->At((*orders)[1].slot)->LineCount(), 1);
    // The header names the order saved last by its own name.
    EXPECT_EQ(WindowText(GetDlgItem(main.hwnd, CMainDlg::kNameLabel)), u"Anna Berg/" + (*orders)[1].name);
    Screenshot(main.hwnd, "e2e-two-orders-cells");
    TapControl(driver, main.hwnd, CMainDlg::kPlanToggle);
  }, "the main screen with two orders");
  OnMainScreen([this](CMainDlg& main) {
    ASSERT_TRUE(main.PlanMode());
    TapControl(driver, main.hwnd, CMainDlg::kOpenAtOnce);
  }, "plan mode");
  // Table 5 on the plan, then the list's row; `check` sees the list before the tap.
  auto pick = [this](int row, std::function<void(HWND)> check) {
    OnMainScreen([this](CMainDlg& main) {
      int x = 0;
      int y = 0;
      ASSERT_TRUE(main.PlanView()->TablePopupPos(u"5", x, y));
      driver.Tap(main.hwnd, x + ByLayout(50, 25), y + 10);
    }, "table 5 on the plan");
    script.WaitFor([] { return FindWindow(WC_COMBOLBOX, nullptr) != nullptr; }, "the sub-table list");
    script.Do([this, row, check] {
      HWND combo = GetDlgItem(CMainDlg::Current()->hwnd, CMainDlg::kSubTableList);
      if (check) check(combo);
      const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
      driver.Tap(FindWindow(WC_COMBOLBOX, nullptr), 10, row * itemHeight + itemHeight / 2);
    });
  };
  // The order dialog of that order of table 5, closed with nothing changed.
  auto opened = [this, orders](std::size_t which) {
    script.WaitFor([] { return COrderDlg::Current() && KeyTarget() == COrderDlg::Current()->hwnd; }, "its order");
    script.Do([orders, which] {
      ASSERT_LT(which, orders->size());
      EXPECT_EQ(COrderDlg::Current()->slot, (*orders)[which].slot);
      const CTableOrder* order = g_pSession->m_pTables->At((*orders)[which].slot);
      EXPECT_EQ(order->visitId, (*orders)[which].visit);
      EXPECT_EQ(order->orderId, (*orders)[which].order);
    });
    BackOnMainScreen();
  };
  pick(1, [this, orders](HWND combo) {
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
    for (int i = 1; i < 3; ++i) {
      char16_t text[32] = {};
      SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), (*orders)[std::size_t(i - 1)].name);
    }
    SaveScreenImage(std::string(T7_SCREENSHOT_DIR) + "/e2e-two-orders-list-" + LayoutName(GetParam()) + ".png");
  });
  opened(0);
  pick(2, nullptr);
  opened(1);
  pick(0, nullptr);
  script.WaitFor([] { return IsNewOrder(KeyTarget()); }, "the new-order dialog of New");
  script.Do([this] {
    EXPECT_EQ(WindowText(GetDlgItem(KeyTarget(), CNewOrderDlg::kTableCombo)), u"5");
    TapControl(driver, KeyTarget(), CNewOrderDlg::kOkButton);
  });
  BackOnMainScreen();
  OnMainScreen([this, look, orders](CMainDlg&) {
    look();
    ASSERT_EQ(orders->size(), 3u);
    EXPECT_NE((*orders)[2].name, (*orders)[0].name);
    EXPECT_NE((*orders)[2].name, (*orders)[1].name);
  }, "the main screen with three orders");
  pick(3, [this](HWND combo) {
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 4);
    SaveScreenImage(std::string(T7_SCREENSHOT_DIR) + "/e2e-three-orders-list-" + LayoutName(GetParam()) + ".png");
  });
  opened(2);
  LogOffAndExit();
  Run();
  auto hold = m_pos->LockRestaurant();
  int open = 0;
  for (const auto& visit : Book().Visits()) {
    for (const auto& order : visit->orders) open += order->tableCode == "5" && !order->closed ? 1 : 0;
  }
  EXPECT_EQ(open, 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreensEndToEnd, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
