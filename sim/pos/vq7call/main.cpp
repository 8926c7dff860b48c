// vq7call: sends one request file to a POS server through the order server's transport and prints the reply,
// for tests and for checking a POS connection by hand.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/Stream.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"

namespace {

void Usage() {
  std::cerr << "usage: vq7call [--key KEY] [--via stream|file|two] [--out FILE] [--timeout S] ADDRESS REQUEST\n"
               "  ADDRESS       host or host:port of the POS server (port 2233 when none)\n"
               "  REQUEST       file holding the request XML, - for standard input\n"
               "  --key KEY     scrambler key ([VQ7SERV] ServPWD)\n"
               "  --via         stream: CallVQ7XMLRPCToStream (default), file: CallVQ7XMLRPC, two: CallVQ7XMLRPC2\n"
               "  --out FILE    write the reply to FILE instead of standard output\n"
               "  --timeout S   seconds to wait for the server's next bytes ([VQ7SERV] RecvTimeout)\n"
               "exit status: 0 reply received, 1 transport failure (the error on standard error), 2 bad arguments\n";
}

std::string ReadAll(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

}  // namespace

int main(int argc, char** argv) {
  std::string key, via = "stream", out, address, requestFile;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--key") {
        key = value();
      } else if (arg == "--via") {
        via = value();
        if (via != "stream" && via != "file" && via != "two") throw std::invalid_argument("--via " + via);
      } else if (arg == "--out") {
        out = value();
      } else if (arg == "--timeout") {
        g_VQ7SERV.iRecvTimeout = std::stoi(value());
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

  SetCryptKey(key.c_str());
  char error[1024];
  int32_t ok = 0;
  std::string reply;
  bool replyInMemory = via != "file";
  try {
    if (via == "file" && !out.empty()) {
      ok = CallVQ7XMLRPC(address.c_str(), request.data(), static_cast<int32_t>(request.size()), out.c_str(), error,
                         sizeof error);
    } else if (via == "file") {
      // The reply goes to a file of its own first, as the order server's reference reads do.
      char scratch[] = "/tmp/vq7callXXXXXX";
      const int fd = ::mkstemp(scratch);
      if (fd < 0) throw std::runtime_error("cannot create a scratch file");
      ::close(fd);
      ok = CallVQ7XMLRPC(address.c_str(), request.data(), static_cast<int32_t>(request.size()), scratch, error,
                         sizeof error);
      std::ifstream in(scratch, std::ios::binary);
      reply = ReadAll(in);
      ::unlink(scratch);
      replyInMemory = true;
    } else {
      MemoryStream stream;
      ok = via == "two" ? CallVQ7XMLRPC2(address.c_str(), nullptr, request.data(),
                                         static_cast<int32_t>(request.size()), nullptr, &stream, error, sizeof error)
                        : CallVQ7XMLRPCToStream(address.c_str(), request.data(),
                                                static_cast<int32_t>(request.size()), &stream, error, sizeof error);
      reply = stream.Text();
    }
  } catch (const std::exception& e) {
    std::cerr << "vq7call: " << e.what() << "\n";
    return 1;
  }
  CloseConnects();
  if (ok == 0) {
    std::cerr << "vq7call: " << error << "\n";
    return 1;
  }
  if (replyInMemory) {
    if (out.empty()) {
      std::cout << reply << std::flush;
    } else {
      std::ofstream file(out, std::ios::binary | std::ios::trunc);
      file << reply;
      if (!file) {
        std::cerr << "vq7call: cannot write " << out << "\n";
        return 1;
      }
    }
  }
  return 0;
}
