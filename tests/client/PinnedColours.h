// The handheld's colours written out as numbers (the system's order: 0x00BBGGRR), for the pixel tests to compare
// with. The painters take their colours from the palette; a test that took its expected colour from the same
// palette would follow a wrong palette value unseen, so the pixel tests use these, and one table test pins the
// palette to them.
#pragma once

#include "platform/gui/Types.h"

namespace pinned {

constexpr gui::COLORREF kBlack = 0x000000;
constexpr gui::COLORREF kWhite = 0xFFFFFF;
constexpr gui::COLORREF kRed = 0x0000FF;
constexpr gui::COLORREF kYellow = 0x00FFFF;
constexpr gui::COLORREF kGreen = 0x00FF00;
constexpr gui::COLORREF kCyan = 0xFFFF00;

constexpr gui::COLORREF kSkinButtonFace = 0xFFF4E6;
constexpr gui::COLORREF kBatteryHigh = kGreen;
constexpr gui::COLORREF kBatteryMiddle = kYellow;
constexpr gui::COLORREF kBatteryLow = kRed;
constexpr gui::COLORREF kBatteryUnknown = 0xA0A0A0;
constexpr gui::COLORREF kSeatLabelRow = 0xFFC891;
constexpr gui::COLORREF kSeatClosed = 0xFFF4E6;

// Order lines on screens of more than 16 bits per pixel: sent red, others yellow, bill-exchange green.
constexpr gui::COLORREF kLineSent = 0x0000FF;
constexpr gui::COLORREF kLineOther = 0x00FFFF;
constexpr gui::COLORREF kLineExchanged = 0x22DDA5;
// The greys of screens of 16 bits per pixel or fewer.
constexpr gui::COLORREF kGreyLight = 0xB7B7B7;
constexpr gui::COLORREF kGreyMiddle = 0x7F7F7F;
constexpr gui::COLORREF kGreyDark = 0x646464;

constexpr gui::COLORREF kTableBox = kWhite;
constexpr gui::COLORREF kTableBusyBox = kRed;
constexpr gui::COLORREF kTableBusyText = kWhite;
constexpr gui::COLORREF kTablePrecheckText = kGreen;

// The order list's background of a sent row, by the screen's colour depth.
constexpr gui::COLORREF OrderListSentRow(int bitsPerPixel) { return bitsPerPixel > 16 ? kRed : kGreyLight; }

}  // namespace pinned
