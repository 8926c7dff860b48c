// The commands on open orders against the POS simulator: what each answers and what the POS server receives when it
// succeeds, when the POS server refuses (with and without an operator's comment) and when it cannot be reached;
// the checks made before anything is sent; payments at a price scale, seat lists past ten seats, the transfer's
// fields, the draft-course loop and answers shorter than their requests.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "OrdersTestSupport.h"
#include "platform/os/Clock.h"
#include "server/foundation/ErrorComments.h"
#include "server/foundation/ServerTexts.h"
#include "server/orders/OrderCommands.h"
#include "server/orders/OrderCreate.h"
#include "server/orders/PaymentJournal.h"
#include "sim/pos/SimCommands.h"

namespace {

using orderstest::THandheldCall;
using orderstest::TOrdersFixture;

using Ids = std::pair<int32_t, int32_t>;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OrderCommandsTest : public TOrdersFixture {
 public:
  using TOrdersFixture::AddDish;
  using TOrdersFixture::Book;

  void SetUp() override {
    TOrdersFixture::SetUp();
    ResetHandlers();
    RegisterOrderCommandHandlers();
    g_VQ7SERV.sStationID = "15";
    g_VQ7SERV.sPayStationID = "16";
    g_PAYOFF.sReceiptMaketCode = "7";
    g_PAYOFF.sPaymentCode = "3";
    {
      std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
      for (const char* code : {"1", "2", "3"}) {
        TVQ7PersonalItem* waiter = g_VQ7PersonalList.Add();
        waiter->Code = code;
        waiter->Ident = 2000 + std::stoi(code);
      }
      TVQ7PersonalItem* first = g_VQ7PersonalList.GetByCode("1");
      first->Operations = {3, 65, 0, 0, 0};
      first->Tables[0] = 3001;
      first->Tables[1] = 3002;
      first->Tables[2] = 3999;  // on no hall plan
      first->TableCount = 3;
      AddCourse(1, "1", false);
      AddCourse(5, "5", true);
    }
    HallTables({"1", "2"});
    m_a = Seed("1", "1");           // two guests, two dishes of 600 on seats 1 and 2
    m_b = Seed("2", "1", 2, 1);     // one dish
    m_other = Seed("3", "2");       // another waiter's
    m_empty = Seed("4", "1", 1, 0);  // no dish
    {
      // The first order's session waits as a draft of course 5.
      auto lock = m_sim.LockRestaurant();
      simpos::SimSession& session = Order(m_a).sessions.front();
      session.isDraft = true;
      session.courseCode = 5;
      m_sessionA = session.sessionID;
      m_d1 = session.dishes.at(0).uni;
      m_d2 = session.dishes.at(1).uni;
    }
    m_sim.ClearExchanges();
    PaymentJournal().Clear();
  }
  void TearDown() override {
    PaymentJournal().Clear();
    ResetHandlers();
    ResetSharedRefData();
    ReadErros(m_dir.File("none.ini"));
    os::UseSystemClock();
    TOrdersFixture::TearDown();
  }

  static void AddCourse(int32_t ident, const char* code, bool draft) {
    TVQ7CourceItem* course = g_VQ7Cources.Add();
    course->Ident = ident;
    course->Code = code;
    course->Draft = draft;
  }

  // Runs a command through the command table; checks the reply convention and that the text is terminated.
  std::string Ask(const std::string& command, const std::string& data) {
    THandheldCall call(command, Fill(data), "");
    EXPECT_EQ(Dispatch(call.Request()), TDispatchResult::Replied);
    EXPECT_EQ(call.Header().Seq, DATAGRAM_SEQ_REPLY);
    EXPECT_EQ(call.Header().ProtocolNo, DATA_PROTOCOL_NO);
    EXPECT_EQ(call.Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + call.Answer().size() + 1));
    return call.Answer();
  }

  simpos::SimOrder& Order(Ids ids) { return *Book().FindOrder(ids.first, ids.second); }
  simpos::SimVisit& Visit(Ids ids) { return *Book().FindVisit(ids.first); }
  const simpos::SimDish& Line(Ids ids, std::size_t i) { return Order(ids).sessions.front().dishes.at(i); }
  std::vector<int32_t> Unis(Ids ids) {
    auto lock = m_sim.LockRestaurant();
    std::vector<int32_t> unis;
    for (const simpos::SimSession& s : Order(ids).sessions)
      for (const simpos::SimDish& d : s.dishes) unis.push_back(d.uni);
    return unis;
  }

  // The request text with {va} {oa} (first order), {vb} {ob} (second), {vo} {oo} (another waiter's), {ve} (the
  // empty order's visit), {sa} (the first order's session) and {d1} {d2} (its dishes) filled in.
  std::string Fill(std::string text) {
    std::map<std::string, std::string> values;
    {
      auto lock = m_sim.LockRestaurant();
      values = {{"{va}", std::to_string(m_a.first)},     {"{oa}", std::to_string(m_a.second)},
                {"{vb}", std::to_string(m_b.first)},     {"{ob}", std::to_string(m_b.second)},
                {"{vo}", std::to_string(m_other.first)}, {"{oo}", std::to_string(m_other.second)},
                {"{ve}", std::to_string(m_empty.first)}, {"{sa}", std::to_string(m_sessionA)},
                {"{d1}", std::to_string(m_d1)},          {"{d2}", std::to_string(m_d2)}};
    }
    for (const auto& [key, value] : values)
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
  }

  void FailCommand(const std::string& command, int32_t number, const std::string& text) {
    m_sim.SetHandler(command, [number, text](simpos::SimCommandContext& ctx) { ctx.reply.Fail(number, text); });
  }
  // The command's reply is cut off half way: the order server's call fails in the transport.
  void CutReplies(const std::string& command) {
    m_sim.SetHandler(command, [](simpos::SimCommandContext& ctx) { ctx.sim.InjectFault("cut-reply*1"); });
  }
  simpos::PosSimulator& Sim() { return m_sim; }

  Ids m_a, m_b, m_other, m_empty;
  int32_t m_sessionA = 1;
  int32_t m_d1 = 1;
  int32_t m_d2 = 2;
};

// ---- the nine commands: success, a POS refusal, an unreachable POS server ----

struct TCommandCase {
  const char* name;
  const char* command;
  std::string data;
  const char* posCommand;   // what the POS server receives; null: nothing
  std::string request;      // its text
  std::string answer;       // on success
  const char* logPrefix;    // the log line of a POS refusal
  std::function<void(OrderCommandsTest&)> applied;  // what the simulator's orders show after success
};
void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTableTest : public OrderCommandsTest, public ::testing::WithParamInterface<TCommandCase> {
 protected:
  // The requests of the command the simulator received.
  std::vector<std::string> Received() { return Requests(GetParam().posCommand); }
};

TEST_P(CommandTableTest, SucceedsAndChangesTheSimulatorsOrders) {
  const TCommandCase& c = GetParam();
  EXPECT_EQ(Ask(c.command, c.data), Fill(c.answer));
  if (c.posCommand) {
    EXPECT_EQ(Received(), std::vector<std::string>{Fill(c.request)});
  }
  auto lock = m_sim.LockRestaurant();
  c.applied(*this);
}

const TCommandCase kCommands[] = {
    {"PayOrder", "PAYORD", "{va};{oa};1;1200;", "PayOrder",
     R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="PayOrder" calcBySeats="0"><Station id="16"/>)"
     R"(<Cashier code="1"/><ReceiptMaket code="7"/><Order visit="{va}" orderIdent="{oa}" />)"
     R"(<Payment code="3" amount="1200"/></VQ7CMD></VQ7Query>)",
     "0;", "Error on PayOrder: ",
     [](OrderCommandsTest& t) {
       EXPECT_TRUE(t.Order(t.m_a).closed);
       EXPECT_TRUE(t.Visit(t.m_a).finished);
     }},
    {"ChangeSessionCourse", "DFT2AC", "{va};{oa};1", "ChangeSessionCourse",
     R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="ChangeSessionCourse" isDraft="0">)"
     R"(<Employee code="1"/><Order visit="{va}" orderIdent="{oa}"/><CourseFrom code="5"/></VQ7CMD></VQ7Query>)",
     "0;", "Error on ChangeSessionCourse: ",
     [](OrderCommandsTest& t) { EXPECT_FALSE(t.Order(t.m_a).sessions.front().isDraft); }},
    {"CloseSeat", "CLSPLS", "{va};{oa};1;2", "CloseSeat",
     R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="CloseSeat" seat="2"><Station id="15"/>)"
     R"(<Cashier code="1"/><Order visit="{va}" orderIdent="{oa}" /></VQ7CMD></VQ7Query>)",
     "0;G1\n0\n\rG2\n1\n\r", "Error on CloseSeat: ",
     [](OrderCommandsTest& t) {
       EXPECT_FALSE(t.Visit(t.m_a).guests[0].closed);
       EXPECT_TRUE(t.Visit(t.m_a).guests[1].closed);
     }},
    {"AddSeat", "ADDPLS", "{va};{oa};1;Bob", "UpdateOrder",
     R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="UpdateOrder"><Order visit="{va}" orderIdent="{oa}"/>)"
     R"(<Guests><Guest GuestLabel="G1" /><Guest GuestLabel="G2" /><Guest GuestLabel="Bob" /></Guests>)"
     R"(</VQ7CMD></VQ7Query>)",
     "0;", "Error on DelDish: ",
     [](OrderCommandsTest& t) {
       ASSERT_EQ(t.Visit(t.m_a).guests.size(), 3u);
       EXPECT_EQ(t.Visit(t.m_a).guests[2].label, "Bob");
     }},
    {"DelDish", "DELDSH", "{va};{oa};{sa};1;{d1};1;2;1000", "SaveOrder",
     R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="SaveOrder"><Order visit="{va}" orderIdent="{oa}"/>)"
     R"(<Session uni="{sa}"><Dish uni="{d1}" seat="1"><Void code="2" quantity="1000"/></Dish></Session>)"
     R"(</VQ7CMD></VQ7Query>)",
     "0;600", "Error on DelDish: ",
     [](OrderCommandsTest& t) {
       ASSERT_EQ(t.Order(t.m_a).sessions.front().dishes.size(), 1u);
       EXPECT_EQ(t.Line(t.m_a, 0).uni, t.m_d2);
     }},
    {"EditDishSeat", "DSHST", "{va};{oa};{sa};1;{d1};2", "SaveOrder",
     R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="SaveOrder"><Order visit="{va}" orderIdent="{oa}"/>)"
     R"(<Session uni="{sa}"><Dish uni="{d1}" seat="2"/></Session></VQ7CMD></VQ7Query>)",
     "0;", "Error on DelDish: ", [](OrderCommandsTest& t) { EXPECT_EQ(t.Line(t.m_a, 0).seat, 2); }},
    {"MoveDish", "DSHTR", "{va};{oa};{vb};{ob};1;{d1};7;1000", "TransferDishes",
     R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="TransferDishes">)"
     R"(<OrderSource visit="{va}" orderIdent="{oa}"/><OrderDest visit="{vb}" orderIdent="{ob}"/><Employee code="1"/>)"
     R"(<Dishes><Dish uni="{d1}" quantity="1000"/></Dishes></VQ7CMD></VQ7Query>)",
     "0;600", "Error on DelDish: ",
     [](OrderCommandsTest& t) {
       EXPECT_EQ(t.Order(t.m_a).sessions.front().dishes.size(), 1u);
       EXPECT_EQ(t.Order(t.m_b).sessions.size(), 2u);
       EXPECT_EQ(t.Order(t.m_b).toPaySum, 1200);
     }},
    {"CloseEmptyVisit", "CLSEV", "{ve};anything;at all", "CloseVisit",
     R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="CloseVisit" VisitID="{ve}"/></VQ7Query>)", "0;",
     "Error on DelDish: ", [](OrderCommandsTest& t) { EXPECT_TRUE(t.Visit(t.m_empty).finished); }},
    {"UserRights", "RIGHTS", "1", nullptr, "", "0;3,65,0;1,2,0;", "",
     [](OrderCommandsTest& t) { EXPECT_EQ(t.Book().OpenOrderCount(), 4); }},
};

std::string CaseName(const ::testing::TestParamInfo<TCommandCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Commands, CommandTableTest, ::testing::ValuesIn(kCommands), CaseName);

// The commands that ask the POS server something, when it refuses or cannot be reached.
class PosFailureTest : public CommandTableTest {};

TEST_P(PosFailureTest, AnswersThePosServersErrorText) {
  const TCommandCase& c = GetParam();
  FailCommand(c.posCommand, 17, "Order is locked by the cashier");
  EXPECT_EQ(Ask(c.command, c.data), "1;ERR:Order is locked by the cashier");
  EXPECT_EQ(Received(), std::vector<std::string>{Fill(c.request)});
  EXPECT_NE(Log().find(std::string(c.logPrefix) + "Order is locked by the cashier"), std::string::npos) << Log();
}

TEST_P(PosFailureTest, AnswersTheOperatorsCommentForTheErrorNumber) {
  const TCommandCase& c = GetParam();
  m_dir.Write("Orbelin.ini", "[ERRORS]\nErrNum=1\nErrCode1=31\nErrComm1=Ask the manager to unlock the order\n");
  ReadErros(m_dir.File("Orbelin.ini"));
  FailCommand(c.posCommand, 31, "Locked");
  EXPECT_EQ(Ask(c.command, c.data), "1;ERR:Ask the manager to unlock the order");
  m_sim.SetHandler(c.posCommand,
                   [](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText(R"(<VQ7QueryResult Status="Error"/>)"); });
  EXPECT_EQ(Ask(c.command, c.data), kUnknownErrorAnswer);
  m_sim.SetHandler(c.posCommand, [](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText("<VQ7QueryResult"); });
  EXPECT_EQ(Ask(c.command, c.data), kXmlInfoErrorAnswer);
}

TEST_P(PosFailureTest, AnUnreachablePosServerIsARefusalNotSuccess) {
  const TCommandCase& c = GetParam();
  const int64_t version = Book().Version();
  CutReplies(c.posCommand);
  EXPECT_EQ(Ask(c.command, c.data), kConnectionErrorAnswer);
  EXPECT_EQ(Received(), std::vector<std::string>{Fill(c.request)});
  for (const simpos::SimExchange& e : m_sim.Exchanges())
    if (e.command == c.posCommand) {
      EXPECT_EQ(e.fault, "cut-reply");
    }
  EXPECT_EQ(Book().Version(), version);
}

std::vector<TCommandCase> PosCommands() {
  std::vector<TCommandCase> cases;
  for (const TCommandCase& c : kCommands)
    if (c.posCommand) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, PosFailureTest, ::testing::ValuesIn(PosCommands()), CaseName);

// ---- checks before anything is sent ----

struct TRefusalCase {
  const char* name;
  const char* command;
  std::string data;
  std::string answer;
};
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public OrderCommandsTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RefusalTest, RefusesWithAStatusFieldAndChangesNothing) {
  const int64_t version = Book().Version();
  EXPECT_EQ(Ask(GetParam().command, GetParam().data), GetParam().answer);
  // Only reads: the waiter's orders, and the open orders when the refusal needs their labels.
  for (const simpos::SimExchange& e : m_sim.Exchanges())
    EXPECT_TRUE(e.command == "GetOrderList" || e.command == "GetOrder") << e.request;
  EXPECT_EQ(Book().Version(), version);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusalTest,
    ::testing::Values(
        TRefusalCase{"VisitNotANumber", "PAYORD", "1 OR 1;{oa};1;100;", "1;ERR:The visit is not a number"},
        TRefusalCase{"AmountNotANumber", "PAYORD", "{va};{oa};1;12.50;", "1;ERR:The amount is not a number"},
        TRefusalCase{"SeatNotANumber", "PAYORD", "{va};{oa};1;100;two", "1;ERR:The seat is not a number"},
        TRefusalCase{"OrderMissing", "DFT2AC", "{va}", "1;ERR:The order is not a number"},
        TRefusalCase{"CloseSeatNotANumber", "CLSPLS", "{va};{oa};1;", "1;ERR:The seat is not a number"},
        TRefusalCase{"SessionNotANumber", "DELDSH", "{va};{oa};s;1;{d1};1;2;1000", "1;ERR:The session is not a number"},
        TRefusalCase{"QuantityNotANumber", "DELDSH", "{va};{oa};{sa};1;{d1};1;2;1e3",
                     "1;ERR:The quantity is not a number"},
        TRefusalCase{"DishNotANumber", "DSHST", "{va};{oa};{sa};1;\"x\";2", "1;ERR:The dish is not a number"},
        TRefusalCase{"TransferQuantityNotANumber", "DSHTR", "{va};{oa};{vb};{ob};1;{d1};7;",
                     "1;ERR:The quantity is not a number"},
        TRefusalCase{"CloseVisitNotANumber", "CLSEV", "15)/>;1;1", "1;ERR:The visit is not a number"},
        TRefusalCase{"UnknownWaiter", "PAYORD", "{va};{oa};99;100;", kWaiterNotFoundAnswer},
        TRefusalCase{"NoWaiter", "DSHST", "{va};{oa};{sa};;{d1};2", kWaiterNotFoundAnswer},
        TRefusalCase{"AnotherWaitersOrder", "DELDSH", "{vo};{oo};1;1;4;1;2;1000", kOrderClosedAnswer},
        TRefusalCase{"OrderOfAnotherVisit", "CLSPLS", "{va};7;1;1", kOrderClosedAnswer},
        TRefusalCase{"TransferFromAnotherWaitersOrder", "DSHTR", "{vo};{oo};{va};{oa};1;4;7;1000", kOrderClosedAnswer},
        TRefusalCase{"AddSeatToAnotherWaitersOrder", "ADDPLS", "{vo};{oo};1;Ann", kOrderClosedAnswer},
        TRefusalCase{"LabelInUse", "ADDPLS", "{va};{oa};1;G2", kSeatLabelInUseAnswer},
        TRefusalCase{"RightsOfAnUnknownWaiter", "RIGHTS", "77", kWaiterNotFoundAnswer}),
    [](const ::testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(OrderCommandsTest, AClosedOrderIsRefusedAsClosed) {
  Finish(m_b);
  EXPECT_EQ(Ask("PAYORD", "{vb};{ob};1;600;"), kOrderClosedAnswer);
  EXPECT_EQ(Ask("ADDPLS", "{vb};{ob};1;Zoe"), kOrderClosedAnswer);
  EXPECT_EQ(Sent("PayOrder") + Sent("UpdateOrder"), 0);
}

TEST_F(OrderCommandsTest, PaymentWithoutItsTwoCodesSendsNothing) {
  for (const char* missing : {"receipt", "payment"}) {
    g_PAYOFF.sReceiptMaketCode = missing == std::string("receipt") ? "" : "7";
    g_PAYOFF.sPaymentCode = missing == std::string("payment") ? "" : "3";
    EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1200;"), kPayOffSettingsAnswer) << missing;
  }
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

TEST_F(OrderCommandsTest, ThePosServersListDecidesWhetherTheOrderIsTheWaiters) {
  FailCommand("GetOrderList", 9, "Server is busy");
  EXPECT_EQ(Ask("DSHST", "{va};{oa};{sa};1;{d1};2"), "1;ERR:Server is busy");
  CloseConnects();
  m_sim.InjectFault("refuse");
  EXPECT_EQ(Ask("DSHST", "{va};{oa};{sa};1;{d1};2"), kConnectionErrorAnswer);
  m_sim.ClearFaults();
  EXPECT_EQ(Sent("SaveOrder"), 0);
}

// ---- payments ----

TEST_F(OrderCommandsTest, PaymentAmountIsMultipliedByThePriceScale) {
  g_iPriceScale = 100;
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;5;"), "0;700");
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;2;2"), "0;500");
  const std::vector<std::string> sent = Requests("PayOrder");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find(R"(CMD="PayOrder" calcBySeats="0"><Station)"), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find(R"(amount="500"/>)"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find(R"(CMD="PayOrder" calcBySeats="1" seat="2"><Station)"), std::string::npos) << sent[1];
  EXPECT_NE(sent[1].find(R"(amount="200"/>)"), std::string::npos) << sent[1];
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(Line(m_a, 0).paidAmount, 500);
  EXPECT_EQ(Line(m_a, 1).paidAmount, 200);  // seat 2's dish
}

TEST_F(OrderCommandsTest, AnAmountThatOverflowsWithTheScaleIsRefused) {
  g_iPriceScale = 100;
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;92233720368547759;"), kAmountTooLargeAnswer);
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;-92233720368547759;"), kAmountTooLargeAnswer);
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;99999999999999999999;"), "1;ERR:The amount is not a number");
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
  g_iPriceScale = 1;
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1; 0600;"), "0;600");
  EXPECT_NE(Requests("PayOrder").at(0).find(R"(amount="600")"), std::string::npos);
}

TEST_F(OrderCommandsTest, PaymentByStationCodeWhenNoIdentifierIsSet) {
  g_VQ7SERV.sPayStationID.clear();
  g_VQ7SERV.sPayStationCode = "PAY&1";
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;100;"), "0;1100");
  EXPECT_NE(Requests("PayOrder").at(0).find(R"(<Station code="PAY&amp;1"/><Cashier code="1"/>)"), std::string::npos);
}

// ---- draft courses ----

TEST_F(OrderCommandsTest, EveryDraftCourseIsMovedInListOrder) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    AddCourse(6, "6", true);
  }
  os::SetNow({2013, 8, 27, 14, 5, 9, 0});
  EXPECT_EQ(Ask("DFT2AC", "{va};{oa};1"), "0;");
  const std::vector<std::string> sent = Requests("ChangeSessionCourse");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find(R"(<CourseFrom code="5"/>)"), std::string::npos);
  EXPECT_NE(sent[1].find(R"(<CourseFrom code="6"/>)"), std::string::npos);
  // Dumps carry the visit, the time and the course's place in the list.
  const std::string suffix = std::to_string(m_a.first) + "_14_5_9_";
  EXPECT_EQ(FileText(VQ7XMLPath("TMP\\CallForChangeSessionCourse" + suffix + "2", 0)), sent[0]);
  EXPECT_FALSE(FileText(VQ7XMLPath("TMP\\ChangeSessionCourseRes" + suffix + "3", 0)).empty());
}

TEST_F(OrderCommandsTest, AnErrorOnTheFirstDraftCourseEndsTheLoop) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    AddCourse(6, "6", true);
  }
  FailCommand("ChangeSessionCourse", 5, "Course is closed");
  EXPECT_EQ(Ask("DFT2AC", "{va};{oa};1"), "1;ERR:Course is closed");
  EXPECT_EQ(Sent("ChangeSessionCourse"), 1);
}

TEST_F(OrderCommandsTest, ACourseThatCouldNotBeMovedIsAnErrorEvenWhenTheNextOneMoved) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    AddCourse(6, "6", true);
  }
  int calls = 0;
  m_sim.SetHandler("ChangeSessionCourse", [&calls](simpos::SimCommandContext& ctx) {
    if (++calls == 1) ctx.sim.InjectFault("cut-reply*1");
  });
  EXPECT_EQ(Ask("DFT2AC", "{va};{oa};1"), kConnectionErrorAnswer);
  EXPECT_EQ(Sent("ChangeSessionCourse"), 2);
}

TEST_F(OrderCommandsTest, WithoutACourseListOneRequestMovesTheDrafts) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7Cources.Clear();
  }
  EXPECT_EQ(Ask("DFT2AC", "{va};{oa};1"), "0;");
  EXPECT_EQ(Requests("ChangeSessionCourse"),
            std::vector<std::string>{Fill(
                R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="ChangeSessionCourse" isDraft="0">)"
                R"(<Employee code="1"/><Order visit="{va}" orderIdent="{oa}"/></VQ7CMD></VQ7Query>)")});
  auto lock = m_sim.LockRestaurant();
  EXPECT_FALSE(Order(m_a).sessions.front().isDraft);
}

TEST_F(OrderCommandsTest, NoDraftCourseInTheListIsNotReportedAsMoved) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7Cources.Delete(1);
  }
  EXPECT_EQ(Ask("DFT2AC", "{va};{oa};1"), kNoDraftCourseAnswer);
  EXPECT_EQ(Sent("ChangeSessionCourse"), 0);
}

// ---- seats ----

class ManySeatsTest : public OrderCommandsTest {
 protected:
  // The first order gets `n` guests labelled S1, S2, ...
  void Guests(int n) {
    auto lock = m_sim.LockRestaurant();
    Visit(m_a).guests.clear();
    for (int i = 1; i <= n; ++i) Visit(m_a).guests.push_back({"S" + std::to_string(i), i == 12});
    Book().TouchVisit(Visit(m_a));
  }
};

TEST_F(ManySeatsTest, TheSeatListNumbersTheSeatsPastTheTenth) {
  Guests(12);
  std::string expected = "0;";
  for (int i = 1; i <= 10; ++i) expected += "S" + std::to_string(i) + "\n" + (i == 3 ? "1" : "0") + "\n\r";
  expected += "11\n0\n\r12\n1\n\r";
  EXPECT_EQ(Ask("CLSPLS", "{va};{oa};1;3"), expected);
}

TEST_F(ManySeatsTest, ASeatAddedPastTheTenthIsUnlabelledAndItsLabelIsNotCompared) {
  Guests(11);
  EXPECT_EQ(Ask("ADDPLS", "{va};{oa};1;S11"), "0;");
  std::string guests;
  for (int i = 1; i <= 10; ++i) guests += "<Guest GuestLabel=\"S" + std::to_string(i) + "\" />";
  guests += "<Guest /><Guest/>";
  EXPECT_EQ(Requests("UpdateOrder"),
            std::vector<std::string>{Fill(R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="UpdateOrder">)"
                                          R"(<Order visit="{va}" orderIdent="{oa}"/><Guests>)") +
                                     guests + "</Guests></VQ7CMD></VQ7Query>"});
  auto lock = m_sim.LockRestaurant();
  ASSERT_EQ(Visit(m_a).guests.size(), 12u);
  EXPECT_EQ(Visit(m_a).guests[10].label, "S11");  // the eleventh keeps its label on the POS server
  EXPECT_TRUE(Visit(m_a).guests[11].label.empty());
}

TEST_F(ManySeatsTest, AnOrderWithTheMostGuestsTakesNoMore) {
  Guests(kMaxOrderGuests);
  EXPECT_EQ(Ask("ADDPLS", "{va};{oa};1;X"), "1;ERR:Guest quantity can not be less than 1 or greater 99.");
  EXPECT_EQ(Sent("UpdateOrder"), 0);
}

TEST_F(OrderCommandsTest, LabelsAndCodesReachThePosServerEscaped) {
  EXPECT_EQ(Ask("ADDPLS", "{va};{oa};1;A\"/><Guest GuestLabel=\"x"), "0;");
  EXPECT_NE(Requests("UpdateOrder").at(0).find(R"(<Guest GuestLabel="A&quot;/&gt;&lt;Guest GuestLabel=&quot;x" />)"),
            std::string::npos)
      << Requests("UpdateOrder").at(0);
  {
    auto lock = m_sim.LockRestaurant();
    EXPECT_EQ(Visit(m_a).guests.size(), 3u);
  }
  FailCommand("SaveOrder", 27, "Void reason not found");
  EXPECT_EQ(Ask("DELDSH", "{va};{oa};{sa};1;{d1};1;2\"><Dish uni=\"9;1000"), "1;ERR:Void reason not found");
  EXPECT_NE(Requests("SaveOrder").at(0).find(R"(<Void code="2&quot;&gt;&lt;Dish uni=&quot;9" quantity="1000"/>)"),
            std::string::npos)
      << Requests("SaveOrder").at(0);
}

TEST_F(OrderCommandsTest, AClosedSeatOfAnOrderThatLeftTheListIsStillClosed) {
  m_sim.SetHandler("CloseSeat", [this](simpos::SimCommandContext& ctx) {
    // The cashier closes the whole visit at the same moment.
    ctx.restaurant.State<simpos::SimOrderBook>().FinishVisit(*ctx.restaurant.State<simpos::SimOrderBook>().FindVisit(m_a.first));
  });
  EXPECT_EQ(Ask("CLSPLS", "{va};{oa};1;1"), "0;");
}

// ---- dishes ----

TEST_F(OrderCommandsTest, TransferFieldsMapSourceDestinationDishAndQuantity) {
  Ids third = Seed("5", "1", 2, 1);
  EXPECT_EQ(Ask("DSHTR", Fill("{va};{oa};") + std::to_string(third.first) + ";" + std::to_string(third.second) +
                             ";1;{d2};anything at all;500"),
            "0;900");
  EXPECT_EQ(Requests("TransferDishes"),
            std::vector<std::string>{Fill(R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="TransferDishes">)"
                                          R"(<OrderSource visit="{va}" orderIdent="{oa}"/>)") +
                                     R"(<OrderDest visit=")" + std::to_string(third.first) + R"(" orderIdent=")" +
                                     std::to_string(third.second) +
                                     Fill(R"("/><Employee code="1"/><Dishes><Dish uni="{d2}" quantity="500"/>)"
                                          R"(</Dishes></VQ7CMD></VQ7Query>)")});
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(Line(m_a, 1).quantity, 500);
  EXPECT_EQ(Order(third).sessions.back().dishes.at(0).quantity, 500);
  EXPECT_EQ(Order(third).sessions.back().dishes.at(0).id, Line(m_a, 1).id);
}

TEST_F(OrderCommandsTest, APartialVoidLeavesTheRestOfTheDish) {
  EXPECT_EQ(Ask("DELDSH", "{va};{oa};{sa};1;{d2};2;1;250"), "0;1049");
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(Line(m_a, 1).quantity, 750);
}

TEST_F(OrderCommandsTest, PayingTheWholeOrderAnswersWithoutASum) {
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1000;"), "0;200");
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;200;"), "0;");
  auto lock = m_sim.LockRestaurant();
  EXPECT_TRUE(Order(m_a).closed);
  EXPECT_EQ(Book().OpenOrderCount(), 3);
}

// The POS server's reply to a payment is lost: the order is read back, and the waiter is told what the POS server
// did with the payment, or that it cannot be known, never that it failed when it was taken nor the reverse.
TEST_F(OrderCommandsTest, APaymentWhoseReplyIsLostIsReadBackAndNeverReportedWrongly) {
  struct Case {
    const char* what;
    const char* amount;
    bool taken;           // the POS server takes the payment before the reply is lost
    bool readBackFails;   // the order cannot be read back either
    std::string answer;
    int64_t toPayAfter;   // what the order has left to pay on the POS server afterwards (-1: closed)
  };
  const Case cases[] = {
      {"taken, the order stays open", "1000", true, false, "0;200", 200},
      {"taken, the order is closed", "1200", true, false, "0;", -1},
      {"not taken", "1000", false, false, kConnectionErrorAnswer, 1200},
      {"taken, and the order cannot be read back", "1000", true, true, kPaymentUnknownAnswer, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ids order = Seed("1", "1");
    int lists = 0;  // of the waiter's orders
    m_sim.SetHandler("GetOrderList", [&lists, &c](simpos::SimCommandContext& ctx) {
      if (ctx.cmd.child("Waiter") && ++lists > 1 && c.readBackFails) return ctx.reply.Fail(99, "Busy");
      simpos::SimCommandTable::Builtin().Find("GetOrderList")(ctx);
    });
    m_sim.SetHandler("PayOrder", [&c](simpos::SimCommandContext& ctx) {
      if (c.taken) simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
      ctx.sim.InjectFault("cut-reply*1");
    });
    const std::string data = std::to_string(order.first) + ";" + std::to_string(order.second) + ";1;" + c.amount + ";";
    EXPECT_EQ(Ask("PAYORD", data), c.answer);
    EXPECT_EQ(lists, 2) << "the waiter's orders before the payment, and once more after its reply was lost";
    auto lock = m_sim.LockRestaurant();
    const simpos::SimOrder& paid = Order(order);
    EXPECT_EQ(paid.closed ? -1 : paid.toPaySum, c.toPayAfter);
  }
  const auto logged = [log = Log()](const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(logged("the payment was taken"), 2);
  EXPECT_EQ(logged("the payment was not taken"), 1);
  EXPECT_EQ(logged("whether it is paid is unknown"), 1);
}

// A reply that is only late: the POS server takes the payment after the order was read back unchanged, so "not
// taken" would be wrong; the waiter is told the outcome is unknown.
TEST_F(OrderCommandsTest, APaymentWhoseReplyIsLateIsNeverReportedAsNotTaken) {
  g_VQ7SERV.iRecvTimeout = 1;
  int lists = 0;  // of the waiter's orders
  m_sim.SetHandler("GetOrderList", [&lists](simpos::SimCommandContext& ctx) {
    if (ctx.cmd.child("Waiter")) ++lists;
    simpos::SimCommandTable::Builtin().Find("GetOrderList")(ctx);
  });
  // The payment is handled only after the order server stopped waiting.
  m_sim.InjectFault("slow@PayOrder*1=2500");
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1000;"), kPaymentUnknownAnswer);
  EXPECT_EQ(lists, 2);
  const auto paid = [this] {
    auto lock = m_sim.LockRestaurant();
    return Order(m_a).toPaySum == 200;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!paid() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(paid()) << "the POS server took the payment after all";
}

// A payment whose outcome stayed unknown is judged again when the same payment is asked again: while the order
// cannot be read nothing is sent; then it is sent only when the order shows it was not taken. One that was taken is
// refused once with what the POS server holds, and asked after that it is a new payment.
TEST_F(OrderCommandsTest, APaymentWhoseOutcomeStayedUnknownIsJudgedAgainBeforeItIsSentAgain) {
  os::SetNow({2026, 3, 5, 12, 3, 0, 0});
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken before its reply was cut" : "not taken, its reply cut");
    PaymentJournal().Clear();
    const Ids order = Seed("1", "1");  // 1200 to pay
    const std::string data = std::to_string(order.first) + ";" + std::to_string(order.second) + ";1;1000;";
    bool readsFail = false;
    m_sim.SetHandler("GetOrderList", [&readsFail](simpos::SimCommandContext& ctx) {
      if (ctx.cmd.child("Waiter") && readsFail) return ctx.reply.Fail(99, "Busy");
      simpos::SimCommandTable::Builtin().Find("GetOrderList")(ctx);
    });
    int payments = 0;
    m_sim.SetHandler("PayOrder", [&](simpos::SimCommandContext& ctx) {
      if (++payments > 1 || taken) simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
      if (payments == 1) {
        ctx.sim.InjectFault("cut-reply*1");
        readsFail = true;
      }
    });
    EXPECT_EQ(Ask("PAYORD", data), kPaymentUnknownAnswer);
    EXPECT_EQ(PaymentJournal().Size(), 1u);
    EXPECT_EQ(Ask("PAYORD", data), kPaymentUnknownAnswer) << "asked again while the order still cannot be read";
    EXPECT_EQ(payments, 1);

    readsFail = false;
    if (taken) {
      EXPECT_EQ(Ask("PAYORD", data),
                "1;ERR:A payment of 10.00 on this order was taken at 12:03, but its answer was lost. 2.00 is still due");
      EXPECT_EQ(payments, 1);
      // Asked after the refusal, it is a payment of its own.
      EXPECT_EQ(Ask("PAYORD", data), "0;");
      EXPECT_EQ(payments, 2);
    } else {
      EXPECT_EQ(Ask("PAYORD", data), "0;200");
      EXPECT_EQ(payments, 2);
    }
    EXPECT_EQ(PaymentJournal().Size(), 0u);
  }
}

// What the POS server holds as paid on an order: the sum of its lines' paid amounts.
int64_t PaidOn(const simpos::SimOrder& order) {
  int64_t paid = 0;
  for (const simpos::SimSession& s : order.sessions)
    for (const simpos::SimDish& d : s.dishes) paid += d.paidAmount.value_or(0);
  return paid;
}

// A payment lost on its way (not taken) whose read-back is lost too is "unknown"; then the order changes. The same
// payment asked again is judged by what has been paid on the order, not by how its sum to pay moved: nothing was
// paid, so it is sent, once, and the answer is the POS server's.
TEST_F(OrderCommandsTest, ALostPaymentThatWasNotTakenIsSentAgainHoweverTheOrderChangedSince) {
  struct Case {
    const char* change;
    std::function<void(OrderCommandsTest&)> apply;
    std::string answer;  // of the payment asked again
    int64_t paid;        // what the POS server then holds as paid
  };
  const Case cases[] = {
      {"a dish voided lowers the sum to pay",
       [](OrderCommandsTest& t) { EXPECT_EQ(t.Ask("DELDSH", "{va};{oa};{sa};1;{d1};1;2;1000"), "0;600"); }, "0;", 600},
      {"a dish added at the POS terminal", [](OrderCommandsTest& t) { t.AddDish(t.m_a); }, "0;12250", 1200},
      {"a dish moved to another seat",
       [](OrderCommandsTest& t) { EXPECT_EQ(t.Ask("DSHST", "{va};{oa};{sa};1;{d1};2"), "0;"); }, "0;", 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    PaymentJournal().Clear();
    m_a = Seed("1", "1");  // 1200 to pay
    {
      auto lock = m_sim.LockRestaurant();
      m_sessionA = Order(m_a).sessions.front().sessionID;
      m_d1 = Line(m_a, 0).uni;
    }
    m_sim.ClearExchanges();
    m_sim.InjectFault("drop@PayOrder*1>drop@GetOrderList*1");
    EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1200;"), kPaymentUnknownAnswer);
    c.apply(*this);
    EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1200;"), c.answer);
    EXPECT_EQ(Requests("PayOrder").size(), 2u) << "the lost one and the one sent again";
    EXPECT_EQ(PaymentJournal().Size(), 0u);
    auto lock = m_sim.LockRestaurant();
    EXPECT_EQ(PaidOn(Order(m_a)), c.paid);
  }
}

// The POS server takes a payment after the handheld stopped waiting for it. The same payment asked again (the
// handheld retrying, or a second guest paying the same amount) is not told "paid" for money another request paid:
// it is refused once with what the POS server holds, and asked after that it is paid as a payment of its own.
TEST_F(OrderCommandsTest, APaymentTakenWhileTheHandheldWasNotWaitingIsRefusedOnceThenPaidAnew) {
  os::SetNow({2026, 3, 5, 12, 3, 0, 0});
  bool gone = false;
  m_sim.SetHandler("PayOrder", [&gone](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
    gone = true;  // the handheld hangs up while the POS server takes it
  });
  {
    THandheldCall call("PAYORD", Fill("{va};{oa};1;100;"), "");
    call.Request().WatchHandheld([&gone] { return gone; });
    EXPECT_EQ(Dispatch(call.Request()), TDispatchResult::Replied);
  }
  os::AdvanceNow(std::chrono::minutes(2));
  const std::string refusal =
      "1;ERR:A payment of 1.00 on this order was taken at 12:03 while the handheld was not waiting for its answer. "
      "11.00 is still due";
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;100;"), refusal);
  EXPECT_EQ(Requests("PayOrder").size(), 1u);
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;100;"), "0;1000");
  EXPECT_EQ(Requests("PayOrder").size(), 2u);
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(PaidOn(Order(m_a)), 200);
}

// Two payments of the same amount a minute apart, each answered to a waiting handheld: two payments.
TEST_F(OrderCommandsTest, TwoPaymentsOfOneAmountBothHeardAreBothPaid) {
  os::SetNow({2026, 3, 5, 12, 3, 0, 0});
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;100;"), "0;1100");
  os::AdvanceNow(std::chrono::minutes(1));
  TJournalClock::AdvanceForTests(std::chrono::minutes(1));
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;100;"), "0;1000");
  TJournalClock::ResetForTests();
  EXPECT_EQ(Requests("PayOrder").size(), 2u);
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(PaidOn(Order(m_a)), 200);
}

// A lost payment after which the amount paid on the order grew by another amount (another payment came between):
// nothing tells whether it was taken. Asked again it is refused once with "unknown" and what is due; asked after
// that, it is sent as a new payment.
TEST_F(OrderCommandsTest, APaymentWhoseOutcomeNothingTellsIsRefusedOnceAsUnknown) {
  os::SetNow({2026, 3, 5, 12, 3, 0, 0});
  m_sim.InjectFault("drop@PayOrder*1>drop@GetOrderList*1");
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;500;"), kPaymentUnknownAnswer);
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;300;"), "0;900");
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;500;"),
            "1;ERR:Whether the payment of 5.00 on this order sent at 12:03 was taken is unknown. 9.00 is still due. "
            "Check it at the cash desk. Asked again, it is sent as a new payment");
  EXPECT_EQ(Requests("PayOrder").size(), 2u);
  EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;500;"), "0;400");
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(PaidOn(Order(m_a)), 800);
}

// A payment whose reply is lost is judged taken only from the order itself. The POS server started afresh, empty,
// while the payment was on its way (it never took it): the order is no longer among the open orders, but nothing
// shows the payment on it, so the waiter is sent to the cash desk, never told "taken". Asked again it is refused
// once with the same; asked after that it is a new payment, refused as the order is not open.
TEST_F(OrderCommandsTest, APaymentLostWhileThePosServerStartedAfreshEmptyIsNeverTakenForPaid) {
  os::SetNow({2026, 3, 5, 10, 57, 0, 0});
  for (const char* amount : {"1200", "1500", "500"}) {
    SCOPED_TRACE(std::string("an amount of ") + amount);
    PaymentJournal().Clear();
    m_a = Seed("1", "1");  // 1200 to pay
    m_sim.ClearExchanges();
    m_sim.SetHandler("PayOrder", [](simpos::SimCommandContext& ctx) {
      ctx.restaurant.State<simpos::SimOrderBook>() = simpos::SimOrderBook();
      ctx.sim.InjectFault("cut-reply*1");
    });
    const std::string data = Fill("{va};{oa};1;") + amount + ";";
    EXPECT_EQ(Ask("PAYORD", data),
              "1;ERR:The cash server's answer was lost and whether it took the payment is unknown. Check the order at "
              "the cash desk before paying again");
    m_sim.SetHandler("PayOrder", simpos::SimCommandTable::Builtin().Find("PayOrder"));
    const std::string refusal = Ask("PAYORD", data);
    EXPECT_EQ(refusal.rfind("1;ERR:Whether the payment of ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(" on this order sent at 10:57 was taken is unknown. The cash server does not list this "
                           "order any more. Check it at the cash desk. Asked again, it is sent as a new payment"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(Requests("PayOrder").size(), 1u);
    EXPECT_EQ(Ask("PAYORD", data), "1;ERR: Order has been closed") << "a new payment, on an order not open";
    EXPECT_EQ(PaymentJournal().Size(), 0u);
  }
  EXPECT_EQ(Log().find("the payment was taken"), std::string::npos);
  EXPECT_NE(Log().find("the POS server does not hold the order any more"), std::string::npos);
}

// An order closed by someone else while the payment's reply was lost: it is closed, but not with this payment on it
// (the amount paid grew by another amount, or not at all). Unknown, never taken.
TEST_F(OrderCommandsTest, AnOrderClosedBySomeoneElseIsNotTakenForThePayment) {
  for (const int64_t paidElsewhere : {int64_t{700}, int64_t{0}}) {
    SCOPED_TRACE(paidElsewhere ? "partly paid at the cash desk and closed" : "closed without a payment");
    PaymentJournal().Clear();
    m_a = Seed("1", "1");  // 1200 to pay
    m_sim.SetHandler("PayOrder", [this, paidElsewhere](simpos::SimCommandContext& ctx) {
      simpos::SimOrder& order = *ctx.restaurant.State<simpos::SimOrderBook>().FindOrder(m_a.first, m_a.second);
      for (simpos::SimDish& d : order.sessions.front().dishes) d.paidAmount = paidElsewhere / 2;
      ctx.restaurant.State<simpos::SimOrderBook>().CloseOrder(order);
      ctx.sim.InjectFault("cut-reply*1");
    });
    EXPECT_EQ(Ask("PAYORD", "{va};{oa};1;1200;"), WaiterAnswer(kPaymentUnknownAnswer));
    EXPECT_EQ(PaymentJournal().Size(), 1u);
  }
}

// A seat payment is judged by that seat's paid amount and what it owed: one that took what the seat owed is taken,
// also when it asked for more (the rest is change), and the POS server holds it once. Seat 2 owes 6.00.
TEST_F(OrderCommandsTest, ASeatPaymentWhoseReplyIsLostIsJudgedByTheSeat) {
  struct Case {
    const char* what;
    const char* amount;
    std::string answer;
    int64_t seatPaid;  // what the POS server then holds as paid on seat 2
  };
  const Case cases[] = {
      {"below the seat's due", "500", "0;700", 500},
      {"at the seat's due", "600", "0;600", 600},
      {"above the seat's due", "650", "0;600", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaymentJournal().Clear();
    m_a = Seed("1", "1");  // seats 1 and 2 owe 600 each
    m_sim.ClearExchanges();
    m_sim.SetHandler("PayOrder", [](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
      ctx.sim.InjectFault("cut-reply*1");
    });
    const std::string data = Fill("{va};{oa};1;") + c.amount + ";2";
    EXPECT_EQ(Ask("PAYORD", data), c.answer);
    EXPECT_EQ(PaymentJournal().Size(), 0u);
    m_sim.SetHandler("PayOrder", simpos::SimCommandTable::Builtin().Find("PayOrder"));
    auto lock = m_sim.LockRestaurant();
    EXPECT_EQ(Line(m_a, 1).paidAmount.value_or(0), c.seatPaid);
    EXPECT_EQ(Line(m_a, 0).paidAmount.value_or(0), 0) << "seat 1 pays nothing";
  }
  EXPECT_EQ(Requests("PayOrder").size(), 1u);
}

// The issue's seat payment above what the seat owed, its reply cut and the order's read-back lost too: asked again, it
// is known as taken from the seat's paid amount, refused once with what the POS server holds, not sent as new.
TEST_F(OrderCommandsTest, ASeatPaymentAboveTheSeatsDueAskedAgainIsRefusedOnceNotPaidTwice) {
  os::SetNow({2026, 3, 5, 12, 3, 0, 0});
  m_sim.SetHandler("PayOrder", [](simpos::SimCommandContext& ctx) {
    simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
    ctx.sim.InjectFault("cut-reply*1>drop@GetOrderList*1");
  });
  const std::string data = "{va};{oa};1;650;2";
  EXPECT_EQ(Ask("PAYORD", data), WaiterAnswer(kPaymentUnknownAnswer));
  m_sim.SetHandler("PayOrder", simpos::SimCommandTable::Builtin().Find("PayOrder"));
  EXPECT_EQ(Ask("PAYORD", data),
            "1;ERR:A payment of 6.50 on this order was taken at 12:03, but its answer was lost. Seat 2 owes 0.00. "
            "6.00 is still due");
  EXPECT_EQ(Requests("PayOrder").size(), 1u);
  auto lock = m_sim.LockRestaurant();
  EXPECT_EQ(Line(m_a, 1).paidAmount.value_or(0), 600);
  EXPECT_EQ(Order(m_a).toPaySum, 600);
}

// The journal's bounds (4,096 entries, 12 hours) drop the payments whose outcome is known, oldest first, but never
// one whose outcome is unknown: its repeat would otherwise be paid a second time.
TEST_F(OrderCommandsTest, APossiblePaymentOutlivesTheJournalsBounds) {
  TPaymentJournal journal;
  const TPaymentKey possible{"1", 1, 1, 100, -1};
  journal.PossiblyPaid(possible, TOrderHead{}, false, os::DateTime{});
  journal.AgeForTests(std::chrono::hours(13));
  for (int32_t visit = 2; visit < 2 + static_cast<int32_t>(kJournalLimit) + 10; ++visit)
    journal.PaidUnheard({"1", visit, 1, 100, -1}, os::DateTime{});
  EXPECT_EQ(journal.Size(), kJournalLimit);
  EXPECT_TRUE(journal.Find(possible).has_value());
  EXPECT_TRUE(journal.Find({"1", static_cast<int32_t>(kJournalLimit) + 11, 1, 100, -1}).has_value());
  EXPECT_FALSE(journal.Find({"1", 2, 1, 100, -1}).has_value()) << "the oldest known payment made room";

  journal.AgeForTests(std::chrono::hours(13));
  EXPECT_FALSE(journal.Find({"1", 20, 1, 100, -1}).has_value());
  EXPECT_EQ(journal.Size(), 1u);
  EXPECT_TRUE(journal.Find(possible).has_value());

  // More unknown outcomes than the limit: every one is kept, and that is logged once.
  for (int32_t visit = 2; visit < 2 + static_cast<int32_t>(kJournalLimit) + 10; ++visit)
    journal.PossiblyPaid({"1", visit, 1, 100, -1}, TOrderHead{}, false, os::DateTime{});
  EXPECT_EQ(journal.Size(), kJournalLimit + 11);
  const std::string log = Log();
  EXPECT_NE(log.find("The journal of payments: the possible payment of 100 by waiter 1 on visit 1 order 1 is older "
                     "than the journal keeps its entries, but its outcome is still unknown"),
            std::string::npos);
  EXPECT_NE(log.find("The journal of payments holds 4097 entries, more than its limit of 4096"), std::string::npos);
  EXPECT_EQ(log.find("holds 4098 entries"), std::string::npos);
}

// ---- answers ----

TEST_F(OrderCommandsTest, AnAnswerShorterThanItsRequestIsTerminated) {
  const std::string padding(200, 'z');
  THandheldCall call("CLSEV", Fill("{ve};" + padding + ";" + padding), "");
  EXPECT_EQ(Dispatch(call.Request()), TDispatchResult::Replied);
  EXPECT_EQ(call.Answer(), "0;");
  EXPECT_EQ(call.Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + 3));
  EXPECT_EQ(Requests("CloseVisit").size(), 1u);
}

TEST_F(OrderCommandsTest, ALongRequestIsCutBeforeItsFieldsAreRead) {
  // The label lies past the 255th byte: it is cut to what fits.
  const std::string data = Fill("{va};{oa};1;") + std::string(300, 'L');
  const std::string expectedLabel(255 - Fill("{va};{oa};1;").size(), 'L');
  EXPECT_EQ(Ask("ADDPLS", data), "0;");
  EXPECT_NE(Requests("UpdateOrder").at(0).find("GuestLabel=\"" + expectedLabel + "\" />"), std::string::npos);
}

TEST_F(OrderCommandsTest, RightsOfAWaiterWithoutTables) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7PersonalList.GetByCode("2")->Operations = {1, 2, 4, 8, 16};
  }
  EXPECT_EQ(Ask("RIGHTS", "2"), "0;1,2,4;;");
}

TEST_F(OrderCommandsTest, RightsWithATableCodeThatIsNoNumberAreRefused) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7HallPlans.GetTableByIdent(3002)->Code = "B2";
  }
  EXPECT_EQ(Ask("RIGHTS", "1").rfind("1;ERR:", 0), 0u);
}

}  // namespace
