// The colours of the menu grid and of the lists that show an order's lines and seats, in one place (the system's
// order: 0x00BBGGRR). The lists choose their colours by the screen's colour depth: 16 bits per pixel or fewer
// show greys, as such screens cannot tell the red and yellow of sent and unsent lines apart well.
#pragma once

#include "client/controls/Palette.h"
#include "platform/gui/Types.h"

namespace ordercolours {

constexpr gui::COLORREF kBlack = palette::kBlack;
constexpr gui::COLORREF kWhite = palette::kWhite;
constexpr gui::COLORREF kRed = gui::RGB(255, 0, 0);
constexpr gui::COLORREF kYellow = gui::RGB(255, 255, 0);

// Menu grid cells.
constexpr gui::COLORREF kCellBackground = kWhite;
constexpr gui::COLORREF kCellText = kBlack;
constexpr gui::COLORREF kNegativeModifierText = kRed;
constexpr gui::COLORREF kLimitBackground = kRed;    // a group's minimum and maximum
constexpr gui::COLORREF kLimitText = kYellow;
constexpr gui::COLORREF kChosenBackground = kBlack;  // the modifiers chosen of a group
constexpr gui::COLORREF kChosenText = gui::RGB(0, 255, 255);

// Table buttons.
constexpr gui::COLORREF kTableBackground = kWhite;
constexpr gui::COLORREF kTableText = kBlack;
constexpr gui::COLORREF kTableBusyBackground = palette::kTableBusyBox;
constexpr gui::COLORREF kTableBusyText = palette::kTableBusyText;
constexpr gui::COLORREF kTablePrecheckText = palette::kTablePrecheckText;

// Greys of screens of 16 bits per pixel or fewer.
constexpr gui::COLORREF kGreyLight = 0xB7B7B7;
constexpr gui::COLORREF kGreyMiddle = 0x7F7F7F;
constexpr gui::COLORREF kGreyDark = 0x646464;

// Seat rows of the seat lists.
constexpr gui::COLORREF kSeatOpen = palette::kSeatLabelRow;
constexpr gui::COLORREF kSeatClosed = 0xFFF4E6;

// True when the screen has more than 16 bits per pixel.
inline bool HighDepth(int bitsPerPixel) { return bitsPerPixel > 16; }

// The order list (rows of the order dialog).
struct COrderListColours {
  gui::COLORREF sentBackground;
  gui::COLORREF otherBackground;
  gui::COLORREF sentText;
  gui::COLORREF otherText;
  gui::COLORREF currentBackground;
  gui::COLORREF currentText;
};
inline COrderListColours OrderListColours(int bitsPerPixel) {
  if (HighDepth(bitsPerPixel)) return {kRed, kYellow, kBlack, kBlack, kBlack, kWhite};
  return {kGreyLight, kGreyMiddle, kBlack, kWhite, kBlack, kWhite};
}

// The seat dialog's block lists (packet list and order preview).
struct CBlockListColours {
  gui::COLORREF sentBackground;       // preview only
  gui::COLORREF exchangedBackground;  // the top line carries the bill-exchange flag
  gui::COLORREF otherBackground;
  gui::COLORREF text;                 // rows that are not sent
  gui::COLORREF sentText;
  gui::COLORREF secondLine;           // names of the attached lines
  gui::COLORREF sentSecondLine;
};
inline CBlockListColours BlockListColours(int bitsPerPixel) {
  if (HighDepth(bitsPerPixel)) {
    return {palette::kLineSent, palette::kLineExchanged, palette::kLineOther, kBlack, kBlack, palette::kLineSent,
            palette::kLineOther};
  }
  return {kGreyLight, kGreyDark, kGreyMiddle, kWhite, kBlack, kGreyLight, kGreyMiddle};
}

}  // namespace ordercolours
