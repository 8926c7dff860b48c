// One portable printer as the library drives it: its port, its character set and what it prints.
//
// Settings come from BixolonPrn.ini beside the library:
//   [Ports]    COM8=/dev/ttyUSB0    the device (or file) a port name stands for; relative names lie beside the
//                                   library; a port without an entry prints into the file COMn.txt beside it
//   [Serial]   Baud=9600            the speed of a serial line
//   [Printer]  CodeTable=0          the code table the printer starts with
// A serial printer gets the printer's own bytes (initialise, select the code table, the text). A file gets the text
// converted from the selected code table to UTF-8, so it reads as the printer would print it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/printer/PrinterPort.h"

namespace printer {

class TPrinter {
 public:
  // `libraryDir` ends in '/': where the settings file and the default port files lie.
  explicit TPrinter(std::string libraryDir) : libraryDir_(std::move(libraryDir)) {}

  // 0 when the printer on `port` ("COM8:") is open; 1 for a port name that is not "COMn:", 2 when the device or
  // file cannot be opened, 3 when the printer refuses its initialisation. `answer` says what happened.
  int Open(std::u16string_view port, std::string& answer);
  void Close();
  // Selects code table `number` for what is printed next.
  void SetCharSet(int number);
  // 0 when `text` (one character per byte of the code table) was printed; 1 when the printer is not open, 2 when
  // it refused the bytes.
  int Print(std::u16string_view text, std::string& answer);

  // The device or file a port name stands for; empty for a name that is not "COMn:".
  std::string DeviceOf(std::u16string_view port) const;

 private:
  std::string libraryDir_;
  TPrinterPort port_;
  int codeTable_ = 0;
};

}  // namespace printer
