// Whether the order server is ready for a waiter's shift: it answers the handheld protocol and knows the waiter (it
// reads the POS server's staff only after it starts listening, and refuses a waiter who logs in before).
#pragma once

#include <string>

#include "tools/waiter/Handheld.h"

namespace waiter {

// Asks the server to register the waiter until it knows him or `seconds` have passed; false with `error` then.
bool AwaitServerReady(const TAddress& server, const std::string& waiterCode, int seconds, std::string& error);

}  // namespace waiter
