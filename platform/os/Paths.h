// Where the program lives, and how the system's backslash-relative file names become paths under it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The folder of the running executable, always ending in '/'. Tests and installs may set another one.
std::string ProgramDir();
// Sets the program folder (a trailing '/' is added when missing); an empty text goes back to the executable's folder.
void SetProgramDir(const std::string& dir);

// Maps a name such as "TMP\\CallForX0.xml" or "WBX7.ini" to a path under the program folder: backslashes become
// '/', and "." and ".." components are dropped so a relative name never leaves the folder. A name that is already
// absolute ("/srv/bills/") is kept as it stands, with backslashes turned into '/'.
std::string MapPath(std::string_view name);

// Makes one file-name component from outside text (a table code, a waiter name): no '/' or '\\', no ':' or other
// characters that are reserved in file names, no control characters, no "." or ".." and no leading dot, cut to at
// most maxLen bytes on a character boundary; never empty ("_" when nothing is left).
std::string SafeComponent(std::string_view text, std::size_t maxLen = 64);

}  // namespace os
