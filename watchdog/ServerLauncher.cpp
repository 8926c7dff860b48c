// posix_spawn of the server program with a clean signal state.
#include "watchdog/ServerLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern "C" char** environ;

TServerLauncher::TServerLauncher(std::string programPath) : m_programPath(std::move(programPath)) {
  const auto slash = m_programPath.rfind('/');
  m_folder = slash == std::string::npos ? std::string(".") : m_programPath.substr(0, slash + 1);
}

bool TServerLauncher::Start() {
  m_error.clear();
  if (m_programPath.empty() || m_programPath.front() != '/') {
    m_error = "the server program " + m_programPath + " is not named by its full path";
    return false;
  }
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);

  // The watchdog blocks its close signals for a thread of its own; the server must get them as usual.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_addchdir_np(&actions, m_folder.c_str());

  char* argv[] = {m_programPath.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, m_programPath.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    m_error = "cannot start " + m_programPath + ": " + std::strerror(error);
    return false;
  }
  m_lastPid = pid;
  m_startedAt = std::chrono::steady_clock::now();
  return true;
}

bool TServerLauncher::Starting(std::chrono::steady_clock::duration grace) {
  if (m_lastPid <= 0 || std::chrono::steady_clock::now() - m_startedAt >= grace) return false;
  // Once it has ended (and been collected, here or by Reap) it is no child of ours to wait for any more.
  int status = 0;
  return ::waitpid(m_lastPid, &status, WNOHANG) == 0;
}

void TServerLauncher::Reap() {
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}
