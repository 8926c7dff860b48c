// A restaurant's shift through the real handheld screens, headless: two waiters on their own handhelds against WBX7,
// the POS simulator with the demo restaurant and the card server simulator; a second WBX7 exports the bills to the
// kitchen display simulator, fed by a relay that copies every bill exchange to it. The POS simulator must hold
// every dish once with its modifiers, seat and course, the kitchen must have got every dish, and the printed bills
// must match the orders. Then the same shift with the POS simulator failing now and then, the client catching up
// by itself.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/screens1/ScreenTestSupport.h"
#include "server/orders/ServerWithPos.h"
#include "sim/cards/CardServer.h"
#include "sim/kds/decoder/KdsDisplay.h"
#include "tools/waiter/KitchenRelay.h"
#include "tools/waiter/ServerReady.h"
#include "tools/waiter/Shift.h"

namespace {

using namespace screenstest;

constexpr std::int32_t kActiveCourse = 1;
constexpr std::int32_t kRestCode = 4321;
constexpr const char* kPosKey = "demo key";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Shift : public orderstest::TServerWithPos, public testing::WithParamInterface<TScreenSize> {
 protected:
  Shift() : driver(GetParam()) {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    root = std::filesystem::temp_directory_path() / ("shift_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root);
  }
  ~Shift() override { std::filesystem::remove_all(root); }

  // The card server, the POS simulator with WBX7 for the handhelds, and the kitchen's WBX7 exporting to the
  // kitchen display; the handhelds reach WBX7 through the kitchen relay.
  void StartRestaurant() {
    cards::ServerOptions cardOptions;
    cardOptions.table = cards::LoadCardTable(T7_DEMO_DATA "/cards.txt");
    cardServer = std::make_unique<cards::CardServer>(std::move(cardOptions), nullptr);
    cardServer->Start();
    TKdsOptions kdsOptions;
    kdsOptions.RestCode = kRestCode;
    kitchen = std::make_unique<TKdsDisplay>(kdsOptions, 0, "127.0.0.1");
    // The kitchen's WBX7 sends to this display on loopback, never to the network's broadcast address.
    ::setenv("LUMORA_BROADCAST_ADDRESS", "127.0.0.1", 1);
    ::setenv("LUMORA_BROADCAST_PORT", std::to_string(kitchen->Port()).c_str(), 1);

    StartServers("[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n[DRAFTTODO]\r\nActiveCourseCode=" +
                 std::to_string(kActiveCourse) + "\r\n[Kadrion]\r\nAddr=127.0.0.1:" +
                 std::to_string(cardServer->Port()) + "\r\nInterface=3\r\nCashier=9\r\n");
    if (HasFatalFailure()) return;
    kitchenPort = handheld::FreePortPair();
    ASSERT_NE(kitchenPort, 0);
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.files["libLumora.so"] = FileBytes(T7_BIN_DIR "/libLumora.so");
    setup.ini = "[WBX]\r\nPort=" + std::to_string(kitchenPort) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" +
                m_pos->Address() + "\r\nServPWD=" + kPosKey + "\r\nStationID=15\r\nRefUpdateTime=3600\r\n" +
                "[VDU]\r\nVDUID=3\r\nLocalPort=0\r\nRestCode=" + std::to_string(kRestCode) +
                "\r\nWaiter=Kitchen pass\r\n[EXTSAVE]\r\nDir=Bills\r\n[DRAFTTODO]\r\nActiveCourseCode=" +
                std::to_string(kActiveCourse) + "\r\n";
    ASSERT_TRUE(kitchenServer.Start(setup)) << kitchenServer.Error();
    ASSERT_TRUE(kitchenServer.WaitListening(kitchenPort)) << kitchenServer.Log();
    std::string error;
    // Both order servers know the waiters (and so the menu the kitchen names the dishes by).
    for (std::uint16_t port : {m_port, kitchenPort})
      for (const char* waiter : {"1", "1002"}) ASSERT_TRUE(waiter::AwaitServerReady({"127.0.0.1", port}, waiter, 60, error)) << error;
    relay = std::make_unique<waiter::TKitchenRelay>(waiter::TAddress{"127.0.0.1", m_port},
                                                    waiter::TAddress{"127.0.0.1", kitchenPort});
    ASSERT_TRUE(relay->Start(0, error)) << error;
  }

  void TearDown() override {
    if (relay) relay->Stop();
    if (HasFailure()) std::cerr << "the kitchen's WBX7.LOG:\n" << kitchenServer.Log();
    kitchenServer.Stop();
    TServerWithPos::TearDown();
    if (cardServer) cardServer->Stop();
    ::unsetenv("LUMORA_BROADCAST_ADDRESS");
    ::unsetenv("LUMORA_BROADCAST_PORT");
  }

  waiter::TShiftSetup ShiftSetup() {
    waiter::TShiftSetup setup;
    setup.orderServer = {"127.0.0.1", relay->Port()};
    setup.pos = {{"127.0.0.1", std::uint16_t(m_pos->Port())}, kPosKey};
    setup.deviceRoot = root.string();
    setup.restaurantFile = T7_DEMO_DATA "/restaurant.xml";
    setup.printerLibrary = T7_BIN_DIR "/libBixolonPrn.so";
    setup.printFile = T7_DEMO_DATA "/print.xml";
    setup.activeCourse = kActiveCourse;
    setup.failureShot = std::string(T7_SCREENSHOT_DIR) + "/shift-failed-" + LayoutName(GetParam()) + ".png";
    if (std::getenv("T7_NARRATE")) setup.narration = &std::cout;
    return setup;
  }

  // The dishes the kitchen got: every order packet's lines. (The kitchen display numbers a table's orders by its
  // code; the POS simulator names orders after their tables, "Table 5", which the display shows as 0.)
  std::multiset<std::string> KitchenDishes() {
    std::multiset<std::string> dishes;
    while (std::optional<TKdsPacket> packet = kitchen->Next(std::chrono::milliseconds(500))) {
      if (packet->Raw.Type != KDS_PACKET_ORDER) continue;
      for (const TKdsDish& dish : packet->Dishes) dishes.insert(dish.DishName);
    }
    return dishes;
  }

  // Plays the shift and checks it: the POS server's orders and the bills (the shift's own proof), and every dish
  // each waiter ordered among the lines the kitchen got.
  void PlayAndCheck(waiter::TShift& shift) {
    std::string error;
    const bool played = shift.Play(error);
    EXPECT_TRUE(played) << error;
    if (!played) {
      for (const gui::MessageBoxRecord& box : driver.MessageBoxes())
        std::cerr << "box: " << gui::WideToUtf8(box.caption) << ": " << gui::WideToUtf8(box.text) << "\n";
      return;
    }
    EXPECT_EQ(shift.Check(), std::vector<std::string>{});
    EXPECT_EQ(relay->Problem(), "");
    EXPECT_GT(relay->BillsCopied(), 0);
    const std::multiset<std::string> kitchenDishes = KitchenDishes();
    std::size_t dishes = 0;
    for (waiter::TWaiter* w : {&shift.Anna(), &shift.Ivan()}) {
      for (const auto& [table, note] : w->Notes().Tables()) {
        for (const waiter::TNoteDish& dish : note.dishes) {
          ++dishes;
          EXPECT_GT(kitchenDishes.count(dish.name), 0u) << dish.name << " of table " << table << " never reached the kitchen";
        }
      }
    }
    EXPECT_GE(dishes, 8u);
    // The handhelds print the menu's Cyrillic names as they are, not as question marks.
    std::size_t pelmeni = 0;
    for (const waiter::TPrintedBill& bill : shift.AnnasHandheld().PrintedBills())
      for (const std::string& line : bill.lines) {
        EXPECT_EQ(line.find('?'), std::string::npos) << line;
        if (line.rfind("Пельмени домашние  ", 0) == 0) ++pelmeni;
      }
    EXPECT_GT(pelmeni, 0u) << "table 7's bill names the pelmeni";
    // The demo's print.xml: a save prints only the lines it added, so table 7's second save has a ticket of its
    // tiramisu alone (the dish lines follow the 8 lines of the head, up to an empty line).
    std::size_t tiramisuAlone = 0;
    for (const waiter::TPrintedBill& bill : shift.AnnasHandheld().PrintedBills()) {
      const std::string& head = bill.lines.empty() ? std::string() : bill.lines.front();
      if (head.size() < 2 || head.compare(head.size() - 2, 2, " 7") != 0) continue;
      std::vector<std::string> dishLines;
      for (std::size_t k = 8; k < bill.lines.size() && !bill.lines[k].empty(); ++k) dishLines.push_back(bill.lines[k]);
      if (dishLines.size() == 1 && dishLines[0].rfind("Tiramisu ", 0) == 0) ++tiramisuAlone;
    }
    EXPECT_EQ(tiramisuAlone, 1u) << "table 7's second save prints its new line alone";
    EXPECT_FALSE(shift.Anna().MessagesRead().empty());
    EXPECT_FALSE(shift.Ivan().MessagesRead().empty());
  }

  THandheldDriver driver;
  std::filesystem::path root;
  std::unique_ptr<cards::CardServer> cardServer;
  std::unique_ptr<TKdsDisplay> kitchen;
  handheld::TServerProcess kitchenServer;
  std::uint16_t kitchenPort = 0;
  std::unique_ptr<waiter::TKitchenRelay> relay;
};

TEST_P(Shift, TwoWaitersServeTheirTablesFromOrderToPayment) {
  StartRestaurant();
  if (HasFatalFailure()) return;
  waiter::TShift shift(driver, ShiftSetup());
  PlayAndCheck(shift);
}

// The POS simulator fails once at each send and each payment, a different way each time; the waiters confirm what
// the handheld reports, the handheld sends what is left with its periodic synchronisation, a failed payment is
// tried again, and every dish still reaches the POS server once.
TEST_P(Shift, TheShiftCompletesWithThePosServerFailingNowAndThen) {
  StartRestaurant();
  if (HasFatalFailure()) return;
  const std::vector<std::string> faults = {"cut-reply*3", "error*4=17 Table is locked", "drop*4", "drop-idle*3",
                                           "error*2=17 Table is locked"};
  std::size_t next = 0;
  waiter::TShiftSetup setup = ShiftSetup();
  setup.trouble = [&](bool failing) {
    m_pos->ClearFaults();
    if (failing) m_pos->InjectFault(faults[next++ % faults.size()]);
  };
  waiter::TShift shift(driver, setup);
  PlayAndCheck(shift);
  m_pos->ClearFaults();
  // The handhelds met failed exchanges and caught up.
  std::size_t confirmed = 0;
  for (waiter::TWaiter* w : {&shift.Anna(), &shift.Ivan()}) confirmed += w->FailuresConfirmed().size();
  EXPECT_GT(confirmed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Shift, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
