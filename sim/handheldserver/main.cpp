// handheldserver: a scripted order server for trying the handheld against faults a real WBX7 never shows.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/handheldserver/ScriptedServer.h"

namespace {

// Any bad option or value ends the program through here with status 2, which keeps bad usage apart
// from status 1, a failure to listen.
int Usage() {
  std::fprintf(stderr,
               "usage: handheldserver [--port N] [--fault NAME] [--command-fault COMMAND=NAME[:N]]...\n"
               "                      [--greeting TEXT] [--reply COMMAND=TEXT]...\n"
               "faults: none silence no-greeting short-answer tiny-answer negative-length header-length\n"
               "        huge-length wrong-protocol refused close echo no-read unreachable garbled cut-text\n"
               "        late trickle\n"
               "--command-fault gives a command's requests a fault of their own (only its Nth request with :N);\n"
               "--reply given twice for a command answers its requests in turn, the last answer staying.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  handheldserver::TScriptedServer server;
  // Without --port the server listens on 610; atoi turns a value that is not a number into 0,
  // which Start takes as a port the system picks.
  int port = 610;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Every option takes a value, so an option given last with nothing after it is a usage error;
    // the value is consumed by advancing i.
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--port") {
      port = std::atoi(value.c_str());
    } else if (option == "--fault") {
      const auto fault = handheldserver::FaultByName(value);
      if (!fault) return Usage();
      server.SetFault(*fault);
    } else if (option == "--command-fault") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) return Usage();
      std::string name = value.substr(equals + 1);
      int nth = 0;
      // "status=late:3" splits into command "status", fault "late" and nth 3; with no colon nth
      // stays 0, so every request of the command gets the fault, and a non-number after the colon
      // also gives 0.
      if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        nth = std::atoi(name.c_str() + colon + 1);
        name.resize(colon);
      }
      const auto fault = handheldserver::FaultByName(name);
      // An unknown fault name or a negative nth is refused before anything reaches the server.
      if (!fault || nth < 0) return Usage();
      server.SetCommandFault(value.substr(0, equals), *fault, nth);
    } else if (option == "--greeting") {
      server.SetGreeting(value);
    } else if (option == "--reply") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) return Usage();
      // Queued rather than set, so a second --reply for the same command becomes that command's
      // next answer instead of replacing the first.
      server.QueueReplyText(value.substr(0, equals), value.substr(equals + 1));
    } else {
      return Usage();
    }
  }
  // The server's threads inherit the mask, so the signals reach only the wait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // The range is checked before the cast, so 70000 is refused instead of wrapping to 4464.
  if (port < 0 || port > 65535 || !server.Start(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "handheldserver: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  // Printed and flushed at once so a program reading stdout learns the real port, including one
  // the system picked for --port 0.
  std::printf("handheldserver: listening on 127.0.0.1:%u\n", unsigned(server.Port()));
  std::fflush(stdout);
  int signal = 0;
  // Blocks until SIGTERM or SIGINT arrives; Stop then closes every connection and joins the
  // threads before the exit with status 0.
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}
