// A new order whose answer never came, asked again, in a restaurant of two halls with a "Table 1" each (101 and
// 201): the retry takes the order the server lists on the table asked for (its own or a further one), found by the
// names the order server gives orders, and only one whose key the handheld did not hold when it asked first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/Commands.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

using handheldserver::TFault;
using handheldserver::TScriptedServer;

CPlanTablePos Position(const std::u16string& code, const std::u16string& name) {
  CPlanTablePos pos;
  CopyWide(pos.code, 12, code);
  CopyWide(pos.name, 80, name);
  return pos;
}

class NewOrderRetryTest : public TClientTest {
 public:
  void SetUp() override {
    TClientTest::SetUp();
    g_Settings.TIMES.ST = 2;
    CHallPlans& plans = *m_session->m_pHallPlans;
    plans.emplace_back(u"Hall A");
    plans.back().positions = {Position(u"101", u"Table 1"), Position(u"102", u"Bar")};
    plans.emplace_back(u"Hall B");
    plans.back().positions = {Position(u"201", u"Table 1")};
  }
  void TearDown() override {
    m_server.reset();
    TClientTest::TearDown();
  }

  // A NEWORD for `table` whose first answer is lost; the SYNC that asks for the server's view answers `listed`.
  void Serve(const std::string& listed) {
    m_server = std::make_unique<TScriptedServer>();
    m_server->SetReplyText("NEWORD", "0;99;99;made anew;1;1001;450;0;");
    m_server->SetCommandFault("NEWORD", TFault::Close, 1);
    m_server->SetReplyText("SYNC", listed);
    ASSERT_TRUE(m_server->Start());
    PointAt(m_server->Port());
  }
  // The visit and order the main screen gets for a new order of the table, or 0/0 when none was made.
  std::string Create(const std::string& table) {
    std::int32_t visit = 0;
    std::int32_t order = 0;
    std::string name;
    std::string error;
    PriceList dishes;
    PriceList modifiers;
    if (!m_session->CreateOrder(table, 1, "1|", visit, order, name, error, dishes, modifiers)) return "none: " + error;
    return std::to_string(visit) + "/" + std::to_string(order) + " " + name;
  }
  int Sent(const std::string& command) const {
    int n = 0;
    for (const std::string& c : m_server->Commands()) n += c == command;
    return n;
  }

  std::unique_ptr<TScriptedServer> m_server;
};

TEST_F(NewOrderRetryTest, TheRetryTakesTheNewOrderOfTheTableAskedForOnly) {
  struct THeld {
    std::int32_t visit, order;
    std::u16string name;
  };
  struct Case {
    const char* what;
    std::string table;
    std::vector<THeld> heldBefore;  // the handheld's orders when it asks first
    bool droppedMeanwhile;                   // the working list lets go of them before the retry
    TSyncAnswer listed;
    std::string taken;
  };
  const std::vector<Case> cases = {
      {"an order named after a name two tables share is neither's", "101", {}, false,
       TSyncAnswer().Table("Table 1", 6, 77, 88, 1).EndTable().Table("101", 6, 55, 66, 1).EndTable(),
       "55/66 101"},
      {"the other hall's table of the same name", "201", {}, false,
       TSyncAnswer().Table("101", 6, 77, 88, 1).EndTable().Table("201", 6, 55, 66, 1).EndTable(), "55/66 201"},
      {"a table named after its name", "102", {}, false,
       TSyncAnswer().Table("Table 1.1", 6, 77, 88, 1).EndTable().Table("Bar", 6, 55, 66, 1).EndTable(), "55/66 Bar"},
      {"a further order of a table the handheld holds an order of", "102", {{30, 40, u"Bar"}}, false,
       TSyncAnswer().Table("Bar", 6, 30, 40, 1).EndTable().Table("Bar.1", 6, 55, 66, 1).EndTable(), "55/66 Bar.1"},
      {"a further order named as the table's own by its server", "201", {{30, 40, u"201"}}, false,
       TSyncAnswer().Table("201", 6, 30, 40, 1).EndTable().Table("201", 6, 55, 66, 1).EndTable(), "55/66 201"},
      {"of two orders the handheld never held, the one made last", "102", {}, false,
       TSyncAnswer().Table("Bar", 6, 30, 40, 1).EndTable().Table("Bar.1", 6, 55, 66, 1).EndTable(), "55/66 Bar.1"},
      {"an order the table had before, though the list let go of it", "201", {{30, 40, u"201"}}, true,
       TSyncAnswer().Table("201", 6, 30, 40, 1).EndTable().Table("201", 6, 55, 66, 1).EndTable(), "55/66 201"},
      {"only orders the table had before: a new order is made", "201", {{30, 40, u"201"}}, true,
       TSyncAnswer().Table("201", 6, 30, 40, 1).EndTable().Table("101", 6, 55, 66, 1).EndTable(),
       "99/99 made anew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_session->m_pTables->Clear();
    m_session->m_pTables->ResetAll();
    m_session->m_UnansweredNewOrders.clear();
    for (std::size_t i = 0; i < c.heldBefore.size(); ++i)
      OpenTable(int(i), c.heldBefore[i].name, c.heldBefore[i].visit, c.heldBefore[i].order);
    TSyncAnswer listed = c.listed;
    Serve(listed.Text());
    EXPECT_EQ(Create(c.table).rfind("none: ", 0), 0u) << "the first answer is lost";
    if (c.droppedMeanwhile) m_session->m_pTables->ResetAll();
    EXPECT_EQ(Create(c.table), c.taken);
    EXPECT_EQ(Sent("SYNC"), 1) << "the server's view is asked once";
    EXPECT_EQ(Sent("NEWORD"), c.taken == "99/99 made anew" ? 2 : 1);
  }
}

}  // namespace
}  // namespace commandstest
