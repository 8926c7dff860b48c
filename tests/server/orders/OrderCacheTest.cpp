// The open-order cache against the POS simulator: the first load, the refresh by version, orders whose lines
// cannot be read, the reading rules of lists and lines, and one waiter's orders.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OrdersTestSupport.h"
#include "server/orders/VQ7Orders.h"
#include "sim/pos/SimCommands.h"

namespace {

using orderstest::TOrdersFixture;
using Ids = std::pair<int32_t, int32_t>;

// These helpers read the global cache g_BufOrders and the requests the simulator recorded. They
// also swap the simulator's GetOrder and GetOrderList handlers for canned replies.
class OrderCacheTest : public TOrdersFixture {
 protected:
  // Looks the order up by its visit and order identifiers; the tests take nullptr to mean it is
  // not cached.
  const TBufOrder* Cached(Ids ids) const { return g_BufOrders.GetOrderByVisitOrderIDs(ids.first, ids.second); }

  // The GetOrder requests sent, as "visit/order".
  std::vector<std::string> LinesAskedFor() const {
    // Each recorded GetOrder request is parsed again. Its Order element under VQ7Query/VQ7CMD
    // gives the visit and orderIdent in the "visit/order" form that Key builds, so the two compare
    // directly.
    std::vector<std::string> out;
    for (const std::string& r : Requests("GetOrder")) {
      pugi::xml_document doc;
      doc.load_string(r.c_str());
      const pugi::xml_node order = doc.child("VQ7Query").child("VQ7CMD").child("Order");
      out.push_back(std::string(order.attribute("visit").value()) + "/" + order.attribute("orderIdent").value());
    }
    return out;
  }
  static std::string Key(Ids ids) { return std::to_string(ids.first) + "/" + std::to_string(ids.second); }

  // Answers GetOrder with `reply` for one visit, and as the simulator does for the others.
  void CannedLines(int32_t visit, std::string reply) {
    // Only the given visit gets the canned reply. Every other visit falls through to the
    // simulator's built-in GetOrder, so the orders around the bad one are answered as usual.
    m_sim.SetHandler("GetOrder", [visit, reply](simpos::SimCommandContext& ctx) {
      if (ctx.cmd.child("Order").attribute("visit").as_int() == visit) return ctx.reply.SetRawText(reply);
      simpos::SimCommandTable::Builtin().Find("GetOrder")(ctx);
    });
  }
  void Heal() {
    // Puts the built-in GetOrder back for every visit, which undoes CannedLines.
    m_sim.SetHandler("GetOrder", [](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("GetOrder")(ctx);
    });
  }
  // The line replies are good again; a refresh runs. Which orders' lines it asked for.
  std::vector<std::string> RefreshAfterHealing() {
    Heal();
    // The exchanges are cleared first so that LinesAskedFor reports this refresh alone.
    m_sim.ClearExchanges();
    UpdateOrders();
    return LinesAskedFor();
  }
  void CannedList(std::string reply) {
    // Every GetOrderList gets this raw text, whatever it asks for.
    m_sim.SetHandler("GetOrderList", [reply](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText(reply); });
  }
};

TEST_F(OrderCacheTest, FirstLoadReadsEveryOpenOrderWithItsLines) {
  // Seed's fourth argument is the dish count. Each dish is stored with one modifier, so 2 gives
  // four lines, 1 gives two and 0 gives none.
  const Ids a = Seed("1", "1", 2, 2);
  const Ids b = Seed("2", "1", 3, 1);
  const Ids c = Seed("3", "2", 1, 0);

  LoadOrders();

  ASSERT_EQ(g_BufOrders.Count(), 3);
  EXPECT_EQ(g_BufOrders.FLastVersion, Book().Version());
  const TBufOrder* first = Cached(a);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->LinesRead);
  EXPECT_EQ(first->TableCode, "1");
  EXPECT_EQ(first->TableName, "Table 1");
  EXPECT_EQ(first->WaiterCode, "1");
  EXPECT_EQ(first->WaiterID, 2001);
  EXPECT_EQ(first->Guests, 2);
  EXPECT_EQ(first->LabelsNumber, 2);
  EXPECT_EQ(first->Labels[0], "G1");
  EXPECT_EQ(first->Labels[1], "G2");
  // Two dishes at 450, each with a 150 modifier: 2 × (450 + 150) = 1200. The dish's Amount of 600
  // likewise includes its modifier.
  EXPECT_EQ(first->SumToPay, 1200);
  // Two dishes, each followed by its modifier.
  ASSERT_EQ(first->OrderItems.Count(), 4);
  const TBufOrderItem& dish = *first->OrderItems.GetItem(0);
  EXPECT_EQ(dish.Dish, 'd');
  EXPECT_EQ(dish.Sifr, 1001);
  EXPECT_EQ(dish.Price, 450);
  EXPECT_EQ(dish.Qnt, 1000);
  EXPECT_EQ(dish.Seat, 1);
  EXPECT_EQ(dish.Amount, 600);
  EXPECT_NE(dish.UNI, 0);
  const TBufOrderItem& modifier = *first->OrderItems.GetItem(1);
  EXPECT_EQ(modifier.Dish, 'm');
  EXPECT_EQ(modifier.Sifr, 502);
  // A modifier's Parent is its dish's Sifr, here 1001.
  EXPECT_EQ(modifier.Parent, 1001);
  EXPECT_EQ(modifier.Price, 150);
  EXPECT_EQ(modifier.Qnt, 1000);
  EXPECT_EQ(Cached(b)->OrderItems.Count(), 2);
  EXPECT_TRUE(Cached(c)->LinesRead);
  // An order without dishes still counts as read, with zero lines.
  EXPECT_EQ(Cached(c)->OrderItems.Count(), 0);

  // A cache that holds orders is not loaded again.
  m_sim.ClearExchanges();
  LoadOrders();
  // Once the cache holds orders, LoadOrders sends nothing at all.
  EXPECT_EQ(m_sim.ExchangeCount(), 0u);
}

TEST_F(OrderCacheTest, RefreshReadsOnlyNewAndChangedOrdersAndDropsClosedOnes) {
  const Ids unchanged = Seed("1", "1");
  const Ids changed = Seed("2", "1");
  const Ids closed = Seed("3", "2");
  LoadOrders();
  // The first line's UNI is kept as text so the test can later show that the unchanged order's
  // lines were not replaced.
  const std::string unchangedLines = std::to_string(Cached(unchanged)->OrderItems.GetItem(0)->UNI);

  AddDish(changed);
  Finish(closed);
  // Four guests and three dishes give six lines.
  const Ids opened = Seed("4", "2", 4, 3);
  m_sim.ClearExchanges();

  UpdateOrders();

  EXPECT_EQ(Sent("GetOrderList"), 1);
  // There is one list request, then line requests only for the changed order and the new one, in
  // that order. The unchanged order costs no request, and the closed one is dropped without one.
  EXPECT_EQ(LinesAskedFor(), (std::vector<std::string>{Key(changed), Key(opened)}));
  ASSERT_EQ(g_BufOrders.Count(), 3);
  EXPECT_EQ(Cached(closed), nullptr);
  EXPECT_EQ(std::to_string(Cached(unchanged)->OrderItems.GetItem(0)->UNI), unchangedLines);
  // AddDish adds one line without a modifier: four lines become five, and the new dish is 1003.
  EXPECT_EQ(Cached(changed)->OrderItems.Count(), 5);
  EXPECT_EQ(Cached(changed)->OrderItems.GetItem(4)->Sifr, 1003);
  EXPECT_EQ(Cached(opened)->OrderItems.Count(), 6);
  EXPECT_EQ(Cached(opened)->Guests, 4);
  EXPECT_EQ(g_BufOrders.FLastVersion, Book().Version());
}

TEST_F(OrderCacheTest, AChangedGuestCountReadsTheLinesAgainAtTheSameVersion) {
  const Ids a = Seed("1", "1", 2);
  const Ids b = Seed("2", "1", 2);
  LoadOrders();
  {
    auto lock = m_sim.LockRestaurant();
    // Adding a guest leaves order a's version alone. Touching b gives the list a new version, so
    // the refresh has something to read.
    Book().FindVisit(a.first)->guests.push_back({"G3", false});
    Book().Touch(*Book().FindOrder(b.first, b.second));  // the list has news; a keeps its version
  }
  m_sim.ClearExchanges();

  UpdateOrders();

  // Order a is read again only because its guest count went from 2 to 3.
  EXPECT_EQ(LinesAskedFor(), (std::vector<std::string>{Key(a), Key(b)}));
  EXPECT_EQ(Cached(a)->Guests, 3);
  EXPECT_EQ(Cached(a)->Labels[2], "G3");
}

TEST_F(OrderCacheTest, NoChangesLeavesTheCacheAndItsVersion) {
  Seed("1", "1");
  LoadOrders();
  const int64_t version = g_BufOrders.FLastVersion;
  m_sim.ClearExchanges();

  UpdateOrders();

  const std::vector<simpos::SimExchange> sent = m_sim.Exchanges();
  ASSERT_EQ(sent.size(), 1u);
  // The one request carries the cache's version as lastversion, and the reply is "No changes", so
  // count and version stay.
  EXPECT_NE(sent[0].request.find(R"(lastversion=")" + std::to_string(version) + "\""), std::string::npos);
  EXPECT_NE(sent[0].reply.find("No changes"), std::string::npos);
  EXPECT_EQ(g_BufOrders.Count(), 1);
  EXPECT_EQ(g_BufOrders.FLastVersion, version);
}

TEST_F(OrderCacheTest, AnErrorReplyOrAnUnreachableServerLeavesTheCache) {
  Seed("1", "1");
  const Ids closed = Seed("2", "1");
  LoadOrders();
  const int64_t version = g_BufOrders.FLastVersion;
  Finish(closed);

  // After an error reply the finished order is not dropped and the version does not move, so the
  // next good refresh still sees the change.
  m_sim.InjectFault("error*1=17 Order list is locked");
  UpdateOrders();
  EXPECT_EQ(g_BufOrders.Count(), 2);
  EXPECT_EQ(g_BufOrders.FLastVersion, version);
  EXPECT_NE(Log().find("Error on GetOrderList: Order list is locked"), std::string::npos);

  // Once the connections are closed, a refused call is logged, and the cache still keeps both
  // orders.
  CloseConnects();
  m_sim.InjectFault("refuse");
  UpdateOrders();
  EXPECT_EQ(g_BufOrders.Count(), 2);
  EXPECT_NE(Log().find("Error on call CallVQ7XMLRPCToStream for GetOrderList"), std::string::npos);

  m_sim.ClearFaults();
  // With the faults cleared, the same change is read and the finished order leaves the cache.
  UpdateOrders();
  EXPECT_EQ(g_BufOrders.Count(), 1);
  EXPECT_EQ(Cached(closed), nullptr);
}

// One order's line reply goes wrong in one of these ways.
struct TBadLines {
  const char* name;
  const char* reply;  // %V and %O stand for the order's visit and order identifiers
};
void PrintTo(const TBadLines& c, std::ostream* os) { *os << c.name; }

class OrderReadFailureTest : public OrderCacheTest, public ::testing::WithParamInterface<TBadLines> {
 protected:
  // Each %V and %O is replaced by the visit or order number. The search starts again from the
  // beginning after each two-character replacement.
  std::string BadReply(Ids ids) const {
    std::string text = GetParam().reply;
    for (auto [mark, value] : {std::pair{"%V", ids.first}, std::pair{"%O", ids.second}}) {
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, 2, std::to_string(value));
    }
    return text;
  }
};

TEST_P(OrderReadFailureTest, IsNotCachedAsReadAndIsReadAgainAtTheNextRefresh) {
  const Ids a = Seed("1", "1");
  const Ids bad = Seed("2", "1");
  const Ids c = Seed("3", "2");
  // Only the middle order's GetOrder gets the bad reply.
  CannedLines(bad.first, BadReply(bad));

  LoadOrders();

  // The orders before and after the bad one are read all the same.
  EXPECT_TRUE(Cached(a)->LinesRead);
  EXPECT_EQ(Cached(a)->OrderItems.Count(), 4);
  EXPECT_TRUE(Cached(c)->LinesRead);
  EXPECT_EQ(Cached(c)->OrderItems.Count(), 4);
  ASSERT_NE(Cached(bad), nullptr);
  // The bad order stays in the cache, unread and empty, rather than being dropped.
  EXPECT_FALSE(Cached(bad)->LinesRead);
  EXPECT_EQ(Cached(bad)->OrderItems.Count(), 0);

  // Nothing changed on the POS server, yet the unread order is read at the next refresh, and only it.
  EXPECT_EQ(RefreshAfterHealing(), std::vector<std::string>{Key(bad)});
  EXPECT_TRUE(Cached(bad)->LinesRead);
  EXPECT_EQ(Cached(bad)->OrderItems.Count(), 4);

  // A changed order whose new lines cannot be read keeps what the cache had until they can.
  AddDish(bad);
  CannedLines(bad.first, BadReply(bad));
  UpdateOrders();
  EXPECT_TRUE(Cached(bad)->LinesRead);
  EXPECT_EQ(Cached(bad)->OrderItems.Count(), 4);
  // After healing, the order is asked for again although its POS version has not moved since the
  // failed refresh, and it gets its fifth line.
  EXPECT_EQ(RefreshAfterHealing(), std::vector<std::string>{Key(bad)});
  EXPECT_EQ(Cached(bad)->OrderItems.Count(), 5);
  EXPECT_EQ(g_BufOrders.FLastVersion, Book().Version());
}

// Each case gives one order a reply that cannot be used: an error status, cut-off XML, an Order
// without orderIdent, a reply for order 99, a price with a comma, or no Order element. In the
// comma case the good first dish does not save the order.
INSTANTIATE_TEST_SUITE_P(
    BadReplies, OrderReadFailureTest,
    ::testing::Values(
        TBadLines{"ErrorStatus", R"(<VQ7QueryResult Status="Error" ErrorText="Order is locked" VQ7ErrorN="5"/>)"},
        TBadLines{"NotXml", "<VQ7QueryResult Status=\"Ok\"><Order"},
        TBadLines{"NoOrderIdent",
                  R"(<VQ7QueryResult Status="Ok"><Order visit="%V"><Session><Dish id="1" price="1" quantity="1"/></Session></Order></VQ7QueryResult>)"},
        TBadLines{"AnotherOrder",
                  R"(<VQ7QueryResult Status="Ok"><Order visit="%V" orderIdent="99"><Session><Dish id="1" price="1" quantity="1"/></Session></Order></VQ7QueryResult>)"},
        TBadLines{"PriceNotANumber",
                  R"(<VQ7QueryResult Status="Ok"><Order visit="%V" orderIdent="%O"><Session><Dish id="1" price="1" quantity="1"/><Dish id="2" price="12,50" quantity="1"/></Session></Order></VQ7QueryResult>)"},
        TBadLines{"NoOrderElement", R"(<VQ7QueryResult Status="Ok"><Visit/></VQ7QueryResult>)"}),
    [](const ::testing::TestParamInfo<TBadLines>& info) { return std::string(info.param.name); });

TEST_F(OrderCacheTest, LinesAreReadByTheRulesOfDishesModifiersAndCombos) {
  const Ids ids = Seed("1", "1", 2, 0);
  // One order in two sessions. Session 7 is a draft with course 4 set before its lines; session 8
  // is marked as not printed.
  CannedLines(ids.first, R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok">)"
                         R"(<Order visit=")" + std::to_string(ids.first) + R"(" orderIdent=")" +
                             std::to_string(ids.second) + R"(">)"
                         R"(<Session sessionID="7" isDraft="1"><Course code="4"/>)"
                         R"(<Dish id="1" price="100" quantity="2000" seat="2" paidAmount="0" uni="11" amount="200">)"
                         R"(<Modi id="9" price="5" openName="no salt"/><Modi price="3"/></Dish>)"
                         R"(<Dish id="2" quantity="1000"><Modi id="8"/></Dish>)"
                         R"(<Dish id="3" price="50" quantity="1000" uni="12"/>)"
                         R"(<Combo id="20" price="500" quantity="1000" uni="30">)"
                         R"(<Component id="21" uni="31" paidAmount="100" amount="200"/>)"
                         R"(<Component id="22" uni="32" amount="300"><Modi id="23" price="7" openName="extra hot"/></Component>)"
                         R"(<Component id="24" uni="33" paidAmount="40" amount="100"/></Combo>)"
                         R"(<Something id="5"/></Session>)"
                         R"(<Session sessionID="8" printed="0"><Dish id="4" price="1" quantity="1"/></Session>)"
                         R"(</Order></VQ7QueryResult>)");
  // The list is built by hand, so only the line reading is tested, on an order filled in here.
  TBufOrderList list;
  TBufOrder& order = *list.Add();
  order.VisitID = ids.first;
  order.OrderID = ids.second;

  // ReadOrderListData returns 0 here, with the single order's lines read.
  EXPECT_EQ(ReadOrderListData(list), 0);

  struct TLine {
    char dish;
    int32_t sifr, parent;
    int64_t price;
    int32_t qnt, course, seat;
    const char* name;
    int32_t session;
    bool printed, draft;
    int64_t paid;
    int32_t uni;
    int64_t amount;
  };
  // Traced from the reply: the combo's Amount of 600 is its components' 200 + 300 + 100, and its
  // Paid of 40 is the third component's alone. Dish 1's second Modi has no id and is left out.
  // Modifiers take their dish's quantity, 2000. Session 8's printed="0" clears Printed, which
  // session 7 has without the attribute. Something is ignored.
  const std::vector<TLine> expected = {
      {'d', 1, 0, 100, 2000, 4, 2, "", 7, true, true, -1, 11, 200},  // paid 0 is kept as -1
      // modifiers and components carry no seat, session or printed mark; components keep course and draft
      {'m', 9, 1, 5, 2000, 0, 0, "no salt", 0, false, false, 0, 0, 0},
      // dish 2 has no price: left out with its modifier
      {'d', 3, 0, 50, 1000, 4, 0, "", 7, true, true, 0, 12, 0},
      // the second component has no paidAmount: the combo's paid sum starts again after it
      {'c', 20, 0, 500, 1000, 4, 0, "", 7, true, true, 40, 30, 600},
      {'d', 21, 20, 0, 1000, 4, 0, "", 0, false, true, 100, 31, 200},
      {'d', 22, 20, 0, 1000, 4, 0, "", 0, false, true, 0, 32, 300},
      // a component's modifier keeps its open name as a dish's does: the waiter's own text, sent with it
      {'m', 23, 20, 7, 1000, 0, 0, "extra hot", 0, false, false, 0, 0, 0},
      {'d', 24, 20, 0, 1000, 4, 0, "", 0, false, true, 40, 33, 100},
      {'d', 4, 0, 1, 1, 0, 0, "", 8, false, false, 0, 0, 0},
  };
  ASSERT_EQ(order.OrderItems.Count(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    // A failure names the 1-based line it concerns.
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const TLine& e = expected[i];
    const TBufOrderItem& l = *order.OrderItems.GetItem(static_cast<int>(i));
    EXPECT_EQ(l.Dish, e.dish);
    EXPECT_EQ(l.Sifr, e.sifr);
    EXPECT_EQ(l.Parent, e.parent);
    EXPECT_EQ(l.Price, e.price);
    EXPECT_EQ(l.Qnt, e.qnt);
    EXPECT_EQ(l.CourceCode, e.course);
    EXPECT_EQ(l.Seat, e.seat);
    EXPECT_EQ(l.Name, e.name);
    EXPECT_EQ(l.Session, e.session);
    EXPECT_EQ(l.Printed, e.printed);
    EXPECT_EQ(l.Draft, e.draft);
    EXPECT_EQ(l.Paid, e.paid);
    EXPECT_EQ(l.UNI, e.uni);
    EXPECT_EQ(l.Amount, e.amount);
  }
}

// A list reply with the cases of the reading rules; the same text read as the whole list and as a waiter's list.
std::string RuleList() {
  // Visit 6 gets 120 labelled guests, more than the 99 labels an order keeps.
  std::string guests;
  for (int i = 1; i <= 120; ++i) guests += R"(<Guest GuestLabel="S)" + std::to_string(i) + R"("/>)";
  // Visit 1 holds a full order, a second order with the same OrderID and one with none. It also
  // has a closed guest, a guest without a label and guests after its Orders. Visits 2 to 5 each
  // break one rule, and visit 6 has the long guest list.
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok" lastversion="77">)"
         R"(<Visit VisitID="1" GuestsCount="3" Finished="0">)"
         R"(<Guests><Guest GuestLabel="A"/><Guest GuestLabel="B" closed="1"/><Guest/></Guests>)"
         R"(<Orders><Order OrderID="1" TableID="3005" TableCode="5" OrderName="T5" WaiterID="2001" WaiterCode="1" )"
         R"(ToPaySum="900" Version="4" Bill="1"/><Order OrderID="1" TableCode="5"/><Order TableCode="9"/></Orders>)"
         R"(<Guests><Guest GuestLabel="late"/></Guests></Visit>)"
         R"(<Visit VisitID="2" GuestsCount="1" Finished="1"><Orders><Order OrderID="1"/></Orders></Visit>)"
         R"(<Visit VisitID="3" GuestsCount="1"><Orders><Order OrderID="1"/></Orders></Visit>)"
         R"(<Visit VisitID="4" Finished="0"><Orders><Order OrderID="1"/></Orders></Visit>)"
         R"(<Visit VisitID="5" GuestsCount="1" Finished="0"><Orders><Order OrderID="2"/></Orders>)"
         R"(<Guests><Guest GuestLabel="x"/></Guests></Visit>)"
         R"(<Visit VisitID="6" GuestsCount="120" Finished="0"><Guests>)" +
         guests + R"(</Guests><Orders><Order OrderID="1"/></Orders></Visit></VQ7QueryResult>)";
}

std::vector<std::string> Keys(const TBufOrderList& list) {
  std::vector<std::string> keys;
  // The keys follow list order, as "visit/order".
  for (const TBufOrder& o : list) keys.push_back(std::to_string(o.VisitID) + "/" + std::to_string(o.OrderID));
  return keys;
}

TEST_F(OrderCacheTest, ListsAreReadByTheRulesOfVisitsGuestsAndOrders) {
  CannedList(RuleList());

  TBufOrderList full;
  // The result is 1 for an Ok reply with orders, and the list takes lastversion 77 from the reply.
  EXPECT_EQ(ReadOrderList(full), 1);
  EXPECT_EQ(full.FLastVersion, 77);
  // Visit 2 is finished; 3 lacks Finished and 4 GuestsCount; the duplicate and the order without an identifier
  // are not added.
  EXPECT_EQ(Keys(full), (std::vector<std::string>{"1/1", "5/2", "6/1"}));
  const TBufOrder& o = *full.GetItem(0);
  EXPECT_EQ(o.TableID, 3005);
  EXPECT_EQ(o.TableCode, "5");
  EXPECT_EQ(o.TableName, "T5");
  EXPECT_EQ(o.WaiterID, 2001);
  EXPECT_EQ(o.WaiterCode, "1");
  EXPECT_EQ(o.SumToPay, 900);
  EXPECT_EQ(o.Version, 4);
  // Bill="1" sets PreCheck.
  EXPECT_TRUE(o.PreCheck);
  EXPECT_EQ(o.Guests, 3);
  EXPECT_EQ(o.LabelsNumber, 3);
  EXPECT_EQ(o.Labels[0], "A");
  // A guest without GuestLabel keeps an empty label but still counts. The closed guest is the
  // second seat.
  EXPECT_EQ(o.Labels[2], "");
  EXPECT_FALSE(o.SeatClosed[0]);
  EXPECT_TRUE(o.SeatClosed[1]);
  // Guests after the Orders element are not read.
  EXPECT_EQ(full.GetItem(1)->LabelsNumber, 0);
  // Labels stop at 99, while Guests keeps the 120 given by GuestsCount.
  EXPECT_EQ(full.GetItem(2)->LabelsNumber, 99);
  EXPECT_EQ(full.GetItem(2)->Labels[98], "S99");
  EXPECT_EQ(full.GetItem(2)->Guests, 120);

  TBufOrderList waiter;
  ReadWaiterOrderList("1", waiter);
  // The waiter reading is looser: it keeps the duplicate, the order without an identifier as 0,
  // and visit 3 without Finished. It still leaves out finished visit 2 and visit 4, which has no
  // GuestsCount.
  EXPECT_EQ(Keys(waiter), (std::vector<std::string>{"1/1", "1/1", "1/0", "3/1", "5/2", "6/1"}));
}

// Each case holds a list reply and the result ReadOrderList must give: -1 for the errors, 0 for
// the rest. It also holds the text the log must then contain.
struct TListStatus {
  const char* name;
  const char* reply;
  int result;
  const char* logged;  // empty: nothing in particular
};
void PrintTo(const TListStatus& c, std::ostream* os) { *os << c.name; }

class OrderListStatusTest : public OrderCacheTest, public ::testing::WithParamInterface<TListStatus> {};

TEST_P(OrderListStatusTest, DecidesWhatAListReplyMeans) {
  CannedList(GetParam().reply);
  TBufOrderList list;
  // The version is set to 5 beforehand because no reply here may change it, not even "No changes"
  // with lastversion 9.
  list.FLastVersion = 5;
  EXPECT_EQ(ReadOrderList(list), GetParam().result);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FLastVersion, 5);
  // An empty logged text skips the log check.
  if (*GetParam().logged != '\0') {
    EXPECT_NE(Log().find(GetParam().logged), std::string::npos) << Log();
  }
}

// A root other than VQ7QueryResult, and an Ok reply without visits, both give 0 and an empty list.
INSTANTIATE_TEST_SUITE_P(
    Replies, OrderListStatusTest,
    ::testing::Values(
        TListStatus{"NoChanges", R"(<VQ7QueryResult Status="No changes" lastversion="9"/>)", 0, ""},
        TListStatus{"ErrorText", R"(<VQ7QueryResult Status="Error" ErrorText="Busy"/>)", -1,
                    "Error on GetOrderList: Busy"},
        TListStatus{"ErrorWithoutText", R"(<VQ7QueryResult Status="Error"/>)", -1,
                    "Error on GetOrderList: Unknown error"},
        TListStatus{"NotXml", "not a reply", -1, "XML Loaded error"},
        TListStatus{"OtherRoot", R"(<Something Status="Ok"><Visit/></Something>)", 0, ""},
        TListStatus{"NothingOpen", R"(<VQ7QueryResult Status="Ok"/>)", 0, ""}),
    [](const ::testing::TestParamInfo<TListStatus>& info) { return std::string(info.param.name); });

TEST_F(OrderCacheTest, AVisitNumberThatIsNoNumberLeavesTheCacheAsItWas) {
  const Ids a = Seed("1", "1");
  LoadOrders();
  Seed("2", "1");
  // VisitID "x1" is not a number, so the refresh is given up whole: the newly seeded order is not
  // added and lastversion 99 is not taken.
  CannedList(R"(<VQ7QueryResult Status="Ok" lastversion="99"><Visit VisitID="x1" GuestsCount="1" Finished="0">)"
             R"(<Orders><Order OrderID="1"/></Orders></Visit></VQ7QueryResult>)");
  UpdateOrders();
  EXPECT_EQ(g_BufOrders.Count(), 1);
  EXPECT_NE(Cached(a), nullptr);
  EXPECT_NE(g_BufOrders.FLastVersion, 99);
}

TEST_F(OrderCacheTest, WaiterOrdersAreCompletedFromTheCache) {
  const Ids cached = Seed("1", "1");
  LoadOrders();
  const Ids late = Seed("2", "1", 3, 2);
  // This order belongs to waiter 2, so waiter 1's reading must not include it.
  Seed("3", "2");
  m_sim.ClearExchanges();

  const std::unique_ptr<TBufOrderList> mine = GetWaiterOrders("1");

  // Opened after the last refresh: the cache cannot complete it, so its lines alone are read.
  EXPECT_EQ(LinesAskedFor(), std::vector<std::string>{Key(late)});
  ASSERT_EQ(mine->Count(), 2);
  const TBufOrder* first = mine->GetOrderByVisitOrderIDs(cached.first, cached.second);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->OrderItems.Count(), 4);
  const TBufOrder* second = mine->GetOrderByVisitOrderIDs(late.first, late.second);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->OrderItems.Count(), 4);
  EXPECT_EQ(second->Guests, 3);
  EXPECT_EQ(second->TableCode, "2");
  // CheckTable tells whether the list has an order on the table: table 2 holds the late order, and
  // table 3 belongs to waiter 2.
  EXPECT_TRUE(mine->CheckTable("2"));
  EXPECT_FALSE(mine->CheckTable("3"));

  TVQ7OrderList copies;
  // The copies keep lines and labels; a visit that is not there gives nullptr.
  CopyWaiterOrders(*mine, copies);
  ASSERT_EQ(copies.Count(), 2);
  const TVQ7Order* copy = copies.GetOrderByVisitID(cached.first);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->OrderItems.Count(), 4);
  EXPECT_EQ(copy->Labels[1], "G2");
  EXPECT_EQ(copies.GetOrderByVisitID(-5), nullptr);

  CloseConnects();
  m_sim.InjectFault("refuse");
  std::string error;
  // With the server refusing, the call still returns an empty list, not a null pointer, and fills
  // in the error text.
  EXPECT_EQ(GetWaiterOrders("1", &error)->Count(), 0);
  EXPECT_NE(error, "");
}

// The POS server restarts: its visits, orders and versions count from the start again. An order that takes the
// visit and order identifiers of a cached one never shows the cached one's lines, and the cache is read again.
TEST_F(OrderCacheTest, APosRestartIsDetectedAndNoLinesOfAnotherOrderAreShown) {
  struct Case {
    const char* what;
    const char* table;  // of the order opened after the restart
  };
  for (const Case& c : {Case{"another table", "3"}, Case{"the same table, an older version", "1"}}) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty cache and a freshly loaded restaurant.
    ResetBufOrders();
    {
      auto lock = m_sim.LockRestaurant();
      m_sim.Restaurant().LoadText(orderstest::kRestaurant);
    }
    const Ids old = Seed("1", "1", 2, 3);
    AddDish(old);
    AddDish(old);
    LoadOrders();
    ASSERT_NE(Cached(old), nullptr);
    // Three dishes with modifiers plus two added dishes give 3 × 2 + 2 = 8 lines.
    ASSERT_EQ(Cached(old)->OrderItems.Count(), 8);

    {
      auto lock = m_sim.LockRestaurant();
      m_sim.Restaurant().LoadText(orderstest::kRestaurant);
    }
    const Ids fresh = Seed(c.table, "1", 2, 1);
    // The case only tests something if the restarted server hands out the old identifiers again.
    ASSERT_EQ(fresh, old) << "the restarted server gives the same identifiers again";

    UpdateOrders();  // "No changes": the new server's version is below the cache's
    std::string error;
    const std::unique_ptr<TBufOrderList> mine = GetWaiterOrders("1", &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(mine->Count(), 1);
    EXPECT_EQ(mine->GetItem(0)->TableCode, c.table);
    // The reading shows two lines, the fresh order's, not the old order's eight.
    EXPECT_EQ(mine->GetItem(0)->OrderItems.Count(), 2) << "one dish and its modifier, not the old order's lines";
    EXPECT_NE(Log().find("open-order cache"), std::string::npos);

    // The cache is read again whole.
    LoadOrders();
    // Once the cache holds orders, LoadOrders sends nothing (see the first test). These values,
    // the fresh table, two lines and the restarted server's version, can only come from reading
    // that server again.
    ASSERT_EQ(g_BufOrders.Count(), 1);
    EXPECT_EQ(g_BufOrders.GetItem(0)->TableCode, c.table);
    EXPECT_EQ(g_BufOrders.GetItem(0)->OrderItems.Count(), 2);
    EXPECT_EQ(g_BufOrders.FLastVersion, Book().Version());
  }
}

// An order the POS server no longer lists, while its version list says nothing changed, leaves the cache.
TEST_F(OrderCacheTest, AWaitersOrderThatVanishedLeavesTheCache) {
  const Ids a = Seed("1", "1");
  const Ids b = Seed("2", "2");
  LoadOrders();
  {
    auto lock = m_sim.LockRestaurant();
    m_sim.Restaurant().LoadText(orderstest::kRestaurant);
  }
  // Reloading empties the restaurant, and it is waiter 1's reading that removes order a.
  EXPECT_EQ(GetWaiterOrders("1")->Count(), 0);
  EXPECT_EQ(Cached(a), nullptr);
  EXPECT_NE(Cached(b), nullptr) << "another waiter's order is left to that waiter's reading";
}

TEST_F(OrderCacheTest, RefreshesAndReadersRunTogetherSafely) {
  std::vector<Ids> orders;
  // Tables 1 to 6 get waiter 1 + i % 2, that is 2, 1, 2, 1, 2, 1. That makes three orders per
  // waiter, which every reading below expects.
  for (int i = 1; i <= 6; ++i) orders.push_back(Seed(std::to_string(i), std::to_string(1 + i % 2)));
  std::atomic<bool> stop{false};
  // Keeps adding a dish to one order after another, every 2 ms, until stop is set.
  std::thread changer([&] {
    for (int n = 0; !stop; ++n) {
      AddDish(orders[static_cast<size_t>(n) % orders.size()]);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::vector<std::thread> sessions;
  for (int t = 0; t < 4; ++t) {
    // Four sessions, two per waiter, each load, refresh and read their waiter's orders 15 times
    // while the changer runs.
    sessions.emplace_back([t] {
      for (int n = 0; n < 15; ++n) {
        LoadOrders();
        UpdateOrders();
        const std::unique_ptr<TBufOrderList> mine = GetWaiterOrders(std::to_string(1 + t % 2));
        EXPECT_EQ(mine->Count(), 3);
      }
    });
  }
  for (std::thread& s : sessions) s.join();
  // Stop is set only after the sessions join, so the changes go on through all their rounds.
  stop = true;
  changer.join();

  // A last refresh after the changer stops must bring every cached order to its version in the
  // book, which is checked under the restaurant lock.
  UpdateOrders();
  auto lock = m_sim.LockRestaurant();
  for (const Ids& ids : orders) {
    const TBufOrder* cached = Cached(ids);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Version, Book().FindOrder(ids.first, ids.second)->version);
  }
}

}  // namespace
