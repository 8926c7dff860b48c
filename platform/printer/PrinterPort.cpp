// The printer's port: a serial line through termios, or a file that a person without a printer can read.
#include "platform/printer/PrinterPort.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace printer {

namespace {

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

}  // namespace

bool TPrinterPort::Fail(const std::string& step) {
  error_ = step + " " + path_ + ": " + strerror(errno);
  return false;
}

bool TPrinterPort::Open(const std::string& path, int baud) {
  Close();
  path_ = path;
  // No blocking on a line without carrier while opening; the line is switched back to blocking writes below.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd_ < 0) return Fail("Cannot open");
  serial_ = isatty(fd_) == 1;
  if (serial_ && !SetUpSerial(baud)) {
    Close();
    return false;
  }
  int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    Fail("Cannot set up");
    Close();
    return false;
  }
  error_.clear();
  return true;
}

bool TPrinterPort::SetUpSerial(int baud) {
  termios tio{};
  if (tcgetattr(fd_, &tio) < 0) return Fail("Cannot read the line settings of");
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSTOPB | PARENB);
  cfsetispeed(&tio, SpeedOf(baud));
  cfsetospeed(&tio, SpeedOf(baud));
  if (tcsetattr(fd_, TCSANOW, &tio) < 0) return Fail("Cannot set the line settings of");
  return true;
}

bool TPrinterPort::Write(std::string_view bytes) {
  if (fd_ < 0) {
    error_ = "The printer is not open";
    return false;
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("Cannot write to");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void TPrinterPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  serial_ = false;
}

}  // namespace printer
