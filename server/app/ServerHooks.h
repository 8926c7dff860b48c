// Points where a program built from the order server's sources adds steps of its own (the older form of the server
// closes its NetBIOS session and reads its barcode-printer list there). WBX7 itself leaves them all empty.
#pragma once

#include <functional>

struct TServerHooks {
  // At the end of the units' set-up, before the start-up steps (the log is open).
  std::function<void()> UnitsInitialised;
  // In the main form's FormCreate, after the status grid is filled and before the watchdog check.
  std::function<void()> FormCreate;
  // After the save button stored the settings, just before the process ends.
  std::function<void()> SettingsSaved;
  // When the main window closes, after its log line.
  std::function<void()> FormClose;
};

// The hooks of this program.
inline TServerHooks& ServerHooks() {
  static TServerHooks hooks;
  return hooks;
}
