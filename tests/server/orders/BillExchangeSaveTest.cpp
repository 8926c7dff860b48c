// SYNC and SYNCDR run through their handlers against the POS simulator: which SaveOrder requests a check gives,
// what the simulator then holds, the answers, the failures, the pre-check, export mode, and a SYNC that fails
// half-way and is repeated.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "OrdersTestSupport.h"
#include "platform/os/Paths.h"
#include "server/orders/BillExchange.h"
#include "server/orders/BillExchangeJournal.h"
#include "server/orders/BillExchangeSave.h"
#include "server/orders/BillExchangeText.h"
#include "sim/handheld/SyncPayload.h"
#include "sim/pos/SimCommands.h"

namespace {

using handheld::TSyncLine;
using handheld::TSyncTable;
using Ids = std::pair<int32_t, int32_t>;

constexpr const char* kRestaurant = R"(<?xml version="1.0" encoding="utf-8"?>
<Restaurant>
  <MenuItems>
    <Item Ident="1001" Code="11" Name="Tomato soup" Price="450" Status="3"/>
    <Item Ident="1002" Code="12" Name="Trout" Price="1290" Status="3"/>
    <Item Ident="1003" Code="13" Name="Stew" Price="900" Status="3"/>
    <Item Ident="1190" Code="90" Name="Kids combo" Price="690" Status="3" SaleObjectType="2"/>
    <Item Ident="1183" Code="83" Name="Nuggets" Price="0" Status="3"/>
    <Item Ident="1184" Code="84" Name="Kids pasta" Price="0" Status="3"/>
  </MenuItems>
  <ModiGroups>
    <Item Ident="50" Name="Cooking">
      <RIChildItems>
        <TModifier Ident="501" Name="Rare" Price="0"/>
        <TModifier Ident="502" Name="Extra sauce" Price="150"/>
        <TModifier Ident="503" Name="Free text" Price="0"/>
      </RIChildItems>
    </Item>
    <Item Ident="5150" Name="Kids combo parts">
      <RIChildItems>
        <TModifier Ident="5151" Name="Nuggets" Price="0" Dish="1183"/>
        <TModifier Ident="5152" Name="Kids pasta" Price="0" Dish="1184"/>
      </RIChildItems>
    </Item>
  </ModiGroups>
  <Employees>
    <Item Ident="2001" Code="1" Name="Anna" Status="3"/>
    <Item Ident="2002" Code="1002" Name="Ivan" Status="3"/>
  </Employees>
  <Tables>
    <Item Ident="3001" Code="1" Name="Table 1" Status="3"/>
    <Item Ident="3002" Code="2" Name="Table 2" Status="3"/>
  </Tables>
</Restaurant>
)";

// Course identifiers of the server's reference data: 1 and 4 are sent at once, 5 is a draft course.
constexpr int32_t kCourseMain = 4;
constexpr int32_t kCourseHold = 5;

const std::string kWaiter = "1002";

TSyncLine Dish(int32_t id, int32_t seat = 1, int32_t quantity = 1000) { return TSyncLine::Dish(id, seat, 1, quantity); }
TSyncLine Modi(int32_t id, int32_t parent, std::string name = "") {
  return TSyncLine::Modifier(id, parent, 1, 1, std::move(name));
}
TSyncLine Course(int32_t course) { return TSyncLine::Separator(course, 0); }
TSyncLine Combo(int32_t id) { return TSyncLine::Combo(id, 1, 1); }
TSyncLine SentLine(const TSyncLine& line) { return line.Sent(); }

class BillExchangeTest : public orderstest::TOrdersFixture {
 protected:
  void SetUp() override {
    TOrdersFixture::SetUp();
    {
      auto lock = m_sim.LockRestaurant();
      m_sim.Restaurant().LoadText(kRestaurant);
    }
    ResetSharedRefData();
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    for (auto [ident, code, draft] : std::initializer_list<std::tuple<int32_t, const char*, bool>>{
             {1, "1", false}, {kCourseMain, "4", false}, {kCourseHold, "5", true}}) {
      TVQ7CourceItem* c = g_VQ7Cources.Add();
      c->Ident = ident;
      c->Code = code;
      c->Draft = draft;
    }
    for (auto [ident, dish] : {std::pair{5151, 1183}, {5152, 1184}}) {
      TVQ7ModItem* m = g_VQ7Mody.Add();
      m->Sifr = ident;
      m->Dish = dish;
    }
    g_DRAFTTODO.sActiveCourseCode = "1";
    g_VQ7SERV.sStationID = "15";
    SaveJournal().Clear();
  }
  void TearDown() override {
    SaveJournal().Clear();
    TJournalClock::ResetForTests();
    SetBillExportWriter(nullptr);
    SetNewOrderSound(nullptr);
    os::UseSystemClock();
    ResetSharedRefData();
    TOrdersFixture::TearDown();
  }

  // An open order of the waiter with `dishes` dishes in one printed session.
  Ids Order(const std::string& table, int guests = 2, int dishes = 0) { return Seed(table, kWaiter, guests, dishes); }

  // The handheld's table for an order, its first `stored` lines sent.
  static TSyncTable Table(Ids ids, const std::string& name, std::vector<TSyncLine> lines, int stored = 0,
                          int guests = 2) {
    TSyncTable t;
    t.name = name;
    t.visit = ids.first;
    t.order = ids.second;
    t.guests = guests;
    t.storedLines = stored;
    t.lines = std::move(lines);
    return t;
  }

  // Runs SYNC as the session would; the answer's text, with the dumps the exchange left to the writer thread in
  // place. `delivered`: the answer reached the handheld.
  std::string Sync(const std::vector<TSyncTable>& tables, bool delivered = true) {
    return Run("SYNC", handheld::BuildSyncPayload(tables, kWaiter, true), delivered);
  }
  std::string Run(const std::string& command, const std::string& payload, bool delivered = true) {
    orderstest::THandheldCall call(command, payload, kWaiter);
    if (command == "SYNC") {
      VQ7SynchroTables(call.Request());
    } else {
      VQ7SynchroDraftTables(call.Request());
    }
    FlushDumps();
    m_header = call.Header();
    if (delivered) call.Request().ReplySent();
    return call.Answer();
  }

  // The SaveOrder requests sent, each as "draft course: lines".
  std::vector<std::string> SavesSent() const {
    std::vector<std::string> out;
    for (const std::string& xml : Requests("SaveOrder")) out.push_back(DescribeSave(xml));
    return out;
  }
  static std::string DescribeSave(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) return "unreadable";
    const pugi::xml_node session = doc.child("VQ7Query").child("VQ7CMD").child("Session");
    std::string out = std::string("draft") + session.attribute("isDraft").value();
    if (session.attribute("sessionID")) out += std::string(" clear") + session.attribute("sessionID").value();
    if (session.child("Course")) out += std::string(" course") + session.child("Course").attribute("code").value();
    out += ":";
    for (const pugi::xml_node& line : session.children()) {
      const std::string name = line.name();
      if (name == "Station" || name == "Author" || name == "Course") continue;
      out += " " + name + line.attribute("id").value();
      if (line.attribute("seat")) out += std::string("@") + line.attribute("seat").value();
      for (const pugi::xml_node& part : line.children()) {
        out += std::string(" [") + part.name() + part.attribute("id").value();
        for (const pugi::xml_node& modi : part.children())
          out += std::string(" ") + modi.name() + modi.attribute("id").value();
        if (part.attribute("openName")) out += std::string(" '") + part.attribute("openName").value() + "'";
        out += "]";
      }
    }
    return out;
  }

  // The order as the simulator holds it: its sessions, each as "draft course: lines".
  std::vector<std::string> Stored(Ids ids) {
    auto lock = m_sim.LockRestaurant();
    const simpos::SimOrder* order = Book().FindOrder(ids.first, ids.second);
    std::vector<std::string> out;
    if (order == nullptr) return out;
    for (const simpos::SimSession& s : order->sessions) {
      std::string text = std::string(s.isDraft ? "draft1" : "draft0") + " course" + std::to_string(s.courseCode) + ":";
      for (const simpos::SimDish& d : s.dishes) {
        text += std::string(d.combo ? " Combo" : " Dish") + std::to_string(d.id) + "x" + std::to_string(d.quantity);
        for (const simpos::SimModifier& m : d.modifiers)
          text += " [Modi" + std::to_string(m.id) + (m.openName.empty() ? "" : " '" + m.openName + "'") + "]";
        for (const simpos::SimComponent& c : d.components) text += " [Component" + std::to_string(c.id) + "]";
      }
      out.push_back(text);
    }
    return out;
  }

  // Fails the n-th SaveOrder from now with an error status, serving the others as the simulator does.
  void FailSaveOrder(int n, std::string errorText = "Kitchen printer is offline") {
    auto count = std::make_shared<std::atomic<int>>(0);
    m_sim.SetHandler("SaveOrder", [count, n, errorText](simpos::SimCommandContext& ctx) {
      if (++*count == n) return ctx.reply.Fail(77, errorText);
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
    });
  }
  // The command's answer comes only after the server has given up waiting: a failed transport call.
  void AnswerTooLate(const std::string& command) {
    g_VQ7SERV.iRecvTimeout = 1;
    m_sim.SetHandler(command, [](simpos::SimCommandContext& ctx) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1600));
      ctx.reply.Fail(9, "too late");
    });
  }
  void AnswerSaveOrderWith(std::string reply) {
    m_sim.SetHandler("SaveOrder", [reply](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText(reply); });
  }

  static std::vector<handheld::TSyncRecord> Records(const std::string& answer) {
    return handheld::SplitSyncAnswer(answer);
  }
  static int Count(const std::string& answer, const std::string& keyword) {
    int n = 0;
    for (const auto& r : Records(answer)) n += r.Keyword() == keyword;
    return n;
  }

  TDatagramHeader m_header{};
};

TEST_F(BillExchangeTest, AllLinesStoredAndNothingToClearSendsNoSaveOrder) {
  const Ids ids = Order("1", 2, 2);
  const std::string answer = Sync({Table(ids, "1", {SentLine(Dish(1001)), SentLine(Modi(502, 1001))}, 2)});
  EXPECT_EQ(Sent("SaveOrder"), 0);
  EXPECT_EQ(Count(answer, "TABL"), 1);
  EXPECT_EQ(Count(answer, "CKLN"), 4) << answer;
}

TEST_F(BillExchangeTest, DishModifierDishIsOneSessionAndTheAnswerShowsIt) {
  const Ids ids = Order("1");
  const std::string answer = Sync({Table(ids, "1", {Dish(1001), Modi(502, 1001), Dish(1002, 2)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1001@1 [Modi502] Dish1002@2"}));
  EXPECT_EQ(Stored(ids), (std::vector<std::string>{"draft0 course1: Dish1001x1000 [Modi502] Dish1002x1000"}));
  const auto records = Records(answer);
  std::vector<std::string> lines;
  for (const auto& r : records)
    if (r.Keyword() == "CKLN") lines.push_back(r.Field(3) + r.Field(4) + " seat" + r.Field(9) + " price" + r.Field(7));
  // The modifier has no seat of its own.
  EXPECT_EQ(lines, (std::vector<std::string>{"d1001 seat1 price450", "m502 seat0 price150", "d1002 seat2 price1290"}));
  EXPECT_EQ(m_header.CurrLength, static_cast<int32_t>(answer.size()));
  EXPECT_EQ(m_header.FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + answer.size()));
}

TEST_F(BillExchangeTest, ADividerStartsASessionOfItsCourseAndTheDumpsCountDown) {
  os::SetNow({2024, 3, 5, 9, 7, 5, 0});
  const Ids ids = Order("1");
  Sync({Table(ids, "1", {Dish(1001), Course(kCourseHold), Dish(1002)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1001@1", "draft1 course5: Dish1002@1"}));
  EXPECT_EQ(Stored(ids), (std::vector<std::string>{"draft0 course1: Dish1001x1000", "draft1 course5: Dish1002x1000"}));
  EXPECT_TRUE(std::filesystem::exists(VQ7XMLPath("TMP\\CallSVORD_1_9_7_5_", 2)));
  EXPECT_TRUE(std::filesystem::exists(VQ7XMLPath("TMP\\CallSVORD_1_9_7_5_", 1)));
  EXPECT_TRUE(std::filesystem::exists(VQ7XMLPath("TMP\\ResSVORD_1_9_7_5_", 1)));
}

TEST_F(BillExchangeTest, SessionsFollowTheDividersOfTheNewLinesOnly) {
  const Ids a = Order("1");
  const Ids b = Order("2");
  // New lines that begin with a divider: one session per divider, the first of the divider's course.
  Sync({Table(a, "1", {Course(kCourseMain), Dish(1001), Course(kCourseHold), Dish(1002)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course4: Dish1001@1", "draft1 course5: Dish1002@1"}));
  m_sim.ClearExchanges();
  // A divider among the stored lines starts nothing.
  Sync({Table(b, "2", {SentLine(Dish(1001)), SentLine(Course(kCourseHold)), SentLine(Dish(1002)), Dish(1003)}, 3)});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1003@1"}));
  m_sim.ClearExchanges();
  // A course the server does not know: the active course, with the draft flag of the session before.
  Sync({Table(b, "2", {Dish(1001), Course(kCourseHold), Dish(1002), Course(99), Dish(1003)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1001@1", "draft1 course5: Dish1002@1",
                                                   "draft1 course1: Dish1003@1"}));
}

TEST_F(BillExchangeTest, NoGuestsNoSeats) {
  const Ids ids = Order("1");
  Sync({Table(ids, "1", {Dish(1001, 2)}, 0, 0)});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1001"}));
}

TEST_F(BillExchangeTest, CombosHoldTheirComponentsAsDishes) {
  const Ids ids = Order("1");
  TSyncLine loose = Modi(5152, 0);  // a component without a parent, taking the modifiers that name it
  Sync({Table(ids, "1",
              {Combo(1190), Modi(5151, 1190), Modi(5152, 1190), Dish(1001), Combo(1190), loose, Modi(501, 5152),
               Modi(502, 5152)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{
                             "draft0 course1: Combo1190@1 [Component1183] [Component1184] Dish1001@1 Combo1190@1 "
                             "[Component1184 Modi501 Modi502]"}));
  EXPECT_EQ(Stored(ids), (std::vector<std::string>{"draft0 course1: Combo1190x1000 [Component1183] [Component1184] "
                                                   "Dish1001x1000 Combo1190x1000 [Component1184]"}));
}

TEST_F(BillExchangeTest, OpenNamesAndEveryValueGoIntoTheRequestEscaped) {
  const Ids ids = Order("1");
  const std::string hostile = "\"/><Dish id=\"1003\" quantity=\"9000\"/><Modi id=\"501";
  const std::string cyrillic = "\xD0\xB1\xD0\xB5\xD0\xB7 <\xD1\x81\xD0\xBE\xD0\xBB\xD0\xB8> & 'x'";
  g_DRAFTTODO.sActiveCourseCode = "\"><Dish id=\"1003";
  Sync({Table(ids, "1", {Dish(1001), Modi(503, 1001, hostile), Modi(503, 1001, cyrillic)})});
  // The course code stays one attribute value, which the simulator reads as no course.
  EXPECT_EQ(Stored(ids), (std::vector<std::string>{"draft0 course0: Dish1001x1000 [Modi503 '" + hostile +
                                                   "'] [Modi503 '" + cyrillic + "']"}));
}

TEST_F(BillExchangeTest, ASessionIdentifierInTheReplyIsTheResultAndTheNextCheckIsSaved) {
  const Ids a = Order("1");
  const Ids b = Order("2");
  AnswerSaveOrderWith(
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Session sessionID="55"/></VQ7QueryResult>)");
  auto checks = VQ7GetChecksFromDatagram(
      handheld::BuildSyncPayload({Table(a, "1", {Dish(1001)}), Table(b, "2", {Dish(1002)})}, kWaiter, true));
  ASSERT_EQ(checks->Count(), 2);
  std::string result;
  EXPECT_TRUE(SaveOrder(*checks->First(), 1002, kWaiter, result));
  EXPECT_EQ(result, "OK:55");
  SaveJournal().Clear();

  const std::string answer = Sync({Table(a, "1", {Dish(1001)}), Table(b, "2", {Dish(1002)})});
  EXPECT_EQ(Sent("SaveOrder"), 3);
  EXPECT_EQ(answer.rfind("TIME\n", 0), 0u) << answer;
}

struct ReplyCase {
  const char* name;
  std::string reply;  // the SaveOrder reply; empty: the connection is dropped
  std::string answer;
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class BillExchangeReplies : public BillExchangeTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(BillExchangeReplies, EveryOutcomeButAConfirmedSessionIsAnErrorAndStopsTheExchange) {
  const Ids a = Order("1");
  const Ids b = Order("2");
  if (GetParam().reply.empty()) {
    AnswerTooLate("SaveOrder");
  } else {
    AnswerSaveOrderWith(GetParam().reply);
  }
  const std::string answer = Sync({Table(a, "1", {Dish(1001)}), Table(b, "2", {Dish(1002)})});
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(m_header.CurrLength, static_cast<int32_t>(answer.size()));
  EXPECT_EQ(m_header.FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + answer.size() + 1));
  EXPECT_EQ(DatagramCommand(m_header), "SYNC");
  EXPECT_LE(Sent("SaveOrder"), 1) << "the second check is not saved after the first failed";
}

const std::string kDeclaration = R"(<?xml version="1.0" encoding="utf-8"?>)";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BillExchangeReplies,
    ::testing::Values(
        ReplyCase{"ErrorWithText",
                  kDeclaration + R"(<VQ7QueryResult Status="Error" ErrorText="Table is locked" VQ7ErrorN="17"/>)",
                  "ERR:Table is locked"},
        ReplyCase{"ErrorWithoutText", kDeclaration + R"(<VQ7QueryResult Status="Error"/>)", "ERR:Unknown error"},
        ReplyCase{"OkWithoutSession", kDeclaration + R"(<VQ7QueryResult Status="Ok"/>)",
                  std::string("ERR:") + kSessionNotConfirmedText},
        ReplyCase{"SessionWithoutIdentifier",
                  kDeclaration + R"(<VQ7QueryResult Status="Ok"><Session/></VQ7QueryResult>)",
                  "ERR:Wrong parameter list"},
        ReplyCase{"NotXml", "Service Unavailable", std::string("ERR:") + kUnreadableReplyText},
        ReplyCase{"AnotherDocument", kDeclaration + R"(<html><Session sessionID="5"/></html>)",
                  std::string("ERR:") + kUnreadableReplyText},
        ReplyCase{"NoAnswerInTime", "", std::string("ERR:") + kSaveOutcomeUnknownText}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(BillExchangeTest, ASyncThatFailsHalfWayAndIsRepeatedSavesEveryDishOnce) {
  const Ids a = Order("1");
  const Ids b = Order("2");
  const std::vector<TSyncTable> tables = {Table(a, "1", {Dish(1001), Modi(502, 1001), Course(kCourseMain), Dish(1002)}),
                                          Table(b, "2", {Dish(1003), Course(kCourseHold), Dish(1001, 2)})};
  FailSaveOrder(3);  // table 1 is saved whole, table 2's first session fails
  EXPECT_EQ(Sync(tables), "ERR:Kitchen printer is offline");
  EXPECT_EQ(Stored(a).size(), 2u);
  EXPECT_TRUE(Stored(b).empty());

  // The handheld still holds the lines as unsent and sends them again, as they were.
  EXPECT_EQ(Records(Sync(tables)).front().Keyword(), "TIME");
  EXPECT_EQ(Stored(a),
            (std::vector<std::string>{"draft0 course1: Dish1001x1000 [Modi502]", "draft0 course4: Dish1002x1000"}));
  EXPECT_EQ(Stored(b), (std::vector<std::string>{"draft0 course1: Dish1003x1000", "draft1 course5: Dish1001x1000"}));
}

// The reply to a session request is lost: the order is read back, and the handheld is told what really happened,
// so that its repeated SYNC saves every dish exactly once.
TEST_F(BillExchangeTest, ASaveWhoseReplyIsLostIsReadBackAndEveryDishIsSavedOnce) {
  struct Case {
    const char* what;
    const char* fault;  // injected when the SaveOrder request arrives
    bool applied;       // the POS server applied the request before its reply was lost
  };
  for (const Case& c : {Case{"reply cut after applying", "cut-reply*1", true},
                        Case{"connection dropped before applying", "drop*1", false}}) {
    SCOPED_TRACE(c.what);
    ResetBufOrders();
    SaveJournal().Clear();
    const Ids a = Order(c.applied ? "1" : "2", 2, 1);
    const std::vector<TSyncTable> tables = {Table(a, "t", {SentLine(Dish(1001)), SentLine(Modi(502, 1001)), Dish(1001),
                                                           Modi(502, 1001), Course(kCourseMain), Dish(1002)}, 2)};
    int saves = 0;
    const std::string fault = c.fault;
    m_sim.SetHandler("SaveOrder", [&, fault](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
      if (++saves == 1) m_sim.InjectFault(fault);  // this reply is lost ("cut-reply"), or the next request ("drop")
    });
    const std::string first = Sync(tables);
    if (c.applied) {
      EXPECT_EQ(Records(first).front().Keyword(), "TIME") << first;
    } else {
      EXPECT_EQ(first.rfind("ERR:", 0), 0u) << first;
      Sync(tables);  // the handheld sends its unsent lines again
    }
    m_sim.SetHandler("SaveOrder", [](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
    });
    const std::vector<std::string> stored = Stored(a);
    ASSERT_EQ(stored.size(), 3u) << testing::PrintToString(stored);
    EXPECT_EQ(stored[1], "draft0 course1: Dish1001x1000 [Modi502]");
    EXPECT_EQ(stored[2], "draft0 course4: Dish1002x1000");
  }
}

// The reply to a session request is lost and the order cannot be read back either: the session is possibly saved.
// The handheld's repeated SYNC sends nothing before the order has been read back, so every dish is saved once.
TEST_F(BillExchangeTest, ASaveWhoseReplyAndReadBackAreLostIsReadBackBeforeTheRepeatSendsAnything) {
  for (const bool applied : {true, false}) {
    SCOPED_TRACE(applied ? "applied before its reply was cut" : "not applied, its reply cut");
    ResetBufOrders();
    SaveJournal().Clear();
    const Ids a = Order(applied ? "1" : "2", 2, 1);
    const std::vector<TSyncTable> tables = {Table(a, "t", {SentLine(Dish(1001)), SentLine(Modi(502, 1001)), Dish(1001),
                                                           Modi(502, 1001), Course(kCourseMain), Dish(1002)}, 2)};
    auto readsFail = std::make_shared<std::atomic<bool>>(false);
    m_sim.SetHandler("GetOrder", [readsFail](simpos::SimCommandContext& ctx) {
      if (*readsFail) return ctx.reply.Fail(7, "Lines broken");
      simpos::SimCommandTable::Builtin().Find("GetOrder")(ctx);
    });
    int saves = 0;
    m_sim.SetHandler("SaveOrder", [&, readsFail](simpos::SimCommandContext& ctx) {
      if (++saves > 1 || applied) {
        simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
      } else {
        ctx.reply.Fail(3, "not taken");
      }
      if (saves == 1) {
        m_sim.InjectFault("cut-reply*1");
        *readsFail = true;
      }
    });
    EXPECT_EQ(Sync(tables), std::string("ERR:") + kSaveOutcomeUnknownText);
    EXPECT_EQ(SaveJournal().Size(), 1u);

    // While the order still cannot be read, the repeat sends nothing and is told the same.
    m_sim.ClearExchanges();
    EXPECT_EQ(Sync(tables), std::string("ERR:") + kSaveOutcomeUnknownText);
    EXPECT_TRUE(SavesSent().empty());

    *readsFail = false;
    m_sim.ClearExchanges();
    const std::string answer = Sync(tables);
    EXPECT_EQ(Records(answer).front().Keyword(), "TIME") << answer;
    // Only what the POS server did not hold is sent: the second session, and the first one when it was not applied.
    EXPECT_EQ(SavesSent().size(), applied ? 1u : 2u) << testing::PrintToString(SavesSent());
    const std::vector<std::string> stored = Stored(a);
    ASSERT_EQ(stored.size(), 3u) << testing::PrintToString(stored);
    EXPECT_EQ(stored[1], "draft0 course1: Dish1001x1000 [Modi502]");
    EXPECT_EQ(stored[2], "draft0 course4: Dish1002x1000");
    for (const char* command : {"GetOrder", "SaveOrder"}) {
      m_sim.SetHandler(command, [command = std::string(command)](simpos::SimCommandContext& ctx) {
        simpos::SimCommandTable::Builtin().Find(command)(ctx);
      });
    }
  }
}

// The journal's bounds (4,096 entries, 12 hours) drop saved parts, oldest first, but never a possibly saved
// session: the handheld's repeat still reads the order back first and saves the session's dishes once.
TEST_F(BillExchangeTest, APossiblySavedSessionOutlivesTheJournalsBounds) {
  const Ids a = Order("1", 2, 1);
  const std::vector<TSyncTable> tables = {Table(a, "t", {SentLine(Dish(1001)), Dish(1002)}, 1)};
  auto readsFail = std::make_shared<std::atomic<bool>>(false);
  m_sim.SetHandler("GetOrder", [readsFail](simpos::SimCommandContext& ctx) {
    if (*readsFail) return ctx.reply.Fail(7, "Lines broken");
    simpos::SimCommandTable::Builtin().Find("GetOrder")(ctx);
  });
  m_sim.SetHandler("SaveOrder", [this, readsFail](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
    m_sim.InjectFault("cut-reply*1");
    *readsFail = true;
  });
  EXPECT_EQ(Sync(tables), std::string("ERR:") + kSaveOutcomeUnknownText);
  m_sim.SetHandler("SaveOrder", [](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
  });

  // Other waiters' saved parts, more than the journal keeps, then half a day without the handheld.
  for (int32_t visit = 100000; visit < 100000 + static_cast<int32_t>(kJournalLimit) + 10; ++visit) {
    TNCheck check;
    check.FVisitID = visit;
    check.FOrderID = 1;
    check.FCheckLines.Add()->Flag = DishType::Bludo;
    SaveJournal().Saved("7", check, {true});
  }
  EXPECT_EQ(SaveJournal().Size(), kJournalLimit);
  SaveJournal().AgeForTests(std::chrono::hours(13));

  *readsFail = false;
  m_sim.ClearExchanges();
  const std::string answer = Sync(tables);
  EXPECT_EQ(Records(answer).front().Keyword(), "TIME") << answer;
  EXPECT_TRUE(SavesSent().empty()) << "the session was read back as saved";
  EXPECT_EQ(Stored(a).size(), 2u) << testing::PrintToString(Stored(a));
  EXPECT_NE(Log().find("The journal of saved lines: the possibly saved session of waiter 1002 on visit " +
                       std::to_string(a.first) + " order " + std::to_string(a.second) +
                       " is older than the journal keeps its entries, but its outcome is still unknown"),
            std::string::npos);
  m_sim.SetHandler("GetOrder", [](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("GetOrder")(ctx);
  });
}

// A reply that only ran late: the POS server may still apply the session after the read-back. Until it has had the
// time to (twice the wait for a reply, by the journals' clock), a repeat sends nothing; then the order read back
// tells.
TEST_F(BillExchangeTest, ASaveWhoseReplyRanLateIsNotSentAgainBeforeThePosServerHadTheTimeToApplyIt) {
  for (const bool applied : {true, false}) {
    SCOPED_TRACE(applied ? "applied after the server gave up waiting" : "never applied");
    ResetBufOrders();
    SaveJournal().Clear();
    TJournalClock::StopForTests();
    const Ids a = Order(applied ? "1" : "2", 2, 1);
    const std::vector<TSyncTable> tables = {Table(a, "t", {SentLine(Dish(1001)), Dish(1002)}, 1)};
    g_VQ7SERV.iRecvTimeout = 1;
    // The POS server is slow: it gets to the session only when the test lets it, after the order server gave up
    // waiting for the reply and for the order read back (which the busy POS server does not answer either).
    auto release = std::make_shared<std::promise<void>>();
    auto handled = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto saves = std::make_shared<std::atomic<int>>(0);
    m_sim.SetHandler("SaveOrder", [saves, applied, released, handled](simpos::SimCommandContext& ctx) {
      if (++*saves == 1) {
        released.wait();
        if (applied) {
          simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
        } else {
          ctx.reply.Fail(9, "too late");
        }
        handled->set_value();
        return;
      }
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
    });
    const std::string first = Sync(tables);
    release->set_value();
    handled->get_future().wait();
    EXPECT_EQ(first, std::string("ERR:") + kSaveOutcomeUnknownText);
    if (!applied) {
      // Not on the POS server yet, but it may still get there: nothing is sent until it has had the time to.
      EXPECT_EQ(Sync(tables), std::string("ERR:") + kSaveOutcomeUnknownText);
      EXPECT_EQ(*saves, 1);
      TJournalClock::AdvanceForTests(LateSettle());
    }
    const std::string answer = Sync(tables);
    EXPECT_EQ(Records(answer).front().Keyword(), "TIME") << answer;
    EXPECT_EQ(*saves, applied ? 1 : 2) << "sent again only when it was not applied";
    EXPECT_EQ(Stored(a).size(), 2u) << testing::PrintToString(Stored(a));
    m_sim.SetHandler("SaveOrder", [](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
    });
    TJournalClock::ResetForTests();
  }
}

// A session whose reply is cut and whose read-back is lost stays possibly saved. The handheld's next SYNC reads the
// order back before it saves anything of it, whatever the waiter changed meanwhile in the lines the handheld still
// counts as unsent, so the POS server holds each line once.
TEST_F(BillExchangeTest, APossiblySavedSessionIsReadBackWhateverTheNextSyncCarries) {
  struct Case {
    const char* what;
    const char* fault;
    std::vector<TSyncLine> again;       // what the handheld sends the second time
    std::vector<std::string> stored;    // the order's sessions on the POS server afterwards
  };
  const std::vector<Case> cases = {
      {"saved; sent again as they were", "cut-reply@SaveOrder*1>drop@GetOrder*1", {Dish(1001), Dish(1002)},
       {"draft0 course1: Dish1001x1000 Dish1002x1000"}},
      {"saved; the first quantity edited", "cut-reply@SaveOrder*1>drop@GetOrder*1",
       {Dish(1001, 1, 2000), Dish(1002)}, {"draft0 course1: Dish1001x1000 Dish1002x1000"}},
      {"saved; the first line removed", "cut-reply@SaveOrder*1>drop@GetOrder*1", {Dish(1002)},
       {"draft0 course1: Dish1001x1000 Dish1002x1000"}},
      {"saved; a line added", "cut-reply@SaveOrder*1>drop@GetOrder*1", {Dish(1001, 1, 2000), Dish(1002), Dish(1003)},
       {"draft0 course1: Dish1001x1000 Dish1002x1000", "draft0 course1: Dish1003x1000"}},
      {"not saved; the first quantity edited", "drop@SaveOrder*1>drop@GetOrder*1", {Dish(1001, 1, 2000), Dish(1002)},
       {"draft0 course1: Dish1001x2000 Dish1002x1000"}},
      {"saved; the first dish deleted and entered again behind the other", "cut-reply@SaveOrder*1>drop@GetOrder*1",
       {Dish(1002), Dish(1001)}, {"draft0 course1: Dish1001x1000 Dish1002x1000"}},
      {"saved; reordered and the first dish entered once more", "cut-reply@SaveOrder*1>drop@GetOrder*1",
       {Dish(1002), Dish(1001), Dish(1001)},
       {"draft0 course1: Dish1001x1000 Dish1002x1000", "draft0 course1: Dish1001x1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBufOrders();
    SaveJournal().Clear();
    const Ids a = Order("1");
    m_sim.InjectFault(c.fault);
    EXPECT_EQ(Sync({Table(a, "1", {Dish(1001), Dish(1002)})}), std::string("ERR:") + kSaveOutcomeUnknownText);
    const std::string answer = Sync({Table(a, "1", c.again)});
    EXPECT_EQ(Records(answer).front().Keyword(), "TIME") << answer;
    EXPECT_EQ(Stored(a), c.stored);
    EXPECT_EQ(SaveJournal().Size(), 1u) << "what is saved is kept until the handheld has had the answer";
  }
}

// Without the order's sessions before saving, a lost reply could not be judged: nothing is sent.
TEST_F(BillExchangeTest, ACheckWhoseOrderCannotBeReadIsNotSent) {
  const Ids a = Order("1", 2, 1);
  m_sim.SetHandler("GetOrder", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(7, "Lines broken"); });
  m_sim.ClearExchanges();
  EXPECT_EQ(Sync({Table(a, "1", {SentLine(Dish(1001)), Dish(1002)}, 1)}), std::string("ERR:") + kOrderNotReadText);
  EXPECT_TRUE(SavesSent().empty());
  EXPECT_EQ(Stored(a).size(), 1u);
}

TEST_F(BillExchangeTest, AFailureBetweenTheSessionsOfOneCheckResumesAtTheFailedSession) {
  const Ids a = Order("1");
  const std::vector<TSyncTable> tables = {
      Table(a, "1", {Dish(1001), Course(kCourseHold), Dish(1002), Course(99), Dish(1003)})};
  FailSaveOrder(2);
  EXPECT_EQ(Sync(tables), "ERR:Kitchen printer is offline");
  EXPECT_EQ(Stored(a), (std::vector<std::string>{"draft0 course1: Dish1001x1000"}));
  m_sim.ClearExchanges();
  Sync(tables);
  // The resumed check starts at the failed session's divider, and an unknown course still takes the draft flag of
  // the session before it.
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft1 course5: Dish1002@1", "draft1 course1: Dish1003@1"}));
  EXPECT_EQ(Stored(a).size(), 3u);
}

TEST_F(BillExchangeTest, AnAnswerThatNeverReachedTheHandheldDoesNotMakeTheRepeatSaveAgain) {
  const Ids a = Order("1");
  const std::vector<TSyncTable> tables = {Table(a, "1", {Dish(1001), Dish(1002)})};
  Sync(tables, false);
  Sync(tables, true);
  // The reply left the server, but a handheld that had given up waiting never read it and sends the lines again.
  Sync(tables, true);
  EXPECT_EQ(Stored(a), (std::vector<std::string>{"draft0 course1: Dish1001x1000 Dish1002x1000"}));

  // Once the handheld has the answer, the same dishes ordered again are new dishes.
  Sync({Table(a, "1", {SentLine(Dish(1001)), SentLine(Dish(1002)), Dish(1001), Dish(1002)}, 2)});
  Sync({Table(a, "1", {Dish(1001), Dish(1002)})});
  EXPECT_EQ(Stored(a).size(), 3u);
}

// The lines a saving exchange put on the POS server are matched with the repeat's as a multiset: a dish deleted on
// the handheld and entered again behind another, or lines listed in another order, are not saved a second time,
// while a dish beyond those held still goes.
TEST_F(BillExchangeTest, SavedDishesAreMatchedWhateverTheirOrderInTheRepeat) {
  struct Case {
    const char* what;
    std::vector<TSyncLine> first;  // saved, but the answer never reached the handheld
    std::vector<TSyncLine> again;  // what the handheld sends next, its stored count unchanged
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"the soup deleted and entered again behind the stew", {Dish(1001), Dish(1003)}, {Dish(1003), Dish(1001)},
       {"draft0 course1: Dish1001x1000 Dish1003x1000"}},
      {"three dishes reversed, the modifier kept with its dish", {Dish(1001), Dish(1003), Modi(502, 1003), Dish(1002)},
       {Dish(1002), Dish(1003), Modi(502, 1003), Dish(1001)},
       {"draft0 course1: Dish1001x1000 Dish1003x1000 [Modi502] Dish1002x1000"}},
      {"reordered and a second soup added", {Dish(1001), Dish(1003)}, {Dish(1003), Dish(1001), Dish(1001)},
       {"draft0 course1: Dish1001x1000 Dish1003x1000", "draft0 course1: Dish1001x1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBufOrders();
    SaveJournal().Clear();
    const Ids a = Order("1");
    Sync({Table(a, "1", c.first)}, false);
    const std::string answer = Sync({Table(a, "1", c.again)});
    EXPECT_EQ(Records(answer).front().Keyword(), "TIME") << answer;
    EXPECT_EQ(Stored(a), c.stored);
  }
}

TEST_F(BillExchangeTest, AHandheldWhoseLinesChangedSinceTheFailureIsNotSkipped) {
  const Ids a = Order("1");
  FailSaveOrder(2);
  EXPECT_NE(Sync({Table(a, "1", {Dish(1001), Course(kCourseHold), Dish(1002)})}).find("ERR:"), std::string::npos);
  m_sim.ClearExchanges();
  // The waiter replaced the first dish meanwhile: nothing matches what was saved, so everything is sent.
  Sync({Table(a, "1", {Dish(1003), Course(kCourseHold), Dish(1002)})});
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 course1: Dish1003@1", "draft1 course5: Dish1002@1"}));
}

TEST_F(BillExchangeTest, SessionsAreClearedAndAFailedClearIsReported) {
  const Ids a = Order("1", 2, 2);
  int32_t session = 0;
  {
    auto lock = m_sim.LockRestaurant();
    session = Book().FindOrder(a.first, a.second)->sessions.front().sessionID;
  }
  const std::string header =
      "TAKE CHECK\n1002\n1\n" + std::to_string(a.first) + "\n" + std::to_string(a.second) + "\n2\n0\nm\n0\n0\n0\n0\n";
  std::string answer =
      Run("SYNC", header + std::to_string(session) + "|\n\r" + "1\nd\n1001\n0\n1000\n0\n450\n1\n1\nNONE\n\r$\n\r");
  EXPECT_EQ(SavesSent(), (std::vector<std::string>{"draft0 clear" + std::to_string(session) + " course1:",
                                                   "draft0 course1: Dish1001@1"}));
  EXPECT_EQ(Stored(a), (std::vector<std::string>{"draft0 course0:", "draft0 course1: Dish1001x1000"}));
  EXPECT_EQ(answer.rfind("TIME", 0), 0u);

  // A session the POS server does not have: the lines are still saved, and the waiter learns of the failure.
  m_sim.ClearExchanges();
  answer = Run("SYNC", header + "9999|\n\r" + "1\nd\n1002\n0\n1000\n0\n450\n1\n1\nNONE\n\r$\n\r");
  EXPECT_EQ(answer, "ERR:Session not found");
  EXPECT_EQ(Sent("SaveOrder"), 2);
  EXPECT_EQ(Stored(a).size(), 3u);
}

TEST_F(BillExchangeTest, APreCheckIsPrintedOnceAndShownInTheAnswer) {
  g_PrecheckInf.MaketCode = 7;
  const Ids a = Order("1", 2, 1);
  TSyncTable t = Table(a, "1", {SentLine(Dish(1001)), SentLine(Modi(502, 1001))}, 2);
  t.billRequest = true;
  const std::string answer = Sync({t});
  ASSERT_EQ(Sent("PrintBill"), 1);
  pugi::xml_document doc;
  doc.load_string(Requests("PrintBill").front().c_str());
  const pugi::xml_node cmd = doc.child("VQ7Query").child("VQ7CMD");
  EXPECT_STREQ(cmd.attribute("bySeats").value(), "0");
  EXPECT_STREQ(cmd.child("Station").attribute("id").value(), "15");
  EXPECT_STREQ(cmd.child("Cashier").attribute("code").value(), "1002");
  EXPECT_STREQ(cmd.child("Maket").attribute("code").value(), "7");
  const auto records = Records(answer);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].Field(13), "1");
  EXPECT_EQ(Sent("SaveOrder"), 0);

  // The order has its pre-check now: asking again prints nothing.
  Sync({t});
  EXPECT_EQ(Sent("PrintBill"), 1);
}

TEST_F(BillExchangeTest, APreCheckThatWasNotPrintedIsReportedAsFailed) {
  const Ids a = Order("1", 2, 1);
  TSyncTable t = Table(a, "1", {SentLine(Dish(1001)), SentLine(Modi(502, 1001)), Dish(1002)}, 2);
  t.billRequest = true;
  m_sim.SetHandler("PrintBill", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(9, "Printer has no paper"); });
  EXPECT_EQ(Sync({t}), "ERR: Printer has no paper");
  EXPECT_EQ(m_header.CurrLength, static_cast<int32_t>(std::string("ERR: Printer has no paper").size() + 1));

  // No answer: not printed either. The dish saved before is not saved again.
  AnswerTooLate("PrintBill");
  EXPECT_EQ(Sync({t}), "ERR: Server connection error");
  EXPECT_EQ(Sent("SaveOrder"), 1);
  EXPECT_EQ(Stored(a).size(), 2u);
}

TEST_F(BillExchangeTest, ExportModeHandsTheChecksToTheExportAndAsksThePosServerNothing) {
  g_WBX.sExpDir = m_dir.Dir() + "bills/";
  g_iSaveNewOrderSound = 64;
  std::vector<std::string> exported;
  SetBillExportWriter([&exported](const TNCheckList& checks, const std::string& folder, std::string&) {
    for (const TNCheck& c : checks) exported.push_back(folder + c.FTableNum + ":" + std::to_string(c.NewLineCount()));
    return true;
  });
  int sounds = 0;
  SetNewOrderSound([&sounds](int32_t) { ++sounds; });
  m_sim.ClearExchanges();
  const std::string answer = Sync({Table({40, 1}, "12", {Dish(1001), Dish(1002)}), Table({41, 1}, "14", {Dish(1003)})});
  EXPECT_EQ(Count(answer, "TABL"), 0);
  EXPECT_EQ(Records(answer).size(), 2u);
  EXPECT_EQ(exported, (std::vector<std::string>{g_WBX.sExpDir + "12:2", g_WBX.sExpDir + "14:1"}));
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
  EXPECT_EQ(sounds, 0);
}

TEST_F(BillExchangeTest, ANewBillSoundsOnceTheAnswerIsSent) {
  g_iSaveNewOrderSound = 64;
  std::vector<int32_t> sounds;
  SetNewOrderSound([&sounds](int32_t type) { sounds.push_back(type); });
  const Ids a = Order("1");
  Sync({Table(a, "1", {Dish(1001)})}, false);
  EXPECT_TRUE(sounds.empty());
  Sync({Table(a, "1", {Dish(1001)})}, true);
  EXPECT_EQ(sounds, (std::vector<int32_t>{64}));
  Sync({Table(a, "1", {SentLine(Dish(1001)), Dish(1002)}, 1)});
  EXPECT_EQ(sounds.size(), 1u) << "a bill with stored lines is no new bill";
}

TEST_F(BillExchangeTest, DraftSyncAnswersTheWaitersOpenOrdersAndSavesNothing) {
  Order("1", 3, 2);
  Order("2", 1, 1);
  Seed("2", "1", 1, 1);  // another waiter's
  const std::string answer =
      Run("SYNCDR", handheld::BuildSyncPayload({Table({1, 1}, "1", {Dish(1001)})}, kWaiter, true));
  EXPECT_EQ(Sent("SaveOrder"), 0);
  std::vector<std::string> tables;
  for (const auto& r : Records(answer))
    if (r.Keyword() == "TABL") tables.push_back(r.Field(5) + " guests " + r.Field(7));
  EXPECT_EQ(tables, (std::vector<std::string>{"Table 1 guests 1", "Table 2 guests 1"}));
  EXPECT_EQ(DatagramCommand(m_header), "SYNC");
}

// The waiter's orders or the lines of one of them cannot be read: the answer is an error with the reason, never
// an answer that leaves the order or its lines out.
TEST_F(BillExchangeTest, AFailedReadOfTheWaitersOrdersAnswersAnError) {
  struct Case {
    const char* command;  // failing
    bool waiterListOnly;  // only the waiter's list fails (the whole list is read)
    const char* reason;
  };
  for (const Case& c : {Case{"GetOrderList", true, "Waiter list broken"}, Case{"GetOrder", false, "Lines broken"}}) {
    for (const char* sync : {"SYNC", "SYNCDR"}) {
      SCOPED_TRACE(std::string(c.command) + " " + sync);
      ResetBufOrders();
      Order("1", 2, 2);
      const std::string reason = c.reason;
      const bool waiterListOnly = c.waiterListOnly;
      const std::string command = c.command;
      m_sim.SetHandler(c.command, [=](simpos::SimCommandContext& ctx) {
        if (waiterListOnly && !ctx.cmd.child("Waiter")) return simpos::SimCommandTable::Builtin().Find(command)(ctx);
        ctx.reply.Fail(7, reason);
      });
      const std::string answer =
          Run(sync, handheld::BuildSyncPayload({Table({1, 1}, "1", {Dish(1001)}, 1)}, kWaiter, true));
      EXPECT_EQ(answer.rfind("ERR:", 0), 0u) << answer;
      EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
      m_sim.SetHandler(c.command, [command](simpos::SimCommandContext& ctx) {
        simpos::SimCommandTable::Builtin().Find(command)(ctx);
      });
    }
  }
}

TEST_F(BillExchangeTest, TableCodesInDumpNamesStayInsideTheDumpFolder) {
  os::SetNow({2024, 3, 5, 9, 7, 5, 0});
  const Ids a = Order("1");
  Sync({Table(a, "../../x", {Dish(1001)})});
  EXPECT_EQ(Sent("SaveOrder"), 1);
  const std::string dump = VQ7XMLPath("TMP\\CallSVORD_" + os::SafeComponent("../../x") + "_9_7_5_", 1);
  EXPECT_TRUE(std::filesystem::exists(dump)) << dump;
  EXPECT_EQ(std::filesystem::path(dump).parent_path(), std::filesystem::path(m_dir.File("TMP")));
}

TEST_F(BillExchangeTest, AWaiterNumberThatIsNoNumberSavesNothingAndLeavesTheLockFree) {
  const Ids a = Order("1");
  orderstest::THandheldCall call("SYNC", handheld::BuildSyncPayload({Table(a, "1", {Dish(1001)})}, kWaiter, true),
                                 "10x2");
  EXPECT_THROW(VQ7SynchroTables(call.Request()), std::exception);
  EXPECT_EQ(Sent("SaveOrder"), 0);
  std::atomic<bool> free{false};
  std::thread([&free] {
    if (g_vq7CS.try_lock()) {
      free = true;
      g_vq7CS.unlock();
    }
  }).join();
  EXPECT_TRUE(free);
  EXPECT_NE(Log().find("Leave VQ7SynchroTables"), std::string::npos);
}

TEST_F(BillExchangeTest, TheReferenceDataLockIsHeldAcrossThePosRequests) {
  const Ids a = Order("1");
  std::atomic<int> heldDuringSave{0};
  m_sim.SetHandler("SaveOrder", [&heldDuringSave](simpos::SimCommandContext& ctx) {
    if (!g_vq7CS.try_lock()) {
      ++heldDuringSave;
    } else {
      g_vq7CS.unlock();
    }
    simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
  });
  Sync({Table(a, "1", {Dish(1001), Course(kCourseHold), Dish(1002)})});
  EXPECT_EQ(heldDuringSave, 2);
  EXPECT_GE(BillExchangeLockTime().exchanges, 1u);
}

}  // namespace
