// Starting the order server from the watchdog: by the full path of the program beside the watchdog, never by a
// search of PATH, as a process of its own that outlives the watchdog, and reaped when it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

class TServerLauncher {
 public:
  // programPath must be absolute.
  explicit TServerLauncher(std::string programPath);

  // Starts the program in its own folder with the watchdog's environment, no arguments, default signal handling and
  // a process group of its own (a Ctrl+C meant for the watchdog does not reach it). False, with Error(), when it
  // cannot be started; whether it then runs is not looked at, as the next check starts it again when it is missing.
  bool Start();
  // Collects every child that has ended, so none lingers as a zombie.
  void Reap();
  // The server started last still runs and was started less than `grace` ago: it is still starting up.
  bool Starting(std::chrono::steady_clock::duration grace);

  const std::string& ProgramPath() const { return m_programPath; }
  pid_t LastPid() const { return m_lastPid; }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_programPath;
  std::string m_folder;
  pid_t m_lastPid = -1;
  std::chrono::steady_clock::time_point m_startedAt;
  std::string m_error;
};
