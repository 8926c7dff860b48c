// The handheld's power status read from the host's power supplies (/sys/class/power_supply), in the form the device's
// power status call gives it; unknown where the host has no battery. Tests set a fake status or a folder of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace os {

constexpr uint8_t AC_LINE_OFFLINE = 0;
constexpr uint8_t AC_LINE_ONLINE = 1;
constexpr uint8_t AC_LINE_UNKNOWN = 255;
constexpr uint8_t BATTERY_FLAG_HIGH = 0x01;
constexpr uint8_t BATTERY_FLAG_LOW = 0x02;
constexpr uint8_t BATTERY_FLAG_CRITICAL = 0x04;
constexpr uint8_t BATTERY_FLAG_CHARGING = 0x08;
constexpr uint8_t BATTERY_FLAG_NO_BATTERY = 0x80;
constexpr uint8_t BATTERY_FLAG_UNKNOWN = 255;
constexpr uint8_t BATTERY_PERCENTAGE_UNKNOWN = 255;

struct SYSTEM_POWER_STATUS_EX2 {
  uint8_t ACLineStatus = AC_LINE_UNKNOWN;
  uint8_t BatteryFlag = BATTERY_FLAG_UNKNOWN;
  uint8_t BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;  // 0 to 100
};

// Fills `status` (of `length` bytes) and answers the number of bytes filled, 0 when the record is too small. With
// `update` the supplies are read now; without it the last reading is given (read once when there is none).
uint32_t GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, uint32_t length, bool update);

// Tests: a fixed status instead of the supplies (empty: read them again), and the folder the supplies are read from
// (empty: /sys/class/power_supply).
void SetFakePowerStatus(std::optional<SYSTEM_POWER_STATUS_EX2> status);
void SetPowerSupplyFolder(const std::string& dir);

}  // namespace os
