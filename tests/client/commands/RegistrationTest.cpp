// The waiter's log-in and the menu check against a scripted server: what REGIS and RIGHTS send and how their
// answers are applied, the settings files, the device clock, and the menu download with its faults.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "platform/os/DeviceClock.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/HandheldPeer.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

// The registration answer of a registered waiter 1002 at the given server time, then settings lines.
std::string RegisterAnswer(const std::string& clock, const std::string& settings = "", const std::string& mode = "0") {
  // The clock text must end in a line feed, because the mode is appended straight after it: with
  // "2026\n12\n13\n21\n45\n" and mode "0", the five clock lines are followed by a line "0", then
  // the settings lines, then the closing "\r".
  return "2\n1002\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\n1\nTIME\n" + clock + mode + "\n" + settings + "\r";
}

// Seven sections, in the order of the seven TEMP files checked by the download test. The third and
// sixth are empty, and the single course section gives m_Courses one entry.
std::vector<std::string> DemoSections() {
  using modeltest::Dish;
  // Two dishes here, so a menu loaded from these sections reports ItemCount() of 2.
  return {modeltest::Menu({Dish{1001, "Soup", 'F', 0, 0, 450}, Dish{1002, "Steak", 'F', 0, 0, 1290}}),
          modeltest::Modis({{500, 0, 0, "Salt"}, {5002, 500, 0, "No salt"}}),
          "",
          "1\n1\n5\n0\n0\n5\nMains\n",
          "1\n1\n1\nAdult\n",
          "",
          "1\n1\n4\nWaiter error\n"};
}

// Every test talks to m_peer unless a case makes a peer of its own and points the client at it
// with PointAt.
class RegistrationTest : public TClientTest {
 protected:
  void SetUp() override {
    TClientTest::SetUp();
    PointAt(m_peer.Port());
    m_session->SetWaiterCode("");
    // The menu starts neither fresh nor loaded, so the first CheckMenu of a test downloads the
    // menu.
    g_bMenuFresh = 0;
    g_iMenuLoadMinutes = MENU_NEVER_LOADED;
  }
  void TearDown() override {
    // The workers are awaited before the clocks are reset, because a registration worker still
    // running sets the device clock and would undo the reset.
    m_session->WaitForWorkers();
    os::ResetDeviceClock();
    os::UseSystemClock();
    TClientTest::TearDown();
  }
  // StartRegistrationThread also starts a synchronisation, so WaitForWorkers waits for both to
  // end.
  void RegisterAndWait(const std::u16string& code) {
    m_session->StartRegistrationThread(code);
    m_session->WaitForWorkers();
  }
  THandheldPeer m_peer;
};

// The host clock is set to 9:00 and the server sends 21:45, so the device clock and the host clock
// can be checked apart.
TEST_F(RegistrationTest, ALoginTakesNameRightsSettingsAndTheServersClock) {
  os::SetNow(os::DateTime{2026, 12, 13, 9, 0, 0});
  // Over 600 characters long, to show that long settings lines are written whole; its MSGQ element
  // is what sets g_Settings.MSGQ.SMN to 3.
  const std::string longLine = "<MSGQ SMN=\"3\"/><!--" + std::string(600, 'x') + "-->";
  m_peer.Answer("REGIS", RegisterAnswer("2026\n12\n13\n21\n45\n", "<SETTINGS>\n" + longLine + "\n</SETTINGS>\n"));
  // Status 0, three rights words, then tables 12 and 14: the third word ends up in m_RightsC, and
  // the list ends up in m_RightsTables.
  m_peer.Answer("RIGHTS", "0;1048576,1024,7;12,14;");
  // A log-in always ends by starting a synchronisation: both have ended before anything is checked, so what the
  // log-in did is told apart from what the synchronisation did by order, not by timing.
  RegisterAndWait(u"1002");

  const std::vector<TPeerRequest> sent = m_peer.Requests();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, "REGIS");
  // The expected text is built with an explicit length of 7, because the literal holds a zero byte
  // that would otherwise end it.
  EXPECT_EQ(sent[0].data, std::string("71002\0\2", 7));
  EXPECT_EQ(sent[0].header.FullLength, 37);
  EXPECT_EQ(sent[0].header.CurrLength, 0);
  EXPECT_EQ(sent[1].command, "RIGHTS");
  EXPECT_EQ(sent[1].Text(), "1002");
  EXPECT_EQ(sent[2].command, "LMN325");  // the synchronisation's menu check, after the log-in

  EXPECT_EQ(m_session->m_WaiterCode, "1002");
  EXPECT_EQ(WideToUtf8String(m_session->m_WaiterName), "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD");
  EXPECT_EQ(g_bDynamicTableList, 1);
  EXPECT_EQ(g_bPaymentButton, 1);
  EXPECT_EQ(g_bPaymentAllowed, 1);
  EXPECT_EQ(m_session->m_RightsC, 7);
  EXPECT_EQ(m_session->m_RightsTables, (std::vector<std::int32_t>{12, 14}));
  // Both settings files are written whole, long lines and all.
  const std::string settings = "<SETTINGS>\n" + longLine + "\n</SETTINGS>\n";
  // One copy goes under the plain settings name and one under a name built from the waiter's code,
  // 1002.
  EXPECT_EQ(DeviceFile("Telvra/frqsettings7.xml"), settings);
  EXPECT_EQ(DeviceFile("Telvra/1002_7.xml"), settings);
  EXPECT_EQ(g_Settings.MSGQ.SMN, 3);
  // The device clock follows the server's; the host's is not touched; the code is nowhere in the registry.
  os::SystemTime device = os::GetDeviceLocalTime();
  EXPECT_EQ(device.hour, 21);
  EXPECT_EQ(device.minute, 45);
  EXPECT_EQ(os::Now().hour, 9);
  EXPECT_EQ(DeviceFile("Registry.reg").find("Sifr"), std::string::npos);
  // Only the first three status lines belong to the log-in; any later ones come from the
  // synchronisation, and the ASSERT guards the slice.
  const std::vector<std::string> lines = m_status.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"Registration", "Registration OK", Message(30)}));

  // Existing settings files are never overwritten.
  m_peer.Answer("REGIS", RegisterAnswer("2026\n12\n13\n21\n45\n", "<SETTINGS/>\n"));
  RegisterAndWait(u"1002");
  EXPECT_EQ(DeviceFile("Telvra/frqsettings7.xml"), settings);
}

// Each failing log-in must report exactly its listed error, close the dialog at least once and
// leave no connection open.
TEST_F(RegistrationTest, FailuresAreToldAndTheDialogNeverStaysOpen) {
  struct TCase {
    const char* what;
    std::function<void(THandheldPeer&)> script;
    std::vector<std::string> errors;
  };
  const std::vector<TCase> cases = {
      {"no such waiter", [](THandheldPeer& p) { p.Answer("REGIS", "0\n0000\n\nTIME\n2026\n1\n1\n1\n1\n0\n\r"); },
       {Message(71)}},
      {"another protocol",
       [](THandheldPeer& p) { p.AnswerData("REGIS", RegisterAnswer("2026\n1\n1\n1\n1\n") + '\0', 5, 157); },
       {"Data protocol 158 required"}},
      {"a refusal", [](THandheldPeer& p) { p.AnswerData("REGIS", "", 133); }, {Message(69)}},
      // Answers that were cut, echoed or garbled on the way are faulty, not an unknown waiter.
      {"a cut answer", [](THandheldPeer& p) { p.Answer("REGIS", "2\n1002\n\xD0\x98\xD0"); }, {Message(23)}},
      {"the request echoed",
       [](THandheldPeer& p) { p.AnswerData("REGIS", "71002" + std::string(1, '\0') + "\x02", 0); },
       {Message(23)}},
      {"a garbled code", [](THandheldPeer& p) { p.Answer("REGIS", "2\n10#2\nAnna\n1\nTIME\n\r"); }, {Message(23)}},
      {"a garbled status", [](THandheldPeer& p) { p.Answer("REGIS", "#\n1002\nAnna\n1\nTIME\n\r"); }, {Message(23)}},
      {"an empty status", [](THandheldPeer& p) { p.Answer("REGIS", "\n1002\nAnna\n1\nTIME\n\r"); }, {Message(23)}},
      {"a status of two digits", [](THandheldPeer& p) { p.Answer("REGIS", "12\n1002\nAnna\n1\nTIME\n\r"); },
       {Message(23)}},
      {"no answer", [](THandheldPeer& p) { p.Close("REGIS"); }, {Message(69)}},
      {"no rights answer",
       [](THandheldPeer& p) {
         // The registration itself succeeds here, but losing the RIGHTS answer still fails the
         // log-in with the same message as a lost registration answer.
         p.Answer("REGIS", RegisterAnswer("2026\n1\n1\n1\n1\n"));
         p.Close("RIGHTS");
       },
       {Message(69)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh peer per case, so the scripted answers and recorded requests of one case never reach
    // the next.
    THandheldPeer peer;
    PointAt(peer.Port());
    c.script(peer);
    // Cleared after scripting and before the log-in, so only this log-in's errors and closes are
    // counted.
    m_status.Clear();
    RegisterAndWait(u"1002");
    EXPECT_EQ(m_status.Errors(), c.errors);
    EXPECT_GE(m_status.Closes(), 1);
    EXPECT_FALSE(m_session->m_pConnection.has_value());
  }
}

// The first line must be exactly one digit: "2" registers, "0" means no such waiter, and an empty
// line, a missing line or a leading space is faulty.
TEST(RegistrationAnswer, OnlyAStatusDigitOtherThanZeroRegisters) {
  const std::pair<const char*, ERegistrationAnswer> cases[] = {
      {"2\n1002\nAnna\n1\nTIME\n\r", ERegistrationAnswer::Registered},
      {"0\n\r", ERegistrationAnswer::NoSuchWaiter},
      {"\n1002\nAnna\n1\nTIME\n\r", ERegistrationAnswer::Faulty},
      {"\n\r", ERegistrationAnswer::Faulty},
      {"\r", ERegistrationAnswer::Faulty},
      {" 2\n1002\nAnna\n\r", ERegistrationAnswer::Faulty},
  };
  for (const auto& [answer, told] : cases) {
    TRegistrationAnswer read;
    EXPECT_EQ(ReadRegistrationAnswer(answer, read), told) << answer;
    // The status text is filled in only for a registered answer; every other outcome leaves it
    // empty.
    EXPECT_EQ(read.status.empty(), told != ERegistrationAnswer::Registered) << answer;
  }
}

TEST(RightsAnswer, OnlyAWholeAnswerGivesRights) {
  std::string manyTables = "0;1,2,3;";
  // Builds "0;1,2,3;1,2,…,250;", a whole answer listing 250 tables, of which the reader keeps 200.
  for (int i = 1; i <= 250; ++i) manyTables += std::to_string(i) + (i < 250 ? "," : ";");
  struct TCase {
    const char* what;
    std::string answer;
    bool read;
    std::int32_t a, b, c;
    std::size_t tables;
  } cases[] = {
      {"rights and two tables", "0;1048576,1024,7;12,14;", true, 1048576, 1024, 7, 2},
      {"no tables", "0;1,2,3;;", true, 1, 2, 3, 0},
      {"one table", "0;-1,0,3;5;", true, -1, 0, 3, 1},
      {"250 tables, 200 kept", manyTables, true, 1, 2, 3, 200},
      {"refused", "1;ERR: Waiter was not found", false, 0, 0, 0, 0},
      {"cut in the rights", "0;1048576,10", false, 0, 0, 0, 0},
      {"cut in the tables", "0;1048576,1024,7;12,1", false, 0, 0, 0, 0},
      {"garbled rights", "0;1048576,x4,7;;", false, 0, 0, 0, 0},
      {"two rights words", "0;1,2;;", false, 0, 0, 0, 0},
      {"four rights words", "0;1,2,3,4;;", false, 0, 0, 0, 0},
      {"garbled table", "0;1,2,3;12,\x01;", false, 0, 0, 0, 0},
      {"the request echoed", "1002", false, 0, 0, 0, 0},
      {"the request of a code beginning with 0 echoed", "0102", false, 0, 0, 0, 0},
      {"empty", "", false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRightsAnswer rights;
    // A false result must leave every right at zero and the table list empty, so nothing of a cut
    // answer such as "0;1048576,10" is kept.
    ASSERT_EQ(ReadRightsAnswer(c.answer, rights), c.read);
    EXPECT_EQ(rights.a, c.a);
    EXPECT_EQ(rights.b, c.b);
    EXPECT_EQ(rights.c, c.c);
    EXPECT_EQ(rights.tables.size(), c.tables);
  }
}

// The waiter before had every right; what the next log-in's RIGHTS answer does with them, and whether he is logged in.
TEST_F(RegistrationTest, ANewLoginNeverKeepsTheRightsOfTheWaiterBefore) {
  struct TCase {
    const char* what;
    std::function<void(THandheldPeer&)> rights;
    bool loggedIn;
    std::vector<std::string> errors;  // of a log-in that fails
  };
  // A refused, garbled, cut or echoed RIGHTS answer still logs the waiter in with no rights, while
  // an error answer or a lost connection fails the log-in.
  const std::vector<TCase> cases = {
      {"refused", [](THandheldPeer& p) { p.Answer("RIGHTS", "1;ERR: Waiter was not found"); }, true, {}},
      {"garbled", [](THandheldPeer& p) { p.Answer("RIGHTS", "0;\x7f\x01,;;"); }, true, {}},
      {"cut", [](THandheldPeer& p) { p.Answer("RIGHTS", "0;1048576,10"); }, true, {}},
      {"echoed", [](THandheldPeer& p) { p.Answer("RIGHTS", "1008"); }, true, {}},
      {"an error answer", [](THandheldPeer& p) { p.AnswerData("RIGHTS", "1008", 133); }, false, {Message(69)}},
      {"lost", [](THandheldPeer& p) { p.Close("RIGHTS"); }, false, {Message(69)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    THandheldPeer before;
    PointAt(before.Port());
    // The first waiter logs in with every right, and the ASSERT confirms the starting state that
    // the next log-in must clear.
    before.Answer("REGIS", RegisterAnswer("2026\n1\n1\n1\n1\n"));
    before.Answer("RIGHTS", "0;1048576,1024,7;12,14;");
    RegisterAndWait(u"1002");
    ASSERT_EQ(g_bPaymentAllowed, 1);

    THandheldPeer next;
    PointAt(next.Port());
    // Status "1" registers as well, since any non-zero digit does.
    next.Answer("REGIS", "1\n1008\nAnna\n1\nTIME\n2026\n1\n1\n1\n1\n0\n\r");
    c.rights(next);
    m_status.Clear();
    RegisterAndWait(u"1008");
    // Exactly one RIGHTS request: a bad answer is not asked again.
    EXPECT_EQ(next.Requests("RIGHTS").size(), 1u);
    // Whatever the answer, the previous waiter's rights and tables are gone and payment is not
    // allowed.
    EXPECT_EQ(m_session->m_RightsA, 0);
    EXPECT_EQ(m_session->m_RightsB, 0);
    EXPECT_EQ(m_session->m_RightsC, 0);
    EXPECT_TRUE(m_session->m_RightsTables.empty());
    EXPECT_EQ(g_bPaymentAllowed, 0);
    EXPECT_EQ(m_session->m_WaiterCode, c.loggedIn ? "1008" : "");
    // A log-in goes on to its synchronisation (whose menu request this server does not answer).
    EXPECT_EQ(next.Requests("LMN325").size(), c.loggedIn ? 1u : 0u);
    if (!c.loggedIn) {
      EXPECT_EQ(m_status.Errors(), c.errors);
    }
  }
}

TEST_F(RegistrationTest, TheMenuIsDownloadedIntoTheLocalFilesWhenItIsNotFresh) {
  // The waiter code matters here because it travels in the request header, as checked by
  // DatagramWaiterNum.
  m_session->SetWaiterCode("1002");
  const std::vector<std::string> sections = DemoSections();
  m_peer.AnswerData("LMN325", MenuPacket(sections));
  ASSERT_EQ(m_session->m_pExchange->CheckMenu(), 1);
  const char* files[] = {"MENU7.TXT", "MODI7.TXT", "MODSC7.TXT", "COURCES7.TXT", "GUESTTYPES7.TXT", "ORDERTYPES7.TXT",
                         "ORDERVOIDS7.TXT"};
  // Each section is written to its file byte for byte.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(DeviceFile(std::string("TEMP/") + files[i]), sections[i]) << files[i];
  EXPECT_EQ(m_session->m_pMenu->ItemCount(), 2);
  ASSERT_EQ(m_session->m_Courses.size(), 1u);
  const TPeerRequest request = m_peer.Requests("LMN325").at(0);
  EXPECT_EQ(request.header.FullLength, 30);
  EXPECT_EQ(request.header.CurrLength, 30);
  EXPECT_EQ(request.header.Seq, 5);
  EXPECT_EQ(DatagramWaiterNum(request.header), "1002");

  // Fresh for the same waiter: no download. Another waiter on the device gets his own menu.
  g_Settings.MENU.Cash = 1;
  ASSERT_EQ(m_session->m_pExchange->CheckMenu(), 1);
  EXPECT_EQ(m_peer.Requests("LMN325").size(), 1u);
  m_session->SetWaiterCode("1008");
  ASSERT_EQ(m_session->m_pExchange->CheckMenu(), 1);
  EXPECT_EQ(m_peer.Requests("LMN325").size(), 2u);
}

TEST_F(RegistrationTest, AMenuAnswerThatIsNoMenuIsAFailureAndTheNextCheckTriesAgain) {
  m_session->SetWaiterCode("1002");
  // MENU.Cash is set, as it is for the reuse case of the download test.
  g_Settings.MENU.Cash = 1;
  std::string tooShort = MenuPacket(DemoSections());
  // Cutting off 10 bytes makes the section lengths promise more than arrived, which is reported as
  // Message(23).
  tooShort.resize(tooShort.size() - 10);
  // The packet arrives whole, but its first section cannot be read as a menu.
  std::string unreadable = MenuPacket({"garbage\n\x01\r", "", "", "", "", "", ""});
  // Each failure is told once, with its own reason, and closes the dialog once.
  struct TCase {
    const char* what;
    std::function<void(THandheldPeer&)> script;
    int message;
  } cases[] = {
      {"the server's no-menu answer: its request back", [](THandheldPeer& p) { p.AnswerData("LMN325", ""); }, 69},
      {"the error bit", [](THandheldPeer& p) { p.AnswerData("LMN325", "", 0x85); }, 69},
      {"sections longer than what arrived", [&](THandheldPeer& p) { p.AnswerData("LMN325", tooShort); }, 23},
      // The menu's reader names the file it could not read.
      {"a menu that cannot be read", [&](THandheldPeer& p) { p.AnswerData("LMN325", unreadable); }, 79},
      {"no answer", [](THandheldPeer& p) { p.Close("LMN325"); }, 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    THandheldPeer peer;
    PointAt(peer.Port());
    c.script(peer);
    m_status.Clear();
    // Freshness is set before each case, so the failing check can be seen to clear it.
    g_bMenuFresh = 1;
    // Each failure makes CheckMenu return 0 and records SYNC_RESULT_MENU_FAILED.
    EXPECT_EQ(m_session->m_pExchange->CheckMenu(), 0);
    EXPECT_EQ(m_session->LastSyncResult(), SYNC_RESULT_MENU_FAILED);
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(c.message)});
    EXPECT_EQ(m_status.Closes(), 1);
    EXPECT_EQ(g_bMenuFresh, 0);
  }
  // The next check downloads again, and a good menu is taken.
  PointAt(m_peer.Port());
  m_peer.AnswerData("LMN325", MenuPacket(DemoSections()));
  EXPECT_EQ(m_session->m_pExchange->CheckMenu(), 1);
  EXPECT_EQ(m_session->m_pMenu->ItemCount(), 2);
}

// At log-in, the synchronisation's menu check fails with one box that names its reason, and the dialog closes once.
TEST_F(RegistrationTest, ALoginWhoseMenuCannotBeReadTellsItsReasonOnce) {
  std::string cut = MenuPacket(DemoSections());
  cut.resize(cut.size() - 10);
  m_peer.Answer("REGIS", RegisterAnswer("2026\n12\n13\n21\n45\n"));
  // All rights zero and no tables, so the only fault in this log-in is the cut menu.
  m_peer.Answer("RIGHTS", "0;0,0,0;;");
  m_peer.AnswerData("LMN325", cut);
  m_status.Clear();
  RegisterAndWait(u"1002");
  // The log-in stands even though the synchronisation that follows fails on the menu.
  EXPECT_EQ(m_session->m_WaiterCode, "1002");
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(23)});
  EXPECT_EQ(m_status.Closes(), 1);
  EXPECT_EQ(m_session->LastSyncResult(), SYNC_RESULT_MENU_FAILED);
}

// A progress dialog that notes, each time it is closed, whether the synchronisation worker was still running.
class TClosingDialog : public TStatusRecord {
 public:
  // Close checks Running() at the moment it is called; the flag is atomic so that a write from
  // whichever thread calls Close is seen by the test's read without a data race.
  void Close(int code) override {
    if (g_pSession->m_pExchange->Running()) closedWhileRunning = true;
    TStatusRecord::Close(code);
  }
  std::atomic<bool> closedWhileRunning{false};
};

TEST_F(RegistrationTest, TheProgressDialogClosesOnlyAfterTheWorkerHasEnded) {
  m_session->SetWaiterCode("1002");
  for (const char* second : {"", "error"}) {
    SCOPED_TRACE(second);
    THandheldPeer peer;
    PointAt(peer.Port());
    peer.AnswerData("LMN325", MenuPacket(DemoSections()));
    // Two SYNC answers are queued for the two passes; in the "error" case the second one carries
    // the error flag 0x85.
    peer.AnswerData("SYNC", TSyncAnswer().Text());
    if (std::string(second) == "error") peer.AnswerData("SYNC", "", 0x85);
    else peer.AnswerData("SYNC", TSyncAnswer().Text());
    TClosingDialog dialog;
    // The status sink is pointed at the dialog only while this sync runs.
    SetStatusSink(&dialog);
    m_session->StartSyncThread(false);
    m_session->m_pExchange->Wait();
    // The sink is restored before the local dialog is destroyed at the end of the loop body.
    SetStatusSink(&m_status);
    EXPECT_GE(dialog.Closes(), 1);
    EXPECT_FALSE(dialog.closedWhileRunning);
    EXPECT_FALSE(m_session->m_pExchange->Running());
  }
}

TEST(MenuFreshness, MinutesSinceTheLoadCountAcrossMidnight) {
  // The first argument is the minute of the load and the second is now: a load at 23:50 (1430)
  // read at 00:10 (10) gives 1440 − 1430 + 10 = 20.
  EXPECT_EQ(MinutesSinceMenuLoad(23 * 60 + 50, 10), 20);
  EXPECT_EQ(MinutesSinceMenuLoad(600, 630), 30);
  EXPECT_EQ(MinutesSinceMenuLoad(600, 600), 0);
}

}  // namespace
}  // namespace commandstest
