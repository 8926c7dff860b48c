// End to end: a handheld makes three orders on one table through a real WBX7 and the POS simulator with the demo
// restaurant. Each has a name of its own in the create answer, SYNC and SYNCDR, and keeps it when WBX7 is restarted
// and the table's first order is paid.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ServerWithPos.h"
#include "sim/handheld/SyncPayload.h"

namespace {

using Ids = std::pair<int32_t, int32_t>;

class FurtherOrdersServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override { StartServers(""); }

  // NEWORD of waiter 1 for one guest: the order's identifiers and name.
  std::pair<Ids, std::string> Create(const std::string& table) {
    const std::optional<handheld::TReply> reply = Request("NEWORD", table + ";1;1;A|", "1");
    if (!reply) return {};
    const std::string text = reply->DataText();
    std::vector<std::string> fields;
    for (std::size_t at = 0, semicolon; (semicolon = text.find(';', at)) != std::string::npos; at = semicolon + 1)
      fields.push_back(text.substr(at, semicolon - at));
    if (fields.size() < 4 || fields[0] != "0") {
      ADD_FAILURE() << text;
      return {};
    }
    return {{std::stoi(fields[1]), std::stoi(fields[2])}, fields[3]};
  }

  // The waiter's orders as SYNC (a first pass, no bills) or SYNCDR lists them: identifiers -> name.
  std::map<Ids, std::string> Listed(const std::string& command) {
    handheld::TRequest request;
    request.command = command;
    request.waiter = "1";
    if (command == "SYNC") {
      request.data = handheld::BuildSyncPayload({}, "1", false);
      request.terminateData = false;
    }
    const std::optional<handheld::TReply> reply = Request(request);
    std::map<Ids, std::string> listed;
    if (!reply) return listed;
    const auto length = static_cast<std::size_t>(std::max(0, reply->Header().CurrLength));
    const std::string answer(reply->bytes.data() + DATAGRAM_HEADER_SIZE,
                             std::min(length, reply->bytes.size() - DATAGRAM_HEADER_SIZE));
    for (const handheld::TSyncRecord& r : handheld::SplitSyncAnswer(answer))
      if (r.Keyword() == "TABL") listed[{std::stoi(r.Field(2)), std::stoi(r.Field(3))}] = r.Field(5);
    return listed;
  }
  void ExpectListed(const std::map<Ids, std::string>& expected) {
    EXPECT_EQ(Listed("SYNC"), expected);
    EXPECT_EQ(Listed("SYNCDR"), expected);
  }
};

TEST_F(FurtherOrdersServerTest, ThreeOrdersOnATableKeepTheirNamesAcrossARestartAndAPayment) {
  const auto [first, firstName] = Create("5");
  const auto [second, secondName] = Create("5");
  EXPECT_EQ(firstName, "Table 5");
  EXPECT_EQ(secondName, "Table 5.1");
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}});
  const auto [third, thirdName] = Create("5.1");  // "New" in the plan's list of table 5
  EXPECT_EQ(thirdName, "Table 5.2");
  ExpectListed({{first, "Table 5"}, {second, "Table 5.1"}, {third, "Table 5.2"}});

  RestartServer({"OrderNames.txt"});
  {
    auto lock = m_pos->LockRestaurant();
    Book().FinishVisit(*Book().FindVisit(first.first));  // paid at the POS terminal
  }
  ExpectListed({{second, "Table 5.1"}, {third, "Table 5.2"}});
  // Every order went to the POS server on table 5.
  auto lock = m_pos->LockRestaurant();
  for (const Ids& ids : {first, second, third}) EXPECT_EQ(Book().FindOrder(ids.first, ids.second)->tableCode, "5");
}

}  // namespace
