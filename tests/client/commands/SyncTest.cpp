// The bill exchange on the handheld: how an answer's records change the working list, and how the two passes
// merge the waiter's unsent changes with the server's view, against a scripted server.
#include <gtest/gtest.h>

#include <functional>

#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/HandheldPeer.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

// Each test starts with the session pointed at this fixture's peer and the small menu written to
// the device and loaded. The two globals are cleared in both SetUp and TearDown, so a case that
// turns on export mode cannot carry it into the next test.
class SyncTest : public TClientTest {
 public:
  void SetUp() override {
    TClientTest::SetUp();
    PointAt(m_peer.Port());
    WriteMenu();
    // Later expectations take prices from this menu, such as modifier 5002 at 50, so the test
    // stops here if the menu did not load.
    ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
    g_bDynamicTableList = 0;
    g_bExportMode = 0;
  }
  void TearDown() override {
    g_bDynamicTableList = 0;
    g_bExportMode = 0;
    TClientTest::TearDown();
  }
  // A table the waiter holds: as the server sent it (state 2) with its lines sent, or changed (state 1).
  CTableOrder& Hold(int slot, const std::u16string& name, int state, std::vector<std::pair<int, bool>> dishes) {
    // Works on the session's own table list, so the table it fills is the same one that
    // ParseSyncAnswer and SyncTables read and change.
    return HoldTable(*m_session->m_pTables, slot, name, state, dishes);
  }
  // This is the default peer only; the merge test makes a fresh peer for each case and points the
  // session at it.
  THandheldPeer m_peer;
};

// ---- the answer's records ----

struct TParseCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* what;
  // Optional setup run after the list is cleared; a null entry is skipped.
  std::function<void(SyncTest&)> before;
  TSyncAnswer answer;
  // Expected return value of ParseSyncAnswer.
  int result;
  // Expected Summary lines in slot order, counted after the first `held` lines are dropped.
  std::vector<std::string> tables;
  std::vector<std::string> messages;  // errors and infos the waiter saw
  int held = 0;                       // tables held before, left out of the comparison
};

TEST_F(SyncTest, AnswerRecordsChangeTheWorkingList) {
  // Fills every one of the kTableSlots slots with a state-2 table named "Ta", "Tb" and so on, so
  // the new "Table 13" finds no free slot.
  auto busy = [](SyncTest& t) {
    for (int i = 0; i < kTableSlots; ++i) t.Hold(i, u"T" + std::u16string(1, u'a' + i), 2, {});
  };
  // In the combo case the expected price of 600 is the combo's own 500 plus 100 from Fries (1183),
  // whose parent field is 1190. In the first case the modifier's 999 becomes the menu's 50. The
  // "2/2/2" in a summary means state 2, 2 guests and 2 stored lines.
  std::vector<TParseCase> cases = {
      {"a table the server has and the handheld has not", nullptr,
       TSyncAnswer()
           .Table("Table 12", 6, 51, 61, 2, true)
           .Labels("Ann|Bob|")
           .Closed("01")
           .Line("d", 1001, 0, 2000, 450)
           .Line("m", 5002, 1001, 2000, 999)  // the modifier's price comes from the menu
           .EndTable(),
       1, {"Table 12 2/2/2 precheck: d1001 'Soup' 2000x450 m5002 '   No salt' 2000x50"}, {}},
      {"dishes the menu does not know", nullptr,
       TSyncAnswer()
           .Table("Table 3", 6, 51, 61, 1)
           .Line("d", 7777, 0, 1000, 300, 1, "Pie")
           .Line("d", 7778, 0, 1000, 300, 1, "")
           .EndTable(),
       1, {"Table 3 2/1/2: d7777 'Pie' 1000x300 d7778 'Unknown dish.' 1000x300"}, {}},
      {"a combo gathers its components' prices", nullptr,
       TSyncAnswer()
           .Table("Table 4", 6, 51, 61, 1)
           .Line("c", 1190, 0, 1000, 500)
           .Line("d", 1183, 1190, 1000, 100)
           .Line("d", 1001, 0, 1000, 450)
           .EndTable(),
       1, {"Table 4 2/1/3: c1190 'Kids combo' 1000x600 d1183 'Fries' 1000x100 d1001 'Soup' 1000x450"}, {}},
      {"a quantity limit drops the known dish and keeps the modifier",
       [](SyncTest& t) { t.Hold(0, u"Table 5", 2, {{1001, true}}); },
       TSyncAnswer()
           .Table("Table 5", 13, 10, 20, 2)
           .Line("d", 1002, 0, 5000, 1290)
           .Line("d", 7777, 0, 1000, 300)
           .Line("m", 5002, 0, 1000, 50)
           .EndTable(),
       1, {"Table 5 2/2/1: d1001 'Soup' 1000x450 m5002 '   No salt' 1000x50"},
       {"Steak quantity 5000 has been overflowed. Order changes have been discarded."}},
      {"records of a table the handheld does not hold change nothing", nullptr,
       TSyncAnswer().Table("Table 9", 2, 1, 1, 2).Labels("X|").Line("d", 1001, 0, 1000, 450).EndTable(), 1, {}, {}},
      {"a record out of its turn is not applied", nullptr,
       TSyncAnswer()
           .Table("Table 6", 6, 51, 61, 1)
           .Line("d", 1001, 0, 1000, 450)
           .Raw({"CKLN", "2", "d", "1002", "0", "1000", "1290", "1", "1", "", "1", "0", "0", "0", "0", "0", "1",
                 "NUML", "40"})
           .EndTable(),
       1, {"Table 6 2/1/1: d1001 'Soup' 1000x450"}, {}},
      {"no free slot for a new table", busy,
       TSyncAnswer().Table("Table 13", 6, 51, 61, 1).Line("d", 1001, 0, 1000, 450).EndTable(), 0, {},
       {"All tables are already busy ."}, kTableSlots},
  };
  // Each case starts from an empty list and a clear status. `before` runs after the reset, so the
  // tables it holds are still there when the answer is parsed.
  for (TParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_session->m_pTables->Clear();
    m_session->m_pTables->ResetAll();
    m_status.Clear();
    if (c.before) c.before(*this);
    // Records() splits the answer text after each carriage return, so every record keeps its own
    // terminator.
    EXPECT_EQ(m_session->ParseSyncAnswer(c.answer.Records()), c.result);
    std::vector<std::string> tables = Summary(*m_session->m_pTables);
    // The count is capped at the list size so erase never goes past the end. In the busy case all
    // kTableSlots held tables are dropped and the list to compare is empty.
    tables.erase(tables.begin(), tables.begin() + std::min<std::size_t>(c.held, tables.size()));
    EXPECT_EQ(tables, c.tables);
    std::vector<std::string> messages = m_status.Errors();
    // Infos are appended after errors, so each case lists its expected errors before its infos.
    for (const std::string& info : m_status.Infos()) messages.push_back(info);
    EXPECT_EQ(messages, c.messages);
  }
  // Checked once after all the cases: parsing leaves this file in the device's TEMP folder.
  EXPECT_TRUE(DeviceFileExists("TEMP/READTABLES.TXT"));
}

// A modifier line the server sends has no sum of its own, as one chosen on the handheld: its price counts in its
// dish's sum, and the server's order equals the same order made on the handheld.
TEST_F(SyncTest, AServersModifierLineCountsInItsDishsSumOnly) {
  // The list is cleared first, so the table from the answer must land in slot 0.
  m_session->m_pTables->Clear();
  m_session->m_pTables->ResetAll();
  ASSERT_EQ(m_session->ParseSyncAnswer(TSyncAnswer()
                                           .Table("Table 12", 6, 51, 61, 2)
                                           .Line("d", 1001, 0, 2000, 450)
                                           .Line("m", 5002, 1001, 2000, 999)
                                           .EndTable()
                                           .Records()),
            1);
  CTableOrder& server = *m_session->m_pTables->At(0);
  ASSERT_EQ(server.LineCount(), 2);
  // Right after parsing, the modifier line carries a sum of zero, whatever price the server sent.
  EXPECT_EQ(server.lines[1].sum, 0.0);
  server.RecalcSums();
  // The quantity of 2000 counts as 2 here, and the modifier's 0.50 is added into the dish line's
  // sum.
  EXPECT_DOUBLE_EQ(server.lines[0].sum, 10.0) << "2 x (4.50 + 0.50)";
  EXPECT_DOUBLE_EQ(server.total, 10.0);

  CTableOrder local = server;
  local.lines[1] = COrderItem();
  local.lines[1].FromModifier(*m_session->m_pMenu->FindModifier(5002));
  local.lines[1].quantity = 2000;
  local.RecalcSums();
  EXPECT_TRUE(COrderItem::LineEquals(local.lines[1], server.lines[1]));
  EXPECT_TRUE(local.Equals(server));
}

TEST_F(SyncTest, PayloadCarriesTheWaitersLinesAsTheServerReadsThem) {
  // Soup is held as a sent line on a changed table (state 1), so it counts as 1 stored line.
  CTableOrder& t = Hold(0, u"Table 5", 1, {{1001, true}});
  // The combo line is flagged with `combo` and its component points back to it through `owner`.
  // The expected payload shows the component with its combo's 2000, not its own 1000.
  COrderItem combo = MakeLine(kItemDish, 1190, 2000, 500, 2, 1);
  combo.combo = 1;
  COrderItem component = MakeLine(kItemModifier, 1183, 1000);
  component.owner = 1190;
  COrderItem named = MakeLine(kItemModifier, 5002, 0);
  named.nameGiven = 1;
  // The typed name contains a line feed and a carriage return. The expected payload field reads
  // "no salt ", with each break replaced by a space.
  CopyWide(named.name, 80, u"no\nsalt\r");
  t.lines.push_back(combo);
  t.lines.push_back(component);
  t.lines.push_back(named);
  // billRequested is cleared, so the twelfth header field of the payload is 0.
  t.billRequested = 0;

  std::string payload;
  m_session->BuildSyncPayload(payload, true);
  EXPECT_EQ(payload,
            "TAKE CHECK\n1002\nTable 5\n10\n20\n2\n1\n167791103\n0\n0\n0\n0\n\r"
            "1\nd\n1001\n1\n1000\n0\n450\n1\n0\nNONE\n\r"
            "2\nc\n1190\n0\n2000\n0\n500\n2\n1\nNONE\n\r"
            // the component goes with its combo's quantity; a typed name loses its line breaks
            "3\nm\n1183\n0\n2000\n1190\n0\n0\n0\n\n\nNONE\n\r"
            "4\nm\n5002\n0\n0\n0\n0\n0\n0\nno salt \n\nNONE\n\r"
            "$\n\r");
  // Without the flag for the lines of changed tables (the first pass) only the header travels.
  payload.clear();
  // With state 2 the table counts as unchanged. Its header then carries "$" in the ninth field and
  // no line records follow.
  t.state = 2;
  m_session->BuildSyncPayload(payload, true);
  EXPECT_EQ(payload, "TAKE CHECK\n1002\nTable 5\n10\n20\n2\n1\n167791103\n$\n0\n0\n0\n\r");
}

// ---- the two passes ----

struct TMergeCase {
  const char* what;
  std::function<void(SyncTest&)> before;
  // The server's answers to the two passes, in turn; an empty text closes the connection, "error" answers with the
  // error bit.
  std::string first, second;
  // Expected return value of SyncTables: 1 when the exchange completes, 0 when it stops.
  int result;
  std::vector<std::string> tables;
  std::vector<std::string> secondPayload;  // empty: no second pass was sent
  // Expected text of m_status.Errors(), in order.
  std::vector<std::string> errors;
};

// Queues one SYNC answer on the peer. The test calls it twice per case, so the first and second
// passes get `first` and `second` in turn.
void Script(THandheldPeer& peer, const std::string& answer) {
  if (answer.empty()) return peer.Close("SYNC");
  // The "error" text is answered with empty data and the given flags value instead of a text.
  if (answer == "error") return peer.AnswerData("SYNC", "", 0x85);
  peer.AnswerData("SYNC", answer);
}

TEST_F(SyncTest, TwoPassesMergeTheWaitersChangesWithTheServersView) {
  // A table the server sent (state 2) with only its soup line, already sent.
  auto unchanged = [](SyncTest& t) { t.Hold(0, u"Table 5", 2, {{1001, true}}); };
  // A table changed on the handheld: the sent soup plus a steak line that has not been sent.
  auto changed = [](SyncTest& t) { t.Hold(0, u"Table 5", 1, {{1001, true}, {1002, false}}); };
  // How the changed table must look after an exchange fails: still state 1 with 1 stored line, and
  // the steak still marked new.
  const std::string changedHere = "Table 5 1/2/1: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450 new";
  // How Table 5 must look after a successful exchange: state 2, 2 stored lines, and the steak at
  // the server's price of 1290.
  const std::string bothSent = "Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x1290";
  const std::string soupOnly = TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text();
  const std::string soupAndSteak = TSyncAnswer()
                                       .Table("Table 5", 6, 10, 20, 2)
                                       .Line("d", 1001, 0, 1000, 450)
                                       .Line("d", 1002, 0, 1000, 1290)
                                       .EndTable()
                                       .Text();
  // An answer with only the time record and the end record, standing for a server that holds no
  // tables.
  const std::string nothing = TSyncAnswer().Text();
  std::vector<TMergeCase> cases = {
      {"a table unchanged here takes the server's version", unchanged, soupAndSteak, soupAndSteak, 1, {bothSent},
       {"Table 5 $ stored2:"}, {}},
      {"a table changed here keeps the waiter's lines and sends them", changed, soupOnly, soupAndSteak, 1, {bothSent},
       {"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"}, {}},
      {"a table the server closed disappears when it was not changed here", unchanged, nothing, nothing, 1, {}, {}, {}},
      {"a table opened here with nothing new that the server closed (paid) disappears without a word",
       [](SyncTest& t) { t.Hold(0, u"Table 5", 1, {{1001, true}}); }, nothing, nothing, 1, {}, {}, {}},
      {"a table the server closed while it was changed here stops the exchange; the others stay",
       [&](SyncTest& t) {
         changed(t);
         t.Hold(1, u"Table 6", 1, {{1001, true}, {1002, false}});
       },
       TSyncAnswer().Table("Table 6", 6, 11, 21, 2).Line("d", 1001, 0, 1000, 450).EndTable().Text(), "", 0,
       {"Table 6 1/2/1: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450 new"}, {}, {Message(39)}},
      {"a pre-check on a table changed here drops the waiter's new lines and says so", changed,
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2, true).Line("d", 1001, 0, 1000, 450).EndTable().Text(), "", 0,
       {"Table 5 2/2/1: d1001 'Soup' 1000x450"}, {}, {"There is precheck on the table Table 5 already."}},
      {"an error answer to the first pass keeps every unsent change", changed, "error", "", 0, {changedHere}, {},
       {Message(22)}},
      {"an ERR: answer to the first pass keeps every unsent change", changed, "ERR:Kitchen printer is offline", "", 0,
       {changedHere}, {}, {"Kitchen printer is offline"}},
      {"a first pass that is never answered keeps every unsent change", changed, "", "", 0, {changedHere}, {},
       {Message(68)}},
      {"a problem record keeps every unsent change", changed,
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).EndTable().Table("Table 9", 9, 1, 1, 1).EndTable().Text(), "", 0,
       {changedHere}, {},
       {"There is incorrect information on the table Table 9. Try synchronization again or check information on cass.",
        Message(23)}},
      {"a second pass that fails keeps the merged tables", changed, soupOnly, "", 0, {changedHere},
       {"Table 5 0 stored1: d1001s@1q1000 d1002@1q1000"}, {Message(68)}},
      {"\"ERR:\" inside a dish's name is no error", unchanged,
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Line("d", 7777, 0, 1000, 300, 1, "ERR:spicy").EndTable().Text(),
       TSyncAnswer().Table("Table 5", 6, 10, 20, 2).Line("d", 7777, 0, 1000, 300, 1, "ERR:spicy").EndTable().Text(),
       1, {"Table 5 2/2/1: d7777 'ERR:spicy' 1000x300"}, {"Table 5 $ stored1:"}, {}},
      {"in export mode the bills travel and the tables stay",
       [](SyncTest& t) {
         g_bExportMode = 1;
         t.Hold(0, u"Table 5", 1, {{1001, false}, {1002, false}});
         t.Hold(1, u"Table 6", 2, {{1001, true}});
       },
       nothing, nothing, 1,
       {"Table 5 2/2/2: d1001 'Soup' 1000x450 d1002 'Steak' 1000x450", "Table 6 2/2/1: d1001 'Soup' 1000x450"},
       {"Table 5 0 stored0: d1001@1q1000 d1002@1q1000", "Table 6 $ stored1:"}, {}},
  };
  // A fresh peer for each case, so SYNC requests left from earlier cases are not counted.
  for (TMergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    THandheldPeer peer;
    PointAt(peer.Port());
    Script(peer, c.first);
    Script(peer, c.second);
    m_session->m_pTables->Clear();
    m_session->m_pTables->ResetAll();
    // Reset before `before` runs, because the export case turns this mode on.
    g_bExportMode = 0;
    m_status.Clear();
    c.before(*this);
    EXPECT_EQ(m_session->SyncTables(), c.result);
    EXPECT_EQ(Summary(*m_session->m_pTables), c.tables);
    std::vector<TPeerRequest> passes = peer.Requests("SYNC");
    // At least one pass must have been sent, even in the cases that fail.
    ASSERT_GE(passes.size(), 1u);
    // The first pass's payload gives no table summaries to PayloadSummary.
    EXPECT_EQ(PayloadSummary(passes[0].data), std::vector<std::string>{}) << "the first pass asks only";
    EXPECT_EQ(passes.size() > 1 ? PayloadSummary(passes[1].data) : std::vector<std::string>{}, c.secondPayload);
    EXPECT_EQ(m_status.Errors(), c.errors);
    // A failed exchange must have closed the connection at least once. A successful one is not
    // checked here.
    EXPECT_GE(m_status.Closes(), c.result ? 0 : 1);
  }
}

}  // namespace
}  // namespace commandstest
