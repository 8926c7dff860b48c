// The handheld's own clock: the host's clock plus an offset kept inside the program. Setting the device's time (as
// registration does with the server's clock) moves only that offset; the host's clock is never changed.
#pragma once

#include <chrono>
#include <optional>

#include "platform/os/Clock.h"

namespace os {

// A date and time with its day of the week, as the device's time functions give it.
struct SystemTime {
  int year = 1601, month = 1, dayOfWeek = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;  // Sunday = 0
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// The device's local time and its UTC time ("system time"); both follow the test clock of Clock.h when it is set.
SystemTime GetDeviceLocalTime();
SystemTime GetDeviceSystemTime();
// Sets the device's local time: from now on the device clock runs from `local` (its day of the week is ignored).
void SetDeviceLocalTime(const SystemTime& local);
void SetDeviceLocalTime(const DateTime& local);
// Back to the host's time (offset 0).
void ResetDeviceClock();
// How far the device clock is ahead of the host's.
std::chrono::milliseconds DeviceClockOffset();

// The device's time zone as minutes east of UTC (local = UTC + minutes). By default the host's zone at that moment;
// tests may fix it, and an empty value goes back to the host's.
void SetDeviceUtcOffset(std::optional<int> minutes);

// The day of the week of a date, Sunday = 0.
int DayOfWeek(int year, int month, int day);
SystemTime ToSystemTime(const DateTime& dt);
DateTime ToDateTime(const SystemTime& st);

}  // namespace os
