// The battery indicator's reading of the device's power status.
#include "client/controls/BatterySource.h"

#include "client/controls/BatteryButton.h"
#include "platform/os/Battery.h"

int BatteryLifePercent() {
  os::SYSTEM_POWER_STATUS_EX2 status;
  if (!os::GetSystemPowerStatusEx2(&status, sizeof(status), true)) return kBatteryUnknown;
  return status.BatteryLifePercent;
}
