// A failed exchange with the order server as the waiter meets it on either screen: at log-in (the synchronisation's
// first pass answered with the error bit, a menu whose sections do not fit what arrived, the server's "no menu") and
// after the order dialog, when the exchange creates the order the waiter made here (its NEWORD sent back). Each is
// told in one box with the message that is true, the progress dialog is asked to close once, and the waiter is back
// where he can go on.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Registration.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ProgressDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/StartDlg.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/commands/SyncTestSupport.h"

using namespace gui;
using namespace screenstest;
using handheldserver::TFault;

namespace {

const std::atomic<bool> g_linkUp{true};

// The status interface between the workers and the progress dialog: every call goes on to the dialog's own sink,
// and the closes asked for are counted.
class TStatusTap : public IStatusSink {
 public:
  // In front of the sink in force; the next progress dialog to open puts its own back.
  void Install() {
    closes_ = 0;
    inner_ = GetStatusSink();
    SetStatusSink(this);
  }
  void Remove() {
    if (GetStatusSink() == this) SetStatusSink(inner_);
  }
  int Closes() const { return closes_; }

  void ShowError(std::u16string_view text) override {
    if (IStatusSink* inner = inner_) inner->ShowError(text);
  }
  void ShowInfo(std::u16string_view text) override {
    if (IStatusSink* inner = inner_) inner->ShowInfo(text);
  }
  void SetLine(std::u16string_view text) override {
    if (IStatusSink* inner = inner_) inner->SetLine(text);
  }
  void Close(int code) override {
    if (code == 0) ++closes_;
    if (IStatusSink* inner = inner_) inner->Close(code);
  }
  void Beep(EStatusBeep sound) override {
    if (IStatusSink* inner = inner_) inner->Beep(sound);
  }

 private:
  std::atomic<IStatusSink*> inner_{nullptr};
  std::atomic<int> closes_{0};
};

// Where the waiter meets the failure.
enum class EWhere {
  LogIn,     // the progress dialog of his log-in; he is back at the start window, not logged in
  NewOrder,  // the progress dialog after he saved a new order made here; he is back on the main screen
};

struct TFailure {
  const char* name;
  EWhere where;
  const char* command;  // the command whose every answer fails
  TFault fault;         // Refused: the request back with the error bit, as WBX7 refuses what it cannot do
  int message;
};

const TFailure kFailures[] = {
    {"sync_error_bit", EWhere::LogIn, "SYNC", TFault::Refused, 22},
    {"menu_cut", EWhere::LogIn, "LMN325", TFault::CutText, 23},
    {"menu_echoed", EWhere::LogIn, "LMN325", TFault::Echo, 69},
    {"menu_error_bit", EWhere::LogIn, "LMN325", TFault::Refused, 69},
    {"new_order_echoed", EWhere::NewOrder, "NEWORD", TFault::Echo, 69},
};

using TParam = std::tuple<TScreenSize, int>;

class ExchangeFailureScreenTest : public testing::TestWithParam<TParam> {
 protected:
  ExchangeFailureScreenTest()
      : driver(std::get<0>(GetParam())),
        world(testing::UnitTest::GetInstance()->current_test_info()->name()),
        script(driver) {
    SetLinkProbeFactory([](std::uint16_t) { return std::make_unique<TTestLinkProbe>(g_linkUp); });
    g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
    // Orders made here are created on the server by the next synchronisation; the plan names the tables.
    g_Settings.MMPRCS.TC = "7";
    g_Settings.Plan.Use = 1;
    g_Settings.PlanNR.Use = 1;
    g_bMenuFresh = 0;
    g_iMenuLoadMinutes = MENU_NEVER_LOADED;
  }
  ~ExchangeFailureScreenTest() override {
    tap.Remove();
    server.Stop();
    SetLinkProbeFactory(nullptr);
  }
  const TFailure& Failure() const { return kFailures[std::get<1>(GetParam())]; }

  // A server that answers everything of a log-in and a new order well, but for the failure's command.
  void Serve() {
    const std::vector<std::string> menu = commandstest::SmallMenu();
    server.SetReplyText("REGIS", "1\n1002\nAnna\n1\n\r");
    server.SetReplyText("RIGHTS", "0;0,0,0;;");
    server.SetReplyText("LMN325", commandstest::MenuPacket({menu[0], menu[1], menu[2], "", "", "", ""}));
    server.SetReplyText("LMNU33", "2;1001;450;1002;1290;0;");
    server.SetReplyText("SYNC", commandstest::TSyncAnswer().Text());
    server.SetReplyText("HLLST", "_Null_Plan_\n\r");
    server.SetReplyText("HLPOS", "5;Table 5;5;10;10!");
    server.SetReplyText("NEWORD", "0;10;20;Table 5;");
    server.SetCommandFault(Failure().command, Failure().fault);
    ASSERT_TRUE(server.Start());
    world.PointAt(server.Port());
  }

  static HWND Screen() { return GetKeyTargetWindow(); }
  bool StartInUse() const {
    return IsWindowVisible(start.hwnd) && Screen() == start.hwnd && !CMainDlg::Current() && !driver.TopMessageBox();
  }
  bool MainInUse() const {
    CMainDlg* main = CMainDlg::Current();
    return main && IsWindowVisible(main->hwnd) && Screen() == main->hwnd && !driver.TopMessageBox();
  }
  static bool ProgressShown() {
    return Screen() && IsWindowVisible(Screen()) && GetDlgItem(Screen(), CProgressDlg::kStatusId);
  }

  // On the main screen: a free table's cell, the new-order dialog's OK for the plan's one table, soup, save.
  void MakeNewOrder() {
    script.WaitFor([this] { return MainInUse(); }, "the main screen");
    script.Do([this] {
      TapCell(driver, CMainDlg::Current()->hwnd, CMainDlg::Current()->TablePanel(), CMainDlg::kFirstTableCell);
    });
    script.WaitFor([] { return Screen() && GetDlgItem(Screen(), CNewOrderDlg::kTableCombo); }, "the new-order dialog");
    script.Do([this] { TapControl(driver, Screen(), CNewOrderDlg::kOkButton); });
    script.WaitFor([] { return COrderDlg::Current() && Screen() == COrderDlg::Current()->hwnd; }, "the order dialog");
    script.Do([this] {
      const COrderDlg& order = *COrderDlg::Current();
      EXPECT_TRUE(TapMenuEntry(driver, order.hwnd, order.Panel(), 1001)) << "no soup on the menu";
    });
    script.Do([this] {
      const COrderDlg& order = *COrderDlg::Current();
      EXPECT_EQ(g_pSession->m_pTables->At(order.slot)->LineCount(), 1);
      TapCell(driver, order.hwnd, order.TopBar(), int(COrderDlg::kSave));
    });
  }

  // The texts of the boxes shown since the first `from`.
  std::vector<std::u16string> BoxesSince(std::size_t from) const {
    std::vector<std::u16string> texts;
    const std::vector<MessageBoxRecord>& boxes = driver.MessageBoxes();
    for (std::size_t i = from; i < boxes.size(); ++i) texts.push_back(boxes[i].text);
    return texts;
  }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  CStartDlg start;
  handheldserver::TScriptedServer server;
  TStatusTap tap;
};

TEST_P(ExchangeFailureScreenTest, OneBoxWithTheTrueMessageAndOneClose) {
  const TFailure& c = Failure();
  Serve();
  LogInSteps(script, driver, start, u"1002");
  if (c.where == EWhere::NewOrder) MakeNewOrder();
  std::size_t before = 0;
  script.WaitFor([] { return ProgressShown(); }, "the progress dialog");
  script.Do([this, &before] {
    before = driver.MessageBoxes().size();
    tap.Install();  // before the dialog's worker starts, on its first timer
  });
  // The waiter confirms whatever box comes, until he is back.
  script.WaitFor([this, &c] {
    if (driver.TopMessageBox()) driver.Answer(IDOK);
    return c.where == EWhere::LogIn ? StartInUse() : MainInUse();
  }, "the screen after the failure");
  script.Do([this, &c, &before] {
    tap.Remove();
    EXPECT_EQ(before, 0u) << "a box before the failure";
    const std::u16string told = GetString(c.message);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(BoxesSince(before), std::vector<std::u16string>{told});
    EXPECT_EQ(driver.MessageBoxes().back().caption, GetString(kTitleError));
    EXPECT_EQ(tap.Closes(), 1);
  });
  // Off and out; the new order stays for his next log-in.
  script.Do([this] {
    if (CMainDlg* main = CMainDlg::Current()) TapControl(driver, main->hwnd, CMainDlg::kLogOffButton);
  });
  script.WaitFor([this] {
    if (HWND box = driver.TopMessageBox()) driver.Answer(GetDlgItem(box, IDNO) ? IDNO : IDOK);
    return StartInUse();
  }, "the start window");
  RunToExit(script, driver, start);
}

std::string CaseName(const testing::TestParamInfo<TParam>& info) {
  return LayoutName(std::get<0>(info.param)) + "_" + kFailures[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(BothScreens, ExchangeFailureScreenTest,
                         testing::Combine(testing::Values(kNormalScreen, kHighResScreen),
                                          testing::Range(0, int(std::size(kFailures)))),
                         CaseName);

}  // namespace
