// The battery indicator's readings.
#include "client/controls/BatterySource.h"

#include "client/controls/BatteryButton.h"

int BatteryLifePercent() { return kBatteryUnknown; }
