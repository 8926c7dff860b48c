// Sentiro7: keeps the order server WBX7 of its own folder running, and restarts or closes it at set times.
#include "watchdog/SentiroApp.h"

int main() { return RunWatchdog(); }
