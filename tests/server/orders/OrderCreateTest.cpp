// Creating and opening orders against the POS simulator: the answers of NEWORD, NWORD, NORDWP and OPENO, the checks
// before an order is created, the guest list sent, the price list, and sessions creating orders at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "OrdersTestSupport.h"
#include "server/foundation/ErrorComments.h"
#include "server/orders/OrderCreate.h"
#include "sim/pos/SimCommands.h"
#include "TestNames.h"

namespace {

using orderstest::THandheldCall;
using orderstest::TOrdersFixture;

// Expected price list when no scale applies: a count followed by that many ident;price pairs, then
// a second count with its pairs. The answer for a scale of 100 elsewhere in this file shows the
// same layout with the prices divided.
constexpr const char* kAllPrices = "3;1001;450;1002;12350;1003;12250;2;501;0;502;150;";

class OrderCreateTest : public TOrdersFixture {
 protected:
  void SetUp() override {
    TOrdersFixture::SetUp();
    // Station identifier that the create request writes as Station id="15" and the price request
    // as StationID="15".
    g_VQ7SERV.sStationID = "15";
    HallTables({"1", "2", "3", "4", "5"});  // table 6 is on no plan
  }

  // Runs a create command straight through its handler and returns the answer text.
  std::string Create(const std::string& data, const std::string& waiter = "1", bool withPrices = false) {
    // NEWORD is the only command here that carries prices. The same flag tells the handler whether
    // to ask GetOrderMenu and append the price list.
    THandheldCall call(withPrices ? "NEWORD" : "NWORD", data, waiter);
    VQ7CreateOrder(call.Request(), withPrices);
    // The reply must be marked as a reply, and its length must be the header plus the answer text
    // plus one byte. A wrong length would desynchronise the handheld reading the datagram.
    EXPECT_EQ(call.Header().Seq, DATAGRAM_SEQ_REPLY);
    EXPECT_EQ(call.Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + call.Answer().size() + 1));
    return call.Answer();
  }
  std::string Open(const std::string& data, const std::string& waiter = "1") {
    THandheldCall call("OPENO", data, waiter);
    VQ7OpenOrder(call.Request());
    return call.Answer();
  }

  // The orders the simulator holds now.
  std::vector<const simpos::SimOrder*> SimOrders() {
    std::vector<const simpos::SimOrder*> out;
    // Takes no lock of its own. Where sessions may still be running, callers hold LockRestaurant
    // around it.
    for (const auto& v : Book().Visits())
      for (const auto& o : v->orders) out.push_back(o.get());
    return out;
  }
  // Labels of the guests of the newest visit only, so it reads the order just created. It answers
  // an empty list when there is no visit.
  std::vector<std::string> SimLabels() {
    auto lock = m_sim.LockRestaurant();
    std::vector<std::string> labels;
    if (Book().Visits().empty()) return labels;
    for (const simpos::SimGuest& g : Book().Visits().back()->guests) labels.push_back(g.label);
    return labels;
  }
  // "visit;order" of the last order of the last visit, in the form the create answer carries after
  // "0;". It needs at least one visit to exist.
  std::string Ids() {
    auto lock = m_sim.LockRestaurant();
    const auto& v = *Book().Visits().back();
    return std::to_string(v.visitID) + ";" + std::to_string(v.orders.back()->orderID);
  }
 public:
  // Replaces the simulator's handler so the command answers an error with this number and text. It
  // is public so the parameter lambdas of ServiceCheckFailureTest can call it.
  void FailCommand(const std::string& command, int32_t number, const std::string& text) {
    m_sim.SetHandler(command, [number, text](simpos::SimCommandContext& ctx) { ctx.reply.Fail(number, text); });
  }
  // Replaces the reply body with the text verbatim, which lets tests send malformed or unusual
  // XML.
  void RawReply(const std::string& command, const std::string& text) {
    m_sim.SetHandler(command, [text](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText(text); });
  }
};

TEST_F(OrderCreateTest, NewOrderAnswersIdentifiersTableNameAndPrices) {
  // Data is table;waiter;guest count;bar-terminated labels. Handheld waiter code 1 reaches the POS
  // as WaiterID 2001.
  const std::string answer = Create("3;1;2;Anna|Ben|", "1", true);

  ASSERT_EQ(SimOrders().size(), 1u);
  const simpos::SimOrder& order = *SimOrders()[0];
  EXPECT_EQ(order.tableCode, "3");
  EXPECT_EQ(order.waiterID, 2001);
  EXPECT_EQ(SimLabels(), (std::vector<std::string>{"Anna", "Ben"}));
  EXPECT_EQ(answer, "0;" + Ids() + ";Table 3;" + kAllPrices);

  const std::vector<std::string> create = Requests("CreateOrder");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0],
            R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="CreateOrder"><Order TableCode="3" )"
            R"(WaiterID="2001"><Guests><Guest GuestLabel="Anna" /><Guest GuestLabel="Ben" /></Guests>)"
            R"(<Station id="15"/></Order></VQ7CMD></VQ7Query>)");
  const std::vector<std::string> prices = Requests("GetOrderMenu");
  ASSERT_EQ(prices.size(), 1u);
  // The price request must name the visit that was just created, so prices are asked only after
  // CreateOrder succeeds.
  EXPECT_NE(prices[0].find(R"(VisitID=")" + std::to_string(Book().Visits()[0]->visitID) + "\""), std::string::npos);
  EXPECT_NE(prices[0].find(R"(StationID="15" WaiterCode="1")"), std::string::npos);
}

// One create command and whether its answer ends with the price list.
struct TCommandCase {
  const char* command;
  bool prices;
};
// gtest prints parameters with this, which keeps failure output short.
void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.command; }

class CreateCommandTest : public OrderCreateTest, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(CreateCommandTest, IsServedThroughTheCommandTable) {
  // Clears the dispatch table so only the order create handlers answer. It is cleared again at the
  // end so later tests do not inherit them.
  ResetHandlers();
  RegisterOrderCreateHandlers();
  THandheldCall call(GetParam().command, "4;2;1;", "2");
  EXPECT_EQ(Dispatch(call.Request()), TDispatchResult::Replied);
  const std::string expected = "0;" + Ids() + ";Terrace 4;" + (GetParam().prices ? kAllPrices : "");
  EXPECT_EQ(call.Answer(), expected);
  // Only NEWORD asks for prices; NWORD and NORDWP leave GetOrderMenu unsent.
  EXPECT_EQ(Sent("GetOrderMenu"), GetParam().prices ? 1 : 0);
  ResetHandlers();
}

INSTANTIATE_TEST_SUITE_P(Commands, CreateCommandTest,
                         ::testing::Values(TCommandCase{"NEWORD", true}, TCommandCase{"NWORD", false},
                                           TCommandCase{"NORDWP", false}),
                         [](const ::testing::TestParamInfo<TCommandCase>& info) {
                           return std::string(info.param.command);
                         });

TEST_F(OrderCreateTest, PricesAreDividedByTheScaleWithHalvesToEven) {
  // The scale divides every price but leaves the counts and idents as they are. Zero stays zero.
  g_iPriceScale = 100;
  const std::string answer = Create("1;1;1;", "1", true);
  // 450 -> 4.5 -> 4, 12350 -> 123.5 -> 124, 12250 -> 122.5 -> 122, 150 -> 1.5 -> 2
  EXPECT_EQ(answer, "0;" + Ids() + ";Table 1;3;1001;4;1002;124;1003;122;2;501;0;502;2;");
}

struct TGuestCase {
  const char* name;
  std::string data;
  std::vector<std::string> labels;
};
void PrintTo(const TGuestCase& c, std::ostream* os) { *os << c.name; }

// Each case creates an order with NWORD and compares the labels the simulator stored.
class GuestListTest : public OrderCreateTest, public ::testing::WithParamInterface<TGuestCase> {};

TEST_P(GuestListTest, SendsTheGuestsWithTheirLabels) {
  EXPECT_EQ(Create(GetParam().data).substr(0, 2), "0;");
  EXPECT_EQ(SimLabels(), GetParam().labels);
}

// Builds n bar-terminated labels; for example, n=3 gives "L1|L2|L3|".
std::string Labels(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "L" + std::to_string(i) + "|";
  return text;
}

// Guests without a label get an empty one. Only the first ten labels are used, and from the
// eleventh guest on the label is the guest's number. Text not closed by a bar is dropped. Markup
// in a label is escaped in the request, so the simulator reads back the exact text and no extra
// guest appears.
INSTANTIATE_TEST_SUITE_P(
    Guests, GuestListTest,
    ::testing::Values(
        TGuestCase{"ThreeGuestsTwoLabels", "1;1;3;A|B|", {"A", "B", ""}},
        TGuestCase{"TwelveGuestsNumberedFromTheEleventh", "1;1;12;" + Labels(12),
                   {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "11", "12"}},
        TGuestCase{"NoLabelField", "1;1;2", {"", ""}},
        TGuestCase{"TextAfterTheLastBarIsNoLabel", "1;1;2;A|B", {"A", ""}},
        TGuestCase{"MarkupInALabelStaysText", "1;1;2;\"/><Guest GuestLabel=\"x|<&>'|", {"\"/><Guest GuestLabel=\"x", "<&>'"}}),
    [](const ::testing::TestParamInfo<TGuestCase>& info) { return std::string(info.param.name); });

TEST_F(OrderCreateTest, NinetyNineGuestsAreAllSent) {
  // No labels at all: the eleventh guest is "11" and the ninety-ninth is "99".
  Create("1;1;99;");
  const std::vector<std::string> labels = SimLabels();
  ASSERT_EQ(labels.size(), 99u);
  EXPECT_EQ(labels[10], "11");
  EXPECT_EQ(labels[98], "99");
}

class GuestCountTest : public OrderCreateTest, public ::testing::WithParamInterface<const char*> {};

// The count must be a whole number from 1 to 99. Zero, 100, negatives, letters, empty, trailing
// text and overflow are all refused before any exchange with the simulator.
TEST_P(GuestCountTest, OutOfRangeIsRefusedBeforeAnythingIsAsked) {
  EXPECT_EQ(Create(std::string("1;1;") + GetParam() + ";A|"),
            "1;ERR:Guest quantity can not be less than 1 or greater 99.");
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Counts, GuestCountTest, ::testing::Values("0", "100", "-1", "abc", "", "2x", "99999999999"),
                         testnames::ByPrint{});

TEST_F(OrderCreateTest, ATableAnotherWaiterServesIsRefused) {
  // An open order of waiter 2 on table 3 makes the table served by someone else for waiter 1.
  Seed("3", "2");
  EXPECT_EQ(Create("3;1;2;"), "1;ERR:The table is in service already");
  EXPECT_EQ(Sent("CreateOrder"), 0);
}

TEST_F(OrderCreateTest, AWaiterWithAnOrderOnTheTablePassesEvenWhenOthersServeItToo) {
  // Once waiter 1 has an order on the table, other waiters serving it no longer block waiter 1.
  Seed("3", "2");
  Seed("3", "1");
  EXPECT_EQ(Create("3;1;2;").substr(0, 2), "0;");
  EXPECT_EQ(Sent("CreateOrder"), 1);
}

TEST_F(OrderCreateTest, ATableOnNoHallPlanIsRefusedAfterTheServiceCheck) {
  // GetOrderList is sent, but GetWaiterList is not: the service check runs first and the hall plan
  // check stops the order before the waiter list. An empty table code fails the same way.
  EXPECT_EQ(Create("6;1;2;"), "1;ERR:The table was not found");
  EXPECT_GE(Sent("GetOrderList"), 1);
  EXPECT_EQ(Sent("GetWaiterList"), 0);
  EXPECT_EQ(Create(";1;2;"), "1;ERR:The table was not found");
}

TEST_F(OrderCreateTest, AWaiterThePosServerDoesNotListForTheTableIsRefused) {
  // GetWaiterList is asked per table: waiter 3 is refused on table 4 but accepted on table 1, and
  // waiter 4 is refused on table 1. Only the accepted call reaches CreateOrder.
  EXPECT_EQ(Create("4;3;2;", "3"), "1;ERR:The waiter can not serve the selected table");
  EXPECT_NE(Log().find("Waiter 3 was not found in waiter table list for table 4"), std::string::npos);
  EXPECT_EQ(Create("1;4;2;", "4"), "1;ERR:The waiter can not serve the selected table");
  EXPECT_EQ(Create("1;3;2;", "3").substr(0, 2), "0;");
  EXPECT_EQ(Sent("CreateOrder"), 1);
}

// Declared ahead because TCheckFailure's arrange function names it before the class is complete.
class ServiceCheckFailureTest;

struct TCheckFailure {
  const char* name;
  std::function<void(ServiceCheckFailureTest&)> arrange;
  const char* reason;
};
void PrintTo(const TCheckFailure& c, std::ostream* os) { *os << c.name; }

class ServiceCheckFailureTest : public OrderCreateTest, public ::testing::WithParamInterface<TCheckFailure> {
 public:
  // Lets the parameter lambdas reach the fixture's protected simulator.
  simpos::PosSimulator& Sim() { return m_sim; }
};

TEST_P(ServiceCheckFailureTest, RefusesTheOrderWithTheReason) {
  GetParam().arrange(*this);
  // Every failure of the open-order check refuses the order with a common prefix and the reason
  // after it.
  EXPECT_EQ(Create("3;1;2;"), std::string("1;ERR:The service of the table could not be checked: ") + GetParam().reason);
  EXPECT_EQ(Sent("CreateOrder"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ServiceCheckFailureTest,
    ::testing::Values(
        TCheckFailure{"ErrorReply", [](auto& t) { t.FailCommand("GetOrderList", 9, "Server is busy"); },
                      "Server is busy"},
        TCheckFailure{"ErrorReplyWithoutText",
                      [](auto& t) { t.RawReply("GetOrderList", R"(<VQ7QueryResult Status="Error"/>)"); },
                      "Unknown error"},
        TCheckFailure{"Unreadable", [](auto& t) { t.RawReply("GetOrderList", "<VQ7QueryResult"); },
                      "the open-order list cannot be read"},
        TCheckFailure{"Unreachable",
                      [](auto& t) {
                        // Existing connections are closed first, so the next request has to
                        // connect anew and meets the refused connection.
                        CloseConnects();
                        t.Sim().InjectFault("refuse");
                      },
                      "Server connection error"}),
    [](const ::testing::TestParamInfo<TCheckFailure>& info) { return std::string(info.param.name); });

// A list far longer than any fixed reply buffer, with the other waiter's order at its very end.
std::string LongOrderList(bool otherWaiterAtTheEnd) {
  // 3000 visits of waiter 2 on tables "50" to "52999", none of which is table 3. The optional last
  // visit puts waiter 2's order on table 3, so the table only counts as served if the whole list
  // is read.
  std::string text = R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok" lastversion="3">)";
  for (int i = 0; i < 3000; ++i) {
    text += R"(<Visit VisitID=")" + std::to_string(100 + i) +
            R"(" GuestsCount="2" Finished="0"><Guests><Guest GuestLabel="A"/><Guest GuestLabel="B"/></Guests>)"
            R"(<Orders><Order OrderID="1" TableCode="5)" +
            std::to_string(i) + R"(" OrderName="Far table" WaiterCode="2" WaiterID="2002" Version="1"/></Orders></Visit>)";
  }
  if (otherWaiterAtTheEnd)
    text += R"(<Visit VisitID="9999" GuestsCount="1" Finished="0"><Orders><Order OrderID="1" TableCode="3" WaiterCode="2"/></Orders></Visit>)";
  return text + "</VQ7QueryResult>";
}

// The reply to the create request is lost: the waiter's orders on the table are read back, so the waiter is told
// the order was created when it was (and does not create a second one on the table), that it was not when it was
// not, and that this cannot be known when the orders cannot be read back.
TEST_F(OrderCreateTest, AnOrderWhoseCreateReplyIsLostIsReadBack) {
  struct Case {
    const char* what;
    const char* table;
    bool created;        // the POS server creates the order before its reply is lost
    bool readBackFails;  // the waiter's orders cannot be read after it
    std::string answer;  // its start
  };
  const Case cases[] = {
      {"created, its reply cut", "1", true, false, "0;"},
      {"not created, its reply cut", "2", false, false, "1;ERR:Server connection error"},
      {"created, the orders not readable after it", "3", true, true,
       std::string("1;ERR:") + kCreateOutcomeUnknownText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts only requests for a waiter's own orders, the ones with a Waiter child.
    int lists = 0;  // of the waiter's orders
    m_sim.SetHandler("GetOrderList", [&lists, &c](simpos::SimCommandContext& ctx) {
      // The && order matters: lists grows only on waiter requests, and only a request after the
      // first fails. The check before creating therefore always succeeds.
      if (ctx.cmd.child("Waiter") && ++lists > 1 && c.readBackFails) return ctx.reply.Fail(99, "Busy");
      simpos::SimCommandTable::Builtin().Find("GetOrderList")(ctx);
    });
    // Whether the order is really created or refused, the one reply that follows is cut, so the
    // handler learns the outcome only by reading the orders back.
    m_sim.SetHandler("CreateOrder", [&c](simpos::SimCommandContext& ctx) {
      if (c.created) {
        simpos::SimCommandTable::Builtin().Find("CreateOrder")(ctx);
      } else {
        ctx.reply.Fail(5, "not taken");
      }
      ctx.sim.InjectFault("cut-reply*1");
    });
    const std::string answer = Create(std::string(c.table) + ";1;2;");
    // rfind with position 0 tests that the answer starts with the expected text.
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
    // The waiter's orders before the order, once more after its reply was lost, and for the name of an order made.
    EXPECT_EQ(lists, answer.rfind("0;", 0) == 0 ? 3 : 2);
    int onTable = 0;
    {
      auto lock = m_sim.LockRestaurant();
      // Each case uses its own table, so this count sees only that case's order; one order proves
      // no second one was created.
      for (const simpos::SimOrder* o : SimOrders()) onTable += o->tableCode == c.table;
    }
    EXPECT_EQ(onTable, c.created ? 1 : 0);
    if (answer.rfind("0;", 0) == 0) {
      EXPECT_EQ(answer.rfind("0;" + Ids() + ";", 0), 0u) << answer;
    }
  }
}

TEST_F(OrderCreateTest, ALongOrderListIsReadWhole) {
  const std::string longList = LongOrderList(true);
  ASSERT_GT(longList.size(), 600000u);
  // Only the full open-order list is replaced; requests for the waiter's own orders are left to
  // this handler as they are.
  m_sim.SetHandler("GetOrderList", [longList](simpos::SimCommandContext& ctx) {
    if (!ctx.cmd.child("Waiter")) ctx.reply.SetRawText(longList);
  });
  // The order at the very end of the long list is found, so the table is refused.
  EXPECT_EQ(Create("3;1;2;"), "1;ERR:The table is in service already");

  const std::string free = LongOrderList(false);
  m_sim.SetHandler("GetOrderList", [free](simpos::SimCommandContext& ctx) {
    if (!ctx.cmd.child("Waiter")) ctx.reply.SetRawText(free);
  });
  EXPECT_EQ(Create("3;1;2;").substr(0, 2), "0;");
}

struct TCreateReply {
  const char* name;
  const char* reply;
  const char* answer;
};
void PrintTo(const TCreateReply& c, std::ostream* os) { *os << c.name; }

class CreateReplyTest : public OrderCreateTest, public ::testing::WithParamInterface<TCreateReply> {};

TEST_P(CreateReplyTest, AnswersWhatThePosServerSaid) {
  // An error table mapping POS error 31 to an operator comment. Loading a file that does not exist
  // at the end drops the mapping for later tests.
  m_dir.Write("Orbelin.ini", "[ERRORS]\nErrNum=1\nErrCode1=31\nErrComm1=Ask the manager to open the table\n");
  ReadErros(m_dir.File("Orbelin.ini"));
  RawReply("CreateOrder", GetParam().reply);
  EXPECT_EQ(Create("3;1;2;"), GetParam().answer);
  // No reference data is asked for the table name when creating fails.
  EXPECT_EQ(Sent("GetRefData"), 0);
  ReadErros(m_dir.File("none.ini"));
}

// An error number without a comment answers its ErrorText, and error 31 answers the comment. A
// reply missing either identifier is a wrong parameter list. Non-XML or an unknown root answers an
// unknown error.
INSTANTIATE_TEST_SUITE_P(
    Replies, CreateReplyTest,
    ::testing::Values(
        TCreateReply{"ErrorText", R"(<VQ7QueryResult Status="Error" ErrorText="Table is locked" VQ7ErrorN="17"/>)",
                     "1;ERR:Table is locked"},
        TCreateReply{"OperatorComment", R"(<VQ7QueryResult Status="Error" ErrorText="Locked" VQ7ErrorN="31"/>)",
                     "1;ERR:Ask the manager to open the table"},
        TCreateReply{"ErrorWithoutText", R"(<VQ7QueryResult Status="Error"/>)", "1;ERR:Unknown error"},
        TCreateReply{"NoOrderID", R"(<VQ7QueryResult Status="Ok" VisitID="5"/>)", "1;ERR:Wrong parameter list"},
        TCreateReply{"NoVisitID", R"(<VQ7QueryResult Status="Ok" OrderID="1"/>)", "1;ERR:Wrong parameter list"},
        TCreateReply{"NotXml", "garbage", "1;ERR:Unknown error"},
        TCreateReply{"OtherRoot", R"(<Reply Status="Ok" VisitID="5" OrderID="1"/>)", "1;ERR:Unknown error"}),
    [](const ::testing::TestParamInfo<TCreateReply>& info) { return std::string(info.param.name); });

TEST_F(OrderCreateTest, AWaiterListThatCannotBeReadCreatesNoOrder) {
  // An Ok reply without waiters counts as unreadable. An error reply without text answers with a
  // space before "Unknown error".
  RawReply("GetWaiterList", R"(<VQ7QueryResult Status="Ok"/>)");
  EXPECT_EQ(Create("3;1;2;"), "1;ERR:The waiter list of the table could not be read");
  RawReply("GetWaiterList", R"(<VQ7QueryResult Status="Error"/>)");
  EXPECT_EQ(Create("3;1;2;"), "1;ERR: Unknown error");
  FailCommand("GetWaiterList", 3, "No shift");
  EXPECT_EQ(Create("3;1;2;"), "1;ERR:No shift");
  EXPECT_EQ(Sent("CreateOrder"), 0);
}

// The order is answered by the name the synchronisations give it: the table's name on the hall plans, or the
// name the POS server's order list gives it when the plans hold no name for the table.
TEST_F(OrderCreateTest, AnOrderWhoseTableNameCannotBeReadIsStillCreated) {
  // The name comes from the hall plans, so the failing reference request does not stop the order.
  FailCommand("GetRefData", 1, "No such reference");
  const std::string answer = Create("3;1;2;");
  EXPECT_EQ(answer, "0;" + Ids() + ";Table 3;");
  {
    // g_vq7CS guards the hall plans. Index 3 is table "4", the fourth code given to HallTables,
    // and its plan name is what the answer carries.
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7HallPlans.GetItem(0)->Tables[3].Name = "Table 4";
  }
  const std::string named = Create("4;1;2;");
  EXPECT_EQ(named, "0;" + Ids() + ";Table 4;");
}

TEST_F(OrderCreateTest, OpeningAnOpenOrderAnswersItsPrices) {
  // Seed answers the visit and order identifiers of the order it made.
  const auto ids = Seed("2", "1");
  const std::string key = std::to_string(ids.first) + ";" + std::to_string(ids.second);
  EXPECT_EQ(Open(key), key + ";" + kAllPrices);
  const std::vector<std::string> sent = Requests("GetOrderMenu");
  ASSERT_EQ(sent.size(), 1u);
  // The open request is declared UTF-8 in capitals, unlike the create request's utf-8.
  EXPECT_NE(sent[0].find(R"(encoding="UTF-8")"), std::string::npos);
  EXPECT_NE(sent[0].find(R"(StationID="15" WaiterCode="1")"), std::string::npos);
  // The dump name holds ".xml" before the dump's number, as the waiter's menu price request's does.
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("TMP/callprices" + std::to_string(ids.first) +
                                                 std::to_string(ids.second) + ".xml0.xml")));
}

TEST_F(OrderCreateTest, OpeningAnOrderThatIsGoneAnswersNoPrices) {
  const auto ids = Seed("2", "1");
  Finish(ids);
  const std::string key = std::to_string(ids.first) + ";" + std::to_string(ids.second);
  // A finished order, unknown identifiers and an unreachable POS server all answer the key with
  // ";0;0" rather than an error.
  EXPECT_EQ(Open(key), key + ";0;0");
  EXPECT_EQ(Open("777;1"), "777;1;0;0");
  CloseConnects();
  m_sim.InjectFault("refuse");
  EXPECT_EQ(Open(key), key + ";0;0");
}

TEST_F(OrderCreateTest, OpeningWithoutAnOrderAsksForTheWaitersMenuPrices) {
  m_sim.SetHandler("GetOrderMenu", [](simpos::SimCommandContext& ctx) {
    // Refuses any request carrying VisitID or lacking WaiterCode, so prices arrive only if the
    // waiter's menu form is sent.
    if (ctx.cmd.attribute("VisitID") || !ctx.cmd.attribute("WaiterCode")) return ctx.reply.Fail(2, "Wrong form");
    pugi::xml_node dishes = ctx.reply.Root().append_child("Dishes");
    pugi::xml_node dish = dishes.append_child("Item");
    dish.append_attribute("Ident") = 1001;
    dish.append_attribute("Price") = 500;
  });
  // Both -1;-1 and 0;0 mean no order.
  EXPECT_EQ(Open("-1;-1", "2"), "-1;-1;1;1001;500;");
  EXPECT_EQ(Open("0;0", "2"), "0;0;1;1001;500;");
  const std::vector<std::string> sent = Requests("GetOrderMenu");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0],
            R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetOrderMenu" StationID="15" )"
            R"(WaiterCode="2" /></VQ7Query>)");
  // Without a station identifier the request names the station by its code instead.
  g_VQ7SERV.sStationID.clear();
  g_VQ7SERV.sStationCode = "BAR";
  Open("-1;-1", "2");
  EXPECT_NE(Requests("GetOrderMenu").back().find(R"(StationCode="BAR" WaiterCode="2")"), std::string::npos);
}

class OpenIdentifierTest : public OrderCreateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpenIdentifierTest, IdentifiersThatAreNoNumbersFailTheCommandBeforeAnythingIsAsked) {
  // Non-numeric identifiers, a wrong number of fields, and text that could end up in the request
  // or in a dump name all throw before any exchange.
  EXPECT_THROW(Open(GetParam()), std::exception);
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Texts, OpenIdentifierTest,
                         ::testing::Values("abc;1", "1;x", "1", "1;2;3", "1\" StationID=\"9;2", "../../x;1"),
                         testnames::ByPrint{});

TEST_F(OrderCreateTest, EachSessionGetsItsOwnPriceReply) {
  const auto ids = Seed("2", "1");
  const std::string key = std::to_string(ids.first) + ";" + std::to_string(ids.second);
  m_sim.SetHandler("GetOrderMenu", [](simpos::SimCommandContext& ctx) {
    // The delay makes the sessions' requests overlap in the simulator.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    pugi::xml_node dish = ctx.reply.Root().append_child("Dishes").append_child("Item");
    dish.append_attribute("Ident") = 1001;
    // A price of waiter code times 111 gives each waiter a distinct answer; for example, waiter 2
    // gets 222. A session that receives another session's reply is therefore counted as wrong.
    dish.append_attribute("Price") = ctx.cmd.attribute("WaiterCode").as_int() * 111;
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> sessions;
  // Six sessions over waiters 1 to 3, ten opens each.
  for (int t = 0; t < 6; ++t) {
    sessions.emplace_back([&, t] {
      const std::string waiter = std::to_string(1 + t % 3);
      const std::string expected = key + ";1;1001;" + std::to_string((1 + t % 3) * 111) + ";";
      for (int n = 0; n < 10; ++n) {
        THandheldCall call("OPENO", key, waiter);
        VQ7OpenOrder(call.Request());
        if (call.Answer() != expected) ++wrong;
      }
    });
  }
  for (std::thread& s : sessions) s.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(OrderCreateTest, SessionsCreateOrdersOnDifferentTablesAtOnce) {
  std::vector<std::string> answers(5);
  std::vector<std::thread> sessions;
  for (int t = 0; t < 5; ++t) {
    // Each session writes only its own slot of answers, so no lock is needed. Waiters alternate
    // between 1 and 2 over tables 1 to 5.
    sessions.emplace_back([&, t] {
      const std::string waiter = std::to_string(1 + t % 2);
      THandheldCall call("NEWORD", std::to_string(t + 1) + ";" + waiter + ";2;A|B|", waiter);
      VQ7CreateOrder(call.Request(), true);
      answers[static_cast<size_t>(t)] = call.Answer();
    });
  }
  for (std::thread& s : sessions) s.join();

  std::set<std::string> visits;
  for (const std::string& a : answers) {
    ASSERT_EQ(a.substr(0, 2), "0;") << a;
    // The visit identifier lies between "0;" and the next semicolon. Five distinct values mean
    // each session got its own visit.
    visits.insert(a.substr(2, a.find(';', 2) - 2));
  }
  EXPECT_EQ(visits.size(), 5u);
  auto lock = m_sim.LockRestaurant();
  std::set<std::string> tables;
  for (const auto& v : Book().Visits()) tables.insert(v->orders[0]->tableCode);
  EXPECT_EQ(tables, (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(OrderCreateTest, OfWaitersTakingOneTableAtOnceExactlyOneGetsIt) {
  // For each table, three waiters race for it. The table check and the create must act as one
  // step, or more than one waiter would get the table.
  for (const std::string table : {"1", "2"}) {
    std::vector<std::string> answers(3);
    std::vector<std::thread> sessions;
    for (int t = 0; t < 3; ++t) {
      sessions.emplace_back([&, t] {
        const std::string waiter = std::to_string(t + 1);
        THandheldCall call("NWORD", table + ";" + waiter + ";1;", waiter);
        VQ7CreateOrder(call.Request(), false);
        answers[static_cast<size_t>(t)] = call.Answer();
      });
    }
    for (std::thread& s : sessions) s.join();
    int created = 0;
    for (const std::string& a : answers) {
      if (a.substr(0, 2) == "0;") {
        ++created;
      } else {
        EXPECT_EQ(a, "1;ERR:The table is in service already");
      }
    }
    EXPECT_EQ(created, 1) << table;
  }
  auto lock = m_sim.LockRestaurant();
  // One order per table in total across the two rounds.
  EXPECT_EQ(Book().OpenOrderCount(), 2);
}

}  // namespace
