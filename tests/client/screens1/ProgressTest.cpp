// The progress dialog: a registration whose server never answers times out on the dialog's clock but the dialog
// stays until its worker has ended; an information message stops the time-out; with no dialog open the status
// functions reach nobody. The information dialog shows its text before it closes itself.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/WaiterSession.h"
#include "client/screens/InfoDlg.h"
#include "client/screens/ProgressDlg.h"
#include "client/screens/ScreenShell.h"
#include "sim/handheldserver/ScriptedServer.h"

using namespace gui;
using namespace screenstest;

namespace {

constexpr int kTransmissionErrorText = 23;  // "Data transmition error."

bool IsProgress(HWND hwnd) { return hwnd && IsWindowVisible(hwnd) && GetDlgItem(hwnd, CProgressDlg::kStatusId); }
std::u16string StatusLine(HWND hwnd) { return WindowText(GetDlgItem(hwnd, CProgressDlg::kStatusId)); }

class ProgressTest : public testing::TestWithParam<TScreenSize> {
 protected:
  ProgressTest()
      : driver(GetParam()), world(testing::UnitTest::GetInstance()->current_test_info()->name()), script(driver) {
    StartLinkMonitor(TLinkMonitorConfig{"127.0.0.1", 0, 3});  // the server counts as reachable
    server.SetFault(handheldserver::TFault::Silence);
    EXPECT_TRUE(server.Start());
    world.PointAt(server.Port());
    g_Settings.TIMES.ST = 5;  // the worker gives up on the silent server after five seconds
  }
  ~ProgressTest() override {
    server.Stop();
    StopLinkMonitor();
  }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  handheldserver::TScriptedServer server;

  // Seconds on the dialog's clock, one timer tick after the other.
  void ThenSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) script.Do([] { AdvanceManualClock(1000); });
  }
};

// The dialog's clock passes its 60 seconds while the worker still waits for the server: the status line says so,
// the time-out ends the count, and the dialog closes only once the worker has reported and ended.
TEST_P(ProgressTest, ARegistrationThatNeverHearsBackOutlastsItsTimeOutUntilItsWorkerEnds) {
  script.WaitFor([this] { return IsProgress(GetKeyTargetWindow()) && server.Connections() > 0; }, "the registration");
  script.Do([this] { SaveScreenshot(driver, GetKeyTargetWindow(), "progress-registration", GetParam()); });
  ThenSeconds(kRegistrationTimeout + 1);
  script.Do([] { EXPECT_EQ(StatusLine(GetKeyTargetWindow()), GetString(kTransmissionErrorText)); });
  ThenSeconds(1);
  script.Do([this] {
    EXPECT_TRUE(IsProgress(GetKeyTargetWindow())) << "the dialog went before its worker";
    SaveScreenshot(driver, GetKeyTargetWindow(), "progress-timed-out", GetParam());
  });
  // The worker's own report, then the end.
  script.WhileRunning([this] {
    if (driver.TopMessageBox()) driver.Answer(IDOK);
  }, "the dialog to close");
  script.Start();

  EXPECT_EQ(RunRegistrationDialog(u"1", nullptr), 0);
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(driver.Starved());
  EXPECT_TRUE(g_pSession->m_WaiterCode.empty());

  // With no dialog open the status interface reaches nobody.
  const std::size_t boxes = driver.MessageBoxes().size();
  StatusShowError(u"nobody sees this");
  StatusShowInfo(u"nor this");
  StatusSetLine(u"nor this line");
  StatusClose(0);
  EXPECT_EQ(driver.MessageBoxes().size(), boxes);
}

// An information message during a synchronisation stops the time-out: the dialog outlives its 20 seconds and ends
// with its worker.
TEST_P(ProgressTest, AnInformationMessageStopsTheTimeOut) {
  g_pSession->SetWaiterCode("1");
  std::thread informer;
  script.WaitFor([this] { return IsProgress(GetKeyTargetWindow()) && server.Connections() > 0; }, "the synchronisation");
  script.Do([&informer] { informer = std::thread([] { StatusShowInfo(u"Table 5 was moved."); }); });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the information");
  script.Do([this] {
    SaveScreenshot(driver, driver.TopMessageBox(), "progress-information", GetParam());
    driver.Answer(IDOK);
  });
  ThenSeconds(kSyncTimeout + 10);
  script.Do([] {
    EXPECT_TRUE(IsProgress(GetKeyTargetWindow()));
    EXPECT_NE(StatusLine(GetKeyTargetWindow()), GetString(kTransmissionErrorText));
  });
  script.WhileRunning([this] {
    if (driver.TopMessageBox()) driver.Answer(IDOK);
  }, "the dialog to close");
  script.Start();

  RunSyncDialog(nullptr, false);
  informer.join();
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(driver.Starved());
}

// The text is in place before the dialog's 50 ms are up, and the dialog then closes by itself.
TEST_P(ProgressTest, TheInformationDialogShowsItsTextThenCloses) {
  std::u16string shown;
  driver.Then([&] {
    HWND dialog = GetActiveWindow();
    shown = WindowText(GetDlgItem(dialog, CInfoDlg::kTextId));
    SaveScreenshot(driver, dialog, "info", GetParam());
    AdvanceManualClock(CInfoDlg::kCloseDelayMs);
  });
  ShowInfoDialog(nullptr, 115);
  EXPECT_EQ(shown, GetString(115));
  EXPECT_FALSE(driver.Starved());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgressTest, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
