// handheld: plays a handheld against the order server from a script file or from steps given as arguments.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/handheld/Script.h"

namespace {

void Usage() {
  std::cerr << "usage: handheld [--host H] [--port P] [--source ADDR] [--timeout MS] [--script FILE] [STEP...]\n"
               "steps: connect, source, waiter, proto, seq, pieces, send CMD [data], raw HEX, recv, expect TEXT,\n"
               "       expect-greeting TEXT, expect-closed, save FILE, end, close, sleep MS, load N CMD [data]\n"
               "example: handheld --port 6100 \"send ECHO hello\" \"expect hello\" end\n";
}

}  // namespace

int main(int argc, char** argv) {
  handheld::TConnectOptions options;
  std::vector<std::string> steps;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Takes the next argument as this flag's value and skips past it. A missing value throws,
      // which leads to the usage text and exit code 2.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      // std::stoi throws on a non-number, so a bad --port or --timeout also leads to the usage
      // text.
      if (arg == "--host") options.host = value();
      else if (arg == "--port") options.port = static_cast<std::uint16_t>(std::stoi(value()));
      else if (arg == "--source") options.sourceAddress = value();
      else if (arg == "--timeout") options.timeoutMs = std::stoi(value());
      else if (arg == "--script") {
        // The file's steps go in at the place of the flag, so they run in order with the steps
        // given as arguments before and after it.
        auto file = handheld::ReadScriptFile(value());
        steps.insert(steps.end(), file.begin(), file.end());
      } else if (arg == "--help" || arg == "-h") {
        Usage();
        return 0;
      } else {
        // Any argument that is not a known flag is taken as a step.
        steps.push_back(arg);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "handheld: " << e.what() << "\n";
    Usage();
    return 2;
  }
  if (steps.empty()) {
    Usage();
    return 2;
  }
  // Exit code 0 when every step passed, 1 when one failed.
  return handheld::RunScript(steps, options, std::cout) ? 0 : 1;
}
