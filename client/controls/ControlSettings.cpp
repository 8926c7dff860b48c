// Settings of the controls, by layout.
#include "client/controls/ControlSettings.h"

#include "client/core/ClientSettings.h"

int LowBatteryPercent() { return g_Settings.BAT.PCR; }

int ListFontHeight() { return g_Settings.OrdFclLayout().LFSZ; }

// Copies the five plan fields of the layout in use one by one, so each default the struct declares
// is replaced by the setting.
PlanViewSettings PlanSettings() {
  const TPlanSettings& plan = g_Settings.PlanLayout();
  PlanViewSettings s;
  s.scale = plan.Scale;
  s.tableFontHeight = plan.TH;
  s.tableFontWeight = plan.TW;
  s.tapWidth = plan.TBW;
  s.tapHeight = plan.TBH;
  return s;
}
