// The order commands as the handheld sends them: each command's request bytes and how its answer is applied, and
// what the waiter is told when the server cannot be reached or refuses.
#include <gtest/gtest.h>

#include <functional>

#include "client/core/Commands.h"
#include "client/core/MenuModel.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/commands/HandheldPeer.h"

namespace commandstest {
namespace {

std::string Pairs(const PriceList& list) {
  std::string text;
  for (const auto& [id, price] : list) text += (text.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(price);
  return text;
}

class CommandsTest : public TClientTest {
 protected:
  void SetUp() override {
    TClientTest::SetUp();
    PointAt(m_peer.Port());
    OpenTable(0, u"Table 7", 55, 66, 2);
  }
  CTableOrder& Table() { return *m_session->m_pTables->At(0); }
  THandheldPeer m_peer;
};

struct TCommandCase {
  const char* what;
  const char* command;
  const char* answer;
  // Runs the command; returns its result and describes what it changed.
  std::function<int(CWaiterSession&, std::string&)> run;
  const char* request;  // the data text sent; nullptr when nothing may be sent
  int result;
  const char* outcome;
};

TEST_F(CommandsTest, EachCommandSendsItsTextAndAppliesItsAnswer) {
  const std::vector<TCommandCase> cases = {
      {"new order", "NEWORD", "0;55;66;Table 7;2;1001;450;1002;300;1;5002;150;",
       [](CWaiterSession& s, std::string& out) {
         std::int32_t visit = 0, order = 0;
         std::string name, error;
         PriceList dishes, modifiers;
         int r = s.CreateOrder("7", 2, "A|B|", visit, order, name, error, dishes, modifiers);
         out = std::to_string(visit) + "/" + std::to_string(order) + " " + name + " " + Pairs(dishes) + " " +
               Pairs(modifiers) + " [" + error + "]";
         return r;
       },
       "7;1002;2;A|B|", 1, "55/66 Table 7 1001:450,1002:300 5002:150 []"},
      {"new order refused", "NEWORD", "1;ERR:Table 7 is served by another waiter;",
       [](CWaiterSession& s, std::string& out) {
         std::int32_t visit = 9, order = 9;
         std::string name, error;
         PriceList dishes, modifiers;
         int r = s.CreateOrder("7", 2, "", visit, order, name, error, dishes, modifiers);
         out = std::to_string(visit) + "/" + std::to_string(order) + " [" + error + "]";
         return r;
       },
       "7;1002;2;", 0, "0/0 [Table 7 is served by another waiter]"},
      {"new table of the synchronisation", "NEWORD", "0;57;68;T12;0;0",
       [](CWaiterSession& s, std::string& out) {
         std::int32_t visit = 0, order = 0;
         std::string name, error;
         int r = s.SendNewTableOrder("12", 3, "1|2|3|", visit, order, name, error);
         out = std::to_string(visit) + "/" + std::to_string(order) + " " + name;
         return r;
       },
       "12;1002;3;1|2|3|", 1, "57/68 T12"},
      {"open order", "OPENO", "55;67;1;1001;455;1;5002;160;",
       [](CWaiterSession& s, std::string& out) {
         std::int32_t visit = 55, order = 66;
         PriceList dishes, modifiers;
         int r = s.OpenOrder(visit, order, dishes, modifiers);
         out = std::to_string(visit) + "/" + std::to_string(order) + " " + Pairs(dishes) + " " + Pairs(modifiers);
         return r;
       },
       "55;66", 1, "55/67 1001:455 5002:160"},
      {"payment", "PAYORD", "0;1234;",
       [](CWaiterSession& s, std::string& out) {
         std::string error;
         int r = s.PayOrder(*s.m_pTables->At(0), 1234, error);
         out = "[" + error + "]";
         return r;
       },
       "55;66;1002;1234;", 1, "[]"},
      {"payment refused with a reason", "PAYORD", "1;ERR:Not enough money;x",
       [](CWaiterSession& s, std::string& out) {
         std::string error;
         int r = s.PayOrder(*s.m_pTables->At(0), 1234, error);
         out = "[" + error + "]";
         return r;
       },
       "55;66;1002;1234;", 0, "[Not enough money]"},
      {"payment refused without a reason", "PAYORD", "1;",
       [](CWaiterSession& s, std::string& out) {
         std::string error;
         int r = s.PayOrder(*s.m_pTables->At(0), 1, error);
         out = "[" + error + "]";
         return r;
       },
       "55;66;1002;1;", 0, "[1;]"},
      {"payment of an order the handheld does not hold, though its table has one of that name", "PAYORD", "0;",
       [](CWaiterSession& s, std::string& out) {
         std::string error;
         CTableOrder other;  // an order the list does not hold
         other.state = 2;
         other.visitId = 57;
         other.orderId = 66;
         other.SetName(u"Table 7");
         return s.PayOrder(other, 1, error);
       },
       nullptr, 0, ""},
      {"seat added", "ADDPLS", "0;",
       [](CWaiterSession& s, std::string& out) {
         std::u16string error;
         int r = s.AddSeat(*s.m_pTables->At(0), "\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE", error);  // "Окно", cut to 4
         const CTableOrder& t = *s.m_pTables->At(0);
         out = std::to_string(t.guests) + " " + WideToUtf8String(WideView(t.seatLabels[2])) + " " +
               std::to_string(t.closedSeats.size());
         return r;
       },
       "55;66;1002;\xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE", 1, "3 \xD0\x9E\xD0\xBA\xD0\xBD\xD0\xBE 3"},
      {"seat refused", "ADDPLS", "1;ERR:\xD0\x9D\xD0\xB5\xD1\x82;",
       [](CWaiterSession& s, std::string& out) {
         std::u16string error;
         int r = s.AddSeat(*s.m_pTables->At(0), "A", error);
         out = WideToUtf8String(error) + " " + std::to_string(s.m_pTables->At(0)->guests);
         return r;
       },
       "55;66;1002;A", 0, "\xD0\x9D\xD0\xB5\xD1\x82 2"},
      {"seat label with a separator", "ADDPLS", "0;",
       [](CWaiterSession& s, std::string& out) {
         std::u16string error;
         int r = s.AddSeat(*s.m_pTables->At(0), "A;B", error);
         out = error.empty() ? "no message" : "message";
         return r;
       },
       nullptr, 0, "message"},
      {"seat closed", "CLSPLS", "0;A\n0\nB\n1\n\r",
       [](CWaiterSession& s, std::string& out) {
         std::u16string error;
         int r = s.CloseSeat(*s.m_pTables->At(0), 2, error);
         const CTableOrder& t = *s.m_pTables->At(0);
         out = std::string(t.closedSeats[0] ? "1" : "0") + (t.closedSeats[1] ? "1" : "0");
         return r;
       },
       "55;66;1002;2", 1, "01"},
      {"prices", "LMNU33", "2;1001;450;1002;300;1;5002;150;",
       [](CWaiterSession& s, std::string& out) {
         PriceList dishes, modifiers;
         int r = s.RequestPrices("T1", dishes, modifiers);
         out = Pairs(dishes) + " " + Pairs(modifiers) + " session " + Pairs(s.m_DishPrices) + " " +
               Pairs(s.m_ModifierPrices);
         return r;
       },
       "T1", 1, "1001:450,1002:300 5002:150 session 1001:450,1002:300 5002:150"},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    THandheldPeer peer;
    PointAt(peer.Port());
    OpenTable(0, u"Table 7", 55, 66, 2);
    peer.Answer(c.command, c.answer);
    std::string outcome;
    EXPECT_EQ(c.run(*m_session, outcome), c.result);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_FALSE(m_session->m_pConnection.has_value());
    std::vector<TPeerRequest> sent = peer.Requests();
    if (!c.request) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    const TPeerRequest& r = sent[0];
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.data, std::string(c.request) + std::string(1, '\0'));
    EXPECT_EQ(r.header.FullLength, static_cast<std::int32_t>(std::string(c.request).size() + 31));
    EXPECT_EQ(r.header.CurrLength, 0);
    EXPECT_EQ(r.header.Seq, 0);
    EXPECT_EQ(r.header.ProtocolNo, DATA_PROTOCOL_NO);
    EXPECT_EQ(DatagramWaiterNum(r.header), "");
  }
}

TEST_F(CommandsTest, NoPriceListLeavesThePricesAndEachDownloadReplacesThem) {
  m_peer.Answer("LMNU33", "1;1001;450;0;");
  m_peer.Answer("LMNU33", "1;1001;460;0;");
  m_peer.Answer("LMNU33", "0;0");
  PriceList dishes, modifiers;
  ASSERT_EQ(m_session->RequestPrices("T1", dishes, modifiers), 1);
  ASSERT_EQ(m_session->RequestPrices("T1", dishes, modifiers), 1);
  EXPECT_EQ(Pairs(m_session->m_DishPrices), "1001:460");
  EXPECT_EQ(m_session->RequestPrices("T1", dishes, modifiers), 0);
  EXPECT_EQ(Pairs(m_session->m_DishPrices), "1001:460");
  EXPECT_EQ(Pairs(dishes), "1001:450,1001:460");
}

TEST_F(CommandsTest, AFailedRequestTellsTheWaiterWhichStepFailed) {
  // Nobody listens: the request cannot be sent.
  {
    THandheldPeer closed;
    PointAt(closed.Port());
  }
  std::string error;
  EXPECT_EQ(m_session->PayOrder(*m_session->m_pTables->At(0), 100, error), 0);
  EXPECT_EQ(m_status.Errors(), std::vector<std::string>{Message(68)});
  EXPECT_GE(m_status.Closes(), 1);
  std::u16string seatError;
  EXPECT_EQ(m_session->AddSeat(*m_session->m_pTables->At(0), "A", seatError), 0);
  EXPECT_EQ(WideToUtf8String(seatError), Message(68));

  // The server takes the request and closes without an answer; an answer without a status is no answer either.
  m_status.Clear();
  PointAt(m_peer.Port());
  m_peer.Close("PAYORD");
  EXPECT_EQ(m_session->PayOrder(*m_session->m_pTables->At(0), 100, error), 0);
  m_peer.Answer("CLSPLS", "no status here");
  EXPECT_EQ(m_session->CloseSeat(*m_session->m_pTables->At(0), 1, seatError), 0);
  EXPECT_EQ(WideToUtf8String(seatError), Message(69));
  EXPECT_EQ(m_status.Errors(), (std::vector<std::string>{Message(69), Message(69)}));
  EXPECT_FALSE(m_session->m_pConnection.has_value());
}

// The order dialog shows a failed payment's error text as it stands, with no progress dialog to show the failure:
// the text says why, and an answer that is not the server's word on the payment is never taken as one. A payment
// that was sent and not answered may have been taken: the waiter is told so, not that the link was lost.
TEST_F(CommandsTest, APaymentThatFailsSaysWhy) {
  using handheldserver::TFault;
  const std::string unknown = Message(kTextPaymentUnknown);
  struct TCase {
    const char* what;
    TFault fault;
    const char* reply;  // the PAYORD answer text under the reply convention, when no fault replaces it
    bool listening;
    std::string error;
    EPayment outcome;
  } cases[] = {
      {"nobody listens", TFault::None, "0;", false, Message(68), EPayment::NotSent},
      {"lost", TFault::Close, "0;", true, unknown, EPayment::Unknown},
      {"cut", TFault::ShortAnswer, "0;", true, unknown, EPayment::Unknown},
      {"echoed", TFault::Echo, "0;", true, unknown, EPayment::Unknown},
      {"late", TFault::Silence, "0;", true, unknown, EPayment::Unknown},
      {"refused", TFault::Refused, "0;", true, unknown, EPayment::Unknown},
      {"refused for its address's share", TFault::NoCom, "0;", true, Message(kTextServerRefused), EPayment::NotSent},
      {"garbled status", TFault::None, "\x01\x02;", true, unknown, EPayment::Unknown},
      {"no status", TFault::None, "payment", true, unknown, EPayment::Unknown},
      {"refused with a reason", TFault::None, "1;ERR:Not enough money;", true, "Not enough money", EPayment::Refused},
      {"refused with a blank after ERR:", TFault::None, "1;ERR: Order has been closed", true, "Order has been closed",
       EPayment::Refused},
  };
  g_Settings.TIMES.ST = 1;  // the late answer never comes
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    handheldserver::TScriptedServer server;
    ASSERT_TRUE(server.Start());
    server.SetFault(c.fault);
    server.SetReplyText("PAYORD", c.reply);
    PointAt(server.Port());
    if (!c.listening) server.Stop();
    std::string error;
    EPayment outcome = EPayment::Taken;
    EXPECT_EQ(m_session->PayOrder(*m_session->m_pTables->At(0), 1250, error, &outcome), 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(outcome, c.outcome);
    if (c.listening) {
      ASSERT_TRUE(server.WaitRequests(1, 20000));
      EXPECT_EQ(server.Commands().front(), "PAYORD");
    }
    EXPECT_FALSE(m_session->m_pConnection.has_value());
  }
}

// A NEWORD answer that is not the server's whole word on the order is no answer: the waiter reads message 69, never
// the echoed request's first field, and no dish is left without its price by a list cut short. The table is kept
// as asked for, so that the next attempt takes up the order the server may have made rather than making another.
TEST_F(CommandsTest, AnEchoedOrCutNewOrderAnswerIsNoAnswer) {
  using handheldserver::TFault;
  const std::string whole = "0;55;66;Table 7;2;1001;450;1002;300;1;5002;150;";
  struct TCase {
    const char* what;
    TFault fault;
    std::string reply;
    int result;
    std::string outcome;  // visit/order, prices and the error the main screen shows
  } cases[] = {
      {"whole", TFault::None, whole, 1, "55/66 1001:450,1002:300 5002:150 []"},
      {"no price list", TFault::None, "0;55;66;Table 7;0;0", 1, "55/66   []"},
      {"no modifier list", TFault::None, "0;55;66;Table 7;1;1001;450;", 1, "55/66 1001:450  []"},
      {"echoed", TFault::Echo, whole, 0, "0/0   [" + Message(69) + "]"},
      {"cut by the server", TFault::CutText, whole, 0, "0/0   [" + Message(69) + "]"},
      {"cut inside the dishes", TFault::None, "0;55;66;Table 7;2;1001;450;1002;", 0, "0/0   [" + Message(69) + "]"},
      {"cut inside the modifiers", TFault::None, "0;55;66;Table 7;1;1001;450;2;5002;150;", 0,
       "0/0   [" + Message(69) + "]"},
      {"cut in the modifier count", TFault::None, "0;55;66;Table 7;1;1001;450;2", 0, "0/0   [" + Message(69) + "]"},
      {"cut before the prices", TFault::None, "0;55;66;Table 7;", 0, "0/0   [" + Message(69) + "]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    handheldserver::TScriptedServer server;
    ASSERT_TRUE(server.Start());
    server.SetCommandFault("NEWORD", c.fault);
    server.SetReplyText("NEWORD", c.reply);
    PointAt(server.Port());
    m_session->m_UnansweredNewOrders.clear();
    m_status.Clear();
    std::int32_t visit = 0, order = 0;
    std::string name, error;
    PriceList dishes, modifiers;
    EXPECT_EQ(m_session->CreateOrder("7", 2, "1|2|", visit, order, name, error, dishes, modifiers), c.result);
    EXPECT_EQ(std::to_string(visit) + "/" + std::to_string(order) + " " + Pairs(dishes) + " " + Pairs(modifiers) +
                  " [" + error + "]",
              c.outcome);
    const bool kept = !m_session->m_UnansweredNewOrders.empty();
    EXPECT_EQ(kept, c.result == 0) << "a faulty answer keeps the table for the next attempt";
    EXPECT_FALSE(m_session->m_pConnection.has_value());
  }
}

// OPENO, the way to an order's prices when NEWORD gave none: a price list cut short is not applied either, and is
// asked for again the next time the order is opened.
TEST_F(CommandsTest, ACutOpenOrderAnswerLeavesThePricesToBeAskedAgain) {
  struct TCase {
    const char* what;
    const char* answer;
    int result;
    const char* outcome;
  } cases[] = {
      {"whole", "55;67;1;1001;455;1;5002;160;", 1, "55/67 1001:455 5002:160"},
      {"no price list", "55;67;0;0", 1, "55/67  "},
      {"cut inside the dishes", "55;67;2;1001;455;", 0, "55/66  "},
      {"cut inside the modifiers", "55;67;1;1001;455;1;5002;", 0, "55/66  "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    THandheldPeer peer;
    PointAt(peer.Port());
    peer.Answer("OPENO", c.answer);
    m_status.Clear();
    std::int32_t visit = 55, order = 66;
    PriceList dishes, modifiers;
    std::u16string failure;
    EXPECT_EQ(m_session->OpenOrder(visit, order, dishes, modifiers, &failure), c.result);
    EXPECT_EQ(std::to_string(visit) + "/" + std::to_string(order) + " " + Pairs(dishes) + " " + Pairs(modifiers),
              c.outcome);
    EXPECT_EQ(m_status.Errors(), c.result ? std::vector<std::string>{} : std::vector<std::string>{Message(69)});
    // What the main screen tells the waiter, who opens the order with no progress dialog to show the status.
    EXPECT_EQ(WideToUtf8String(failure), c.result ? "" : Message(kTextPricesCut));
  }
}

// A picture page as the server sends it: page 0 begins with the picture's size.
std::string PicturePage(std::uint32_t size, const std::string& bytes, bool first) {
  std::string data;
  if (first) data.append(reinterpret_cast<const char*>(&size), 4);
  return data + bytes;
}

TEST_F(CommandsTest, HallPlansAreAskedForByTheServersIndexAndKeepOnlyWholePictures) {
  // The server lists Main twice: the handheld keeps it once and still asks for Terrace by the server's index 2.
  m_peer.AnswerData("HLLST", "Main\nMain\nTerrace\n_Null_Plan_\n\r");
  m_peer.AnswerData("HLPOS", "1;Table 1;101;10;20!2;Table 2;102;30;40!");
  m_peer.AnswerData("HLPOS", "7;Table 7;107;5;6!");
  m_peer.AnswerData("HLPOS", "9;Bar;109;-1;-1!");
  std::string picture(600000, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
  m_peer.AnswerData("HLIMG", PicturePage(600000, picture.substr(0, 300000), true));
  m_peer.AnswerData("HLIMG", PicturePage(600000, picture.substr(300000), false));
  // Terrace's picture breaks off after 100 bytes: no picture rather than one of zeros.
  m_peer.AnswerData("HLIMG", PicturePage(400000, std::string(100, 'x'), true));

  ASSERT_EQ(m_session->LoadHallPlans(), 1);
  const CHallPlans& plans = (*m_session->m_pHallPlans);
  ASSERT_EQ(plans.size(), 3u);
  EXPECT_EQ(WideToUtf8String(plans[1].Name()), "Terrace");
  ASSERT_EQ(plans[0].positions.size(), 2u);
  EXPECT_EQ(WideToUtf8String(WideView(plans[0].positions[1].code)), "102");
  EXPECT_EQ(WideToUtf8String(WideView(plans[0].positions[1].name)), "Table 2");
  EXPECT_EQ(plans[0].positions[1].top, 40);
  EXPECT_EQ(std::string(plans[0].picture.begin(), plans[0].picture.end()), picture);
  EXPECT_FALSE(plans[1].HasPicture());
  EXPECT_FALSE(plans[2].HasPicture());

  std::vector<std::string> asked;
  for (const TPeerRequest& r : m_peer.Requests()) {
    asked.push_back(r.command + " " + r.Text());
    EXPECT_EQ(r.header.FullLength, 128);
    EXPECT_EQ(r.header.CurrLength, 128);
    EXPECT_EQ(r.header.Seq, 5);
    EXPECT_EQ(DatagramWaiterNum(r.header), "1002");
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"HLLST ", "HLPOS 0", "HLPOS 2", "HLPOS 3", "HLIMG 0.0", "HLIMG 0.1",
                                             "HLIMG 2.0"}));

  std::vector<std::u16string> codes, names;
  m_session->ListPlanTables(codes, names);
  EXPECT_EQ(codes, (std::vector<std::u16string>{u"101", u"102", u"107", u"109"}));
  EXPECT_EQ(names[3], u"Bar");
}

std::vector<std::string> Asked(const THandheldPeer& peer) {
  std::vector<std::string> asked;
  for (const TPeerRequest& r : peer.Requests()) asked.push_back(r.command + " " + r.Text());
  return asked;
}

// A start from the plans an earlier run stored: the first synchronisation asks for the list and the positions
// only, once a run, and keeps the plans when the server's are the same. When they differ the server's are fetched,
// pictures only where none is stored, and wait for the screen that shows the plans to take them.
TEST_F(CommandsTest, StoredHallPlansAreComparedWithTheServersOnceARun) {
  CHallPlans earlier;
  earlier.emplace_back(u"Main");
  earlier[0].picture = {'B', 'M', 1, 2, 3};
  CPlanTablePos table;
  table.left = 10;
  table.top = 20;
  CopyWide(table.name, 80, u"Table 1");
  CopyWide(table.text, 80, u"1");
  CopyWide(table.code, 12, u"101");
  earlier[0].positions.push_back(table);
  SavePlansFile(earlier);
  LoadPlansFile(*m_session->m_pHallPlans);  // as the start does
  ASSERT_EQ(m_session->m_pHallPlans->size(), 1u);

  // This run's answers, and the next run's: the server moved table 1 and has a Terrace.
  m_peer.AnswerData("HLLST", "Main\n\r");
  m_peer.AnswerData("HLLST", "Main\nTerrace\n\r");
  m_peer.AnswerData("HLPOS", "1;Table 1;101;10;20!");
  m_peer.AnswerData("HLPOS", "1;Table 1;101;15;20!");
  m_peer.AnswerData("HLPOS", "7;Table 7;107;5;6!");
  m_peer.AnswerData("HLIMG", PicturePage(4, "BMxy", true));
  EXPECT_EQ(m_session->LoadHallPlans(), 1);
  EXPECT_EQ(m_session->LoadHallPlans(), 1);
  EXPECT_EQ(Asked(m_peer), (std::vector<std::string>{"HLLST ", "HLPOS 0"}));
  EXPECT_FALSE(m_session->TakeRefreshedPlans());
  EXPECT_EQ(m_session->m_pHallPlans->front().picture, earlier[0].picture);

  m_session->m_bHallPlansChecked = 0;  // the next run
  EXPECT_EQ(m_session->LoadHallPlans(), 1);
  EXPECT_EQ(m_session->m_pHallPlans->size(), 1u) << "the plans shown stay until the screen takes the new ones";
  ASSERT_TRUE(m_session->TakeRefreshedPlans());
  const CHallPlans& plans = *m_session->m_pHallPlans;
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].positions[0].left, 15);
  EXPECT_EQ(plans[0].picture, earlier[0].picture) << "from the cache";
  EXPECT_EQ(std::string(plans[1].picture.begin(), plans[1].picture.end()), "BMxy");
  EXPECT_EQ(Asked(m_peer), (std::vector<std::string>{"HLLST ", "HLPOS 0", "HLLST ", "HLPOS 0", "HLPOS 1",
                                                     "HLIMG 1.0"}));
  CHallPlans cached;
  LoadPlansFile(cached);
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0].positions[0].left, 15);
}

// A plan picture that arrived cut is stored as missing; the next start's check of the plans counts the missing
// picture as a difference and fetches it. A picture file cut on the device (shorter than the list says) is the same.
TEST_F(CommandsTest, APlanPictureThatArrivedCutIsFetchedAtTheNextStart) {
  auto answerList = [&] {
    m_peer.AnswerData("HLLST", "Main\nTerrace\n\r");
    m_peer.AnswerData("HLPOS", "1;Table 1;101;10;20!");
    m_peer.AnswerData("HLPOS", "7;Table 7;107;5;6!");
  };
  auto picture = [&](int plan) {
    const CHallPlan& p = m_session->m_pHallPlans->at(std::size_t(plan));
    return std::string(p.picture.begin(), p.picture.end());
  };
  answerList();
  m_peer.AnswerData("HLIMG", PicturePage(5, "BMmai", true));
  m_peer.AnswerData("HLIMG", PicturePage(6, "BMt", true));  // Terrace's picture breaks off
  ASSERT_EQ(m_session->LoadHallPlans(), 1);
  EXPECT_EQ(picture(1), "");
  EXPECT_EQ(m_session->GetPlanCount(), 1) << "Terrace, the last plan, is off the plan for now";

  // The next start: the plans as stored, checked once against the server's.
  auto nextStart = [&](bool differ, const std::string& fetched = {}) {
    m_peer.ClearRequests();
    m_peer.ForgetAnswers("HLIMG");
    if (!fetched.empty()) m_peer.AnswerData("HLIMG", PicturePage(std::uint32_t(fetched.size()), fetched, true));
    LoadPlansFile(*m_session->m_pHallPlans);
    m_session->m_bHallPlansChecked = 0;
    answerList();
    ASSERT_EQ(m_session->LoadHallPlans(), 1);
    ASSERT_EQ(m_session->TakeRefreshedPlans(), differ);
  };
  nextStart(true, "BMterr");
  EXPECT_EQ(Asked(m_peer), (std::vector<std::string>{"HLLST ", "HLPOS 0", "HLPOS 1", "HLIMG 1.0"}))
      << "Main's picture comes from the device";
  EXPECT_EQ(picture(0), "BMmai");
  EXPECT_EQ(picture(1), "BMterr");
  EXPECT_EQ(m_session->GetPlanCount(), 2);

  // Main's picture file cut on the device: fetched again at the next start, Terrace's taken from the device.
  std::filesystem::resize_file(PlanPicturePath(u"Main"), 3);
  nextStart(true, "BMmai");
  EXPECT_EQ(Asked(m_peer), (std::vector<std::string>{"HLLST ", "HLPOS 0", "HLPOS 1", "HLIMG 0.0"}));
  EXPECT_EQ(picture(0), "BMmai");
  EXPECT_EQ(picture(1), "BMterr");

  // All pictures whole: the next start asks for the list and the positions only.
  nextStart(false);
  EXPECT_EQ(Asked(m_peer), (std::vector<std::string>{"HLLST ", "HLPOS 0", "HLPOS 1"}));
  EXPECT_EQ(m_session->GetPlanCount(), 2);
}

TEST_F(CommandsTest, AHallDownloadThatFailsHalfWayIsDoneAgainNextTime) {
  m_peer.AnswerData("HLLST", "Main\nTerrace\n\r");
  m_peer.AnswerData("HLPOS", "1;Table 1;101;10;20!");
  m_peer.Close("HLPOS");
  EXPECT_EQ(m_session->LoadHallPlans(), 0);
  EXPECT_TRUE((*m_session->m_pHallPlans).empty());
}

}  // namespace
}  // namespace commandstest
