// Until the order dialog is part of the program, a table that is opened closes again at once with nothing to send.
#include "client/screens/OrderDialogEntry.h"

int RunOrderDialog(gui::HWND, int, std::u16string_view, int) { return ORDER_EXIT_NOTHING; }
