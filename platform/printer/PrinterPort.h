// Where a printer's bytes go: a serial line (set up raw at the configured speed) or a plain file.
#pragma once

#include <string>
#include <string_view>

namespace printer {

class TPrinterPort {
 public:
  TPrinterPort() = default;
  ~TPrinterPort() { Close(); }
  TPrinterPort(const TPrinterPort&) = delete;
  TPrinterPort& operator=(const TPrinterPort&) = delete;

  // Opens `path`: a terminal device is set to raw 8N1 at `baud`; anything else is a file that printing appends to
  // (created when missing). False with Error() set when it cannot be opened.
  bool Open(const std::string& path, int baud);
  bool IsOpen() const { return fd_ >= 0; }
  // True for a serial line, false for a file.
  bool IsSerial() const { return serial_; }
  // Writes every byte; false with Error() set when the line or the file refuses them.
  bool Write(std::string_view bytes);
  void Close();

  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  bool SetUpSerial(int baud);
  bool Fail(const std::string& step);

  int fd_ = -1;
  bool serial_ = false;
  std::string path_;
  std::string error_;
};

}  // namespace printer
