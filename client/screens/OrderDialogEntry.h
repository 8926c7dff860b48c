// Where the main work screen hands a table over to the order dialog, and what the order dialog hands back.
#pragma once

#include <string_view>

#include "platform/gui/Types.h"

// The order dialog's exit choice.
enum : int {
  ORDER_EXIT_OTHER = 0,    // nothing for the main screen to do
  ORDER_EXIT_SYNC = 1,     // saved with lines to send: a synchronisation follows at once
  ORDER_EXIT_NOTHING = 2,  // ended with nothing to send
};

// Runs the order dialog modally over the owner for the order in slot `slot` of the session's working list, whose
// table is `tableName` with `guests` guests. The order's prices are already applied to the menu, its sums are
// recalculated and its state is 1. Answers the exit choice.
int RunOrderDialog(gui::HWND owner, int slot, std::u16string_view tableName, int guests);
