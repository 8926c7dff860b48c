// The shift's proof names the dishes as the restaurant's data file does, never as the handheld's menu does: when the
// two differ in a dish's name or in whether a dish is a combo, the proof says so, rather than finding the handheld's
// own reading again on the bill it printed and in the order it sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client/screens1/ScreenTestSupport.h"
#include "server/orders/ServerWithPos.h"
#include "tools/waiter/DemoOrders.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/PosOrders.h"
#include "tools/waiter/Restaurant.h"
#include "tools/waiter/Script.h"
#include "tools/waiter/ServerReady.h"
#include "tools/waiter/Turn.h"
#include "tools/waiter/Waiter.h"

namespace {

using namespace screenstest;
using namespace waiter::demo;

constexpr int kActiveCourse = 1;
constexpr std::int32_t kKidsParts = 5150, kNuggets = 5151, kKidsJuice = 5153;

TEST(RestaurantMenu, ReadsTheDemoRestaurantsDishesModifiersAndCourses) {
  waiter::TRestaurantMenu menu;
  std::string error;
  ASSERT_TRUE(menu.Load(T7_DEMO_DATA "/restaurant.xml", error)) << error;
  ASSERT_NE(menu.Dish(kKidsCombo), nullptr);
  EXPECT_TRUE(menu.Dish(kKidsCombo)->combo);
  EXPECT_EQ(menu.Dish(kKidsCombo)->name, "Kids combo");
  EXPECT_FALSE(menu.Dish(kGreekSalad)->combo);
  // The pelmeni's code is also a drink modifier's code; a dish's code names the dish.
  ASSERT_NE(menu.DishByCode("121"), nullptr);
  EXPECT_EQ(menu.DishByCode("121")->name, "Пельмени домашние");
  EXPECT_EQ(menu.Dish(kGarlicBread)->name, "Garlic bread");
  ASSERT_NE(menu.Modifier(kNuggets), nullptr);
  EXPECT_EQ(menu.Modifier(kNuggets)->dish, 1183);
  EXPECT_EQ(menu.NameOf(104), "Pizza & pasta");
  ASSERT_NE(menu.Course(kHoldCourse), nullptr);
  EXPECT_TRUE(menu.Course(kHoldCourse)->draft);
  EXPECT_FALSE(menu.Course(kMainCourse)->draft);
  EXPECT_EQ(menu.Dish(1), nullptr);
}

TEST(RestaurantMenu, RefusesWhatIsNoRestaurant) {
  struct TCase {
    const char* text;
    const char* problem;
  } const cases[] = {
      {"", "not XML"},
      {"<Restaurant><MenuItems><Item Ident=\"1\"", "not XML"},
      {"<Restaurant/>", "no dishes"},
      {"<Menu><MenuItems><Item Ident=\"1\" Name=\"Soup\"/></MenuItems></Menu>", "no dishes"},
  };
  for (const TCase& c : cases) {
    waiter::TRestaurantMenu menu;
    std::string error;
    EXPECT_FALSE(menu.LoadText(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.text << ": " << error;
  }
  waiter::TRestaurantMenu menu;
  std::string error;
  EXPECT_FALSE(menu.Load(T7_DEMO_DATA "/no-such-restaurant.xml", error));
  EXPECT_NE(error.find("no-such-restaurant.xml cannot be opened"), std::string::npos) << error;
}

// The data file the waiter's notes read, against the demo restaurant that the POS simulator serves and the handheld
// downloads: the Greek salad has another name here, and the kids' combo is a plain dish; the pelmeni agree.
constexpr char kDifferingRestaurant[] = R"(<Restaurant>
  <MenuItems>
    <Item Ident="1055" Code="155" Name="Greek salad, large"/>
    <Item Ident="1190" Code="290" Name="Kids combo"/>
    <Item Ident="1021" Code="121" Name="Пельмени домашние"/>
  </MenuItems>
  <ModiGroups>
    <Item Ident="5150" Name="Kids combo parts">
      <RIChildItems><TModifier Ident="5151" Name="Nuggets" Dish="1183"/><TModifier Ident="5153" Name="Kids juice" Dish="1186"/></RIChildItems>
    </Item>
  </ModiGroups>
</Restaurant>)";

class Proof : public orderstest::TServerWithPos {
 protected:
  Proof()
      : driver(kNormalScreen),
        script(driver),
        root(std::filesystem::temp_directory_path() / ("shift_proof_" + std::to_string(::getpid()))),
        anna(script, driver, restaurant, "Anna", u"1") {
    std::filesystem::remove_all(root);
    if (std::getenv("T7_NARRATE")) script.SetNarration(&std::cout);
  }
  ~Proof() override { std::filesystem::remove_all(root); }

  THandheldDriver driver;
  waiter::TScript script;
  std::filesystem::path root;
  waiter::TRestaurantMenu restaurant;
  waiter::TWaiter anna;
};

TEST_F(Proof, FailsWhereTheHandheldsMenuDiffersFromTheRestaurantsData) {
  std::string error;
  ASSERT_TRUE(restaurant.LoadText(kDifferingRestaurant, error)) << error;
  StartServers("[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n[DRAFTTODO]\r\nActiveCourseCode=" +
               std::to_string(kActiveCourse) + "\r\n");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waiter::AwaitServerReady({"127.0.0.1", m_port}, "1", 60, error)) << error;
  waiter::THandheldSetup setup;
  setup.name = "Anna's handheld";
  setup.deviceRoot = (root / "anna").string();
  setup.server.port = m_port;
  setup.printerLibrary = T7_BIN_DIR "/libBixolonPrn.so";
  waiter::THandheld handheld(setup);

  anna.LogIn();
  anna.OpenTableByNumber({u"7", 2, {}});
  anna.AddDish(kGreekSalad);
  anna.AddDish(kKidsCombo);
  anna.AddModifier(kKidsParts, kNuggets);
  anna.AddModifier(kKidsParts, kKidsJuice);
  anna.AddDishByCode(kPelmeniCode);
  anna.Save();
  anna.OpenTable(u"7");
  anna.PrintBill();
  anna.Pay();
  anna.LogOff();
  anna.ExitProgram();
  ASSERT_TRUE(waiter::PlayTurn(handheld, script, {&anna}, error)) << error;

  const waiter::TTableNote* note = anna.Notes().Find("7");
  ASSERT_NE(note, nullptr);
  std::vector<waiter::TPosOrder> orders;
  ASSERT_TRUE(waiter::ReadPosOrders({{"127.0.0.1", std::uint16_t(m_pos->Port())}, "demo key"}, orders, error)) << error;
  const waiter::TPosOrder* order = waiter::FindPosOrder(orders, "7", "1");
  ASSERT_NE(order, nullptr);
  const std::vector<waiter::TPrintedBill> bills = handheld.PrintedBills();
  ASSERT_FALSE(bills.empty());
  // The bill names the salad as the handheld's menu does; the pelmeni are found on it.
  EXPECT_EQ(waiter::CompareWithBill(*note, bills.back(), order->Total()),
            std::vector<std::string>{"not on the bill: Greek salad, large  1.0"});
  // The combo the handheld sent as one is no plain dish with two modifiers.
  EXPECT_EQ(waiter::CompareWithPos(*note, *order, kActiveCourse),
            (std::vector<std::string>{
                "ordered but not on the POS server: dish 1190 x1, seat 1, course 1, with 5151 5153",
                "on the POS server but not ordered: combo 1190 x1, seat 1, course 1, with 1183 1186"}));
}

}  // namespace
