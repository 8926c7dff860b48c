// vq7sim: the POS simulator as a program, serving the demo restaurant (or another data file) on a TCP port.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "sim/pos/PosSimulator.h"

namespace {

// Called for --help, which then exits with status 0, and after any argument error, which then
// exits with status 2.
void Usage() {
  std::cerr << "usage: vq7sim [--port N] [--bind ADDR] [--data FILE] [--key KEY] [--old] [--no-pack] [--seed N]\n"
               "              [--dump DIR] [--fault FAULT]... [--quiet]\n"
               "  --port N      port to listen on (default 2233; 0 picks a free one and prints it)\n"
               "  --data FILE   restaurant data file (e.g. data/demo/restaurant.xml)\n"
               "  --key KEY     scrambler key, as [VQ7SERV] ServPWD of the order server\n"
               "  --old         speak only the old protocol\n"
               "  --no-pack     never agree to packing in the versioned protocol\n"
               "  --seed N      send this BaseRandseed in every handshake (default: random per connection)\n"
               "  --dump DIR    write every request and reply to DIR\n"
               "  --fault FAULT inject a fault: NAME[*TIMES][=VALUE], NAME one of refuse, reject-hello, drop,\n"
               "                drop-idle, cut-reply, slow=MS, silent, error=N TEXT\n"
               "  --quiet       no line per request\n";
}

}  // namespace

int main(int argc, char** argv) {
  simpos::SimOptions options;
  options.port = 2233;
  options.journalLimit = 1000;  // a long-running demo must not keep every reply
  bool quiet = false;
  std::vector<std::string> faults;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Takes the word after the current option and moves i past it; a missing value throws and
      // ends in exit status 2.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--port") {
        options.port = std::stoi(value());
      } else if (arg == "--bind") {
        options.bindAddress = value();
      } else if (arg == "--data") {
        options.dataFile = value();
      } else if (arg == "--key") {
        options.key = value();
      } else if (arg == "--old") {
        options.protocol = simpos::ProtocolMode::Old;
      } else if (arg == "--no-pack") {
        options.pack = false;
      } else if (arg == "--seed") {
        // The cast keeps only the low 32 bits of a larger number; std::stoul throws on a word that
        // is not a number.
        options.baseRandseed = static_cast<uint32_t>(std::stoul(value()));
      } else if (arg == "--dump") {
        options.dumpDir = value();
      } else if (arg == "--fault") {
        faults.push_back(value());
        // Each spec is parsed here, so a bad one ends in exit status 2 before anything listens;
        // the text is kept and injected after the simulator is built.
        simpos::SimFaultSpec::Parse(faults.back());
      } else if (arg == "--quiet") {
        quiet = true;
      } else if (arg == "--help" || arg == "-h") {
        Usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown argument " + arg);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "vq7sim: " << e.what() << "\n";
    Usage();
    return 2;
  }

  // Static so that the lambda, which captures nothing, can reach it; it keeps lines sent through
  // options.log and the listening line below from interleaving.
  static std::mutex outputLock;
  // With --quiet, log stays unset and no request lines are printed.
  if (!quiet) {
    options.log = [](const std::string& line) {
      std::lock_guard<std::mutex> lock(outputLock);
      std::cout << line << std::endl;
    };
  }

  // SIGTERM and SIGINT are taken by sigwait below, on this thread only.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask is set before the simulator is built, so any thread it starts later inherits it; the
  // signals then stay pending for sigwait instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  simpos::PosSimulator sim(options);
  try {
    // Faults go in before Start, so they are in place for the first connection; an exception from
    // either step gives exit status 1.
    for (const std::string& fault : faults) sim.InjectFault(fault);
    sim.Start();
  } catch (const std::exception& e) {
    std::cerr << "vq7sim: " << e.what() << "\n";
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(outputLock);
    // Printed after Start, so with --port 0 the address shows the port that was actually picked.
    std::cout << "vq7sim listening on " << sim.Address() << std::endl;
  }

  int signal = 0;
  // Blocks until SIGTERM or SIGINT arrives; either one leads to the same shutdown.
  sigwait(&stopSignals, &signal);
  sim.Stop();
  std::cout << "vq7sim stopped after " << sim.ExchangeCount() << " requests" << std::endl;
  return 0;
}
