// WBX7: the order server between the handhelds and the POS server. It takes no arguments; WBX7.ini and the
// registry beside the program say everything.
#include "server/app/ServerApp.h"

int main() { return RunServer(); }
