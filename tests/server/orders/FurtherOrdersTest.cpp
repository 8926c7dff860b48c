// Several open orders on one table, against the POS simulator with its halls loaded as the server loads them: the
// first goes by the table's name, each further one by that name, a full stop and a number, alike in the create
// answer, SYNC and SYNCDR, and each keeps its name while it is open: the table's other orders paid, the server
// restarted (its memory gone, its numbers file kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HallRestaurant.h"
#include "platform/os/FileReplace.h"
#include "server/orders/OrderCreate.h"
#include "server/orders/OrderNames.h"

namespace {

using Ids = orderstest::TOrderIds;

class FurtherOrdersTest : public orderstest::THallRestaurantFixture {
 protected:
  // One hall: "Table 5"; a table whose name is too long for an order (12); "Table 6" beside a table named
  // "Table 6.1".
  FurtherOrdersTest()
      : THallRestaurantFixture({{"Hall",
                                 {{"5", "Table 5", "5"},
                                  {"12", "Window table by the garden", "W"},
                                  {"6", "Table 6", "6"},
                                  {"61", "Table 6.1", "61"}}}}) {}

  // NEWORD for one guest of waiter 1 on the table field given: the answer's identifiers and name, or the error.
  struct TCreated {
    Ids ids;
    std::string name;
    std::string error;
  };
  static TCreated Create(const std::string& table) {
    const std::string answer = CreateAnswer("NEWORD", table + ";1;1;A|");
    TCreated created;
    if (answer.rfind("0;", 0) != 0) {
      created.error = answer;
      return created;
    }
    std::vector<std::string> fields;
    for (std::size_t at = 0, semicolon; (semicolon = answer.find(';', at)) != std::string::npos; at = semicolon + 1)
      fields.push_back(answer.substr(at, semicolon - at));
    created.ids = {std::stoi(fields.at(1)), std::stoi(fields.at(2))};
    created.name = fields.at(3);
    return created;
  }
  // The waiter's orders in a SYNC or SYNCDR answer: identifiers -> name.
  std::map<Ids, std::string> Synchronised(const std::string& command) {
    std::map<Ids, std::string> orders;
    for (const auto& [ids, name] : Listed(command)) orders[ids] = name;
    return orders;
  }
  // Both answers list exactly these orders under these names.
  void ExpectListed(const std::map<Ids, std::string>& expected) {
    EXPECT_EQ(Synchronised("SYNC"), expected);
    EXPECT_EQ(Synchronised("SYNCDR"), expected);
  }
  // The table codes the POS server was asked to create orders on.
  std::vector<std::string> CreatedOn() const {
    std::vector<std::string> tables;
    for (const std::string& request : Requests("CreateOrder")) {
      const std::size_t at = request.find("TableCode=\"");
      tables.push_back(request.substr(at + 11, request.find('"', at + 11) - at - 11));
    }
    return tables;
  }
};

TEST_F(FurtherOrdersTest, EachOrderOfATableHasANameOfItsOwnInEveryAnswer) {
  const TCreated first = Create("5");
  const TCreated second = Create("5");
  const TCreated third = Create("5.1");  // the handheld's "New" in the plan's list of table 5
  const TCreated window = Create("12");
  const TCreated windowAgain = Create("12.1");
  const TCreated six = Create("6");
  const TCreated sixAgain = Create("Table 6.5");
  EXPECT_EQ(first.name, "Table 5") << first.error;
  EXPECT_EQ(second.name, "Table 5.1") << second.error;
  EXPECT_EQ(third.name, "Table 5.2") << third.error;
  EXPECT_EQ(window.name, "12") << window.error;
  EXPECT_EQ(windowAgain.name, "12.1") << windowAgain.error;
  EXPECT_EQ(six.name, "Table 6") << six.error;
  EXPECT_EQ(sixAgain.name, "6.1") << "\"Table 6.1\" is another table's name; " << sixAgain.error;
  // The POS server is given the table's code for every order.
  EXPECT_EQ(CreatedOn(), (std::vector<std::string>{"5", "5", "5", "12", "12", "6", "6"}));

  ExpectListed({{first.ids, "Table 5"},
                {second.ids, "Table 5.1"},
                {third.ids, "Table 5.2"},
                {window.ids, "12"},
                {windowAgain.ids, "12.1"},
                {six.ids, "Table 6"},
                {sixAgain.ids, "6.1"}});

  // A further order's name of a table no plan holds is no table.
  EXPECT_EQ(Create("9.1").error, std::string("1;ERR:") + kTableNotFoundText);
}

// Each order keeps its name while it is open: the table's first order paid, the server restarted with its memory
// gone. A new order takes the lowest number free.
TEST_F(FurtherOrdersTest, AnOrderKeepsItsNameWhileItIsOpen) {
  const Ids first = Create("5").ids;
  const Ids second = Create("5").ids;
  const Ids third = Create("5").ids;
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}, {third, "Table 5.2"}});

  Finish(first);  // paid at the POS terminal
  ExpectListed({{second, "Table 5.1"}, {third, "Table 5.2"}});

  ResetBufOrders();  // a restart: the cache and the numbers held in memory are gone, the program folder's file stays
  ExpectListed({{second, "Table 5.1"}, {third, "Table 5.2"}});

  const TCreated fourth = Create("5");
  EXPECT_EQ(fourth.name, "Table 5") << fourth.error;
  Finish(second);
  const TCreated fifth = Create("5.3");
  EXPECT_EQ(fifth.name, "Table 5.1") << fifth.error;
  ExpectListed({{third, "Table 5.2"}, {fourth.ids, "Table 5"}, {fifth.ids, "Table 5.1"}});
}

// Without the numbers file (lost, or orders made before it) the open orders of a table are numbered by their
// identifiers, the earliest going by the table's name, and the file is written again.
TEST_F(FurtherOrdersTest, WithoutItsFileTheServerNumbersATablesOrdersByTheirIdentifiers) {
  const Ids first = Seed("5", "1");
  const Ids second = Seed("5", "1");
  const Ids other = Seed("6", "1");
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}, {other, "Table 6"}});
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("OrderNames.txt")));

  std::filesystem::remove(m_dir.File("OrderNames.txt"));
  ResetBufOrders();
  const TCreated third = Create("5");
  EXPECT_EQ(third.name, "Table 5.2") << third.error;
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}, {third.ids, "Table 5.2"}, {other, "Table 6"}});

  // A file that cannot be read is told in the log and numbered anew the same way.
  m_dir.Write("OrderNames.txt", "not the server's file\n");
  ResetBufOrders();
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}, {third.ids, "Table 5.2"}, {other, "Table 6"}});
  EXPECT_NE(Log().find("The order numbers in OrderNames.txt cannot be read"), std::string::npos) << Log();

  // A file that cannot be written is told in the log; the names are answered all the same.
  os::FailNextReplaceAt(os::EReplaceStep::Flush, "OrderNames.txt");
  const TCreated fourth = Create("5");
  EXPECT_EQ(fourth.name, "Table 5.3") << fourth.error;
  EXPECT_NE(Log().find("Error: the order numbers could not be kept"), std::string::npos) << Log();
  os::FailNextReplaceAt(os::EReplaceStep::None);
}

}  // namespace
