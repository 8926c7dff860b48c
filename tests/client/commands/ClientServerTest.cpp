// The handheld's commands end to end: the client's session against a real WBX7 in a program folder of its own and
// the POS simulator with the demo restaurant. A waiter logs in and gets the menu and the halls; dishes travel in
// the two-pass exchange, exactly once even when the POS server fails half-way; in export mode the bills travel and
// the tables stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/server/orders/ServerWithPos.h"

namespace commandstest {
namespace {

constexpr auto kWait = std::chrono::seconds(60);

class ClientServerTest : public orderstest::TServerWithPos, protected TClientEnvironment {
 protected:
  void SetUp() override { StartClient(); }
  void TearDown() override {
    m_session->WaitForWorkers();
    TServerWithPos::TearDown();
    g_bExportMode = 0;
    StopClient();
  }

  // Starts the POS simulator and WBX7 (with `ini` added) and waits until the server has read the reference data:
  // the waiter 1002 can log in.
  void StartServers(const std::string& ini = "") {
    TServerWithPos::StartServers("[DRAFTTODO]\r\nActiveCourseCode=1\r\n" + ini);
    if (HasFatalFailure()) return;
    PointAt(m_port);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (Ask("REGIS", std::string("71002\0\2", 7)).rfind("2\n", 0) != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reference data never came";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // One request of the handheld simulator: the answer's data.
  std::string Ask(const std::string& command, const std::string& data, const std::string& waiter = "") {
    handheld::THandheldConnection c;
    handheld::TConnectOptions o;
    o.port = m_port;
    o.timeoutMs = 30000;
    if (!c.Connect(o)) return {};
    handheld::TRequest r;
    r.command = command;
    r.data = data;
    r.terminateData = false;
    r.waiter = waiter;
    std::optional<handheld::TReply> reply = c.Request(r);
    if (!reply) return {};
    c.End();
    return std::string(reply->bytes.begin() + 30, reply->bytes.end());
  }

  // The waiter logs in on the handheld; the synchronisation that follows has ended too.
  void LogIn() {
    m_session->SetWaiterCode("");
    m_session->StartRegistrationThread(u"1002");
    m_session->WaitForWorkers();
  }
  void Synchronise() {
    m_session->StartSyncThread(false);
    m_session->m_pExchange->Wait();
  }

  // An open order of waiter 1002 on a table, with one soup already sent.
  void Seed(const std::string& table) {
    auto lock = m_pos->LockRestaurant();
    simpos::SimOrderHead head;
    head.tableCode = table;
    head.orderName = "Table " + table;
    head.waiterCode = "1002";
    head.waiterID = 2002;
    simpos::SimOrder& order = Book().CreateOrder({{"G1", false}, {"G2", false}}, 0, head);
    simpos::SimDish soup;
    soup.id = 1001;
    soup.price = 450;
    soup.seat = 1;
    Book().AddDish(Book().AddSession(order, {}), soup);
    Book().Touch(order);
  }

  // The order on a table as the POS simulator holds it: each session's course and dishes.
  std::vector<std::string> Stored(const std::string& table) {
    auto lock = m_pos->LockRestaurant();
    std::vector<std::string> out;
    for (const auto& visit : Book().Visits())
      for (const auto& order : visit->orders) {
        if (order->tableCode != table) continue;
        for (const simpos::SimSession& s : order->sessions) {
          std::string text = "course" + std::to_string(s.courseCode) + (s.isDraft ? " draft" : "") + ":";
          for (const simpos::SimDish& d : s.dishes) {
            text += " Dish" + std::to_string(d.id) + "@" + std::to_string(d.seat);
            for (const simpos::SimModifier& m : d.modifiers)
              text += " [Modi" + std::to_string(m.id) + (m.openName.empty() ? "" : " '" + m.openName + "'") + "]";
          }
          out.push_back(text);
        }
      }
    return out;
  }

  CTableOrder* Table(const std::u16string& name) { return m_session->m_pTables->FindByName(name); }

  // The open orders on a table as the POS simulator holds them: "visit/order:" and each dish.
  std::vector<std::string> OpenOrders(const std::string& table) {
    auto lock = m_pos->LockRestaurant();
    std::vector<std::string> out;
    for (const auto& visit : Book().Visits())
      for (const auto& order : visit->orders) {
        if (order->tableCode != table || order->closed) continue;
        std::string text = std::to_string(visit->visitID) + "/" + std::to_string(order->orderID) + ":";
        for (const simpos::SimSession& s : order->sessions)
          for (const simpos::SimDish& d : s.dishes) text += " Dish" + std::to_string(d.id);
        out.push_back(text);
      }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The handheld's orders: "visit/order:" and each dish line, in key order.
  std::vector<std::string> HeldOrders() const {
    std::vector<std::string> out;
    for (int i = 0; i < m_session->m_pTables->Size(); ++i) {
      const CTableOrder* t = m_session->m_pTables->At(i);
      if (!t || t->state == 0) continue;
      std::string text = std::to_string(t->visitId) + "/" + std::to_string(t->orderId) + ":";
      for (const COrderItem& line : t->lines) text += " Dish" + std::to_string(line.menuId);
      out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The waiter adds a main course for guest 2 (a trout after a course separator, with a typed note) to a table.
  static void AddMainCourse(CTableOrder& t) {
    COrderItem separator = MakeLine(kItemSeparator, 5, 0, 0, 0, 2);
    COrderItem dish = MakeLine(kItemDish, 1003, 1000, 1290, 2, 2);
    COrderItem note = MakeLine(kItemModifier, 5002, 1000);
    note.nameGiven = 1;
    CopyWide(note.name, 80, u"no\nsalt");
    t.lines.push_back(separator);
    t.lines.push_back(dish);
    t.lines.push_back(note);
    t.state = 1;
    t.changedSinceSync = 1;
    t.RecalcSums();
  }

};

TEST_F(ClientServerTest, AWaiterLogsInAndGetsTheMenuTheHallsAndTheTables) {
  StartServers();
  Seed("12");
  g_Settings.PlanNR.Use = 1;
  LogIn();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  EXPECT_EQ(m_session->m_WaiterCode, "1002");
  EXPECT_EQ(WideToUtf8String(m_session->m_WaiterName), "Иван Петров");

  // The seven files are the sections of the server's menu packet, byte for byte.
  const std::string packet = Ask("LMN325", "", "1002");
  ASSERT_GE(packet.size(), 28u);
  const char* files[] = {"MENU7.TXT", "MODI7.TXT", "MODSC7.TXT", "COURCES7.TXT", "GUESTTYPES7.TXT", "ORDERTYPES7.TXT",
                         "ORDERVOIDS7.TXT"};
  std::size_t at = 28;
  for (int i = 0; i < 7; ++i) {
    std::int32_t length = 0;
    std::memcpy(&length, packet.data() + 4 * i, 4);
    EXPECT_EQ(DeviceFile(std::string("TEMP/") + files[i]), packet.substr(at, static_cast<std::size_t>(length)))
        << files[i];
    at += static_cast<std::size_t>(length);
  }
  EXPECT_GT(m_session->m_pMenu->ItemCount(), 10);
  EXPECT_FALSE(m_session->m_Courses.empty());

  // The halls as the server lists them, each with its picture.
  const std::string halls = Ask("HLLST", "", "1002");
  const CHallPlans& plans = *m_session->m_pHallPlans;
  ASSERT_FALSE(plans.empty());
  EXPECT_EQ(halls.rfind(WideToUtf8String(plans[0].Name()) + "\n", 0), 0u) << halls;
  EXPECT_TRUE(plans[0].HasPicture());
  EXPECT_FALSE(plans[0].positions.empty());

  // The seeded order came with the synchronisation that followed the log-in, named after its table on the plans.
  const CTableOrder* table = Table(u"Terrace 12");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->state, 2);
  ASSERT_EQ(table->LineCount(), 1);
  EXPECT_EQ(table->lines[0].menuId, 1001);
  EXPECT_EQ(m_session->LastSyncResult(), SYNC_RESULT_OK);
}

TEST_F(ClientServerTest, DishesReachThePosServerOnceEvenWhenItFailsHalfWay) {
  StartServers();
  Seed("3");
  Seed("4");
  LogIn();
  ASSERT_NE(Table(u"Table 3"), nullptr);
  ASSERT_NE(Table(u"Table 4"), nullptr);
  AddMainCourse(*Table(u"Table 3"));
  AddMainCourse(*Table(u"Table 4"));

  // The POS server refuses the second session it is asked to save: table 3 keeps its first session, table 4 none.
  auto saves = std::make_shared<std::atomic<int>>(0);
  m_pos->SetHandler("SaveOrder", [saves](simpos::SimCommandContext& ctx) {
    if (++*saves == 2) return ctx.reply.Fail(77, "Kitchen printer is offline");
    simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
  });
  m_status.Clear();
  Synchronise();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{"Kitchen printer is offline"});
  // Nothing the waiter entered is lost.
  for (const std::u16string name : {u"Table 3", u"Table 4"}) {
    const CTableOrder* t = Table(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(t->LineCount(), 4);
    EXPECT_EQ(t->lines[2].sent, 0);
  }

  // The next synchronisation sends the lines again; every dish is on the POS server once.
  m_status.Clear();
  Synchronise();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  for (const std::string table : {"3", "4"})
    EXPECT_EQ(Stored(table), (std::vector<std::string>{"course0: Dish1001@1", "course5 draft: Dish1003@2 [Modi5002 'no salt']"}))
        << table;

  // The answer brings the lines back as the server holds them: a modifier without a seat or course session of its
  // own, as the handheld makes its own modifier lines.
  const CTableOrder* t3 = Table(u"Table 3");
  ASSERT_NE(t3, nullptr);
  EXPECT_EQ(t3->state, 2);
  ASSERT_EQ(t3->LineCount(), 3);
  EXPECT_EQ(t3->storedLines, 3);
  EXPECT_EQ(t3->lines[1].menuId, 1003);
  EXPECT_EQ(t3->lines[1].seat, 2);
  EXPECT_EQ(t3->lines[2].kind, kItemModifier);
  EXPECT_EQ(t3->lines[2].seat, 0);
  EXPECT_EQ(t3->lines[2].courseSession, 0);

  // A table the server sent back is the same at the next exchange: nothing is saved again.
  const int savesBefore = saves->load();
  Synchronise();
  EXPECT_EQ(saves->load(), savesBefore);
  ASSERT_NE(Table(u"Table 3"), nullptr);
  EXPECT_EQ(Table(u"Table 3")->LineCount(), 3);
}

// Two orders on table 1, made one after the other as from two free cells: the handheld holds both, each under its
// own key whatever names WBX7 gives them, each keeps its own dishes through the exchanges, on the POS server too,
// and paying one leaves the other as it was.
TEST_F(ClientServerTest, TwoOrdersOnOneTableAreBothKeptApart) {
  StartServers("[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n");
  LogIn();
  CTableList& tables = *m_session->m_pTables;
  std::vector<std::string> keys;
  std::int32_t secondVisit = 0, secondOrder = 0;
  for (const int slot : {0, 1}) {
    std::int32_t visit = 0, order = 0;
    std::string name, error;
    PriceList dishes, modifiers;
    ASSERT_EQ(m_session->CreateOrder("1", 1, "1|", visit, order, name, error, dishes, modifiers), 1) << error;
    CTableOrder& t = OpenTable(slot, Utf8ToWideString(name), visit, order, 1);
    t.state = 1;
    t.changedSinceSync = 1;
    t.lines.push_back(MakeLine(kItemDish, slot == 0 ? 1001 : 1003, 1000, 450, 1));
    keys.push_back(std::to_string(visit) + "/" + std::to_string(order));
    secondVisit = visit;
    secondOrder = order;
  }
  ASSERT_NE(keys[0], keys[1]);
  m_status.Clear();
  Synchronise();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  const std::vector<std::string> both = {keys[0] + ": Dish1001", keys[1] + ": Dish1003"};
  EXPECT_EQ(OpenOrders("1"), both);
  EXPECT_EQ(HeldOrders(), both) << "both orders are shown, each with its own dish";
  std::vector<std::string> names;
  for (int i = 0; i < tables.Size(); ++i)
    if (const CTableOrder* t = tables.At(i); t && t->state != 0) names.push_back(WideToUtf8String(t->Name()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Table 1", "Table 1.1"})) << "the further order has a name of its own";

  // A dish added to the second reaches the second alone.
  CTableOrder* second = tables.At(tables.IndexOfKey(secondVisit, secondOrder));
  ASSERT_NE(second, nullptr);
  second->lines.push_back(MakeLine(kItemDish, 1001, 1000, 450, 1));
  second->state = 1;
  second->changedSinceSync = 1;
  Synchronise();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  const std::vector<std::string> added = {keys[0] + ": Dish1001", keys[1] + ": Dish1003 Dish1001"};
  EXPECT_EQ(OpenOrders("1"), added);
  EXPECT_EQ(HeldOrders(), added);

  // Paying the second closes it alone.
  second = tables.At(tables.IndexOfKey(secondVisit, secondOrder));
  ASSERT_NE(second, nullptr);
  std::string error;
  EXPECT_EQ(m_session->PayOrder(*second, second->dueSum, error), 1) << error;
  Synchronise();
  EXPECT_EQ(OpenOrders("1"), std::vector<std::string>{keys[0] + ": Dish1001"});
  EXPECT_EQ(HeldOrders(), std::vector<std::string>{keys[0] + ": Dish1001"});
}

TEST_F(ClientServerTest, InExportModeTheBillsTravelAndTheTablesStay) {
  StartServers("[EXTSAVE]\r\nDir=Bills\r\n");
  LogIn();
  ASSERT_EQ(g_bExportMode, 1) << "registration tells the handheld";
  CTableOrder& t = OpenTable(0, u"20", 0, 0, 2);
  t.state = 1;
  COrderItem soup = MakeLine(kItemDish, 1001, 2000, 450, 1);
  t.lines.push_back(soup);
  t.changedSinceSync = 1;
  m_status.Clear();
  Synchronise();
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{});
  const std::string bill = m_server.ReadFile("Bills/20.xml");
  EXPECT_NE(bill.find("<Dish id=\"1001\" quantity = \"2000\">"), std::string::npos) << bill;
  const CTableOrder* kept = Table(u"20");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->state, 2);
  EXPECT_EQ(kept->storedLines, 1);
  EXPECT_EQ(kept->lines[0].sent, 1);
}

}  // namespace
}  // namespace commandstest
