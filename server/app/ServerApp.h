// The order server as a process: its units set up in a fixed order, its services started in the documented order,
// the main window's loop, and the end.
#pragma once

#include <condition_variable>
#include <mutex>

#include "server/app/MainForm.h"

// Sets up what the server's units hold before anything runs, in the order the server relies on: settings
// defaults, the listener's address table, the error comments of Orbelin.ini, the log (with "." as the decimal
// separator), the handheld command table. Nothing depends on the order of static constructors.
void InitServerUnits();

// The main thread's loop: it runs until the window is closed, whoever asks (the window itself, another process
// through the window-presence registry, or SIGTERM).
class TMainLoop {
 public:
  // May be called from any thread.
  void PostClose();
  // Returns once a close was posted.
  void Run();

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_close = false;
};

// The whole process, from the units' set-up to the end; the exit code.
int RunServer();
