// vq7call: sends one request file to a POS server over the POS transport and prints the reply, for tests and for
// checking a POS connection by hand.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/poswire/PosClient.h"

namespace {

// Called for --help, which then exits with status 0, and after any argument error, which then
// exits with status 2.
void Usage() {
  std::cerr << "usage: vq7call [--key KEY] [--via stream|file|two] [--out FILE] [--timeout S] ADDRESS REQUEST\n"
               "  ADDRESS       host or host:port of the POS server (port 2233 when none)\n"
               "  REQUEST       file holding the request XML, - for standard input\n"
               "  --key KEY     scrambler key ([VQ7SERV] ServPWD)\n"
               "  --via         stream or file: versioned with the symmetric scrambler, the old protocol as\n"
               "                fall-back (default); two: versioned with the two-pass scrambler only\n"
               "  --out FILE    write the reply to FILE instead of standard output\n"
               "  --timeout S   seconds to wait for the server's next bytes ([VQ7SERV] RecvTimeout)\n"
               "exit status: 0 reply received, 1 transport failure (the error on standard error), 2 bad arguments\n";
}

std::string ReadAll(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

}  // namespace

int main(int argc, char** argv) {
  std::string via = "stream", out, address, requestFile;
  poswire::ClientOptions options;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Takes the word after the current option and moves i past it, so an option's value is never
      // taken as ADDRESS or REQUEST; a missing value throws and ends in exit status 2.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--key") {
        options.key = value();
      } else if (arg == "--via") {
        via = value();
        // Only "two" changes the call below; "stream" and "file" both go through Call.
        if (via != "stream" && via != "file" && via != "two") throw std::invalid_argument("--via " + via);
      } else if (arg == "--out") {
        out = value();
      } else if (arg == "--timeout") {
        // std::stoi throws on a word that is not a number, and the catch below turns that into
        // exit status 2.
        options.replySeconds = std::stoi(value());
      } else if (arg == "--help" || arg == "-h") {
        Usage();
        return 0;
      } else if (address.empty()) {
        address = arg;
      } else if (requestFile.empty()) {
        requestFile = arg;
      } else {
        throw std::invalid_argument("unexpected argument " + arg);
      }
    }
    if (address.empty() || requestFile.empty()) throw std::invalid_argument("ADDRESS and REQUEST are needed");
  } catch (const std::exception& e) {
    std::cerr << "vq7call: " << e.what() << "\n";
    Usage();
    return 2;
  }

  std::string request;
  // "-" reads the request from standard input; ReadAll keeps every byte, whitespace included.
  if (requestFile == "-") {
    request = ReadAll(std::cin);
  } else {
    std::ifstream in(requestFile, std::ios::binary);
    if (!in) {
      std::cerr << "vq7call: cannot read " << requestFile << "\n";
      return 2;
    }
    request = ReadAll(in);
  }

  std::string reply, error;
  bool ok = false;
  // An exception from building the client or from the call counts as a transport failure (exit
  // status 1), like a false return.
  try {
    poswire::PosClient client(address, options);
    ok = via == "two" ? client.CallTwoPass(request, reply, error) : client.Call(request, reply, error);
  } catch (const std::exception& e) {
    std::cerr << "vq7call: " << e.what() << "\n";
    return 1;
  }
  if (!ok) {
    std::cerr << "vq7call: " << error << "\n";
    return 1;
  }
  if (out.empty()) {
    std::cout << reply << std::flush;
    return 0;
  }
  // The reply file is opened only after a reply is in hand, so a failed call leaves an existing
  // file untouched; the stream's state after the write decides the exit status.
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << reply;
  if (!file) {
    std::cerr << "vq7call: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}
