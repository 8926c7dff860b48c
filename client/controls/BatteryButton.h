// The main screen's battery indicator: an owner-drawn button showing the charge as a bar that grows from the right.
#pragma once

#include "platform/gui/WindowImpl.h"

class CBatteryButton {
 public:
  // A plain BUTTON with style 0x5000000B at left, top, left + width, top + height.
  CBatteryButton(gui::HWND parent, gui::UINT id, int left, int top, int width, int height);
  virtual ~CBatteryButton() = default;

  // Draws the charge the system reports now (the parent calls it for its drawing message).
  void DrawBattery(const gui::DRAWITEMSTRUCT* dis);

  gui::HWND hwnd = nullptr;
};

// The charge reading of the system: 0 to 100, or this value when there is none.
constexpr int kBatteryUnknown = 255;
// Draws the indicator for a charge into a rectangle of the context; lowPercent is the red threshold (BAT PCR).
void DrawBatteryLevel(gui::HDC hdc, const gui::RECT& item, int percent, int lowPercent);
