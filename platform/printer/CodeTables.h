// The printer's character sets: which code page each code table number stands for.
#pragma once

#include <string>

namespace printer {

// The code page (an iconv name) of the printer's code table `number`; CP437, the printer's own table 0, for a number
// the printer does not know.
std::string CodePageOfTable(int number);
// True when the printer knows the code table `number`.
bool KnownTable(int number);

}  // namespace printer
