// The older form of the order server WBX7: the same program, which also closes its NetBIOS session and reads its
// barcode-printer list.
#include "server/app/ServerApp.h"
#include "server/legacy/OlderServer.h"

int main() {
  InstallOlderServerHooks();
  return RunServer();
}
