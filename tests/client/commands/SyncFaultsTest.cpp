// The bill exchange and order creation against a server that fails the way networks and servers fail: answers cut
// short, echoed back, garbled, lost or late, in either pass. No unsent line is lost, none is saved twice, and the
// waiter is told once why.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "client/core/Commands.h"
#include "client/core/Registration.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/UnsentWork.h"
#include "common/Datagram.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/WideFormat.h"
#include "tests/TestNames.h"
#include "tests/client/commands/ScriptedServerTest.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

using handheldserver::TFault;
using handheldserver::TScriptedServer;

// ---- the answer's shapes ----

struct TShapeCase {
  const char* what;
  std::string data;
  bool good;
  std::vector<std::string> tables;  // "visit/order name" of the TABL records read
};

std::string Garbled(std::string text) {
  for (std::size_t i = 0; i < text.size(); i += 5) text[i] = static_cast<char>(text[i] ^ 0x5A);
  return text;
}

TEST(SyncAnswerShapes, OnlyAWholeWellFormedAnswerIsTheServersView) {
  const std::string full = TSyncAnswer()
                               .Table("Table 5", 6, 10, 20, 2, true)
                               .Labels("Ann|Bob|")
                               .Closed("01")
                               .Line("d", 1001, 0, 1000, 450)
                               .Line("m", 5002, 1001, 1000, 50)
                               .EndTable()
                               .Table("Table 6", 6, 11, 21, 1)
                               .EndTable()
                               .Text();
  const std::string head = TSyncAnswer().Text().substr(0, TSyncAnswer().Text().find('\r') + 1);
  const std::string request = "TAKE CHECK\n1002\nTable 5\n10\n20\n2\n1\n167791103\n0\n0\n0\n0\n\r"
                              "1\nd\n1002\n0\n1000\n0\n1290\n1\n0\nNONE\n\r$\n\r";
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = full;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::string> both = {"10/20 Table 5", "11/21 Table 6"};
  std::vector<TShapeCase> cases = {
      {"a whole answer", full, true, both},
      {"no open orders: the head and the end record", TSyncAnswer().Text(), true, {}},
      {"bytes after the end record are not read", full + std::string("\0garbage", 8), true, both},
      {"a record out of its turn is passed over",
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Raw({"EOTB", "NUML", "40"}).EndTable().Text(), true,
       {"10/20 Table 5"}},
      {"an empty answer (the first pass echoed back)", "", false, {}},
      {"the second pass echoed back", request, false, {}},
      {"cut inside a record", full.substr(0, full.size() / 2), false, {}},
      {"cut after a table, before the end record", full.substr(0, full.rfind("$\n")), false, {}},
      {"cut inside a table, its end record gone",
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).Text(), false, {}},
      {"garbled", Garbled(full), false, {}},
      {"no head record", full.substr(head.size()), false, {}},
      {"a counted record missing", replaced("$\nNUML\n8\n", "$\nNUML\n9\n"), false, {}},
      {"a number that is none", replaced("\n10\n20\n6\n", "\n1x\n20\n6\n"), false, {}},
      {"a record without its last line feed", replaced("EOTB\nNUML\n7\n\r", "EOTB\nNUML\n7\r"), false, {}},
      {"a record of no known kind", replaced("LBLS\n", "LBLZ\n"), false, {}},
      {"a line outside its table", TSyncAnswer().Line("d", 1001, 0, 1000, 450).Text(), false, {}},
      {"labels outside a table", replaced("EOTB\nNUML\n7\n\r", "EOTB\nNUML\n7\n\rLBLS\nX|\n\r"), false, {}},
      {"a zero byte inside a record", replaced("Ann|", std::string("An\0|", 4)), false, {}},
      {"a record longer than any the server writes", replaced("Ann|", std::string(600, 'A') + "|"), false, {}},
      {"a table begun inside a table",
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Table("Table 6", 6, 11, 21, 1).EndTable().Text(), false, {}},
      {"the server's error text", "ERR:Kitchen printer is offline", false, {}},
  };
  for (const TShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TSyncAnswerCheck answer = CheckSyncAnswer(c.data);
    EXPECT_EQ(answer.good, c.good) << answer.fault;
    if (!answer.good) {
      EXPECT_FALSE(answer.fault.empty());
      continue;
    }
    std::vector<std::string> tables;
    for (const TSyncAnswerTable& t : answer.tables)
      tables.push_back(std::to_string(t.visit) + "/" + std::to_string(t.order) + " " + t.name);
    EXPECT_EQ(tables, c.tables);
    EXPECT_EQ(answer.records.back().substr(0, 2), "$\n") << "the records end with the end record";
  }
}

// ---- exchanges with a failing server ----

// What the main screen gets back when it asks for a new order of table 7 for two guests.
struct TNewOrder {
  int made = 0;
  std::int32_t visit = 0;
  std::int32_t order = 0;
  std::string name;
  std::string error;
  PriceList dishes;
};

class SyncFaultsTest : public TScriptedServerTest {
 public:
  void SetUp() override {
    TScriptedServerTest::SetUp();
    WriteMenu();
    ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
    g_bDynamicTableList = 0;
    g_bExportMode = 0;
    g_Settings.TIMES.ST = 2;  // a late answer is given up after two seconds
  }
  void TearDown() override {
    m_session->WaitForWorkers();
    // A log-in follows the server's clock.
    os::ResetDeviceClock();
    g_Settings.MMPRCS.TC.clear();
    TScriptedServerTest::TearDown();
  }
  CTableOrder& Hold(int slot, const std::u16string& name, int state, std::vector<std::pair<int, bool>> dishes) {
    return HoldTable(*m_session->m_pTables, slot, name, state, dishes);
  }
  // The payloads of the SYNC passes in short (see PayloadSummary).
  std::vector<std::vector<std::string>> Passes() const {
    std::vector<std::vector<std::string>> passes;
    for (const std::string& payload : Sent("SYNC")) passes.push_back(PayloadSummary(payload));
    return passes;
  }
  std::vector<std::string> Tables() const { return Summary(*m_session->m_pTables); }
  TNewOrder CreateTable7() {
    TNewOrder answer;
    PriceList modifiers;
    answer.made = m_session->CreateOrder("Table 7", 2, "1|2|", answer.visit, answer.order, answer.name, answer.error,
                                         answer.dishes, modifiers);
    return answer;
  }
  // A session of its own, nothing remembered from the last case.
  void NewSession() {
    g_pSession = nullptr;
    m_session = std::make_unique<CWaiterSession>();
    m_session->SetWaiterCode("1002");
    g_pSession = m_session.get();
    ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
  }
  // The program stopped (a flat battery) and started again: nothing of the session is left but the device's files.
  void Restart() {
    g_pSession = nullptr;
    m_session = std::make_unique<CWaiterSession>();
    g_pSession = m_session.get();
    g_bMenuFresh = 0;
    g_iMenuLoadMinutes = MENU_NEVER_LOADED;
    m_status.Clear();
  }
  // A server that logs `code` in (REGIS, RIGHTS, the menu) and answers the synchronisation that follows with
  // `views` in turn.
  TScriptedServer& ServeLogIn(const std::vector<std::string>& codes, const std::vector<std::string>& views,
                              const std::function<void(TScriptedServer&)>& more = nullptr) {
    return Serve([&](TScriptedServer& s) {
      for (const std::string& code : codes) s.QueueReplyText("REGIS", "1\n" + code + "\nAnna\n1\n\r");
      s.SetReplyText("RIGHTS", "0;0,0,0;;");
      s.SetReplyText("LMN325", MenuPacket({SmallMenu()[0], SmallMenu()[1], SmallMenu()[2], "", "", "", ""}));
      for (const std::string& view : views) s.QueueReplyText("SYNC", view);
      if (more) more(s);
    });
  }
  // The waiter logs in: the registration and the synchronisation it starts, both ended.
  void LogIn(const std::string& code) {
    m_session->StartRegistrationThread(Utf8ToWideString(code));
    m_session->WaitForWorkers();
  }
  bool WorkFileOf(const std::string& code) const { return DeviceFileExists("Telvra/UNSENT7_" + code + ".TXT"); }
  void Retry() {
    m_status.Clear();
  }
};

// The server's view: a soup on tables 5 and 6, and on table 5 the steak too when it holds it.
std::string ServerView(bool steak) {
  TSyncAnswer view;
  view.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450);
  if (steak) view.Line("d", 1002, 0, 1000, 450);
  return view.EndTable().Table("Table 6", 6, 11, 21, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text();
}

// What table 5's waiter is shown when `lines` of a lost save are found on the server: nothing unless `told`.
std::vector<std::string> TakenAsSaved(bool told, const std::string& lines) {
  if (!told) return {};
  return {"The answer to a save of table Table 5 was lost. These lines are on the server and were taken as saved: " +
          lines + ". Please check the bill."};
}

// The ways an answer fails and the one box the waiter sees for each, in either pass.
struct TAnswerFault {
  const char* name;
  TFault fault;
  int message;
};

struct TFaultCase {
  std::string name;
  TAnswerFault answer;
  int pass;  // the pass whose answer fails
};

std::vector<TFaultCase> FaultCases() {
  const TAnswerFault faults[] = {
      {"answer cut short", TFault::CutText, 23},
      {"echoed back", TFault::Echo, 23},
      {"answer garbled", TFault::Garbled, 23},
      {"answer lost", TFault::Close, MSG_NOT_SENT},
      {"answer late, after the handheld gave up", TFault::Late, MSG_NOT_SENT},
      {"refused for its address's share", TFault::NoCom, kTextServerRefused},
  };
  std::vector<TFaultCase> cases;
  for (const int pass : {1, 2}) {
    for (const TAnswerFault& f : faults)
      cases.push_back({std::string(pass == 1 ? "first pass, " : "second pass, ") + f.name, f, pass});
  }
  return cases;
}

class SyncAnswerFaultTest : public SyncFaultsTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(SyncAnswerFaultTest, KeepsEveryUnsentLineForTheNextExchange) {
  const TFaultCase& c = GetParam();
  const std::vector<std::string> withSteak = {"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000", "Table 6 $ stored1:"};
  Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
  Hold(1, u"Table 6", 2, {{1001, true}});
  const std::vector<std::string> before = Tables();
  Serve([&](TScriptedServer& s) {
    s.QueueReplyText("SYNC", ServerView(false));
    s.QueueReplyText("SYNC", ServerView(true));
    s.SetCommandFault("SYNC", c.answer.fault, c.pass);
  });
  EXPECT_EQ(m_session->SyncTables(), 0);
  EXPECT_EQ(Tables(), before) << "the server's view is not taken, nothing the waiter entered is lost";
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(c.answer.message)});
  std::vector<std::vector<std::string>> reached = {{}};
  if (c.pass == 2) reached.push_back(withSteak);
  EXPECT_EQ(Passes(), reached);

  // The next exchange, answered, sends the steak (the server's view shows it does not hold it).
  Retry();
  Serve([&](TScriptedServer& s) {
    s.QueueReplyText("SYNC", ServerView(false));
    s.QueueReplyText("SYNC", ServerView(true));
  });
  EXPECT_EQ(m_session->SyncTables(), 1);
  EXPECT_EQ(Passes(), (std::vector<std::vector<std::string>>{{}, withSteak}));
  EXPECT_EQ(Tables(), (std::vector<std::string>{"Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450",
                                                "Table 6 2/2/1: d1001 'Soup' 1000x450"}));
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncAnswerFaultTest, ::testing::ValuesIn(FaultCases()), testnames::ByName{});

struct TLearnCase {
  const char* what;
  std::vector<std::pair<int, int>> serverLines;  // (dish, quantity) the server lists for the table after the soup
  std::function<void(CTableOrder&)> meanwhile;   // what the waiter does before the next exchange
  std::vector<std::string> resent;               // the next second pass's payload
};

TEST_F(SyncFaultsTest, LinesOfAnUnansweredSecondPassAreLearnedFromTheNextAnswerBeforeAnyIsSentAgain) {
  COrderItem course;
  course.kind = kItemSeparator;
  course.menuId = 7;
  COrderItem fries;
  fries.menuId = 1183;
  fries.quantity = 1000;
  fries.seat = 1;
  const std::vector<TLearnCase> cases = {
      {"the server holds all of them", {{1002, 1000}, {1001, 1000}}, nullptr, {"Table 5 $ stored3:"}},
      {"the server holds the first course",
       {{1002, 1000}},
       nullptr,
       {"Table 5 0 stored2: d1001s@1q1000 d1002s@1q1000 l7@0q0 d1001@1q1000"}},
      {"the server holds none", {}, nullptr, {"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000 l7@0q0 d1001@1q1000"}},
      {"a line the waiter added meanwhile is sent alone",
       {{1002, 1000}, {1001, 1000}},
       [&](CTableOrder& t) { t.lines.push_back(fries); },
       {"Table 5 0 stored3: d1001s@1q1000 d1002s@1q1000 d1001s@1q1000 d1183@1q1000"}},
  };
  for (const TLearnCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewSession();
    Retry();
    CTableOrder& t = Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
    t.lines.push_back(course);
    t.lines.push_back(t.lines[0]);
    t.lines.back().sent = 0;
    const std::string soup = TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text();
    Serve([&](TScriptedServer& s) {
      s.SetReplyText("SYNC", soup);
      s.SetCommandFault("SYNC", TFault::Late, 2);
    });
    EXPECT_EQ(m_session->SyncTables(), 0);
    ASSERT_EQ(Passes().size(), 2u);
    EXPECT_EQ(Passes()[1],
              std::vector<std::string>{"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000 l7@0q0 d1001@1q1000"});
    if (c.meanwhile) c.meanwhile(*m_session->m_pTables->At(0));

    Retry();
    TSyncAnswer view;
    view.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450);
    for (auto [dish, quantity] : c.serverLines) view.Line("d", dish, 0, quantity, 450);
    const std::string viewText = view.EndTable().Text();
    Serve([&](TScriptedServer& s) { s.SetReplyText("SYNC", viewText); });
    EXPECT_EQ(m_session->SyncTables(), 1);
    ASSERT_EQ(Passes().size(), 2u);
    EXPECT_EQ(Passes()[1], c.resent);
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  }
}

TEST_F(SyncFaultsTest, ALostConnectionIsReportedOnceInOneSynchronisation) {
  // A price request that failed lets the synchronisation go on; its own failure is the same lost connection.
  Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
  TScriptedServer& server = Serve([](TScriptedServer&) {});
  server.Stop();
  PriceList dishes, modifiers;
  // Both steps in one run, as the worker runs them.
  TStatusRun run;
  EXPECT_EQ(m_session->RequestPrices("7", dishes, modifiers), 0);
  EXPECT_EQ(m_session->SyncTables(), 0);
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(MSG_NOT_SENT)});
  EXPECT_EQ(Tables().size(), 1u);
}

// ---- order creation ----

class SyncNewOrderTest : public SyncFaultsTest, public ::testing::WithParamInterface<TAnswerFault> {};

TEST_P(SyncNewOrderTest, AnOrderWhoseAnswerNeverCameIsTakenFromTheServerOnTheRetry) {
  Hold(0, u"Table 5", 2, {{1001, true}});
  Serve([&](TScriptedServer& s) {
    s.SetReplyText("NEWORD", "0;55;66;Table 7;1;1001;450;0;");
    s.SetCommandFault("NEWORD", GetParam().fault, 1);
    // The server lists the order it made, besides one the handheld holds.
    s.SetReplyText("SYNC", TSyncAnswer()
                               .Table("Table 5", 6, 10, 20, 2)
                               .EndTable()
                               .Table("Table 7", 6, 55, 66, 2)
                               .EndTable()
                               .Text());
  });
  const TNewOrder unanswered = CreateTable7();
  EXPECT_EQ(unanswered.made, 0);
  EXPECT_EQ(unanswered.error, Message(GetParam().message)) << "the main screen's box names the reason";

  const TNewOrder retried = CreateTable7();
  EXPECT_EQ(retried.made, 1);
  EXPECT_EQ(retried.visit, 55);
  EXPECT_EQ(retried.order, 66);
  EXPECT_EQ(retried.name, "Table 7");
  EXPECT_TRUE(retried.dishes.empty()) << "the main screen fetches the prices of an order it did not create";
  EXPECT_EQ(Sent("NEWORD").size(), 1u) << "no second order is made";
  EXPECT_EQ(Sent("SYNC"), std::vector<std::string>{""}) << "the server's view is asked with an empty exchange";

  // A later new order of that table is made as usual.
  EXPECT_EQ(CreateTable7().made, 1);
  EXPECT_EQ(Sent("NEWORD").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncNewOrderTest,
                         ::testing::Values(TAnswerFault{"answer lost", TFault::Close, MSG_NO_ANSWER},
                                           TAnswerFault{"answer late, after the handheld gave up", TFault::Late,
                                                        MSG_NO_ANSWER},
                                           TAnswerFault{"answer cut short", TFault::CutText, MSG_NO_ANSWER},
                                           TAnswerFault{"answer garbled", TFault::Garbled, MSG_NO_ANSWER}),
                         testnames::ByName{});

TEST_F(SyncFaultsTest, ARetryMakesTheOrderWhenTheServerListsNone) {
  Serve([](TScriptedServer& s) {
    s.SetReplyText("NEWORD", "0;");
    s.SetReplyText("SYNC", TSyncAnswer().Text());
  });
  const TNewOrder fieldless = CreateTable7();
  EXPECT_EQ(fieldless.made, 0);
  EXPECT_EQ(fieldless.error, Message(MSG_NO_ANSWER)) << "an answer without its fields is no answer, not \"0\"";
  EXPECT_EQ(CreateTable7().made, 0);
  EXPECT_EQ(Sent("NEWORD").size(), 2u);
  EXPECT_EQ(Sent("SYNC").size(), 1u);
  // The server's view cannot be had: nothing is made blindly, and the waiter is told why.
  m_server->SetCommandFault("SYNC", TFault::Garbled);
  const TNewOrder blind = CreateTable7();
  EXPECT_EQ(blind.made, 0);
  EXPECT_EQ(blind.error, Message(MSG_NO_ANSWER));
  EXPECT_EQ(Sent("NEWORD").size(), 2u);
}

TEST_F(SyncFaultsTest, ATableOpenedHereIsCreatedOnceThoughItsAnswerWasLost) {
  g_Settings.MMPRCS.TC = "7";
  // A late answer and the request sent back are both no answer: told once, as such.
  for (const TFault fault : {TFault::Late, TFault::Echo}) {
    SCOPED_TRACE(fault == TFault::Late ? "late" : "echoed");
    m_status.Clear();
    CTableOrder& t = Hold(0, u"Table 7", 1, {{1001, false}});
    t.localNew = 1;
    t.visitId = t.orderId = 0;
    const std::string listed = TSyncAnswer().Table("Table 7", 6, 55, 66, 2).EndTable().Text();
    Serve([&](TScriptedServer& s) {
      s.SetReplyText("NEWORD", "0;55;66;Table 7;");
      s.SetCommandFault("NEWORD", fault, 1);
      s.SetReplyText("SYNC", listed);
    });
    EXPECT_EQ(m_session->SyncTables(), 0);
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(MSG_NO_ANSWER)});
    EXPECT_EQ(m_status.Closes(), 1);
    EXPECT_EQ(Tables(), std::vector<std::string>{"Table 7 1/2/0: d1001 'Soup' 1000x450 new"});

    Retry();
    EXPECT_EQ(m_session->SyncTables(), 1);
    EXPECT_EQ(Sent("NEWORD").size(), 1u);
    const std::vector<std::string> syncs = Sent("SYNC");
    ASSERT_EQ(syncs.size(), 3u) << "the question, then the two passes";
    EXPECT_EQ(syncs[0], "");
    EXPECT_NE(syncs[2].find("Table 7\n55\n66\n"), std::string::npos) << syncs[2];
    EXPECT_EQ(PayloadSummary(syncs[2]), std::vector<std::string>{"Table 7 0 stored0: d1001@1q1000"});
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  }
}

// ---- a restart between a failed save and the retry ----

struct TRestartCase {
  std::string name;
  int failedPass;      // the pass whose answer was lost before the program stopped
  bool serverSaved;    // the server saved the lost second pass
};

class SyncRestartTest : public SyncFaultsTest, public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(SyncRestartTest, EveryLineReachesTheServerOnceWhenTheWaiterLogsInAgain) {
  const TRestartCase& c = GetParam();
  Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
  Serve([&](TScriptedServer& s) {
    s.SetReplyText("SYNC", ServerView(false));
    s.SetCommandFault("SYNC", TFault::Late, c.failedPass);
  });
  EXPECT_EQ(m_session->SyncTables(), 0);
  EXPECT_TRUE(WorkFileOf("1002"));

  Restart();
  EXPECT_EQ(Tables(), std::vector<std::string>{});
  ServeLogIn({"1002"}, {ServerView(c.serverSaved), ServerView(true)});
  LogIn("1002");

  const std::vector<std::vector<std::string>> passes = Passes();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[1], std::vector<std::string>{c.serverSaved ? "Table 5 $ stored2:"
                                                              : "Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"});
  // What the server holds: the steak it saved before the stop, and what the retry sent as new.
  int steaks = c.serverSaved ? 1 : 0;
  for (const std::string& table : passes[1])
    for (std::size_t at = 0; (at = table.find("d1002@", at)) != std::string::npos; ++at) ++steaks;
  EXPECT_EQ(steaks, 1);
  EXPECT_EQ(Tables(), (std::vector<std::string>{"Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450",
                                                "Table 6 2/2/1: d1001 'Soup' 1000x450"}));
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  // A steak taken as saved is shown with its table: a steak from the POS terminal would read the same.
  std::vector<std::string> told;
  if (c.serverSaved)
    told.push_back("The answer to a save of table Table 5 was lost. These lines are on the server and were taken "
                   "as saved: Steak. Please check the bill.");
  EXPECT_EQ(m_status.Infos(), told);
  EXPECT_FALSE(WorkFileOf("1002")) << "nothing is left unconfirmed";
}

INSTANTIATE_TEST_SUITE_P(Restarts, SyncRestartTest,
                         ::testing::Values(TRestartCase{"first pass lost, nothing sent", 1, false},
                                           TRestartCase{"second pass lost, not saved", 2, false},
                                           TRestartCase{"second pass lost, saved", 2, true}),
                         testnames::ByName{});

TEST_F(SyncFaultsTest, AnotherWaitersLogInNeitherSeesNorLosesTheUnsentWork) {
  Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
  Serve([&](TScriptedServer& s) {
    s.SetReplyText("SYNC", ServerView(false));
    s.SetCommandFault("SYNC", TFault::Late, 2);
  });
  EXPECT_EQ(m_session->SyncTables(), 0);

  Restart();
  const std::string nothing = TSyncAnswer().Text();
  ServeLogIn({"1003", "1002"}, {nothing, nothing, ServerView(false), ServerView(true)});
  LogIn("1003");
  ASSERT_EQ(Passes().size(), 2u);
  EXPECT_EQ(Passes()[1], std::vector<std::string>{}) << "waiter 1003 sends nothing of 1002's";
  EXPECT_EQ(Tables(), std::vector<std::string>{});
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{}) << "1002's table is not 1003's order lost";
  EXPECT_TRUE(WorkFileOf("1002"));

  // Back to 1002 on the same run of the program: his table comes back and its steak is sent.
  LogIn("1002");
  ASSERT_EQ(Passes().size(), 4u);
  EXPECT_EQ(Passes()[3], std::vector<std::string>{"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"});
  EXPECT_EQ(Tables(), (std::vector<std::string>{"Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450",
                                                "Table 6 2/2/1: d1001 'Soup' 1000x450"}));
  EXPECT_FALSE(WorkFileOf("1002"));
  EXPECT_FALSE(WorkFileOf("1003"));
}

TEST_F(SyncFaultsTest, ATableWhoseNewOrderWasNeverAnsweredIsCreatedOnceAcrossARestart) {
  g_Settings.MMPRCS.TC = "7";
  CTableOrder& t = Hold(0, u"Table 7", 1, {{1001, false}});
  t.localNew = 1;
  t.visitId = t.orderId = 0;
  Serve([&](TScriptedServer& s) { s.SetCommandFault("NEWORD", TFault::Late, 1); });
  EXPECT_EQ(m_session->SyncTables(), 0);
  ASSERT_EQ(Sent("NEWORD").size(), 1u);

  Restart();
  const std::string listed = TSyncAnswer().Table("Table 7", 6, 55, 66, 2).EndTable().Text();
  const std::string saved =
      TSyncAnswer().Table("Table 7", 6, 55, 66, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text();
  ServeLogIn({"1002"}, {listed, listed, saved});
  LogIn("1002");
  EXPECT_EQ(Sent("NEWORD").size(), 0u) << "the order the server made is taken, not made again";
  const std::vector<std::string> syncs = Sent("SYNC");
  ASSERT_EQ(syncs.size(), 3u) << "the question, then the two passes";
  EXPECT_NE(syncs[2].find("Table 7\n55\n66\n"), std::string::npos) << syncs[2];
  EXPECT_EQ(PayloadSummary(syncs[2]), std::vector<std::string>{"Table 7 0 stored0: d1001@1q1000"});
  EXPECT_EQ(Tables(), std::vector<std::string>{"Table 7 2/2/1: d1001 'Soup' 1000x450"});
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
}

// The main screen's new order echoed back by the server, which took it: a restart before anything else is saved
// still knows the order may exist, and the waiter's second try takes it (listed by now, though the log-in's view
// had it not yet) rather than making a second one.
TEST_F(SyncFaultsTest, AnEchoedNewOrderThenARestartMakesOneOrder) {
  Serve([&](TScriptedServer& s) { s.SetCommandFault("NEWORD", TFault::Echo, 1); });
  EXPECT_EQ(CreateTable7().made, 0);
  ASSERT_EQ(Sent("NEWORD").size(), 1u);
  EXPECT_TRUE(WorkFileOf("1002"));

  Restart();
  const std::string nothing = TSyncAnswer().Text();
  const std::string listed = TSyncAnswer().Table("Table 7", 6, 55, 66, 2).EndTable().Text();
  ServeLogIn({"1002"}, {nothing, nothing, listed}, [](TScriptedServer& s) {
    s.SetReplyText("OPENO", "0;1001;450;");
    s.SetReplyText("NEWORD", "0;99;99;Table 7;1;1001;450;0;");
  });
  LogIn("1002");
  const TNewOrder again = CreateTable7();
  EXPECT_EQ(again.made, 1);
  EXPECT_EQ(std::to_string(again.visit) + "/" + std::to_string(again.order), "55/66");
  EXPECT_EQ(Sent("NEWORD").size(), 0u) << "one order on the server";
  EXPECT_FALSE(WorkFileOf("1002"));
}

// ---- the same dish from elsewhere ----

struct TElsewhereCase {
  const char* what;
  bool saved;                                            // the server saved the lost pass's fries
  std::vector<std::tuple<int, int, int>> fromTerminal;  // (dish, quantity, seat) the POS terminal added meanwhile
  bool withModifier;                                     // the waiter's fries carry "no salt"
  std::vector<std::string> resent;
  bool told;  // the waiter is shown the fries taken as saved
  // The table's last-update text in the server's view: the mark of lines the server's journal saved for the waiter
  // after a stored count, or the usual text.
  std::string lastUpdate = "123456789";
};

TEST_F(SyncFaultsTest, ALineFromElsewhereIsToldFromTheWaitersByTheWholeLine) {
  const std::vector<TElsewhereCase> cases = {
      {"the terminal's fries have no seat", false, {{1183, 1000, 0}}, false,
       {"Table 5 0 stored1: d1001s@1q1000 d1183@1q1000"}, false},
      {"the terminal's fries are two portions", false, {{1183, 2000, 1}}, false,
       {"Table 5 0 stored1: d1001s@1q1000 d1183@1q1000"}, false},
      {"the waiter's fries carry a modifier", false, {{1183, 1000, 1}}, true,
       {"Table 5 0 stored1: d1001s@1q1000 d1183@1q1000 m5002@0q1000"}, false},
      {"the same fries in every respect cannot be told apart", false, {{1183, 1000, 1}}, false,
       {"Table 5 $ stored2:"}, true},
      {"saved, and the same fries from the terminal too", true, {{1183, 1000, 1}}, false, {"Table 5 $ stored3:"},
       true},
      // The server's journal saved the waiter's fries after his stored count 1: they are his, nothing to check.
      {"saved, and the server vouches for the fries", true, {}, false, {"Table 5 $ stored2:"}, false, "J1.1"},
      {"saved, the same fries from the terminal too, and the server vouches for one", true, {{1183, 1000, 1}}, false,
       {"Table 5 $ stored3:"}, false, "J1.1"},
      {"a mark of another stored count vouches for nothing", true, {}, false, {"Table 5 $ stored2:"}, true, "J0.1"},
      {"an unreadable mark vouches for nothing", true, {}, false, {"Table 5 $ stored2:"}, true, "J1.x"},
  };
  for (const TElsewhereCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewSession();
    Retry();
    CTableOrder& t = Hold(0, u"Table 5", 1, {{1001, true}});
    t.lines.push_back(MakeLine(kItemDish, 1183, 1000, 100, 1));
    if (c.withModifier) t.lines.push_back(MakeLine(kItemModifier, 5002, 1000, 50));
    Serve([&](TScriptedServer& s) {
      s.SetReplyText("SYNC", ServerView(false));
      s.SetCommandFault("SYNC", TFault::Late, 2);
    });
    EXPECT_EQ(m_session->SyncTables(), 0);

    Retry();
    TSyncAnswer view;
    view.Table("Table 5", 6, 10, 20, 2, false, c.lastUpdate).Line("d", 1001, 0, 1000, 450);
    if (c.saved) {
      view.Line("d", 1183, 0, 1000, 100, 1);
      if (c.withModifier) view.Line("m", 5002, 1183, 1000, 50);
    }
    for (auto [dish, quantity, seat] : c.fromTerminal) view.Line("d", dish, 0, quantity, 100, seat);
    const std::string viewText = view.EndTable().Text();
    Serve([&](TScriptedServer& s) { s.SetReplyText("SYNC", viewText); });
    EXPECT_EQ(m_session->SyncTables(), 1);
    ASSERT_EQ(Passes().size(), 2u);
    EXPECT_EQ(Passes()[1], c.resent);
    EXPECT_EQ(m_status.Infos(), TakenAsSaved(c.told, "Fries"));
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  }
}

// ---- the file of unsent work ----

// Work of waiter 1002 with every kind of record: a changed table with a name that would break a record, a pass
// never answered, two NEWORDs never answered.
TUnsentWork SampleWork(CTableList& tables) {
  TUnsentWork work;
  work.waiter = "1002";
  CTableOrder& t = HoldTable(tables, 0, u"Стол 5\n|;", 1, {{1001, true}, {1002, false}});
  CopyWide(t.seatLabels[1], 5, u"Анна");
  t.closedSeats = {false, true};
  t.localNew = 1;
  t.billRequested = 1;
  t.total = 12.345;
  t.dishPrices = {{1001, 450}};
  t.lines[1].quantity = 2000;
  CopyWide(t.lines[1].name, 80, u"Steak \"well\"\r\n");
  work.tables.push_back(t);
  work.unconfirmed.push_back(CUnconfirmedLines{10, 20, 1, {t.lines[1]}});
  work.newOrders = {{"Table 7", {{10, 20}, {11, 21}}}, {"", {}}};
  return work;
}

// The text the release before wrote: no form in its head, no checksum.
std::string ReleaseBefore(std::string text) {
  text.replace(text.find(" 2\n"), 3, "\n");
  return text.substr(0, text.rfind("CRC "));
}

TEST_F(SyncFaultsTest, TheFileOfUnsentWorkTakesOnlyWhatItsWriterWrote) {
  const TUnsentWork work = SampleWork(*m_session->m_pTables);
  const std::string text = EncodeUnsentWork(work);
  TUnsentWork read;
  TUnsentCheck check;
  ASSERT_TRUE(DecodeUnsentWork(text, read, &check)) << check.fault;
  EXPECT_FALSE(check.oldFormat);
  EXPECT_EQ(EncodeUnsentWork(read), text) << "every field comes back";
  ASSERT_EQ(read.tables.size(), 1u);
  EXPECT_EQ(read.tables[0].Name(), work.tables[0].Name());
  EXPECT_EQ(std::u16string_view(read.tables[0].seatLabels[1]), u"Анна");
  EXPECT_EQ(read.tables[0].closedSeats, work.tables[0].closedSeats);
  EXPECT_EQ(read.newOrders, work.newOrders);

  // Whatever one byte of it becomes, the copy is not taken: no quantity 2 read as 9, no sent line sent again.
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (const char to : {char(text[at] ^ 1), '9', '\n'}) {
      if (to == text[at]) continue;
      std::string changed = text;
      changed[at] = to;
      if (DecodeUnsentWork(changed, read)) ADD_FAILURE() << "byte " << at << " made '" << to << "' is taken";
      EXPECT_TRUE(read.Empty());
    }
  }

  // Values no writer writes, in a copy whose checksum holds (a writer's fault) or in a file of the release before.
  struct TBadValue {
    const char* what;
    std::function<void(TUnsentWork&)> make;
  };
  const std::vector<TBadValue> bad = {
      {"a negative quantity on a line made here", [](TUnsentWork& w) { w.tables[0].lines[1].quantity = -2000; }},
      {"a negative seat on a line made here", [](TUnsentWork& w) { w.tables[0].lines[1].seat = -1; }},
      {"the current line past the end", [](TUnsentWork& w) { w.tables[0].currentLine = 2; }},
      {"a line of no known kind", [](TUnsentWork& w) { w.tables[0].lines[0].kind = 7; }},
      {"a sent flag that is no flag", [](TUnsentWork& w) { w.tables[0].lines[0].sent = 2; }},
      {"negative guests", [](TUnsentWork& w) { w.tables[0].guests = -3; }},
      {"a negative stored count", [](TUnsentWork& w) { w.tables[0].storedLines = -1; }},
      {"a table without unsent work", [](TUnsentWork& w) { w.tables[0].state = 2, w.tables[0].localNew = 0; }},
      {"a state no table has", [](TUnsentWork& w) { w.tables[0].state = 5; }},
      {"a change stamp past the week", [](TUnsentWork& w) { w.tables[0].changeStamp = kMinutesPerWeek; }},
      {"a negative quantity in a lost pass", [](TUnsentWork& w) { w.unconfirmed[0].lines[0].quantity = -1; }},
  };
  for (const TBadValue& b : bad) {
    SCOPED_TRACE(b.what);
    TUnsentWork wrong = work;
    b.make(wrong);
    EXPECT_FALSE(DecodeUnsentWork(EncodeUnsentWork(wrong), read));
    EXPECT_FALSE(DecodeUnsentWork(ReleaseBefore(EncodeUnsentWork(wrong)), read));
  }
  // The server's own lines carry what it listed.
  TUnsentWork listed = work;
  listed.tables[0].lines[0].quantity = -1000;
  EXPECT_TRUE(DecodeUnsentWork(EncodeUnsentWork(listed), read));

  struct TDamage {
    const char* what;
    std::string text;
  };
  const std::vector<TDamage> damaged = {
      {"cut short", text.substr(0, text.size() / 2)},
      {"its checksum cut off", text.substr(0, text.rfind("CRC"))},
      {"more after its checksum", text + "N 41\n"},
      {"not this file", "TABLES\n" + text},
      {"empty", ""},
      {"a part of a table out of its order", ReleaseBefore(text).replace(ReleaseBefore(text).find("\nS "), 3, "\nC ")},
      {"the release before's, cut before its end", ReleaseBefore(text).substr(0, ReleaseBefore(text).rfind("END"))},
      {"the release before's, more after its end", ReleaseBefore(text) + "N 41\n"},
  };
  for (const TDamage& d : damaged) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(DecodeUnsentWork(d.text, read, &check));
    EXPECT_FALSE(check.fault.empty());
    EXPECT_TRUE(read.Empty());
  }
}

// A file the release before wrote is taken once, and from then on the file has its checksum.
TEST_F(SyncFaultsTest, AFileOfTheReleaseBeforeIsTakenAndWrittenAnew) {
  const TUnsentWork work = SampleWork(*m_session->m_pTables);
  const std::string path = UnsentWorkPath("1002");
  const std::string before = ReleaseBefore(EncodeUnsentWork(work));
  std::ofstream(path, std::ios::binary) << before;
  TUnsentWork read;
  TUnsentCheck check;
  ASSERT_TRUE(DecodeUnsentWork(before, read, &check)) << check.fault;
  EXPECT_TRUE(check.oldFormat);
  // Its NEWORD records may hold the table alone.
  std::string tableAlone = before;
  tableAlone.replace(tableAlone.find(" 2 10 20 11 21\n"), 15, "\n");
  ASSERT_TRUE(DecodeUnsentWork(tableAlone, read));
  EXPECT_EQ(read.newOrders[0].ordersBefore.size(), 0u);

  const TUnsentRead found = ReadUnsentWork(path, "1002", read);
  EXPECT_TRUE(found.found);
  EXPECT_FALSE(found.damaged);
  EXPECT_EQ(EncodeUnsentWork(read), EncodeUnsentWork(work));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), EncodeUnsentWork(work));
}

TEST_F(SyncFaultsTest, TheFileOfUnsentWorkKeepsItsLastGoodCopy) {
  TUnsentWork work = SampleWork(*m_session->m_pTables);
  const std::string path = UnsentWorkPath("1002");
  const std::string earlier = path.substr(0, path.size() - 4) + ".OLD";
  ASSERT_TRUE(WriteUnsentWork(path, work));
  EXPECT_FALSE(std::filesystem::exists(earlier)) << "no earlier copy of the first";

  // A stop in the middle of writing leaves a part of the new copy beside the last good one, which stays.
  TUnsentWork newer = work;
  newer.newOrders.push_back({"Table 8", {}});
  const std::string part = EncodeUnsentWork(newer);
  std::ofstream(path + ".new~1_0", std::ios::binary) << part.substr(0, part.size() - 10);
  TUnsentWork read;
  ASSERT_TRUE(ReadUnsentWork(path, "1002", read).found);
  EXPECT_EQ(read.newOrders, work.newOrders);
  // The next write keeps the copy it replaces as the earlier one.
  ASSERT_TRUE(WriteUnsentWork(path, newer));
  ASSERT_TRUE(ReadUnsentWork(path, "1002", read).found);
  EXPECT_EQ(read.newOrders, newer.newOrders);
  TUnsentWork earlierWork;
  std::ifstream in(earlier, std::ios::binary);
  ASSERT_TRUE(DecodeUnsentWork(std::string(std::istreambuf_iterator<char>(in), {}), earlierWork));
  EXPECT_EQ(earlierWork.newOrders, work.newOrders);

  // A write over a copy that cannot be read moves that copy aside first, and does not take it as the earlier one.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "FRQUNSENT7 damaged";
  ASSERT_TRUE(WriteUnsentWork(path, work));
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (entry.path().filename().string().find(".BAD-") != std::string::npos) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream kept(aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "FRQUNSENT7 damaged");
  EXPECT_FALSE(std::filesystem::exists(earlier)) << "no copy of work that stood nowhere";

  // Nothing unconfirmed: no file, and no earlier copy that would bring back work that is done.
  ASSERT_TRUE(WriteUnsentWork(path, newer));
  ASSERT_TRUE(std::filesystem::exists(earlier));
  ASSERT_TRUE(WriteUnsentWork(path, TUnsentWork{"1002", {}, {}, {}}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(earlier));
}

// The waiter's file damaged while the handheld was off: at his log-in it is kept aside, he is told once which of
// his tables it held, and where the earlier copy is good its lines reach the server, none of them twice.
struct TDamagedFileCase {
  std::string name;
  std::function<std::string(const std::string&)> damage;  // the file's text made into what is found
  bool earlier;        // an earlier good copy is beside it
  bool serverHasSteak;  // the server saved the earlier copy's steak since
  std::string told;    // the one box: the tables named, "" for none
  std::vector<std::string> secondPass;
};

class DamagedFileTest : public SyncFaultsTest, public ::testing::WithParamInterface<TDamagedFileCase> {};

TEST_P(DamagedFileTest, IsKeptAsideAndToldOnce) {
  const TDamagedFileCase& c = GetParam();
  // The earlier copy: table 5 with its steak unsent. The newest: a fries added.
  CTableOrder& t = Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}});
  m_session->SaveUnsentWork();
  t.lines.push_back(MakeLine(kItemDish, 1183, 1000, 100, 1));
  m_session->SaveUnsentWork();
  const std::string path = UnsentWorkPath("1002");
  const std::string earlier = path.substr(0, path.size() - 4) + ".OLD";
  ASSERT_TRUE(std::filesystem::exists(earlier));
  if (!c.earlier) std::filesystem::remove(earlier);
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string found = c.damage(text);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << found;

  Restart();
  ServeLogIn({"1002", "1002"}, {ServerView(c.serverHasSteak), ServerView(true), ServerView(true), ServerView(true)});
  LogIn("1002");
  std::vector<std::string> told;
  std::string keptAs;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (entry.path().filename().string().rfind("UNSENT7_1002.BAD-", 0) == 0) keptAs = entry.path().filename();
  ASSERT_FALSE(keptAs.empty()) << "kept aside";
  {
    std::ifstream in(std::filesystem::path(path).parent_path() / keptAs, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), found) << "kept as it was found";
  }
  const std::u16string file = u"UNSENT7_1002.TXT", aside = Utf8ToWideString(keptAs);
  const std::string box = WideToUtf8String(
      c.told.empty() ? os::WFormat(GetString(kTextUnsentUnreadable), file, aside)
                     : os::WFormat(GetString(c.earlier ? kTextUnsentEarlierTaken : kTextUnsentUnreadableTables), file,
                                   aside, Utf8ToWideString(c.told)));
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{}) << "the log-in goes on";
  ASSERT_EQ(Passes().size(), 2u);
  EXPECT_EQ(Passes()[1], c.secondPass);
  std::vector<std::string> infos = {box};
  for (const std::string& saved : TakenAsSaved(c.serverHasSteak, "Steak")) infos.push_back(saved);
  EXPECT_EQ(m_status.Infos(), infos);
  EXPECT_FALSE(WorkFileOf("1002")) << "nothing is left unconfirmed";

  // The next log-in has nothing to tell.
  m_status.Clear();
  Restart();
  LogIn("1002");
  EXPECT_EQ(m_status.Infos(), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path).parent_path() / keptAs)) << "never deleted";
}

std::string Cut(const std::string& text) { return text.substr(0, text.size() / 2); }
std::string OneByte(std::string text) {
  // A quantity 1 of the fries made 9.
  text[text.rfind(" 1000 100 ") + 1] = '9';
  return text;
}
std::string Emptied(const std::string&) { return ""; }
std::string Anothers(const std::string& text) {
  TUnsentWork work;
  EXPECT_TRUE(DecodeUnsentWork(text, work));
  work.waiter = "1003";
  return EncodeUnsentWork(work);
}
std::string OutOfRange(const std::string& text) {
  TUnsentWork work;
  EXPECT_TRUE(DecodeUnsentWork(text, work));
  work.tables[0].currentLine = 7;
  return EncodeUnsentWork(work);
}

const std::vector<std::string> kNothingSent = {};
const std::vector<std::string> kSteakSent = {"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"};

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    ::testing::Values(TDamagedFileCase{"cut short", Cut, false, false, "Table 5", kNothingSent},
                      TDamagedFileCase{"one byte changed", OneByte, false, false, "Table 5", kNothingSent},
                      TDamagedFileCase{"emptied", Emptied, false, false, "", kNothingSent},
                      TDamagedFileCase{"another waiters", Anothers, false, false, "", kNothingSent},
                      TDamagedFileCase{"a value out of range", OutOfRange, false, false, "Table 5", kNothingSent},
                      TDamagedFileCase{"cut short, the earlier copy good", Cut, true, false, "Table 5", kSteakSent},
                      TDamagedFileCase{"emptied, the earlier copy good", Emptied, true, false, "Table 5", kSteakSent},
                      TDamagedFileCase{"the earlier copy's steak saved since", OneByte, true, true, "Table 5",
                                       {"Table 5 $ stored2:"}}),
    testnames::ByName{});

}  // namespace
}  // namespace commandstest
