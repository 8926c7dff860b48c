// The handheld's file system on a host: the device names "\Telvra\..." and "\TEMP\..." live in a device root folder,
// and no name, however it is written, reaches outside that folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The handheld's two folders, as device names.
inline constexpr char16_t kTelvraFolder[] = u"\\Telvra\\";
inline constexpr char16_t kTempFolder[] = u"\\TEMP\\";

// The folder the device's root stands in when none is set: $XDG_DATA_HOME/FerranoQL7/, else
// $HOME/.local/share/FerranoQL7/, else ./FerranoQL7/ (always ending in '/').
std::string DefaultDeviceRoot();

// The device root folder, ending in '/'. It is made, with its Telvra and TEMP folders, on first use.
std::string DeviceRoot();
// Sets the device root (from a command-line option or a setting) and makes it with its Telvra and TEMP folders when
// missing; an empty text goes back to the default. False, with `error` set, when the folders cannot be made (the
// root is set all the same).
bool SetDeviceRoot(const std::string& dir, std::string* error = nullptr);
// Sets the device root as SetDeviceRoot does and keeps the device's registry there too ("Registry.reg" in the root),
// as a handheld program does at its start: each device folder then has its own registry values (the server's
// address and port, the service password), as each device has, rather than one file beside the program that every
// device folder would share.
bool UseDeviceFolder(const std::string& dir, std::string* error = nullptr);

// The host path of a device name ("\\Telvra\\frqsettings7.xml", "\\TEMP\\MENU7.TXT", "TEMP/x"): backslashes and
// slashes separate folders, a leading one is the device root, "." and ".." components are dropped, so every name
// stays under the root. The device's file system ignores case: a component that exists under another case ("Temp"
// for "TEMP") is taken as it exists. A trailing separator is kept. UTF-16 names are converted to UTF-8.
std::string DevicePath(std::string_view deviceName);
std::string DevicePath(std::u16string_view deviceName);

// Wide form of SafeComponent (Paths.h): one file-name component from outside text (a waiter code, a plan name from
// the server), at most maxLen bytes once written as UTF-8, never empty.
std::u16string SafeComponent(std::u16string_view text, std::size_t maxLen = 64);

}  // namespace os
