// A stand-in for the printer library that prints nothing and writes every call down, for the print tests. Loaded
// by the handheld as libBixolonPrn.so; it writes its calls into printer-calls.txt beside itself, one line each
// ("OpenPrinter COM8:", "SetCharSett 46", "PrintText 28 " and the bytes in hexadecimal), and fails as many opens as
// the file fail-opens.txt beside it says.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/printer/BixolonPrn.h"

#define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
int g_failedOpens = 0;

std::string Folder() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Folder), &info);
  std::string file = info.dli_fname ? info.dli_fname : "./x";
  return file.substr(0, file.rfind('/') + 1);
}

void Note(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_lock);
  std::ofstream(Folder() + "printer-calls.txt", std::ios::app) << line << "\n";
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

}  // namespace

RECORDER_EXPORT int OpenReader(const char16_t*, char*) { return -1; }

RECORDER_EXPORT int OpenPrinter(const char16_t* Port, char* Answer) {
  Note("OpenPrinter " + Narrow(Port));
  int toFail = 0;
  std::ifstream(Folder() + "fail-opens.txt") >> toFail;
  if (Answer) Answer[0] = 0;
  return g_failedOpens++ < toFail ? 5 : 0;
}

RECORDER_EXPORT void ClosePrinter() { Note("ClosePrinter"); }
RECORDER_EXPORT int ReadTracks(char*) { return -1; }
RECORDER_EXPORT void CancelReadTracks() {}

RECORDER_EXPORT int PrintText(int Mode, const char16_t* Text, char* Answer) {
  std::string hex;
  char two[8];
  for (; Text && *Text; ++Text) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(*Text));
    hex += two;
  }
  Note("PrintText " + std::to_string(Mode) + " " + hex);
  if (Answer) Answer[0] = 0;
  return 0;
}

RECORDER_EXPORT void SetCharSett(int CharSet) { Note("SetCharSett " + std::to_string(CharSet)); }
