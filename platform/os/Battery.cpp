// Power status from the kernel's power-supply folders: the first battery that is present gives the charge, any mains
// or USB supply that is online the line status.
#include "platform/os/Battery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace os {
namespace {

namespace fs = std::filesystem;

// Guards g_fake, g_last and g_folder, and every public function below takes it before touching any
// of them.
std::mutex g_powerLock;
// While set, GetSystemPowerStatusEx2 hands this out and never reads the supplies.
std::optional<SYSTEM_POWER_STATUS_EX2> g_fake;
// The reading handed out when no update is asked for; SetPowerSupplyFolder clears it so the next
// call reads the new folder.
std::optional<SYSTEM_POWER_STATUS_EX2> g_last;
std::string g_folder = "/sys/class/power_supply";

// The first line of a supply's attribute file, or nothing.
std::optional<std::string> Attribute(const fs::path& supply, const char* name) {
  std::ifstream in(supply / name);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// The whole first line must be an integer: "12abc" gives nothing, and std::stoll's throw on text
// that is not a number, or is out of range, is caught.
std::optional<long long> Number(const fs::path& supply, const char* name) {
  const auto text = Attribute(supply, name);
  if (!text || text->empty()) return std::nullopt;
  try {
    size_t used = 0;
    const long long value = std::stoll(*text, &used);
    if (used != text->size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The charge in percent: the kernel's own figure, else now / full of energy or charge.
std::optional<int> Percent(const fs::path& battery) {
  // Values the kernel reports outside 0 to 100 are clamped.
  if (auto capacity = Number(battery, "capacity")) return static_cast<int>(std::clamp<long long>(*capacity, 0, 100));
  for (auto [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
    const auto n = Number(battery, now);
    const auto f = Number(battery, full);
    // Adding half of full rounds to the nearest percent: now 2 and full 3 give (200 + 1) / 3 = 67.
    if (n && f && *f > 0) return static_cast<int>(std::clamp<long long>((*n * 100 + *f / 2) / *f, 0, 100));
  }
  return std::nullopt;
}

SYSTEM_POWER_STATUS_EX2 ReadSupplies(const std::string& folder) {
  SYSTEM_POWER_STATUS_EX2 status;
  std::error_code ec;
  std::vector<fs::path> supplies;
  // An error opening or walking the folder ends the loop quietly, so a missing folder yields no
  // supplies and therefore the no-battery flag.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) supplies.push_back(it->path());
  // Sorting by path makes "the first battery" the same on every read, whatever order the directory
  // lists.
  std::sort(supplies.begin(), supplies.end());
  bool batteryFound = false;
  for (const fs::path& supply : supplies) {
    const std::string type = Attribute(supply, "type").value_or("");
    if (type == "Mains" || type == "USB") {
      if (auto online = Number(supply, "online")) {
        // One online supply sets online and nothing lowers it again. An offline one only replaces
        // unknown, so the order of supplies does not matter.
        if (*online) status.ACLineStatus = AC_LINE_ONLINE;
        else if (status.ACLineStatus == AC_LINE_UNKNOWN) status.ACLineStatus = AC_LINE_OFFLINE;
      }
      continue;
    }
    // A battery without a "present" file counts as present. Only the first qualifying battery is
    // read.
    if (type != "Battery" || batteryFound || Number(supply, "present").value_or(1) == 0) continue;
    // A device's battery (a mouse's, a headset's) is not the one that powers this machine.
    if (Attribute(supply, "scope").value_or("") == "Device") continue;
    batteryFound = true;
    const auto percent = Percent(supply);
    const std::string state = Attribute(supply, "status").value_or("");
    if (percent) {
      status.BatteryLifePercent = static_cast<uint8_t>(*percent);
      // 67 to 100 is high, 33 to 66 sets no level bit, 5 to 32 is low, and 0 to 4 is low plus
      // critical (4% gives 0x06).
      status.BatteryFlag = *percent > 66 ? BATTERY_FLAG_HIGH
                           : *percent < 5 ? BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL
                           : *percent < 33 ? BATTERY_FLAG_LOW
                                           : 0;
      if (state == "Charging") status.BatteryFlag |= BATTERY_FLAG_CHARGING;
    }
  }
  // Without a battery the percent stays 255 and the flag becomes 0x80 alone.
  if (!batteryFound) status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
  return status;
}

}  // namespace

uint32_t GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, uint32_t length, bool update) {
  // A null or short record is not written at all.
  if (!status || length < sizeof(SYSTEM_POWER_STATUS_EX2)) return 0;
  std::lock_guard lock(g_powerLock);
  if (g_fake) {
    *status = *g_fake;
  } else {
    if (update || !g_last) g_last = ReadSupplies(g_folder);
    *status = *g_last;
  }
  return sizeof(SYSTEM_POWER_STATUS_EX2);
}

void SetFakePowerStatus(std::optional<SYSTEM_POWER_STATUS_EX2> status) {
  std::lock_guard lock(g_powerLock);
  g_fake = status;
}

void SetPowerSupplyFolder(const std::string& dir) {
  std::lock_guard lock(g_powerLock);
  // An empty folder name restores the kernel's default.
  g_folder = dir.empty() ? "/sys/class/power_supply" : dir;
  g_last.reset();
}

}  // namespace os
