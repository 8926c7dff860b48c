/*
 * Tests the program's replaceable clock. SetNow fixes a time that only AdvanceNow moves,
 * UseSystemClock returns to real time, and TearDown calls it so no fixed time outlives a test.
 * Conversions to day counts and time_t are checked as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/os/Clock.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { os::UseSystemClock(); }
};

TEST_F(ClockTest, ASetClockStandsStillUntilMoved) {
  os::SetNow({2013, 8, 27, 14, 5, 9, 0});
  EXPECT_EQ(os::Now(), (os::DateTime{2013, 8, 27, 14, 5, 9, 0}));
  // Two reads in a row agree, because the set clock does not run on its own.
  EXPECT_EQ(os::Now(), (os::DateTime{2013, 8, 27, 14, 5, 9, 0}));
  os::AdvanceNow(std::chrono::milliseconds(1500));
  // Advancing 1500 ms takes 9 s 0 ms to 10 s 500 ms, carrying into the seconds.
  EXPECT_EQ(os::Now(), (os::DateTime{2013, 8, 27, 14, 5, 10, 500}));
}

TEST_F(ClockTest, AdvancingCrossesDaysMonthsYearsAndLeapDays) {
  // The cases cover a one-millisecond carry through every field into the next year, a day step
  // onto a leap day, a day step past February in a common year, and a negative step backwards.
  const struct {
    os::DateTime from;
    std::chrono::milliseconds by;
    os::DateTime to;
  } cases[] = {
      {{2013, 12, 31, 23, 59, 59, 999}, std::chrono::milliseconds(1), {2014, 1, 1, 0, 0, 0, 0}},
      {{2012, 2, 28, 12, 0, 0, 0}, std::chrono::hours(24), {2012, 2, 29, 12, 0, 0, 0}},
      {{2013, 2, 28, 12, 0, 0, 0}, std::chrono::hours(24), {2013, 3, 1, 12, 0, 0, 0}},
      {{2013, 3, 1, 0, 0, 0, 0}, -std::chrono::milliseconds(1), {2013, 2, 28, 23, 59, 59, 999}},
  };
  for (const auto& c : cases) {
    os::SetNow(c.from);
    os::AdvanceNow(c.by);
    EXPECT_EQ(os::Now(), c.to) << c.from.year << "-" << c.from.month << "-" << c.from.day;
  }
}

TEST_F(ClockTest, SystemClockIsBackAfterRelease) {
  os::SetNow({2000, 1, 1, 0, 0, 0, 0});
  os::UseSystemClock();
  // Only a lower bound on the year is checked, since the real time is not known.
  EXPECT_GE(os::Now().year, 2023);
  os::AdvanceNow(std::chrono::hours(1));  // no test clock: nothing happens
  EXPECT_GE(os::Now().year, 2023);
}

TEST_F(ClockTest, DayCountsMatchTheSystemsCalendar) {
  // The epoch of these counts is 0.0, and 18:00 adds 0.75 of a day.
  EXPECT_DOUBLE_EQ(os::ToDayCount({1899, 12, 30, 0, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(os::ToDayCount({1900, 1, 1, 18, 0, 0, 0}), 2.75);
  EXPECT_DOUBLE_EQ(os::ToDayCount({2013, 8, 27, 12, 0, 0, 0}), 41513.5);
  // DaysFromYearOne counts its first day as 1. The day-count epoch is day 693594 on that scale, so
  // the two scales differ by that constant.
  EXPECT_EQ(os::DaysFromYearOne({1, 1, 1, 0, 0, 0, 0}), 1);
  EXPECT_EQ(os::DaysFromYearOne({1899, 12, 30, 23, 0, 0, 0}), 693594);
  EXPECT_EQ(os::DaysFromYearOne({2013, 8, 27, 0, 0, 0, 0}), 693594 + 41513);
}

TEST_F(ClockTest, TimeTRoundTripsInLocalTime) {
  const os::DateTime dt{2013, 3, 5, 7, 8, 9, 0};
  EXPECT_EQ(os::FromTimeT(os::ToTimeT(dt)), dt);
}

}  // namespace
