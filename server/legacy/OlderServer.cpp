// The older units wired into the order server's hooks.
#include "server/legacy/OlderServer.h"

#include "platform/os/Paths.h"
#include "server/app/ServerHooks.h"
#include "server/legacy/NBLow.h"
#include "server/legacy/OlderUnits.h"

// Assigning each hook replaces whatever was set for these four events before.
void InstallOlderServerHooks() {
  TServerHooks& hooks = ServerHooks();
  // Set-up points g_pStartBuffer at the static buffer and reads the barcode-printer list, which
  // also sets g_bUseSlashInBarCode.
  hooks.UnitsInitialised = [] { InitOlderServerUnits(os::MapPath("WBX7.ini")); };
  hooks.FormCreate = [] { ReadTableArraySize(os::MapPath("WBX7.ini")); };
  hooks.SettingsSaved = [] { CloseNetBiosSession(); };
  hooks.FormClose = [] { CloseNetBiosSession(); };
}
