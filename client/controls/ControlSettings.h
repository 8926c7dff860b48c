// The settings the controls read, each picked for the layout in use (the plain element on the high-resolution
// screen, the one ending in NR otherwise).
#pragma once

// BAT PCR: the charge in percent at or below which the battery bar turns red.
int LowBatteryPercent();
// ORDFCL / ORDFCLNR LFSZ: font height of list rows.
int ListFontHeight();

// Plan / PlanNR: the hall plan view's base scale (1 = 1:1), table font and the area a tap hits around a table.
struct PlanViewSettings {
  double scale = 0.33333;
  int tableFontHeight = 10;
  int tableFontWeight = 700;
  int tapWidth = 50;
  int tapHeight = 50;
};
PlanViewSettings PlanSettings();
