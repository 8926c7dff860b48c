// The local date and time as the system sees it, with a clock that tests can set and move on.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace os {

struct DateTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The current local date and time: the system's, or the test clock's while it is set.
DateTime Now();

// Test clock: from now on Now() gives `dt` (frozen) until advanced or released.
void SetNow(const DateTime& dt);
// Moves the test clock on (it must be set; otherwise does nothing).
void AdvanceNow(std::chrono::milliseconds by);
// Back to the system clock.
void UseSystemClock();

// Local date and time of a time_t, and back.
DateTime FromTimeT(std::time_t t);
std::time_t ToTimeT(const DateTime& dt);

// Calendar arithmetic without time zones: `dt` moved by `by`, and the milliseconds from `from` to `to`.
DateTime AddMilliseconds(const DateTime& dt, std::chrono::milliseconds by);
int64_t MillisecondsBetween(const DateTime& from, const DateTime& to);

// The system's day count: days since 30 December 1899 with the time of day as the fraction.
double ToDayCount(const DateTime& dt);
// Days from 1 January of year 1 (that day being 1) to the date, without the time of day.
int64_t DaysFromYearOne(const DateTime& dt);

}  // namespace os
