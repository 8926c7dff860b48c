// A waiter's file of unsent work damaged while the handheld was off, met at his log-in on either screen: the file
// is kept aside, the waiter sees one box that says so and names his tables, a second log-in shows nothing, and
// where the earlier copy is good its unsent steak reaches the server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Registration.h"
#include "client/core/UnsentWork.h"
#include "client/core/WaiterSession.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/StartDlg.h"
#include "common/Datagram.h"
#include "platform/os/WideFormat.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/TestNames.h"
#include "tests/client/commands/SyncTestSupport.h"

using namespace gui;
using namespace screenstest;

namespace {

// Each probe the factory makes is given this flag, which nothing changes, so the link reads as up
// for the whole test.
const std::atomic<bool> g_linkUp{true};

// How the file is found at log-in.
struct TFound {
  const char* name;
  // Takes the newest copy's encoded text and returns the damaged text that is written as the
  // waiter's file.
  std::function<std::string(const std::string&)> damage;
  bool earlier;        // its earlier copy is good
  // An empty string selects the box text that names no tables, which the check in the test picks
  // by testing the first character.
  const char* tables;  // the tables the box names, "" for none
};

// Keeps the first half, rounded down: 200 bytes leave 100.
std::string Cut(const std::string& text) { return text.substr(0, text.size() / 2); }
std::string OneByte(std::string text) {
  // The last match is the fries line, because it was appended after the table's other lines. The
  // +1 skips the leading space, so its quantity 1000 becomes 9000 and the rest of the text keeps
  // its length.
  text[text.rfind(" 1000 100 ") + 1] = '9';  // the fries' quantity 1 made 9
  return text;
}
std::string Emptied(const std::string&) { return ""; }
// Produces text that still decodes, by decoding, applying the change and encoding again. A failed
// decode is recorded but does not stop the case.
std::string Rewritten(const std::string& text, const std::function<void(TUnsentWork&)>& change) {
  TUnsentWork work;
  EXPECT_TRUE(DecodeUnsentWork(text, work));
  change(work);
  return EncodeUnsentWork(work);
}
std::string Anothers(const std::string& text) {
  // A waiter other than the 1002 who logs in.
  return Rewritten(text, [](TUnsentWork& w) { w.waiter = "1003"; });
}
std::string OutOfRange(const std::string& text) {
  return Rewritten(text, [](TUnsentWork& w) { w.tables[0].lines[2].quantity = -1000; });
}

// Indexed by the second test parameter. Only the case with a good earlier copy expects the steak
// to reach the server.
const TFound kFound[] = {
    {"cut_short", Cut, false, "Table 5"},
    {"one_byte_changed_earlier_copy_good", OneByte, true, "Table 5"},
    {"emptied", Emptied, false, ""},
    {"another_waiters", Anothers, false, ""},
    {"a_value_out_of_range", OutOfRange, false, "Table 5"},
};

using TParam = std::tuple<TScreenSize, int>;

class UnsentWorkScreenTest : public testing::TestWithParam<TParam> {
 protected:
  // Before any window opens, the world takes the running test's name and the script is bound to
  // the driver.
  UnsentWorkScreenTest()
      : driver(std::get<0>(GetParam())),
        world(testing::UnitTest::GetInstance()->current_test_info()->name()),
        script(driver) {
    SetLinkProbeFactory([](std::uint16_t) { return std::make_unique<TTestLinkProbe>(g_linkUp); });
    g_Settings.Plan.Use = 0;
    g_Settings.PlanNR.Use = 0;
    // 24 * 60 = 1440 minutes, so no timed synchronisation starts during the test.
    g_Settings.TIMES.Sync = 24 * 60;  // no periodic synchronisation meanwhile
    g_bMenuFresh = 0;
    g_iMenuLoadMinutes = MENU_NEVER_LOADED;
  }
  ~UnsentWorkScreenTest() override {
    // The server is stopped before the probe factory is cleared.
    server.Stop();
    SetLinkProbeFactory(nullptr);
  }
  const TFound& Found() const { return kFound[std::get<1>(GetParam())]; }
  std::filesystem::path Telvra() const { return world.Root() / "Telvra"; }

  // The waiter's work as the handheld kept it: the earlier copy with table 5's steak unsent, the newest with a
  // fries added. Returns the newest copy's text.
  std::string KeepWork() {
    CTableList tables;
    // The steak 1002 is held unsent, and 1001 as already sent.
    CTableOrder& t = commandstest::HoldTable(tables, 0, u"Table 5", 1, {{1001, true}, {1002, false}});
    TUnsentWork work{"1002", {t}, {}, {}};
    // Encoded before the fries are added, so this is the earlier copy.
    const std::string earlier = EncodeUnsentWork(work);
    COrderItem fries;
    fries.menuId = 1183;
    fries.quantity = 1000;
    fries.price = 100;
    fries.seat = 1;
    fries.sum = 1;
    work.tables[0].lines.push_back(fries);
    // The earlier copy is only written as a file for the case that calls it good.
    if (Found().earlier) std::ofstream(Telvra() / "UNSENT7_1002.OLD", std::ios::binary) << earlier;
    return EncodeUnsentWork(work);
  }
  void Serve() {
    const std::vector<std::string> menu = commandstest::SmallMenu();
    // One registration reply is queued for each of the test's two log-ins.
    for (int i = 0; i < 2; ++i) server.QueueReplyText("REGIS", "1\n1002\nAnna\n1\n\r");
    server.SetReplyText("RIGHTS", "0;0,0,0;;");
    server.SetReplyText("LMN325", commandstest::MenuPacket({menu[0], menu[1], menu[2], "", "", "", ""}));
    commandstest::TSyncAnswer soup, both;
    soup.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).EndTable();
    // The queued SYNC answers are served in order: the first knows only 1001, and the second also
    // holds 1002.
    both.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).Line("d", 1002, 0, 1000, 450).EndTable();
    server.QueueReplyText("SYNC", soup.Text());
    server.QueueReplyText("SYNC", both.Text());
    ASSERT_TRUE(server.Start());
    // The world is pointed at the server only after Start, once its port is known.
    world.PointAt(server.Port());
  }

  HWND Screen() const { return GetKeyTargetWindow(); }
  bool MainInUse() const {
    CMainDlg* main = CMainDlg::Current();
    // True only when the main dialog is visible, takes the keys and has no message box on top of
    // it.
    return main && IsWindowVisible(main->hwnd) && Screen() == main->hwnd && !driver.TopMessageBox();
  }
  void LogIn() { LogInSteps(script, driver, start, u"1002"); }
  void LogOff() {
    script.WaitFor([this] { return MainInUse(); }, "the main screen");
    script.Do([this] { TapControl(driver, CMainDlg::Current()->hwnd, CMainDlg::kLogOffButton); });
    // Log-off counts as finished only once the start window takes the keys and no main dialog
    // remains.
    script.WaitFor([this] { return IsWindowVisible(start.hwnd) && Screen() == start.hwnd && !CMainDlg::Current(); },
                   "the start window after log-off");
  }
  // The SYNC payloads that reached the server, in short.
  std::vector<std::vector<std::string>> Passes() const {
    std::vector<std::vector<std::string>> passes;
    for (const std::vector<char>& bytes : server.Requests()) {
      TDatagramHeader header{};
      // Requests shorter than a header cannot be read and are skipped.
      if (bytes.size() < sizeof header) continue;
      std::memcpy(&header, bytes.data(), sizeof header);
      if (DatagramCommand(header) != "SYNC") continue;
      // The declared length is clamped to the bytes received. The payload runs from the header's
      // end to there.
      const std::size_t end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(header.FullLength));
      passes.push_back(commandstest::PayloadSummary(
          std::string(bytes.data() + DATAGRAM_HEADER_SIZE, end - DATAGRAM_HEADER_SIZE)));
    }
    return passes;
  }
  std::string KeptAs() const {
    for (const auto& entry : std::filesystem::directory_iterator(Telvra()))
      if (entry.path().filename().string().rfind("UNSENT7_1002.BAD-", 0) == 0) return entry.path().filename();
    return {};
  }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  CStartDlg start;
  handheldserver::TScriptedServer server;
};

TEST_P(UnsentWorkScreenTest, ADamagedFileIsKeptAsideAndToldOnce) {
  const TFound& c = Found();
  // The newest copy, damaged as the case says, becomes the file the log-in finds.
  const std::string found = c.damage(KeepWork());
  std::ofstream(Telvra() / "UNSENT7_1002.TXT", std::ios::binary) << found;
  Serve();

  LogIn();
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the box about the file");
  script.Do([this, &c, &found] {
    const std::string keptAs = KeptAs();
    ASSERT_FALSE(keptAs.empty()) << "kept aside by the time the waiter is told";
    std::ifstream in(Telvra() / keptAs, std::ios::binary);
    // The kept file must match the found text byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), found) << "kept as it was found";
    const std::u16string file = u"UNSENT7_1002.TXT", aside = Utf8ToWideString(keptAs);
    // When the case names tables, the box text includes them along with the file and its kept
    // name. The earlier-copy case uses its own text.
    const std::u16string told =
        *c.tables ? os::WFormat(GetString(c.earlier ? kTextUnsentEarlierTaken : kTextUnsentUnreadableTables), file,
                                aside, Utf8ToWideString(c.tables))
                  : os::WFormat(GetString(kTextUnsentUnreadable), file, aside);
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.MessageBoxes().back().caption, GetString(kTitleMessage));
    EXPECT_EQ(driver.MessageBoxes().back().text, told);
    SaveScreenshot(driver, driver.TopMessageBox(), std::string("unsent-unreadable-") + c.name,
                   std::get<0>(GetParam()));
    // Answering OK lets the log-in go on to the main screen.
    driver.Answer(IDOK);
  });
  LogOff();
  script.Do([this, &c] {
    const std::vector<std::vector<std::string>> passes = Passes();
    // Two passes are expected. The second holds the unsent steak only when the earlier copy was
    // good, and the fries never reach the server.
    ASSERT_EQ(passes.size(), 2u);
    // The earlier copy's steak goes once; the fries of the copy that could not be read are the waiter's to check.
    EXPECT_EQ(passes[1], c.earlier ? std::vector<std::string>{"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"}
                                   : std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(Telvra() / "UNSENT7_1002.TXT")) << "nothing is left unconfirmed";
  });
  // The next log-in has nothing to tell, and the copy kept aside stays.
  LogIn();
  LogOff();
  script.Do([this] {
    // The count covers both log-ins, so the second one added no box.
    EXPECT_EQ(driver.MessageBoxes().size(), 1u) << "told once";
    EXPECT_FALSE(KeptAs().empty());
  });
  // Closes the start window and ends the script.
  RunToExit(script, driver, start);
}

std::string CaseName(const testing::TestParamInfo<TParam>& info) {
  // Joins the layout's name and the case's name with an underscore, as in the layout name followed
  // by "_cut_short".
  return LayoutName(std::get<0>(info.param)) + "_" + kFound[std::get<1>(info.param)].name;
}

// Two layouts times five cases give ten instances.
INSTANTIATE_TEST_SUITE_P(BothScreens, UnsentWorkScreenTest,
                         testing::Combine(testing::Values(kNormalScreen, kHighResScreen),
                                          testing::Range(0, int(std::size(kFound)))),
                         CaseName);

}  // namespace
