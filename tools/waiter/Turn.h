// A handheld's turn in the waiters' hands: switched on, the program's start window up, the script played while the
// program's loop runs, and switched off once the program has ended.
#pragma once

#include <initializer_list>
#include <string>

namespace waiter {

class THandheld;
class TScript;
class TWaiter;

// Plays what the script holds for the handheld until the program ends (its last step leaves the program) or the
// script fails. The waiters given begin on its start window. False, with `error`, when the handheld or its program
// cannot start, the script failed, or the program ended with steps left.
bool PlayTurn(THandheld& handheld, TScript& script, std::initializer_list<TWaiter*> waiters, std::string& error);

}  // namespace waiter
