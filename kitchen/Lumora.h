// The two functions the kitchen display library exports, as the order server binds them by name after loading
// libLumora.so from its own folder.
#pragma once

#include <cstdint>

// The library's file name beside the server, and the names of its exports.
inline constexpr const char* LUMORA_LIBRARY_FILE = "libLumora.so";
inline constexpr const char* LUMORA_INIT_DLL = "InitDLL";
inline constexpr const char* LUMORA_SEND_ORDER = "SendOrder";

// Sets up the UDP socket bound to Port (once per process) and stores RestCode; false after logging why.
using TLumoraInitDLL = bool (*)(std::uint16_t Port, std::int32_t RestCode);
// Sends each order of a SENDING_ORDERS document of Count bytes to the kitchen displays; true when all went out.
// The library keeps nothing of the buffer after the call. Calls must not overlap.
using TLumoraSendOrder = bool (*)(const char* Buffer, std::int32_t Count);

extern "C" {
bool InitDLL(std::uint16_t Port, std::int32_t RestCode);
bool SendOrder(const char* Buffer, std::int32_t Count);
}
