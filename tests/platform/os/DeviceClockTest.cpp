/*
 * Tests a device clock kept apart from the host's. Setting the device time leaves Now() alone,
 * later AdvanceNow steps carry the device time along, and ResetDeviceClock joins it to Now()
 * again. TearDown undoes the device clock, the UTC offset and the test clock.
 */
#include <gtest/gtest.h>

#include "platform/os/DeviceClock.h"

namespace {

class DeviceClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    os::ResetDeviceClock();
    os::SetDeviceUtcOffset(std::nullopt);
    os::UseSystemClock();
  }
};

TEST_F(DeviceClockTest, SettingTheDeviceTimeMovesOnlyTheProgramsClock) {
  os::SetNow({2013, 8, 27, 14, 5, 9, 250});
  os::SetDeviceLocalTime(os::DateTime{2013, 8, 28, 9, 30, 0, 0});
  EXPECT_EQ(os::Now(), (os::DateTime{2013, 8, 27, 14, 5, 9, 250}));  // the host's clock as it was
  // In SystemTime the third field is the weekday, counted from Sunday as 0.
  EXPECT_EQ(os::GetDeviceLocalTime(), (os::SystemTime{2013, 8, 3, 28, 9, 30, 0, 0}));
  os::AdvanceNow(std::chrono::minutes(90));
  EXPECT_EQ(os::GetDeviceLocalTime(), (os::SystemTime{2013, 8, 3, 28, 11, 0, 0, 0}));  // and the device clock runs on
  os::ResetDeviceClock();
  EXPECT_EQ(os::ToDateTime(os::GetDeviceLocalTime()), os::Now());
}

TEST_F(DeviceClockTest, SystemTimeIsUtcWithItsOwnWeekday) {
  os::SetNow({2014, 1, 1, 0, 30, 0, 0});  // Wednesday
  // The offset is in minutes: +120 puts UTC two hours behind local time, 00:30 becoming 22:30 of
  // the previous day and year, while -300 puts it five hours ahead, at 05:30.
  os::SetDeviceUtcOffset(120);
  EXPECT_EQ(os::GetDeviceLocalTime().dayOfWeek, 3);
  EXPECT_EQ(os::GetDeviceSystemTime(), (os::SystemTime{2013, 12, 2, 31, 22, 30, 0, 0}));
  os::SetDeviceUtcOffset(-300);
  EXPECT_EQ(os::GetDeviceSystemTime(), (os::SystemTime{2014, 1, 3, 1, 5, 30, 0, 0}));
}

TEST_F(DeviceClockTest, DayOfWeekCountsFromSunday) {
  const struct {
    int y, m, d, dow;
  } cases[] = {{2013, 8, 25, 0}, {2013, 8, 31, 6}, {2012, 2, 29, 3}, {2000, 1, 1, 6}, {1601, 1, 1, 1}};
  // Sunday is 0 and Saturday is 6.
  for (const auto& c : cases) EXPECT_EQ(os::DayOfWeek(c.y, c.m, c.d), c.dow) << c.y << "-" << c.m << "-" << c.d;
}

}  // namespace
