// The reference data read through the real POS transport from the POS simulator serving the demo restaurant.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "RefTestSupport.h"
#include "server/foundation/Transport.h"
#include "server/refdata/MenuRecords.h"
#include "sim/pos/PosSimulator.h"

namespace {

class DemoRestaurant : public reftest::RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    SetRefPosCall(nullptr);  // the real transport
    simpos::SimOptions options;
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    options.key = "demo key";
    m_sim = std::make_unique<simpos::PosSimulator>(options);
    m_sim->Start();
    g_VQ7SERV.sServIP = m_sim->Address();
    g_VQ7SERV.sServPWD = "demo key";
    g_VQ7SERV.sStationID = "15";
    g_VQ7SERV.iRecvTimeout = 20;
  }
  void TearDown() override {
    CloseConnects();
    m_sim->Stop();
    g_bUseBigMenu = false;
    RefDataTest::TearDown();
  }
  std::set<std::string> Commands() const {
    std::set<std::string> commands;
    for (const auto& exchange : m_sim->Exchanges()) commands.insert(exchange.command);
    return commands;
  }

  std::unique_ptr<simpos::PosSimulator> m_sim;
};

TEST_F(DemoRestaurant, TheRefreshFillsEverySharedList) {
  TRefReadThread thread;
  ASSERT_TRUE(thread.Tick());
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  ASSERT_FALSE(g_VQ7Menu.Empty()) << LogText();
  int dishes = 0, folders = 0, combos = 0, required = 0;
  for (const auto& d : g_VQ7Menu) {
    folders += d.Dish == 'T';
    dishes += d.Dish != 'T';
    combos += d.IsCombo;
    required += d.Dish == 'L';
  }
  EXPECT_GE(dishes, 180);
  EXPECT_GE(folders, 15);
  EXPECT_EQ(combos, 3);
  EXPECT_GT(required, 10);
  EXPECT_GE(g_VQ7InactiveMenuItems.Count(), 4);
  EXPECT_EQ(g_VQ7PersonalList.Count(), 12);  // a dozen waiters; the one no longer employed is left out
  EXPECT_NE(g_VQ7PersonalList.GetByCode("1002"), nullptr);
  EXPECT_EQ(g_VQ7PersonalList.GetByCode("1002")->Name, "Иван Петров");
  EXPECT_EQ(g_VQ7Cources.Count(), 5);
  EXPECT_EQ(g_VQ7GuestTypes.Count(), 4);
  EXPECT_EQ(g_VQ7UnchngOrderTypes.Count(), 3);
  EXPECT_EQ(g_VQ7OrderVoids.Count(), 4);
  EXPECT_EQ(g_VDU.btShowComboTitle, 1);

  // Common groups joined the schemes, the combo schemes carry the marker, and the common scheme exists.
  const TVQ7ModSchemeItem* common = g_VQ7ModySchemes.GetBySifr(g_iCommonSchemeIdent);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->DetailNumber, 2);
  const TVQ7ModSchemeItem* lunch = g_VQ7ModySchemes.GetBySifr(6008);
  ASSERT_NE(lunch, nullptr);
  EXPECT_EQ(lunch->Detailes[static_cast<std::size_t>(lunch->DetailNumber - 1)].ModiGroup, 1);
  EXPECT_EQ(g_VQ7ModySchemes.GetBySifr(6099), nullptr);

  // The kitchen stations reach the dishes: the ribeye is cooked in the hot kitchen, the espresso at the bar.
  int ribeye = 0, espresso = 0;
  for (const auto& d : g_VQ7Menu) {
    if (d.Name == "Ribeye steak") ribeye = d.DishCateg;
    if (d.Name == "Espresso") espresso = d.DishCateg;
  }
  EXPECT_EQ(ribeye, 1);
  EXPECT_EQ(espresso, 3);
  EXPECT_TRUE(Commands().count("GetRefData"));
  EXPECT_TRUE(Commands().count("GetParamValue"));
  EXPECT_FALSE(Commands().count("GetOrderMenu"));
}

TEST_F(DemoRestaurant, TheBigMenuWritesTheStationMenuFiles) {
  g_bUseBigMenu = true;
  TRefReadThread thread;
  ASSERT_TRUE(thread.Tick());
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  ASSERT_GT(g_VQ7Menu.FZipSize, 0) << LogText();
  EXPECT_TRUE(Commands().count("GetOrderMenu"));
  for (const auto& d : g_VQ7Menu) {
    EXPECT_NE(d.Name, "Chef's special");  // not sold at the station
    EXPECT_NE(d.Name, "Seasonal / Сезонное");  // a folder left empty
    if (d.Dish != 'T') {
      EXPECT_GE(d.Price, 0) << d.Name;
    }
  }
  EXPECT_EQ(g_VQ7Mody.GetBySifr(5170), nullptr);  // an empty group
  ASSERT_NE(g_VQ7Mody.GetBySifr(5164), nullptr);
  EXPECT_EQ(g_VQ7Mody.GetBySifr(5164)->Price, -1);  // a modifier without a price keeps -1
  EXPECT_EQ(FileText(Xmls("MENU7.TXT")), MenuSection(g_VQ7Menu));
  EXPECT_EQ(FileText(Xmls("menu.zip")), std::string(g_VQ7Menu.FZipped.begin(), g_VQ7Menu.FZipped.end()));
  EXPECT_TRUE(std::filesystem::exists(Xmls("prices_station15.xml")));
}

}  // namespace
