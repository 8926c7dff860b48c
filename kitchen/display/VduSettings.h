// The kitchen display library's own settings: an ini file beside the library, and two environment variables that
// point the broadcast at another address or port, so that tests never send to the restaurant's network.
#pragma once

#include <cstdint>
#include <string>

#include "kitchen/display/VduPacket.h"
#include "kitchen/display/VduScrambler.h"

inline constexpr const char* VDU_ENV_BROADCAST_ADDRESS = "LUMORA_BROADCAST_ADDRESS";
inline constexpr const char* VDU_ENV_BROADCAST_PORT = "LUMORA_BROADCAST_PORT";

struct TVduSettings {
  std::uint32_t SeedAddend = VDU_DEFAULT_SEED_ADDEND;  // [Scrambler] SeedAddend
  std::string CodePage = "CP1251";                     // [Names] CodePage: the displays' single-byte code page
  std::string BroadcastAddress = "255.255.255.255";    // [Broadcast] Address, or LUMORA_BROADCAST_ADDRESS
  std::uint16_t BroadcastPort = VDU_DISPLAY_PORT;      // [Broadcast] Port, or LUMORA_BROADCAST_PORT
};

// Reads the settings; a missing file or key keeps the default. Throws std::runtime_error naming the key of a value
// that is not usable (so that a mistyped test address never falls back to the real broadcast).
TVduSettings ReadVduSettings(const std::string& iniPath);
