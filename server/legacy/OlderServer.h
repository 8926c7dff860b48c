// The older form of the order server: WBX7's program with the older units plugged into its start-up and main form.
#pragma once

// Sets the server's hooks: the older units at set-up, the table-array size in FormCreate, and the NetBIOS session
// closed after the settings are saved and when the window closes.
void InstallOlderServerHooks();
