// Runs a real WBX7 for a test, a demo or a load run: in a program folder of its own (its own WBX7.ini, registry
// file, log and TMP), on a free port, with its own window-presence registry, stopped by SIGTERM as a close request.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace handheld {

// A TCP port that is free now, with the UDP port above it free too (the version responder's), outside the range
// the kernel hands out to other sockets; 0 when none is found.
std::uint16_t FreePortPair();

struct TServerSetup {
  // The WBX7 program to run (it is linked, or copied, into the program folder).
  std::string program;
  // WBX7.ini as text. Give [WBX] Port yourself or leave it out and set registryPort.
  std::string ini;
  // When set, the registry value Port under "\Software\Telvra\<title>\Settings" (title "WBX7" unless `title` is set).
  std::optional<std::string> registryPort;
  std::string title = "WBX7";
  // Further files in the program folder: name -> bytes (Orbelin.ini, data files...).
  std::map<std::string, std::string> files;
  // The window-presence registry folder; empty: one of the server's own inside the program folder.
  std::string windowRegistry;
  // Where the program folder is made; empty: the system's temporary folder.
  std::string parentDir;
};

class TServerProcess {
 public:
  TServerProcess() = default;
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // Makes the program folder and starts WBX7 in it. False (with Error()) when the folder or the process cannot be
  // made.
  bool Start(const TServerSetup& setup);
  // Waits until the server greets on `port` (the handheld listener is up); false when it does not within
  // `timeoutMs` or the process ended. A sanitizer build on a loaded machine may take most of a minute to start.
  bool WaitListening(std::uint16_t port, int timeoutMs = 60000);
  // Sends SIGTERM and waits for the end; the exit status (as waitpid gives it), or nothing after `timeoutMs` (then
  // the process is killed).
  std::optional<int> Stop(int timeoutMs = 10000);
  // Waits for the process to end by itself; its exit status, or nothing after `timeoutMs`.
  std::optional<int> WaitExit(int timeoutMs);
  bool Running();

  pid_t Pid() const { return m_pid; }
  // The program folder, ending in '/'.
  const std::string& Dir() const { return m_dir; }
  std::string WindowRegistry() const { return m_windowRegistry; }
  std::string ReadFile(const std::string& name) const;
  std::string Log() const { return ReadFile("WBX7.LOG"); }
  const std::string& Error() const { return m_error; }
  // Keeps the program folder after the end (to look at it after a failed test).
  void KeepFolder() { m_keep = true; }

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
  std::string m_dir;
  std::string m_windowRegistry;
  std::string m_error;
  bool m_keep = false;
};

}  // namespace handheld
