// The device root folder and the mapping of device names onto it.
#include "platform/os/DeviceFiles.h"

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/Text.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace os {
namespace {

namespace fs = std::filesystem;

// Guards g_root; DeviceRoot and SetDeviceRoot both read and write it.
std::mutex g_rootLock;
std::string g_root;  // empty: not chosen yet

// Ensures a trailing slash so names can be appended directly; "" becomes "/".
std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool MakeFolders(const std::string& root, std::string* error) {
  std::error_code ec;
  // "" makes the root itself; create_directories succeeds on a folder that already exists, and the
  // loop stops at the first failure.
  for (const char* sub : {"", "Telvra", "TEMP"}) {
    fs::create_directories(fs::path(root) / sub, ec);
    if (ec) {
      if (error) *error = "Cannot create folder " + (fs::path(root) / sub).string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

// The existing entry of `dir` whose name equals `name` without regard to ASCII case, or `name` itself.
std::string ExistingCase(const std::string& dir, const std::string& name) {
  std::error_code ec;
  // The exact name is tried first and the folder is scanned only when it is missing; a folder that
  // cannot be listed ends the scan and the name is used as given.
  if (fs::exists(fs::path(dir) / name, ec)) return name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // When several entries differ only in case, the first one the listing yields is taken.
    if (SameName(entry, name)) return entry;
  }
  return name;
}

}  // namespace

std::string DefaultDeviceRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used; a relative one falls through to HOME.
  if (data && data[0] == '/') return WithSlash(data) + "FerranoQL7/";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return WithSlash(home) + ".local/share/FerranoQL7/";
  return "./FerranoQL7/";
}

std::string DeviceRoot() {
  std::lock_guard lock(g_rootLock);
  if (g_root.empty()) {
    g_root = DefaultDeviceRoot();
    // Errors making the folders are ignored here; the root is used even when it could not be made.
    MakeFolders(g_root, nullptr);
  }
  return g_root;
}

bool SetDeviceRoot(const std::string& dir, std::string* error) {
  std::lock_guard lock(g_rootLock);
  g_root = dir.empty() ? DefaultDeviceRoot() : WithSlash(dir);
  return MakeFolders(g_root, error);
}

bool UseDeviceFolder(const std::string& dir, std::string* error) {
  const bool made = SetDeviceRoot(dir, error);
  // The registry path comes from DeviceRoot after the set, so it follows the new root even when
  // making the folders failed.
  SetRegistryFile(DeviceRoot() + "Registry.reg");
  return made;
}

std::string DevicePath(std::string_view deviceName) {
  std::string path = DeviceRoot();
  const size_t rootLength = path.size();
  size_t start = 0;
  bool trailing = false;
  while (start < deviceName.size()) {
    // Empty parts, "." and ".." are dropped, so "\\..\\x" and "x" map to the same path under the
    // root.
    size_t end = deviceName.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = deviceName.size();
    const std::string part(deviceName.substr(start, end - start));
    trailing = end < deviceName.size();
    if (!part.empty() && part != "." && part != "..") {
      // The root already ends in '/', so only later parts are joined with one; each part is
      // matched in the path built so far, so case is resolved folder by folder. Example:
      // "\\temp\\a.txt" with a folder "TEMP" gives root + "TEMP/a.txt".
      if (path.size() > rootLength) path += '/';
      path += ExistingCase(path, part);
    }
    start = end + 1;
  }
  // trailing reflects only the last part: "TEMP/" gives root + "TEMP/", while a name made only of
  // separators gives the root alone.
  if (trailing && path.size() > rootLength) path += '/';
  return path;
}

std::string DevicePath(std::u16string_view deviceName) { return DevicePath(Utf16ToUtf8(deviceName)); }

std::u16string SafeComponent(std::u16string_view text, std::size_t maxLen) {
  // Goes through UTF-8 so the byte limit applies to the UTF-8 form of the name.
  return Utf8ToUtf16(SafeComponent(Utf16ToUtf8(text), maxLen));
}

}  // namespace os
