// What the older server sets up at start besides its settings: the NetBIOS block's lock, the barcode-printer list,
// a buffer with its lock, and the table-array size. Nothing reads the buffer, its lock or the size; they stay for
// what the older settings files and start-up expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The table-array size: 14 at start; [WBX] TableArraySize when the main form starts (values below 14 become 14).
extern int32_t g_iTableArraySize;
inline constexpr int32_t kMinTableArraySize = 14;

// Set at start to the unit's static buffer.
inline constexpr std::size_t kStartBufferSize = 4096;
extern char* g_pStartBuffer;
extern std::mutex g_csStartBuffer;

// The units' set-up of the older server: the barcode-printer list from WBX7.ini at iniPath, and the buffer.
void InitOlderServerUnits(const std::string& iniPath);
// Frees the list and puts everything back as before the set-up. For tests.
void FreeOlderServerUnits();

// The main form's part: reads [WBX] TableArraySize.
void ReadTableArraySize(const std::string& iniPath);
