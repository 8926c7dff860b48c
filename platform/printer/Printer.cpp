// The printer the library drives: port names to devices, the character set, and the bytes each kind of port gets.
#include "platform/printer/Printer.h"

#include "platform/os/CodePage.h"
#include "platform/os/IniFile.h"
#include "platform/printer/CodeTables.h"

namespace printer {

namespace {

constexpr const char* kSettingsFile = "BixolonPrn.ini";
constexpr char kEsc = 0x1B;

// "COM8:" (or "com8", without the colon) gives "COM8"; anything else gives an empty text.
std::string ComName(std::u16string_view port) {
  if (!port.empty() && port.back() == u':') port.remove_suffix(1);
  if (port.size() < 4 || port.size() > 6) return {};
  std::string name = "COM";
  for (size_t i = 0; i < 3; ++i) {
    char16_t c = port[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<char16_t>(name[i])) return {};
  }
  for (size_t i = 3; i < port.size(); ++i) {
    if (port[i] < u'0' || port[i] > u'9') return {};
    name += static_cast<char>(port[i]);
  }
  return name;
}

}  // namespace

std::string TPrinter::DeviceOf(std::u16string_view port) const {
  std::string com = ComName(port);
  if (com.empty()) return {};
  os::IniFile settings(libraryDir_ + kSettingsFile);
  std::string device = settings.ReadString("Ports", com, "");
  if (device.empty()) return libraryDir_ + com + ".txt";
  return device.front() == '/' ? device : libraryDir_ + device;
}

int TPrinter::Open(std::u16string_view port, std::string& answer) {
  Close();
  std::string device = DeviceOf(port);
  if (device.empty()) {
    answer = "Unknown port " + os::Utf16ToUtf8(port);
    return 1;
  }
  os::IniFile settings(libraryDir_ + kSettingsFile);
  if (!port_.Open(device, settings.ReadInteger("Serial", "Baud", 9600))) {
    answer = port_.Error();
    return 2;
  }
  codeTable_ = settings.ReadInteger("Printer", "CodeTable", 0);
  // A serial printer starts from its power-on state: ESC @.
  if (port_.IsSerial() && !port_.Write(std::string{kEsc, '@'})) {
    answer = port_.Error();
    Close();
    return 3;
  }
  answer = "Printer open on " + device;
  return 0;
}

void TPrinter::Close() { port_.Close(); }

void TPrinter::SetCharSet(int number) {
  codeTable_ = number;
  // ESC t n selects the code table on the printer itself; a file only remembers it for the conversion.
  if (port_.IsOpen() && port_.IsSerial()) port_.Write(std::string{kEsc, 't', static_cast<char>(number & 0xFF)});
}

int TPrinter::Print(std::u16string_view text, std::string& answer) {
  if (!port_.IsOpen()) {
    answer = "The printer is not open";
    return 1;
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t c : text) bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  if (!port_.IsSerial()) bytes = os::ToUtf8(bytes, CodePageOfTable(codeTable_));
  if (!port_.Write(bytes)) {
    answer = port_.Error();
    return 2;
  }
  answer = "Printed";
  return 0;
}

}  // namespace printer
