// The station's prices for the big menu: asks the POS server which dishes and modifiers this station sells at what
// price, drops what it does not sell, and writes the handheld's menu files MENU7.TXT, MODI7.TXT, menu.zip and
// mody.zip into XMLs.
#pragma once

#include <string>

#include "platform/os/Clock.h"
#include "server/refdata/RefLists.h"

// Updates the prices of the lists from the POS server, removes unpriced dishes, empty folders and empty modifier
// groups, writes the menu files and fills the lists' zip bytes. False, with a log line and the lists' items
// untouched, when the POS server cannot be asked or its answer is not a price list: a read then fails rather than
// leave a menu without dishes.
bool LoadStationPrices(TVQ7DishList& dishes, TVQ7ModList& modifiers);

// The GetOrderMenu request for the station's prices at `now`.
std::string StationPricesRequest(const os::DateTime& now);
// "yyyy-mm-ddThh:nn:ss".
std::string PosDateTime(const os::DateTime& dt);

// Writes MENU7.TXT and menu.zip (or MODI7.TXT and mody.zip) into XMLs and puts the archive's bytes into the list.
// An archive above kZipCapacity is not kept in the list (logged). False when the archive could not be built.
bool WriteMenuFiles(TVQ7DishList& dishes);
bool WriteModiFiles(TVQ7ModList& modifiers);
