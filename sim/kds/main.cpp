// kds: a kitchen display unit on the console. Listens for the kitchen display broadcast and prints every order
// with its dishes as the display would show it.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "sim/kds/decoder/KdsDisplay.h"

namespace {

const char* const kUsage =
    "usage: kds --rest-code N [--port N] [--bind ADDRESS] [--seed-addend N] [--code-page NAME] [--count N]\n"
    "           [--timeout SECONDS]\n"
    "  --rest-code    the restaurant code the sender was given (required)\n"
    "  --port         UDP port to listen on; 0 picks a free one (default 11900)\n"
    "  --bind         local address to listen on (default 0.0.0.0)\n"
    "  --seed-addend  the scrambler's seed addend, decimal or 0x hex (default: the built-in one)\n"
    "  --code-page    the single-byte code page of the names (default CP1251)\n"
    "  --count        exit after printing this many packets (default: run until stopped)\n"
    "  --timeout      give up with exit code 1 when --count packets have not come within this many seconds\n"
    "The first line printed is \"kds: listening on UDP port N\".\n";

// Accepts decimal, or hex after a 0x or 0X prefix, and needs the whole text to be used: "0x1F"
// gives 31, while "12a", a bare "0x" and a value too big for T (port "70000" into a uint16_t) all
// give false.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The emptiness test comes after the prefix is cut, so "0x" alone fails; an out-of-range value
  // fails through ec.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Exit code 2 marks a command-line error, apart from code 1 for a failed run.
int Usage(const std::string& problem) {
  std::cerr << "kds: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TKdsOptions options;
  std::uint16_t port = KDS_DISPLAY_PORT;
  std::string bind = "0.0.0.0";
  long count = -1;
  long timeoutSeconds = -1;
  bool haveRestCode = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Every option but --help takes a value, so this runs before the name is checked; a lone
    // unknown option at the end reports a missing value.
    if (i + 1 >= argc) return Usage("missing value after " + std::string(arg));
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "--rest-code") ok = haveRestCode = ParseNumber(value, options.RestCode);
    else if (arg == "--port") ok = ParseNumber(value, port);
    else if (arg == "--bind") bind = value;
    else if (arg == "--seed-addend") ok = ParseNumber(value, options.SeedAddend);
    else if (arg == "--code-page") options.CodePage = value;
    else if (arg == "--count") ok = ParseNumber(value, count) && count > 0;
    else if (arg == "--timeout") ok = ParseNumber(value, timeoutSeconds) && timeoutSeconds > 0;
    else return Usage("unknown option " + std::string(arg));
    if (!ok) return Usage("bad value for " + std::string(arg) + ": " + std::string(value));
  }
  if (!haveRestCode) return Usage("--rest-code is required");
  // A 0 parses fine, so it is turned away here on its own.
  if (options.RestCode == 0) return Usage("a restaurant code of 0 is not valid");

  try {
    TKdsDisplay display(options, port, bind);
    // Port() shows the port actually bound, which matters when --port 0 was given; endl flushes so
    // a reader of this first line sees it at once.
    std::cout << "kds: listening on UDP port " << display.Port() << std::endl;
    // Without --timeout this deadline is already past, but the check below only looks at it when
    // timeoutSeconds is positive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // A count of -1 means no --count was given, so the loop runs until the process is stopped.
    for (long printed = 0; count < 0 || printed < count;) {
      if (timeoutSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
        std::cerr << "kds: gave up after " << timeoutSeconds << " seconds with " << printed << " packets\n";
        return 1;
      }
      while (auto problem = display.NextProblem(std::chrono::milliseconds(0))) std::cerr << "kds: " << *problem << "\n";
      // The 200 ms wait bounds how long a packet can hold off the deadline check, so a timeout can
      // come up to about that much late.
      if (auto packet = display.Next(std::chrono::milliseconds(200))) {
        std::cout << FormatKdsPacket(*packet) << std::flush;
        ++printed;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "kds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
