// Reading the library's ini file and the environment.
#include "kitchen/display/VduSettings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "platform/os/IniFile.h"

namespace {

// A whole number up to max: decimal, or hexadecimal after "$" or "0x".
bool ParseUnsigned(std::string_view digits, std::uint64_t max, std::uint64_t& value) {
  int base = 10;
  if (digits.starts_with("$")) {
    digits.remove_prefix(1);
    base = 16;
  } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && value <= max;
}

[[noreturn]] void Bad(const std::string& name, const std::string& value) {
  throw std::runtime_error("Bad setting " + name + " " + value);
}

void SetPort(const std::string& name, const std::string& text, std::uint16_t& port) {
  std::uint64_t v = 0;
  if (!ParseUnsigned(text, 65535, v)) Bad(name, text);
  port = static_cast<std::uint16_t>(v);
}

void SetAddress(const std::string& name, const std::string& text, std::string& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) Bad(name, text);
  address = text;
}

}  // namespace

TVduSettings ReadVduSettings(const std::string& iniPath) {
  TVduSettings s;
  const os::IniFile ini(iniPath);
  // Unlike the Windows reader's silent default, a value that is there but unusable is an error: a mistyped test
  // address must never fall back to the restaurant's broadcast, nor a mistyped key to the built-in one.
  if (const std::string text = ini.ReadString("Scrambler", "SeedAddend", ""); !text.empty()) {
    std::uint64_t v = 0;
    // The value is a key of the displays: it is not repeated in the log.
    if (!ParseUnsigned(text, 0xFFFFFFFFu, v)) Bad("[Scrambler] SeedAddend", "(not a 32-bit whole number)");
    s.SeedAddend = static_cast<std::uint32_t>(v);
  }
  if (std::string text = ini.ReadString("Names", "CodePage", ""); !text.empty()) s.CodePage = std::move(text);
  if (const std::string text = ini.ReadString("Broadcast", "Address", ""); !text.empty())
    SetAddress("[Broadcast] Address", text, s.BroadcastAddress);
  if (const std::string text = ini.ReadString("Broadcast", "Port", ""); !text.empty())
    SetPort("[Broadcast] Port", text, s.BroadcastPort);
  if (const char* env = std::getenv(VDU_ENV_BROADCAST_ADDRESS); env && *env)
    SetAddress(VDU_ENV_BROADCAST_ADDRESS, env, s.BroadcastAddress);
  if (const char* env = std::getenv(VDU_ENV_BROADCAST_PORT); env && *env)
    SetPort(VDU_ENV_BROADCAST_PORT, env, s.BroadcastPort);
  return s;
}
