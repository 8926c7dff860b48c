// The rows of the seat dialog's seat lists: one seat of the order each, its label, whether it is closed, and its
// number, by which it is chosen and closed (two seats may carry the same label).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Messages.h"

class CTableOrder;

struct CSeatRow {
  std::u16string label;
  uint8_t closed = 0;
  int seat = -1;  // counted from 0

  bool SameSeat(const CSeatRow& other) const { return seat == other.seat && closed == other.closed; }
};

// The order's seats from the first to the guest count whose label can be given.
std::vector<CSeatRow> SeatRowsOf(const CTableOrder& order);
// Whether a main line of the order (a dish of its own, a server combo, a separator) has this seat.
bool SeatHasLine(const CTableOrder& order, int seat);

// Draws a seat row: the highlight colours when selected, else the button-text colour on light blue for a closed
// seat and on blue for an open one; the text centred on one line, with an ellipsis when it does not fit.
void DrawSeatRow(gui::HWND list, const gui::DRAWITEMSTRUCT& draw, std::u16string_view text, bool closed);
