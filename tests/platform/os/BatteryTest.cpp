/*
 * Tests the power status reader against a fake power-supply folder. Each test writes supply
 * subfolders of one-line attribute files into a temporary folder, points the reader at it, and
 * checks the status structure it fills. TearDown clears both the folder and any fake status, so
 * neither outlives a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/Battery.h"
#include "platform/os/TempDir.h"

namespace {

class BatteryTest : public ::testing::Test {
 protected:
  void SetUp() override { os::SetPowerSupplyFolder(dir_.Dir()); }
  void TearDown() override {
    os::SetPowerSupplyFolder("");
    os::SetFakePowerStatus(std::nullopt);
  }
  void Supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
    // Each attribute becomes a file at name/key holding the value and a newline. Writing the same
    // supply again replaces only the named attributes.
    for (const auto& [key, value] : attributes) dir_.Write(name + "/" + key, std::string(value) + "\n");
  }
  os::SYSTEM_POWER_STATUS_EX2 Read(bool update = true) {
    os::SYSTEM_POWER_STATUS_EX2 status;
    // A successful read returns the structure's size; update chooses between a fresh reading and
    // the cached one.
    EXPECT_EQ(os::GetSystemPowerStatusEx2(&status, sizeof status, update), sizeof status);
    return status;
  }
  TempDir dir_;
};

// Mains online sets ACLineStatus. BAT0 wins over BAT1, and a battery whose scope is Device is not
// counted even though its capacity differs.
TEST_F(BatteryTest, ChargeComesFromTheFirstBatteryOfTheMachine) {
  Supply("AC", {{"type", "Mains"}, {"online", "1"}});
  Supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "57"}, {"status", "Charging"}});
  Supply("BAT1", {{"type", "Battery"}, {"capacity", "99"}});
  Supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}});
  const auto s = Read();
  EXPECT_EQ(s.BatteryLifePercent, 57);
  EXPECT_EQ(s.BatteryFlag, os::BATTERY_FLAG_CHARGING);
  EXPECT_EQ(s.ACLineStatus, os::AC_LINE_ONLINE);
}

TEST_F(BatteryTest, LevelsAndFlags) {
  const struct {
    std::vector<std::pair<const char*, const char*>> battery;
    int percent;
    int flag;
  } cases[] = {
      {{{"type", "Battery"}, {"capacity", "80"}}, 80, os::BATTERY_FLAG_HIGH},
      {{{"type", "Battery"}, {"capacity", "20"}}, 20, os::BATTERY_FLAG_LOW},
      {{{"type", "Battery"}, {"capacity", "3"}}, 3, os::BATTERY_FLAG_LOW | os::BATTERY_FLAG_CRITICAL},
      {{{"type", "Battery"}, {"capacity", "140"}}, 100, os::BATTERY_FLAG_HIGH},
      {{{"type", "Battery"}, {"energy_now", "25000"}, {"energy_full", "50000"}}, 50, 0},
      {{{"type", "Battery"}, {"charge_now", "1"}, {"charge_full", "0"}}, 255, os::BATTERY_FLAG_UNKNOWN},
      {{{"type", "Battery"}, {"capacity", "many"}}, 255, os::BATTERY_FLAG_UNKNOWN},
      {{{"type", "Battery"}, {"present", "0"}, {"capacity", "50"}}, 255, os::BATTERY_FLAG_NO_BATTERY},
  };
  // Each case gets a fresh folder in place of the fixture's, so no case sees another's files.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(n++);
    TempDir one;
    os::SetPowerSupplyFolder(one.Dir());
    for (const auto& [key, value] : c.battery) one.Write(name + "/" + key, std::string(value) + "\n");
    const auto s = Read();
    // Worked cases: a capacity of 140 clamps to 100, energy 25000 of 50000 gives 50 with no flag,
    // a zero full charge gives unknown rather than a division, and present 0 means no battery.
    EXPECT_EQ(s.BatteryLifePercent, c.percent) << name;
    EXPECT_EQ(s.BatteryFlag, c.flag) << name;
  }
}

// With only a mains supply, the percentage is unknown and not 100; a folder that does not exist
// also gives unknown.
TEST_F(BatteryTest, NoBatteryIsUnknownNotFull) {
  Supply("AC", {{"type", "Mains"}, {"online", "0"}});
  const auto s = Read();
  EXPECT_EQ(s.BatteryLifePercent, os::BATTERY_PERCENTAGE_UNKNOWN);
  EXPECT_EQ(s.BatteryFlag, os::BATTERY_FLAG_NO_BATTERY);
  EXPECT_EQ(s.ACLineStatus, os::AC_LINE_OFFLINE);
  os::SetPowerSupplyFolder(dir_.File("missing"));
  EXPECT_EQ(Read().BatteryLifePercent, os::BATTERY_PERCENTAGE_UNKNOWN);
}

TEST_F(BatteryTest, WithoutUpdateTheLastReadingIsGivenAndAFakeWins) {
  Supply("BAT0", {{"type", "Battery"}, {"capacity", "40"}});
  EXPECT_EQ(Read().BatteryLifePercent, 40);
  Supply("BAT0", {{"capacity", "39"}});
  // Without an update, the cached 40 comes back even though the file now says 39.
  EXPECT_EQ(Read(false).BatteryLifePercent, 40);
  EXPECT_EQ(Read(true).BatteryLifePercent, 39);

  os::SYSTEM_POWER_STATUS_EX2 fake;
  fake.BatteryLifePercent = 12;
  os::SetFakePowerStatus(fake);
  // A fake status overrides the files even when an update is asked for.
  EXPECT_EQ(Read().BatteryLifePercent, 12);
  os::SYSTEM_POWER_STATUS_EX2 status;
  // A size smaller than the structure, or a null pointer, makes the call return 0.
  EXPECT_EQ(os::GetSystemPowerStatusEx2(&status, 1, true), 0u);
  EXPECT_EQ(os::GetSystemPowerStatusEx2(nullptr, sizeof status, true), 0u);
}

}  // namespace
