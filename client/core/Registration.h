// The waiter's log-in (REGIS, then RIGHTS) on a thread of its own, and the menu check that begins every
// synchronisation: when the local menu is not fresh, LMN325 rewrites the seven files of \TEMP\ and the menu is
// reloaded, then the prices of the configured price table code apply.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the registration answered (read by the order dialog and the bill exchange).
extern std::atomic<std::uint8_t> g_bPaymentAllowed;   // rights A bit 0x100000 and B bit 0x400
extern std::atomic<std::uint8_t> g_bPaymentButton;    // the order dialog shows its payment button
extern std::atomic<std::uint8_t> g_bDynamicTableList;  // status "2": the working list grows beyond its slots
extern std::atomic<std::uint8_t> g_bExportMode;       // the server exports bills instead of saving them

// Menu state: the minute of the day of the last menu load (MENU_NEVER_LOADED for never), whether the menu counts
// as fresh, and the waiter it was loaded for (each waiter gets the menu he may sell).
inline constexpr int MENU_NEVER_LOADED = 10000;
extern std::atomic<int> g_iMenuLoadMinutes;
extern std::atomic<std::uint8_t> g_bMenuFresh;
std::string MenuWaiterCode();

// Minutes since the last menu load at `nowMinutes` (minute of the day), counting across midnight.
int MinutesSinceMenuLoad(int loadMinutes, int nowMinutes);

// The registration thread of the program: waits until a registration under way has ended.
void WaitRegistrationThread();

// The sections of an LMN325 answer's data, in the order of the files: false when the data is too short for the
// seven lengths, a length is negative, or the sections reach past the data that arrived.
bool SplitMenuSections(const char* data, std::size_t size, std::string (&sections)[7]);
