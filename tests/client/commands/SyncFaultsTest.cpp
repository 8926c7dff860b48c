// The bill exchange and order creation against a server that fails the way networks and servers fail: answers cut
// short, echoed back, garbled, lost or late, in either pass. No unsent line is lost, none is saved twice, and the
// waiter is told once why.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "client/core/Commands.h"
#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "common/Datagram.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/TestNames.h"
#include "tests/client/commands/CommandsTestSupport.h"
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

class SyncFaultsTest : public TClientTest {
 public:
  void SetUp() override {
    TClientTest::SetUp();
    WriteMenu();
    ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
    g_bDynamicTableList = 0;
    g_bExportMode = 0;
    g_Settings.TIMES.ST = 2;  // a late answer is given up after two seconds
  }
  void TearDown() override {
    m_server.reset();
    g_Settings.MMPRCS.TC.clear();
    TClientTest::TearDown();
  }
  // A server of its own for the next exchanges, scripted by `script` before it starts.
  TScriptedServer& Serve(const std::function<void(TScriptedServer&)>& script) {
    m_server = std::make_unique<TScriptedServer>();
    script(*m_server);
    EXPECT_TRUE(m_server->Start());
    PointAt(m_server->Port());
    return *m_server;
  }
  CTableOrder& Hold(int slot, const std::u16string& name, int state, std::vector<std::pair<int, bool>> dishes) {
    return HoldTable(*m_session->m_pTables, slot, name, state, dishes);
  }
  // The data of every request of `command` that reached the server, in order.
  std::vector<std::string> Sent(const std::string& command) const {
    std::vector<std::string> data;
    for (const std::vector<char>& bytes : m_server->Requests()) {
      TDatagramHeader header{};
      if (bytes.size() < sizeof header) continue;
      std::memcpy(&header, bytes.data(), sizeof header);
      if (DatagramCommand(header) != command) continue;
      const std::size_t end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(header.FullLength));
      data.emplace_back(bytes.data() + DATAGRAM_HEADER_SIZE, end - DATAGRAM_HEADER_SIZE);
    }
    return data;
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
  void Retry() {
    m_status.Clear();
    m_session->m_bErrorShown = 0;
    m_session->m_bAbort = 0;
  }

  std::unique_ptr<TScriptedServer> m_server;
};

// The server's view: a soup on tables 5 and 6, and on table 5 the steak too when it holds it.
std::string ServerView(bool steak) {
  TSyncAnswer view;
  view.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450);
  if (steak) view.Line("d", 1002, 0, 1000, 450);
  return view.EndTable().Table("Table 6", 6, 11, 21, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text();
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
  CTableOrder& t = Hold(0, u"Table 7", 1, {{1001, false}});
  t.localNew = 1;
  t.visitId = t.orderId = 0;
  const std::string listed = TSyncAnswer().Table("Table 7", 6, 55, 66, 2).EndTable().Text();
  Serve([&](TScriptedServer& s) {
    s.SetReplyText("NEWORD", "0;55;66;Table 7;");
    s.SetCommandFault("NEWORD", TFault::Late, 1);
    s.SetReplyText("SYNC", listed);
  });
  EXPECT_EQ(m_session->SyncTables(), 0);
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(MSG_NO_ANSWER)});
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

}  // namespace
}  // namespace commandstest
