// Two orders of one table, named alike by their server ("Table 5" both): the handheld knows each by its visit and
// order identifiers, so the answer reader, the merge, the file of unsent work, the pre-check mark, payments and
// seats never mix them up, against the scripted handheld-protocol server.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "common/Datagram.h"
#include "tests/client/commands/ScriptedServerTest.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

using handheldserver::TScriptedServer;

class OrderKeysTest : public TScriptedServerTest {
 public:
  void SetUp() override {
    TScriptedServerTest::SetUp();
    WriteMenu();
    ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
    g_bDynamicTableList = 0;
    g_bExportMode = 0;
    g_Settings.TIMES.ST = 2;
  }
  // Table 5's orders as the waiter holds them: the first (10/20) in slot 0, the second (11/21) in slot 1, each
  // with a sent soup, and a new steak where it is changed here.
  void HoldBoth(bool firstChanged, bool secondChanged) {
    Hold(0, 10, 20, firstChanged);
    Hold(1, 11, 21, secondChanged);
  }
  CTableOrder& Hold(int slot, std::int32_t visit, std::int32_t order, bool changed) {
    std::vector<std::pair<int, bool>> dishes = {{1001, true}};
    if (changed) dishes.emplace_back(1002, false);
    CTableOrder& t = HoldTable(*m_session->m_pTables, slot, u"Table 5", changed ? 1 : 2, dishes);
    t.visitId = visit;
    t.orderId = order;
    return t;
  }
  // The occupied tables, each led by its key (see Summary).
  std::vector<std::string> Tables() const {
    std::vector<std::string> out = Summary(*m_session->m_pTables);
    std::size_t n = 0;
    for (int i = 0; i < m_session->m_pTables->Size(); ++i) {
      const CTableOrder* t = m_session->m_pTables->At(i);
      if (t && t->state != 0) out[n] = Key(t->visitId, t->orderId) + " " + out[n], ++n;
    }
    return out;
  }
  // The payload of every SYNC pass that reached the server, each table led by the key it was sent with.
  std::vector<std::vector<std::string>> Passes() const {
    std::vector<std::vector<std::string>> passes;
    for (const std::string& payload : Sent("SYNC")) {
      std::vector<std::string> tables = PayloadSummary(payload);
      std::size_t n = 0;
      for (std::size_t at = 0; (at = payload.find("TAKE CHECK\n", at)) != std::string::npos; ++at, ++n) {
        std::vector<std::string> f;
        for (std::size_t a = at, lf; f.size() < 5 && (lf = payload.find('\n', a)) != std::string::npos; a = lf + 1)
          f.push_back(payload.substr(a, lf - a));
        if (n < tables.size()) tables[n] = f[3] + "/" + f[4] + " " + tables[n];
      }
      passes.push_back(tables);
    }
    return passes;
  }
  static std::string Key(std::int32_t visit, std::int32_t order) {
    return std::to_string(visit) + "/" + std::to_string(order);
  }
};

// The server's view of table 5's two orders, both named "Table 5", the second listed first: each has its soup, the
// first has the steak when it holds it, the second a steak of the server's own when `secondSteak` (added on the POS
// terminal), and the first a pre-check when `firstPrecheck`.
std::string ServerView(bool firstSteak, bool secondSteak, bool firstPrecheck = false) {
  TSyncAnswer view;
  view.Table("Table 5", 6, 11, 21, 2).Line("d", 1001, 0, 1000, 450);
  if (secondSteak) view.Line("d", 1002, 0, 1000, 1290);
  view.EndTable().Table("Table 5", 6, 10, 20, 2, firstPrecheck).Line("d", 1001, 0, 1000, 450);
  if (firstSteak) view.Line("d", 1002, 0, 1000, 450);
  return view.EndTable().Text();
}

// The second pass's answer: both orders with their soup, the first with its steak when it has one, the second with
// a steak at `secondSteakPrice` (none for 0).
std::string SavedView(bool firstSteak, int secondSteakPrice) {
  TSyncAnswer view;
  view.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450);
  if (firstSteak) view.Line("d", 1002, 0, 1000, 450);
  view.EndTable().Table("Table 5", 6, 11, 21, 2).Line("d", 1001, 0, 1000, 450);
  if (secondSteakPrice) view.Line("d", 1002, 0, 1000, secondSteakPrice);
  return view.EndTable().Text();
}

std::vector<std::string> RecordsOf(const std::string& text) {
  std::vector<std::string> records;
  for (std::size_t at = 0, cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
    records.push_back(text.substr(at, cr + 1 - at));
  return records;
}

TEST_F(OrderKeysTest, TheAnswerReaderTakesEachOrderOfOneNameAsATableOfItsOwn) {
  m_session->m_pTables->ResetAll();
  ASSERT_EQ(m_session->ParseSyncAnswer(RecordsOf(ServerView(false, true))), 1);
  EXPECT_EQ(Tables(), (std::vector<std::string>{"11/21 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x1290",
                                                "10/20 Table 5 2/2/1: d1001 'Soup' 1000x450"}));

  // The same order listed twice is one order: its lines are not taken twice.
  m_session->m_pTables->ResetAll();
  TSyncAnswer twice;
  twice.Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).EndTable();
  twice.Table("Table 5", 6, 10, 20, 2).Line("d", 1002, 0, 1000, 450).EndTable();
  ASSERT_EQ(m_session->ParseSyncAnswer(twice.Records()), 1);
  EXPECT_EQ(Tables(), (std::vector<std::string>{"10/20 Table 5 2/2/1: d1001 'Soup' 1000x450"}));
}

TEST_F(OrderKeysTest, EachOrderIsMergedWithTheServersOrderOfItsKey) {
  struct TCase {
    const char* what;
    bool firstChanged, secondChanged;
    std::vector<std::string> secondPass;
    std::vector<std::string> tables;
  };
  const std::string firstSent = "10/20 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450";
  const std::string secondFromPos = "11/21 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x1290";
  const TCase cases[] = {
      {"the first changed here keeps its steak, the second takes the server's", true, false,
       {"10/20 Table 5 0 stored1: d1001s@1q1000 d1002@1q1000", "11/21 Table 5 $ stored2:"},
       {firstSent, secondFromPos}},
      {"the second changed here: the first is not given its lines", false, true,
       {"10/20 Table 5 $ stored1:", "11/21 Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"},
       {"10/20 Table 5 2/2/1: d1001 'Soup' 1000x450", "11/21 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_session->m_pTables->ResetAll();
    HoldBoth(c.firstChanged, c.secondChanged);
    Serve([&](TScriptedServer& s) {
      s.QueueReplyText("SYNC", ServerView(false, !c.secondChanged));
      s.QueueReplyText("SYNC", SavedView(c.firstChanged, c.secondChanged ? 450 : 1290));
    });
    m_status.Clear();
    EXPECT_EQ(m_session->SyncTables(), 1);
    EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
    EXPECT_EQ(Passes(), (std::vector<std::vector<std::string>>{{}, c.secondPass}));
    EXPECT_EQ(Tables(), c.tables);
  }
}

TEST_F(OrderKeysTest, APrecheckOfOneOrderNeitherMarksNorBlocksTheOther) {
  // The first order has a pre-check on the server; the waiter added a steak to the second.
  HoldBoth(false, true);
  Serve([&](TScriptedServer& s) {
    s.QueueReplyText("SYNC", ServerView(false, false, true));
    s.QueueReplyText("SYNC", TSyncAnswer()
                                 .Table("Table 5", 6, 10, 20, 2, true)
                                 .Line("d", 1001, 0, 1000, 450)
                                 .EndTable()
                                 .Table("Table 5", 6, 11, 21, 2)
                                 .Line("d", 1001, 0, 1000, 450)
                                 .Line("d", 1002, 0, 1000, 450)
                                 .EndTable()
                                 .Text());
  });
  EXPECT_EQ(m_session->SyncTables(), 1);
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{}) << "no pre-check conflict on the second order";
  EXPECT_EQ(Passes(), (std::vector<std::vector<std::string>>{
                          {}, {"10/20 Table 5 $ stored1:", "11/21 Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"}}));
  EXPECT_EQ(Tables(), (std::vector<std::string>{
                          "10/20 Table 5 2/2/1 precheck: d1001 'Soup' 1000x450",
                          "11/21 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450"}));

  // A pre-check on the changed order itself drops its new lines, and names it; the other keeps its own.
  m_session->m_pTables->ResetAll();
  m_status.Clear();
  Hold(0, 11, 21, false);
  Hold(1, 10, 20, true);
  Serve([&](TScriptedServer& s) { s.QueueReplyText("SYNC", ServerView(false, false, true)); });
  EXPECT_EQ(m_session->SyncTables(), 0);
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{"There is precheck on the table Table 5 already."});
  EXPECT_EQ(Tables(), (std::vector<std::string>{"11/21 Table 5 2/2/1: d1001 'Soup' 1000x450",
                                                "10/20 Table 5 2/2/1: d1001 'Soup' 1000x450"}));
}

TEST_F(OrderKeysTest, PaymentsAndSeatsReachTheOrderTheyAreFor) {
  HoldBoth(false, false);
  CTableOrder& second = *m_session->m_pTables->At(1);
  TScriptedServer& server = Serve([](TScriptedServer& s) {
    s.SetReplyText("PAYORD", "0;");
    s.SetReplyText("ADDPLS", "0;");
    s.SetReplyText("CLSPLS", "0;");
  });
  std::string error;
  EXPECT_EQ(m_session->PayOrder(second, 900, error), 1) << error;
  std::u16string seatError;
  EXPECT_EQ(m_session->AddSeat(second, "C", seatError), 1);
  EXPECT_EQ(m_session->CloseSeat(second, 1, seatError), 1);
  std::vector<std::string> sent;
  for (const char* command : {"PAYORD", "ADDPLS", "CLSPLS"})
    for (const std::string& data : Sent(command)) sent.push_back(std::string(command) + " " + data.substr(0, data.find('\0')));
  EXPECT_EQ(sent, (std::vector<std::string>{"PAYORD 11;21;1002;900;", "ADDPLS 11;21;1002;C", "CLSPLS 11;21;1002;1"}));
  EXPECT_EQ(server.Commands().size(), 3u);
  const CTableOrder& first = *m_session->m_pTables->At(0);
  EXPECT_EQ(first.guests, 2);
  EXPECT_EQ(first.closedSeats, (std::vector<bool>{false, false}));
  EXPECT_EQ(second.guests, 3);
  EXPECT_EQ(second.closedSeats, (std::vector<bool>{true, false, false}));
}

TEST_F(OrderKeysTest, BothOrdersComeBackFromTheFileOfUnsentWorkEachWithItsOwnLines) {
  HoldBoth(true, false);
  CTableOrder& second = *m_session->m_pTables->At(1);
  COrderItem fries = MakeLine(kItemDish, 1183, 1000, 100, 1);
  second.lines.push_back(fries);
  second.state = 1;
  second.changedSinceSync = 1;
  m_session->SaveUnsentWork();

  // The program stops and starts again; the waiter logs in.
  g_pSession = nullptr;
  m_session = std::make_unique<CWaiterSession>();
  g_pSession = m_session.get();
  ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
  m_session->m_pExchange->TakeWaiter("1002");
  m_session->SetWaiterCode("1002");
  EXPECT_EQ(Tables(), (std::vector<std::string>{
                          "10/20 Table 5 1/2/1: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450 new",
                          "11/21 Table 5 1/2/1: d1001 'Soup' 1000x450 d1183 '' 1000x100 new"}));

  // The next exchange sends each order's own new line under its key.
  Serve([&](TScriptedServer& s) {
    s.QueueReplyText("SYNC", ServerView(false, false));
    s.QueueReplyText("SYNC", TSyncAnswer()
                                 .Table("Table 5", 6, 10, 20, 2)
                                 .Line("d", 1001, 0, 1000, 450)
                                 .Line("d", 1002, 0, 1000, 450)
                                 .EndTable()
                                 .Table("Table 5", 6, 11, 21, 2)
                                 .Line("d", 1001, 0, 1000, 450)
                                 .Line("d", 1183, 0, 1000, 100)
                                 .EndTable()
                                 .Text());
  });
  EXPECT_EQ(m_session->SyncTables(), 1);
  EXPECT_EQ(Passes(), (std::vector<std::vector<std::string>>{
                          {},
                          {"10/20 Table 5 0 stored1: d1001s@1q1000 d1002@1q1000",
                           "11/21 Table 5 0 stored1: d1001s@1q1000 d1183@1q1000"}}));
  EXPECT_EQ(Tables(), (std::vector<std::string>{
                          "10/20 Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450",
                          "11/21 Table 5 2/2/2: d1001 'Soup' 1000x450 d1183 'Fries' 1000x100"}));
}

}  // namespace
}  // namespace commandstest
