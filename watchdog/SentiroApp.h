// The watchdog as a process: its form, its one-second timer, its window in the window-presence registry, and the
// ways it ends.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/os/Clock.h"

// "yyyy-mm-dd hh:mm:ss" as a date and time; nothing when the text is not one.
std::optional<os::DateTime> ParseDateTimeText(std::string_view text);

// The watchdog's clock: the system's, or, when testNow names a date and time, a clock that starts there and runs on
// at the system clock's pace. Tests use it (through T7_TEST_NOW) to reach a restart or close minute at once.
std::function<os::DateTime()> MakeWatchdogClock(const char* testNow);

// The whole process; the exit code.
int RunWatchdog();
