// The exports of the printer library: one printer per process, never an exception towards the handheld.
#include <dlfcn.h>
#include <string.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>

#include "platform/printer/BixolonPrn.h"
#include "platform/printer/Printer.h"

#define PRINTER_EXPORT __attribute__((visibility("default")))

namespace {

// The folder this library was loaded from, ending in '/'.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return "./";
  std::string file = info.dli_fname;
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? "./" : file.substr(0, slash + 1);
}

std::mutex g_lock;

printer::TPrinter& ThePrinter() {
  static printer::TPrinter printer(OwnFolder());
  return printer;
}

std::u16string_view TextOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

void Answer(char* buffer, const std::string& text) {
  if (!buffer) return;
  size_t n = std::min(text.size(), PRINTER_ANSWER_SIZE - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

// Runs one call on the printer under the lock and writes its answer; an exception answers -1 with its text.
template <typename Call>
int Guarded(char* answerBuffer, Call call) {
  try {
    std::lock_guard<std::mutex> hold(g_lock);
    std::string answer;
    int result = call(ThePrinter(), answer);
    Answer(answerBuffer, answer);
    return result;
  } catch (const std::exception& e) {
    Answer(answerBuffer, e.what());
    return -1;
  }
}

}  // namespace

extern "C" PRINTER_EXPORT int OpenReader(const char16_t*, char* Answer_) {
  Answer(Answer_, "This printer has no card reader");
  return -1;
}

extern "C" PRINTER_EXPORT int OpenPrinter(const char16_t* Port, char* Answer_) {
  return Guarded(Answer_, [&](printer::TPrinter& printer, std::string& answer) {
    return printer.Open(TextOf(Port), answer);
  });
}

extern "C" PRINTER_EXPORT void ClosePrinter() {
  std::lock_guard<std::mutex> hold(g_lock);
  ThePrinter().Close();
}

extern "C" PRINTER_EXPORT int ReadTracks(char* Answer_) {
  Answer(Answer_, "This printer has no card reader");
  return -1;
}

extern "C" PRINTER_EXPORT void CancelReadTracks() {}

extern "C" PRINTER_EXPORT int PrintText(int, const char16_t* Text, char* Answer_) {
  return Guarded(Answer_, [&](printer::TPrinter& printer, std::string& answer) {
    return printer.Print(TextOf(Text), answer);
  });
}

extern "C" PRINTER_EXPORT void SetCharSett(int CharSet) {
  std::lock_guard<std::mutex> hold(g_lock);
  ThePrinter().SetCharSet(CharSet);
}

// Compile-time check that the exports match the types the handheld binds them as.
[[maybe_unused]] static constexpr TOpenReader kOpenReaderType = &OpenReader;
[[maybe_unused]] static constexpr TOpenPrinter kOpenPrinterType = &OpenPrinter;
[[maybe_unused]] static constexpr TClosePrinter kClosePrinterType = &ClosePrinter;
[[maybe_unused]] static constexpr TReadTracks kReadTracksType = &ReadTracks;
[[maybe_unused]] static constexpr TCancelReadTracks kCancelReadTracksType = &CancelReadTracks;
[[maybe_unused]] static constexpr TPrintText kPrintTextType = &PrintText;
[[maybe_unused]] static constexpr TSetCharSett kSetCharSettType = &SetCharSett;
