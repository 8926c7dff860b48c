// End to end in export mode: a handheld (sim/handheld) sends its bills with SYNC to a real WBX7 that has a kitchen
// display configured; the bills land in the export folder and the orders reach a simulated display unit (sim/kds)
// through libLumora.so on loopback.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/orders/ServerWithPos.h"
#include "sim/handheld/SyncPayload.h"
#include "sim/kds/decoder/KdsDisplay.h"

namespace {

constexpr int32_t kRestCode = 4321;
constexpr auto kWait = std::chrono::seconds(20);

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

handheld::TSyncLine Line(char kind, int32_t id, bool sent, int32_t quantity, int32_t parent = 0) {
  handheld::TSyncLine line;
  line.kind = kind;
  line.id = id;
  line.sent = sent;
  line.quantity = quantity;
  line.parent = parent;
  return line;
}

class BillExportServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    TKdsOptions kds;
    kds.RestCode = kRestCode;
    m_kds = std::make_unique<TKdsDisplay>(kds, 0, "127.0.0.1");
    // The server's Lumora sends to this display on loopback, never to the network's broadcast address.
    ::setenv("LUMORA_BROADCAST_ADDRESS", "127.0.0.1", 1);
    ::setenv("LUMORA_BROADCAST_PORT", std::to_string(m_kds->Port()).c_str(), 1);
  }
  void TearDown() override {
    TServerWithPos::TearDown();
    ::unsetenv("LUMORA_BROADCAST_ADDRESS");
    ::unsetenv("LUMORA_BROADCAST_PORT");
  }

  // Starts WBX7 exporting into `exportDir` with display unit 3 and libLumora.so beside it, and waits until the
  // reference data is in (the demo waiter 1 can log in), so that the kitchen gets the dishes' names.
  void StartServer(const std::string& exportDir, std::map<std::string, std::string> files = {}) {
    files["libLumora.so"] = FileBytes(T7_BIN_DIR "/libLumora.so");
    ASSERT_FALSE(files["libLumora.so"].empty());
    StartServers("[VDU]\r\nVDUID=3\r\nLocalPort=0\r\nRestCode=" + std::to_string(kRestCode) +
                     "\r\nWaiter=Kitchen pass\r\n[EXTSAVE]\r\nDir=" + exportDir +
                     "\r\n[DRAFTTODO]\r\nActiveCourseCode=1\r\n[LOG]\r\nVDU=1\r\n",
                 std::move(files));
    if (HasFatalFailure()) return;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (RegistrationAnswer().rfind("2\n", 0) != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reference data never came";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::string RegistrationAnswer() {
    const std::optional<handheld::TReply> reply = Request("REGIS", "71");
    return reply ? reply->DataText() : std::string();
  }

  std::optional<std::string> Sync(const std::vector<handheld::TSyncTable>& tables) {
    handheld::TRequest request;
    request.command = "SYNC";
    request.data = handheld::BuildSyncPayload(tables, "1", true);
    request.waiter = "1";
    request.terminateData = false;
    const std::optional<handheld::TReply> reply = Request(request);
    if (!reply) return std::nullopt;
    return reply->DataText();
  }

  // Table 12 with Борщ, two fish and chips with a note and a kids' combo; the first line is stored already.
  static std::vector<handheld::TSyncTable> Table12() {
    handheld::TSyncTable t;
    t.name = "12";
    t.storedLines = 1;
    t.lines = {Line('d', 1005, true, 1000), Line('d', 1037, false, 2000), Line('m', 5081, false, 1000, 1037),
               Line('c', 1190, false, 1000), Line('d', 1183, false, 1000, 1190)};
    return {t};
  }

  std::unique_ptr<TKdsDisplay> m_kds;
};

TEST_F(BillExportServerTest, ABillReachesTheExportFolderAndTheKitchenDisplay) {
  StartServer("Bills");
  const std::size_t posExchanges = m_pos->ExchangeCount();

  const std::optional<std::string> answer = Sync(Table12());
  ASSERT_TRUE(answer.has_value()) << m_server.Log();
  // An answer without orders: the head record and the end record, counted 2.
  const std::vector<handheld::TSyncRecord> records = handheld::SplitSyncAnswer(*answer);
  ASSERT_EQ(records.size(), 2u) << *answer;
  EXPECT_EQ(records[0].Keyword(), "TIME");
  EXPECT_EQ(records[1].Keyword(), "$");
  EXPECT_EQ(records[1].Field(3), "2");
  EXPECT_EQ(m_pos->ExchangeCount(), posExchanges);  // the POS server is not asked

  EXPECT_EQ(m_server.ReadFile("Bills/12.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Order>\r\n<Session>\r\n<Course code=\"1\"/>\r\n"
            "<Dish id=\"1037\" quantity = \"2000\">\r\n<Modi id=\"5081\"/></Dish>"
            "<Combo id=\"1190\" quantity = \"1000\" >\r\n<Component id=\"1183\"/></Combo>\r\n</Session>\r\n"
            "</Order>\r\n");
  const std::string copy = m_server.ReadFile("Bills/12_VDU.xml");
  EXPECT_NE(copy.find("<DishName>Fish &amp; chips</DishName>"), std::string::npos) << copy;

  // The display sees the session start, then the order with every line of the bill.
  const std::optional<TKdsPacket> start = m_kds->Next(kWait);
  ASSERT_TRUE(start.has_value()) << m_kds->NextProblem(std::chrono::milliseconds(1)).value_or("no packet");
  EXPECT_EQ(start->Raw.Type, KDS_PACKET_SESSION_START);
  const std::optional<TKdsPacket> order = m_kds->Next(kWait);
  ASSERT_TRUE(order.has_value()) << m_kds->NextProblem(std::chrono::milliseconds(1)).value_or("no packet");
  EXPECT_EQ(order->Raw.Type, KDS_PACKET_ORDER);
  EXPECT_EQ(order->VDUID, 3);
  EXPECT_EQ(order->Raw.UnitNum, 61);
  EXPECT_EQ(order->Raw.StartSession, 12);
  EXPECT_EQ(order->Raw.ExtraOrderID, 12);
  EXPECT_EQ(order->Waiter, "Kitchen pass");
  ASSERT_EQ(order->Dishes.size(), 5u) << FormatKdsPacket(*order);
  EXPECT_EQ(order->Dishes[0].DishName, "Борщ");
  EXPECT_EQ(order->Dishes[1].DishName, "Fish & chips");
  EXPECT_EQ(order->Dishes[1].QNT, 2.0);
  EXPECT_EQ(order->Dishes[2].DishFlag, 0);  // cltModi
  EXPECT_EQ(order->Dishes[2].DishName, "No salt / Без соли");
  // The demo restaurant shows combo titles (KDSVDUComboComponents 1): the combo and its dish line.
  EXPECT_EQ(order->Dishes[3].DishFlag, 3);  // cltCombo
  EXPECT_EQ(order->Dishes[3].DishName, "Kids combo");
  EXPECT_EQ(order->Dishes[4].DishFlag, 1);  // cltDishLine
  EXPECT_EQ(order->Dishes[4].DishName, "Kids nuggets");
}

// The lines as the handheld's order dialog makes them: a table taken over from the POS server, named by its order
// ("Table 5"), a business lunch whose components are the modifiers of its scheme (without a parent) with a side of
// the cod's own, and the main course's divider. The cook sees every line by name, at table 5.
TEST_F(BillExportServerTest, TheKitchenSeesEveryDishComponentAndCourseByNameAtItsTable) {
  StartServer("Bills");
  handheld::TSyncTable t;
  t.name = "Table 5";
  t.lines = {Line('l', 3, false, 1000),           // the course "Main"
             Line('c', 1188, false, 2000),        // business lunch x 2
             Line('m', 5102, false, 1000),        // component: soup of the day, tomato
             Line('m', 5112, false, 1000),        // component: cod in batter
             Line('m', 5022, false, 1000, 5112),  // the cod's side
             Line('d', 1037, false, 1000)};
  ASSERT_TRUE(Sync({t}).has_value()) << m_server.Log();

  ASSERT_TRUE(m_kds->Next(kWait).has_value());  // the session start
  const std::optional<TKdsPacket> order = m_kds->Next(kWait);
  ASSERT_TRUE(order.has_value()) << m_kds->NextProblem(std::chrono::milliseconds(1)).value_or("no packet");
  EXPECT_EQ(order->Raw.StartSession, 5);
  EXPECT_EQ(order->Raw.ExtraOrderID, 5);
  struct TSeen {
    int flag;
    double qnt;
    std::string name;
    int code;
  };
  const std::vector<TSeen> expected = {{1, 1, "Main / Горячее", 3},   {3, 2, "Business lunch", 288},
                                       {4, 2, "Tomato soup", 11},      {4, 2, "Cod in batter", 134},
                                       {0, 1, "Mashed potatoes", 22}, {1, 1, "Fish & chips", 137}};
  ASSERT_EQ(order->Dishes.size(), expected.size()) << FormatKdsPacket(*order);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(FormatKdsPacket(*order));
    EXPECT_EQ(order->Dishes[i].DishFlag, expected[i].flag) << i;
    EXPECT_EQ(order->Dishes[i].QNT, expected[i].qnt) << i;
    EXPECT_EQ(order->Dishes[i].DishName, expected[i].name) << i;
    EXPECT_EQ(order->Dishes[i].DishCode, expected[i].code) << i;
  }
}

// Tables whose names end in no digits: the bar counter "Стойка" (25, on the bar's plan without a place) and
// "Take-away" (31, on no plan); an order made under its table's code; further orders of a table, by its name
// ("Table 5.1") and by its code ("12.2"). Each reaches the display at its table.
TEST_F(BillExportServerTest, TheKitchenSeesEveryTableByItsCodeWhateverItsName) {
  StartServer("Bills");
  const std::vector<std::pair<std::string, int>> cases = {
      {"Стойка", 25}, {"Take-away", 31}, {"14", 14}, {"Table 5.1", 5}, {"12.2", 12}};
  std::vector<handheld::TSyncTable> tables;
  for (const auto& [name, code] : cases) {
    handheld::TSyncTable t;
    t.name = name;
    t.lines = {Line('d', 1037, false, 1000)};
    tables.push_back(t);
  }
  ASSERT_TRUE(Sync(tables).has_value()) << m_server.Log();
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    std::optional<TKdsPacket> order = m_kds->Next(kWait);
    while (order && order->Raw.Type == KDS_PACKET_SESSION_START) order = m_kds->Next(kWait);
    ASSERT_TRUE(order.has_value()) << m_kds->NextProblem(std::chrono::milliseconds(1)).value_or("no packet");
    EXPECT_EQ(order->Raw.Type, KDS_PACKET_ORDER);
    EXPECT_EQ(order->Raw.StartSession, code);
    EXPECT_EQ(order->Raw.ExtraOrderID, code);
    ASSERT_EQ(order->Dishes.size(), 1u);
    EXPECT_EQ(order->Dishes[0].DishName, "Fish & chips");
  }
}

TEST_F(BillExportServerTest, AnExportFolderThatCannotBeWrittenAnswersAnError) {
  StartServer("Bills", {{"Bills", "a file where the export folder should be"}});
  const std::optional<std::string> answer = Sync(Table12());
  ASSERT_TRUE(answer.has_value()) << m_server.Log();
  EXPECT_EQ(answer->rfind("ERR:", 0), 0u) << *answer;
  EXPECT_NE(m_server.Log().find("Error: bill export"), std::string::npos) << m_server.Log();
}

}  // namespace
