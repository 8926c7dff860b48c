// The local clock, and a test clock that stands still until a test moves it.
#include "platform/os/Clock.h"

#include <mutex>
#include <optional>

namespace os {
namespace {

using namespace std::chrono;

std::mutex g_clockLock;
// When set, Now answers this instead of the system clock, and only AdvanceNow or SetNow change it.
std::optional<DateTime> g_testNow;

sys_days DateOf(const DateTime& dt) {
  return sys_days(year{dt.year} / month{static_cast<unsigned>(dt.month)} / day{static_cast<unsigned>(dt.day)});
}

// The date and time as milliseconds on a plain calendar line (no time zone involved).
int64_t LinearMs(const DateTime& dt) {
  // Days since 1970-01-01 times milliseconds per day, plus the time of day. No zone or daylight
  // saving is applied, so differences are plain calendar arithmetic.
  return DateOf(dt).time_since_epoch().count() * 86400000LL + dt.hour * 3600000LL + dt.minute * 60000LL +
         dt.second * 1000LL + dt.millisecond;
}

DateTime FromLinearMs(int64_t ms) {
  int64_t days = ms / 86400000LL;
  int64_t rest = ms % 86400000LL;
  // Integer division truncates toward zero: ms = -1 gives days 0 and rest -1. That becomes days -1
  // and rest 86399999, which is 1969-12-31 23:59:59.999.
  if (rest < 0) {
    rest += 86400000LL;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  DateTime dt;
  dt.year = static_cast<int>(ymd.year());
  dt.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  dt.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  dt.hour = static_cast<int>(rest / 3600000);
  dt.minute = static_cast<int>(rest / 60000 % 60);
  dt.second = static_cast<int>(rest / 1000 % 60);
  dt.millisecond = static_cast<int>(rest % 1000);
  return dt;
}

DateTime FromTm(const std::tm& tm, int millisecond) {
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as the last second of the minute
  dt.millisecond = millisecond;
  return dt;
}

}  // namespace

DateTime Now() {
  {
    std::lock_guard lock(g_clockLock);
    // The test time wins before the system clock is read.
    if (g_testNow) return *g_testNow;
  }
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  // For instants before 1970 this remainder is negative, so it is moved into 0 to 999 below.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm, static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

void SetNow(const DateTime& dt) {
  std::lock_guard lock(g_clockLock);
  g_testNow = dt;
}

void AdvanceNow(milliseconds by) {
  std::lock_guard lock(g_clockLock);
  // Without a test time this does nothing; the system clock is not frozen.
  if (g_testNow) g_testNow = AddMilliseconds(*g_testNow, by);
}

void UseSystemClock() {
  std::lock_guard lock(g_clockLock);
  g_testNow.reset();
}

DateTime FromTimeT(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm, 0);
}

std::time_t ToTimeT(const DateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // With -1, mktime decides itself whether daylight saving applies to that local time.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

DateTime AddMilliseconds(const DateTime& dt, milliseconds by) { return FromLinearMs(LinearMs(dt) + by.count()); }

int64_t MillisecondsBetween(const DateTime& from, const DateTime& to) { return LinearMs(to) - LinearMs(from); }

double ToDayCount(const DateTime& dt) {
  // Counts days from 1899-12-30, with the time as a fraction: 1900-01-01 12:00 gives 2.5.
  const int64_t base = LinearMs(DateTime{1899, 12, 30, 0, 0, 0, 0});
  return static_cast<double>(LinearMs(dt) - base) / 86400000.0;
}

int64_t DaysFromYearOne(const DateTime& dt) {
  // Adding 1 makes 0001-01-01 day 1 rather than day 0.
  return (DateOf(dt) - sys_days(year{1} / January / 1)).count() + 1;
}

}  // namespace os
