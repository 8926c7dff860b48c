// A restaurant's menu as a handheld stores it: the POS simulator serves the restaurant, the order server's own
// loader reads it, and its record writer gives the texts of MENU7.TXT, MODI7.TXT and MODSC7.TXT.
#pragma once

#include <string>

struct CRestaurantMenuFiles {
  std::string menu;
  std::string modifiers;
  std::string schemes;
};

// `restaurant` is a data file of the POS simulator; `workFolder` an empty folder for the server's reply files.
CRestaurantMenuFiles ReadRestaurantMenu(const std::string& restaurant, const std::string& workFolder);
// The demo restaurant's data file.
std::string DemoRestaurant();
// Writes the three files into a folder (ending in '/').
void WriteMenuFiles(const CRestaurantMenuFiles& files, const std::string& folder);
