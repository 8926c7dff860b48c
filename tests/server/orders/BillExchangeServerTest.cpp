// End to end: a handheld (sim/handheld) exchanges its bills with a real WBX7 in the two passes the handheld makes,
// and WBX7 saves them on the POS simulator; a large SYNC arrives in many TCP pieces; a SYNC that fails half-way
// is repeated by the handheld without saving anything twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "ServerWithPos.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/handheld/SyncPayload.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace {

using handheld::TSyncLine;
using handheld::TSyncRecord;
using handheld::TSyncTable;

const std::string kWaiter = "1002";

// What a command prints on its standard output.
std::string OutputOf(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}
// The fields of a create answer, each ended by ";".
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  for (std::size_t at = 0, semicolon; (semicolon = text.find(';', at)) != std::string::npos; at = semicolon + 1)
    fields.push_back(text.substr(at, semicolon - at));
  return fields;
}
const std::string kNoSalt = "\xD0\xB1\xD0\xB5\xD0\xB7 \xD1\x81\xD0\xBE\xD0\xBB\xD0\xB8";  // "без соли"

class BillExchangeServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    StartServers("[DRAFTTODO]\r\nActiveCourseCode=1\r\n[BIGMENU]\r\nUse=1\r\n[LOG]\r\nTableCheck=1\r\n");
    if (HasFatalFailure()) return;
    // The courses and modifiers the bill exchange looks up come with the first reference read, which ends with the
    // menu archives (written with [BIGMENU] Use set).
    const std::string modifiers = m_server.Dir() + "XMLs/mody.zip";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(modifiers) && std::chrono::steady_clock::now() < deadline && m_server.Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(std::filesystem::exists(modifiers)) << m_server.Log();
  }

  // An open order of the waiter on a table, with one soup already sent.
  void Seed(const std::string& table, int guests = 2) {
    auto lock = m_pos->LockRestaurant();
    simpos::SimOrderHead head;
    head.tableCode = table;
    head.orderName = "Table " + table;
    head.waiterCode = kWaiter;
    head.waiterID = 2002;
    std::vector<simpos::SimGuest> seats;
    for (int i = 0; i < guests; ++i) seats.push_back({"G" + std::to_string(i + 1), false});
    simpos::SimOrder& order = Book().CreateOrder(seats, 0, head);
    simpos::SimDish soup;
    soup.id = 1001;
    soup.price = 450;
    soup.seat = 1;
    Book().AddDish(Book().AddSession(order, {}), soup);
    Book().Touch(order);
  }

  handheld::TConnectOptions Options() const {
    handheld::TConnectOptions o;
    o.port = m_port;
    o.timeoutMs = 60000;
    return o;
  }
  static handheld::TRequest SyncRequest(const std::string& payload) {
    handheld::TRequest r;
    r.command = "SYNC";
    r.data = payload;
    r.terminateData = false;
    r.waiter = kWaiter;
    return r;
  }

  // One pass as the handheld sends it, on a connection of its own; the answer's data (CurrLength bytes).
  std::string Pass(const std::vector<TSyncTable>& tables, bool secondPass,
                   const std::vector<std::size_t>& pieces = {}) {
    handheld::THandheldConnection c;
    if (!c.Connect(Options())) {
      ADD_FAILURE() << c.LastError();
      return {};
    }
    const std::vector<char> bytes =
        handheld::BuildRequest(SyncRequest(handheld::BuildSyncPayload(tables, kWaiter, secondPass)));
    const bool sent = pieces.empty() ? c.SendRaw(bytes) : c.SendInPieces(bytes, pieces, 2);
    EXPECT_TRUE(sent) << c.LastError();
    const std::optional<handheld::TReply> reply = c.Receive();
    if (!reply) {
      ADD_FAILURE() << c.LastError();
      return {};
    }
    EXPECT_EQ(reply->Command(), "SYNC");
    EXPECT_EQ(reply->Header().Seq, 5);
    c.End();
    const auto length = static_cast<std::size_t>(std::max(0, reply->Header().CurrLength));
    return std::string(reply->bytes.data() + DATAGRAM_HEADER_SIZE, std::min(length, reply->bytes.size() - 30));
  }

  // The waiter's tables as the first pass answers them: as the server sent them (state 2), every line sent.
  static std::vector<TSyncTable> TablesOf(const std::string& answer) {
    std::vector<TSyncTable> tables;
    for (const TSyncRecord& r : handheld::SplitSyncAnswer(answer)) {
      if (r.Keyword() == "TABL") {
        TSyncTable t;
        t.visit = std::stoi(r.Field(2));
        t.order = std::stoi(r.Field(3));
        t.name = r.Field(5);
        t.guests = std::stoi(r.Field(7));
        t.lastUpdate = r.Field(8);
        t.state = 2;
        tables.push_back(t);
      } else if (r.Keyword() == "CKLN" && !tables.empty()) {
        TSyncLine line;
        line.kind = r.Field(3)[0];
        line.id = std::stoi(r.Field(4));
        line.sent = true;
        line.quantity = std::stoi(r.Field(6));
        line.parent = std::stoi(r.Field(5));
        line.price = std::stoll(r.Field(7));
        line.seat = std::stoi(r.Field(9));
        line.session = std::stoi(r.Field(11));
        tables.back().lines.push_back(line);
        tables.back().storedLines = static_cast<int>(tables.back().lines.size());
      }
    }
    return tables;
  }

  // The waiter adds lines to a table: it is changed on the handheld now.
  static void Add(TSyncTable& t, std::vector<TSyncLine> lines) {
    t.state = 1;
    for (TSyncLine& l : lines) t.lines.push_back(std::move(l));
  }

  // Every record's NUML counter runs 1, 2, 3, ... without a gap.
  static void ExpectCountersInOrder(const std::string& answer) {
    int expected = 1;
    for (const TSyncRecord& r : handheld::SplitSyncAnswer(answer)) {
      if (r.fields.size() < 2 || r.fields[r.fields.size() - 2] != "NUML") continue;
      EXPECT_EQ(r.fields.back(), std::to_string(expected)) << r.Keyword();
      ++expected;
    }
    EXPECT_GT(expected, 2);
  }

  // The order on a table as the simulator holds it: each session's course and lines.
  std::vector<std::string> Stored(const std::string& table) {
    auto lock = m_pos->LockRestaurant();
    std::vector<std::string> out;
    for (const auto& visit : Book().Visits())
      for (const auto& order : visit->orders) {
        if (order->tableCode != table) continue;
        for (const simpos::SimSession& s : order->sessions) {
          std::string text = "course" + std::to_string(s.courseCode) + (s.isDraft ? " draft" : "") + ":";
          for (const simpos::SimDish& d : s.dishes) {
            text += std::string(d.combo ? " Combo" : " Dish") + std::to_string(d.id);
            if (d.seat != 0) text += "@" + std::to_string(d.seat);
            for (const simpos::SimModifier& m : d.modifiers)
              text += " [Modi" + std::to_string(m.id) + (m.openName.empty() ? "" : " '" + m.openName + "'") + "]";
            for (const simpos::SimComponent& c : d.components) text += " [Component" + std::to_string(c.id) + "]";
          }
          out.push_back(text);
        }
      }
    return out;
  }
};

TEST_F(BillExchangeServerTest, TheWaitersDishesReachThePosServerAndComeBackInTheAnswer) {
  Seed("12");
  // First pass: no tables, only the server's view.
  std::vector<TSyncTable> tables = TablesOf(Pass({}, false));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, "Terrace 12") << "the table's name on the hall plans";
  EXPECT_EQ(tables[0].storedLines, 1);

  // The waiter adds a soup without salt, a kids combo, and a trout for guest 2 as the main course.
  Add(tables[0], {TSyncLine::Dish(1001, 1, 1), TSyncLine::Modifier(5002, 1001, 1, 1, kNoSalt),
                  TSyncLine::Combo(1190, 1, 1), TSyncLine::Modifier(5151, 1190, 1, 1),
                  TSyncLine::Modifier(5152, 1190, 1, 1), TSyncLine::Separator(3, 2), TSyncLine::Dish(1003, 2, 2)});
  const std::string answer = Pass(tables, true);
  EXPECT_EQ(Stored("12"), (std::vector<std::string>{"course0: Dish1001@1",
                                                    "course1: Dish1001@1 [Modi5002 '" + kNoSalt +
                                                        "'] Combo1190@1 [Component1183] [Component1184]",
                                                    "course3: Dish1003@2"}));

  // The answer shows the order as the POS server holds it now.
  ExpectCountersInOrder(answer);
  std::vector<std::string> lines;
  for (const TSyncRecord& r : handheld::SplitSyncAnswer(answer))
    if (r.Keyword() == "CKLN") lines.push_back(r.Field(3) + r.Field(4) + "^" + r.Field(5) + " course" + r.Field(16));
  // A modifier carries no course of its own; a combo's components carry the session's.
  EXPECT_EQ(lines, (std::vector<std::string>{"d1001^0 course0", "d1001^0 course1", "m5002^0 course0", "c1190^0 course1",
                                             "d1183^1190 course1", "d1184^1190 course1", "d1003^0 course3"}));
  const std::vector<TSyncTable> after = TablesOf(answer);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].storedLines, 7);
  EXPECT_NE(m_server.Log().find("Command SYNC"), std::string::npos);

  // The demo's look at the order as the POS server holds it.
  const std::string shown = OutputOf(std::string(T7_BIN_DIR "/vq7order --key 'demo key' ") + m_pos->Address());
  EXPECT_NE(shown.find("table 12 \"Table 12\", waiter 1002"), std::string::npos) << shown;
  EXPECT_NE(shown.find("session 2, printed, course 1\n    Tomato soup (1001)  x1  seat 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("+ Rare (5002) \"" + kNoSalt + "\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("combo Kids combo (1190)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("- Kids nuggets (1183)"), std::string::npos) << shown;
}

TEST_F(BillExchangeServerTest, ASyncOfFortyTablesArrivingInManyPiecesIsServedWhole) {
  for (int t = 1; t <= 40; ++t) Seed(std::to_string(t));
  std::vector<TSyncTable> tables = TablesOf(Pass({}, false));
  ASSERT_EQ(tables.size(), 40u);
  for (TSyncTable& t : tables)
    Add(t, {TSyncLine::Dish(1003, 2, 1), TSyncLine::Modifier(5002, 1003, 2, 1, "table " + t.name)});
  const std::vector<std::size_t> pieces(200, 61);
  const std::string answer = Pass(tables, true, pieces);
  ExpectCountersInOrder(answer);
  int orders = 0;
  for (const TSyncRecord& r : handheld::SplitSyncAnswer(answer)) orders += r.Keyword() == "TABL";
  EXPECT_EQ(orders, 40);
  for (const TSyncTable& t : tables) {
    std::string code;
    {
      auto lock = m_pos->LockRestaurant();
      code = Book().FindOrder(t.visit, t.order)->tableCode;
    }
    EXPECT_EQ(Stored(code), (std::vector<std::string>{"course0: Dish1001@1",
                                                      "course1: Dish1003@2 [Modi5002 'table " + t.name + "']"}))
        << code;
  }
}

TEST_F(BillExchangeServerTest, ASyncThatFailsHalfWayIsRepeatedWithoutSavingTwice) {
  Seed("3");
  Seed("4");
  std::vector<TSyncTable> tables = TablesOf(Pass({}, false));
  ASSERT_EQ(tables.size(), 2u);
  for (TSyncTable& t : tables)
    Add(t, {TSyncLine::Dish(1003, 1, 1), TSyncLine::Separator(5, 2), TSyncLine::Dish(1001, 2, 2)});
  // The POS server refuses the third session: the first table is saved, the second is not.
  auto saves = std::make_shared<std::atomic<int>>(0);
  m_pos->SetHandler("SaveOrder", [saves](simpos::SimCommandContext& ctx) {
    if (++*saves == 3) return ctx.reply.Fail(77, "Kitchen printer is offline");
    simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
  });
  EXPECT_EQ(Pass(tables, true), "ERR:Kitchen printer is offline");
  EXPECT_EQ(Stored("3").size(), 3u);
  EXPECT_EQ(Stored("4").size(), 1u);

  // The handheld kept its lines as unsent; its next synchronisation sends them again. The server's view vouches, in
  // the last-update text, for the lines its journal saved for the waiter: table 3's two dishes after his stored
  // count 1; table 4 has none.
  const auto marks = [](const std::string& answer) {
    std::multiset<std::string> found;
    for (const TSyncTable& t : TablesOf(answer)) found.insert(t.lastUpdate);
    return found;
  };
  EXPECT_EQ(marks(Pass({}, false)), (std::multiset<std::string>{"123456789", "J1.2"}));
  const std::string answer = Pass(tables, true);
  ExpectCountersInOrder(answer);
  EXPECT_EQ(marks(answer), (std::multiset<std::string>{"J1.2", "J1.2"}));
  for (const std::string table : {"3", "4"})
    EXPECT_EQ(Stored(table),
              (std::vector<std::string>{"course0: Dish1001@1", "course1: Dish1003@1", "course5 draft: Dish1001@2"}))
        << table;
  EXPECT_EQ(saves->load(), 5);
}

// The handheld's SYNC saves a soup and a stew, but its answer is lost: the POS server is slow and the handheld hangs
// up before it answers, or the reply is cut and the order cannot be read back at once. The waiter deletes the soup
// and enters it again behind the stew; the next SYNC, still counting no line stored, saves each dish once.
TEST_F(BillExchangeServerTest, ADishEnteredAgainBehindAnotherAfterALostAnswerIsSavedOnce) {
  struct Case {
    const char* table;
    const char* fault;
    bool handheldHangsUp;
  };
  for (const Case& c : {Case{"3", "slow@SaveOrder*1=1500", true},
                        Case{"4", "cut-reply@SaveOrder*1>drop@GetOrder*1", false}}) {
    SCOPED_TRACE(c.fault);
    const std::optional<handheld::TReply> created = Request("NEWORD", std::string(c.table) + ";" + kWaiter + ";1;A|",
                                                           kWaiter);
    ASSERT_TRUE(created.has_value());
    const std::vector<std::string> fields = Fields(created->DataText());
    ASSERT_GE(fields.size(), 4u) << created->DataText();
    ASSERT_EQ(fields[0], "0") << created->DataText();
    TSyncTable table;
    table.visit = std::stoi(fields[1]);
    table.order = std::stoi(fields[2]);
    table.name = fields[3];
    table.guests = 1;
    table.state = 1;
    table.lines = {TSyncLine::Dish(1001, 1, 1), TSyncLine::Dish(1003, 1, 1)};

    m_pos->InjectFault(c.fault);
    if (c.handheldHangsUp) {
      handheld::THandheldConnection hangsUp;
      handheld::TConnectOptions o = Options();
      o.timeoutMs = 300;
      ASSERT_TRUE(hangsUp.Connect(o)) << hangsUp.LastError();
      ASSERT_TRUE(hangsUp.SendRaw(
          handheld::BuildRequest(SyncRequest(handheld::BuildSyncPayload({table}, kWaiter, true)))));
      EXPECT_FALSE(hangsUp.Receive().has_value()) << "the POS server is slower than the handheld waits";
    } else {
      EXPECT_EQ(Pass({table}, true).rfind("ERR:", 0), 0u);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Stored(c.table).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));

    table.lines = {TSyncLine::Dish(1003, 1, 1), TSyncLine::Dish(1001, 1, 1)};
    const std::string answer = Pass({table}, true);
    ExpectCountersInOrder(answer);
    EXPECT_EQ(Stored(c.table), (std::vector<std::string>{"course1: Dish1001@1 Dish1003@1"}));
  }
}

}  // namespace
