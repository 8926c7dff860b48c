// Reading the library's ini file and the environment.
#include "kitchen/display/VduSettings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "section.key" in lower case to the value, as the Windows reader sees it: names without regard to case, the
// first occurrence of a key wins, lines starting with ";" are comments.
std::map<std::string, std::string> ReadIni(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';') continue;
    if (text.front() == '[' && text.back() == ']') {
      section = Lower(Trim(std::string_view(text).substr(1, text.size() - 2)));
      continue;
    }
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    values.emplace(section + "." + Lower(Trim(std::string_view(text).substr(0, eq))), Trim(text.substr(eq + 1)));
  }
  return values;
}

// A whole number: decimal, or hexadecimal after "$" or "0x".
bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  std::string_view digits = text;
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

// key is "Section.Key", or the name of an environment variable.
[[noreturn]] void Bad(const std::string& key, const std::string& value) {
  const auto dot = key.find('.');
  const std::string name = dot == std::string::npos ? key : "[" + key.substr(0, dot) + "] " + key.substr(dot + 1);
  throw std::runtime_error("Bad setting " + name + " " + value);
}

void SetPort(const std::string& key, const std::string& text, std::uint16_t& port) {
  std::uint64_t v = 0;
  if (!ParseUnsigned(text, 65535, v)) Bad(key, text);
  port = static_cast<std::uint16_t>(v);
}

void SetAddress(const std::string& key, const std::string& text, std::string& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) Bad(key, text);
  address = text;
}

}  // namespace

TVduSettings ReadVduSettings(const std::string& iniPath) {
  TVduSettings s;
  const auto ini = ReadIni(iniPath);
  auto get = [&](const char* key, auto&& apply) {
    if (const auto it = ini.find(Lower(key)); it != ini.end() && !it->second.empty()) apply(key, it->second);
  };
  get("Scrambler.SeedAddend", [&](const std::string& key, const std::string& text) {
    std::uint64_t v = 0;
    // The value is a key of the displays: it is not repeated in the log.
    if (!ParseUnsigned(text, 0xFFFFFFFFu, v)) Bad(key, "(not a 32-bit whole number)");
    s.SeedAddend = static_cast<std::uint32_t>(v);
  });
  get("Names.CodePage", [&](const std::string&, const std::string& text) { s.CodePage = text; });
  get("Broadcast.Address",
      [&](const std::string& key, const std::string& text) { SetAddress(key, text, s.BroadcastAddress); });
  get("Broadcast.Port", [&](const std::string& key, const std::string& text) { SetPort(key, text, s.BroadcastPort); });
  if (const char* env = std::getenv(VDU_ENV_BROADCAST_ADDRESS); env && *env)
    SetAddress(VDU_ENV_BROADCAST_ADDRESS, env, s.BroadcastAddress);
  if (const char* env = std::getenv(VDU_ENV_BROADCAST_PORT); env && *env)
    SetPort(VDU_ENV_BROADCAST_PORT, env, s.BroadcastPort);
  return s;
}
