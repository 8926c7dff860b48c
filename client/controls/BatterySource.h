// Where the battery indicator gets the charge: the system's power status.
#pragma once

// The battery life in percent, refreshed now; 255 when the system has no reading.
int BatteryLifePercent();
