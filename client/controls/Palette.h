// The colours the handheld's controls paint with, in one place (the system's order: 0x00BBGGRR).
#pragma once

#include "platform/gui/Types.h"

namespace palette {

constexpr gui::COLORREF kBlack = gui::RGB(0, 0, 0);
constexpr gui::COLORREF kWhite = gui::RGB(255, 255, 255);

// A picture button without its picture: light blue face.
constexpr gui::COLORREF kSkinButtonFace = 0xFFF4E6;

// Battery level bar.
constexpr gui::COLORREF kBatteryHigh = gui::RGB(0, 255, 0);
constexpr gui::COLORREF kBatteryMiddle = gui::RGB(255, 255, 0);
constexpr gui::COLORREF kBatteryLow = gui::RGB(255, 0, 0);
constexpr gui::COLORREF kBatteryUnknown = gui::RGB(160, 160, 160);

// Rows of the seat-label list that are not selected.
constexpr gui::COLORREF kSeatLabelRow = 0xFFC891;

// Owner-drawn order lists on screens of more than 16 bits per pixel.
constexpr gui::COLORREF kLineSent = 0x0000FF;
constexpr gui::COLORREF kLineOther = 0x00FFFF;
constexpr gui::COLORREF kLineExchanged = 0x22DDA5;

// Table boxes of the hall plan.
constexpr gui::COLORREF kTableBox = kWhite;
constexpr gui::COLORREF kTableFrame = kBlack;
constexpr gui::COLORREF kTableText = kBlack;
constexpr gui::COLORREF kTableBusyBox = gui::RGB(255, 0, 0);
constexpr gui::COLORREF kTableBusyText = kWhite;
constexpr gui::COLORREF kTablePrecheckText = gui::RGB(0, 255, 0);

// The on-screen keyboard's frame line.
constexpr gui::COLORREF kKeyboardFrame = kBlack;

}  // namespace palette
