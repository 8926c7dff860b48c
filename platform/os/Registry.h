// A stand-in for the Windows registry: keys under HKEY_LOCAL_MACHINE with string and number values, kept in one
// text file that several processes may share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace os {

// The registry file, "Registry.reg" in the program folder unless set otherwise. Its form is that of an exported
// registry: a "[HKEY_LOCAL_MACHINE\Key\Path]" line per key, then "\"Name\"=\"text\"" or "\"Name\"=dword:0000000a"
// lines, in UTF-8. Every operation reads the file afresh under a file lock, and writes replace it whole.
std::string RegistryFile();
// Sets the registry file; an empty text goes back to the default.
void SetRegistryFile(const std::string& path);

// An open key under HKEY_LOCAL_MACHINE. Key paths use backslashes, a leading one is optional
// ("\\Software\\Telvra\\WBX7\\Settings"); key and value names compare without regard to case.
class RegistryKey {
 public:
  // Opens the key; with `create`, makes it (and its parents) when missing. Without it a missing key gives nothing.
  // A registry file that cannot be written gives nothing when `create` is asked for.
  static std::optional<RegistryKey> Open(std::string_view keyPath, bool create);

  const std::string& Path() const { return path_; }

  // A value of the other type, or a missing value, gives nothing.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<uint32_t> ReadNumber(std::string_view name) const;

  // False when the registry file cannot be written.
  bool WriteString(std::string_view name, std::string_view value) const;
  bool WriteNumber(std::string_view name, uint32_t value) const;
  bool DeleteValue(std::string_view name) const;

 private:
  explicit RegistryKey(std::string path) : path_(std::move(path)) {}
  std::string path_;  // normalised: no leading or trailing backslash
};

}  // namespace os
