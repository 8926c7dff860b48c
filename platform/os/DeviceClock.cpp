// The device clock: an offset over the host's (or the test's) clock, and the device's time zone.
#include "platform/os/DeviceClock.h"

#include <ctime>
#include <mutex>

namespace os {
namespace {

using namespace std::chrono;

// Guards both device values below; every function here takes it, so offset and zone are always
// read together from one moment.
std::mutex g_deviceClockLock;
// Device time minus host (or test) time; 0 means the device shows the host's time.
int64_t g_offsetMs = 0;
// Empty: the zone is taken from the host at the moment it is asked for.
std::optional<int> g_utcOffsetMinutes;

// The host zone's offset from UTC, in minutes, at the local time `local`.
int HostUtcOffsetMinutes(const DateTime& local) {
  std::time_t t = ToTimeT(local);
  std::tm tm{};
  // tm_gmtoff is seconds east of UTC; divided by 60 it is in the same minutes east that
  // SetDeviceUtcOffset takes.
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

DateTime DeviceLocalNow(int64_t offsetMs) { return AddMilliseconds(Now(), milliseconds(offsetMs)); }

}  // namespace

int DayOfWeek(int y, int m, int d) {
  const sys_days date = year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)};
  // c_encoding numbers Sunday 0 through Saturday 6, the numbering SystemTime uses.
  return static_cast<int>(weekday{date}.c_encoding());
}

SystemTime ToSystemTime(const DateTime& dt) {
  return SystemTime{dt.year, dt.month, DayOfWeek(dt.year, dt.month, dt.day), dt.day, dt.hour, dt.minute, dt.second,
                    dt.millisecond};
}

DateTime ToDateTime(const SystemTime& st) {
  return DateTime{st.year, st.month, st.day, st.hour, st.minute, st.second, st.millisecond};
}

SystemTime GetDeviceLocalTime() {
  std::lock_guard lock(g_deviceClockLock);
  return ToSystemTime(DeviceLocalNow(g_offsetMs));
}

SystemTime GetDeviceSystemTime() {
  std::lock_guard lock(g_deviceClockLock);
  const DateTime local = DeviceLocalNow(g_offsetMs);
  const int zone = g_utcOffsetMinutes ? *g_utcOffsetMinutes : HostUtcOffsetMinutes(local);
  // UTC is local minus the zone: with a zone of 180 minutes, 12:00 local gives 09:00.
  return ToSystemTime(AddMilliseconds(local, minutes(-zone)));
}

void SetDeviceLocalTime(const DateTime& local) {
  std::lock_guard lock(g_deviceClockLock);
  // Stores the difference, not the time, so the device clock keeps running with the host's or the
  // test clock; setting local one hour ahead stores 3600000.
  g_offsetMs = MillisecondsBetween(Now(), local);
}

void SetDeviceLocalTime(const SystemTime& local) { SetDeviceLocalTime(ToDateTime(local)); }

void ResetDeviceClock() {
  std::lock_guard lock(g_deviceClockLock);
  // A zone fixed through SetDeviceUtcOffset stays in place.
  g_offsetMs = 0;
}

std::chrono::milliseconds DeviceClockOffset() {
  std::lock_guard lock(g_deviceClockLock);
  return std::chrono::milliseconds(g_offsetMs);
}

void SetDeviceUtcOffset(std::optional<int> minutes) {
  std::lock_guard lock(g_deviceClockLock);
  g_utcOffsetMinutes = minutes;
}

}  // namespace os
