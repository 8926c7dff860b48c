// The printer library as the handheld loads it: a port name becomes a file a person can read, or a serial line
// (a pseudo-terminal here) that gets the printer's own bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/CodePage.h"
#include "platform/os/DynLib.h"
#include "platform/printer/BixolonPrn.h"
#include "platform/os/TempDir.h"

namespace {

// A copy of the library in a folder of its own, loaded and bound as the handheld binds it.
class PrinterLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(T7_BIN_DIR "/libBixolonPrn.so", dir.File(PRINTER_LIBRARY_FILE));
    ASSERT_TRUE(lib.Load(dir.File(PRINTER_LIBRARY_FILE))) << lib.Error();
    open = lib.Bind<TOpenPrinter>(PRINTER_OPEN_PRINTER);
    close = lib.Bind<TClosePrinter>(PRINTER_CLOSE_PRINTER);
    print = lib.Bind<TPrintText>(PRINTER_PRINT_TEXT);
    charSet = lib.Bind<TSetCharSett>(PRINTER_SET_CHAR_SETT);
    for (const char* name : {PRINTER_OPEN_READER, PRINTER_READ_TRACKS, PRINTER_CANCEL_READ_TRACKS})
      EXPECT_NE(lib.Symbol(name), nullptr) << name;
    ASSERT_TRUE(open && close && print && charSet);
  }
  void TearDown() override {
    if (close) close();
  }

  // The bytes of a code page, one per wide character, as the handheld hands them over.
  static std::u16string Widened(const std::string& bytes) {
    std::u16string wide;
    for (unsigned char b : bytes) wide += static_cast<char16_t>(b);
    return wide;
  }

  TempDir dir;
  os::DynLib lib;
  TOpenPrinter open = nullptr;
  TClosePrinter close = nullptr;
  TPrintText print = nullptr;
  TSetCharSett charSet = nullptr;
  char answer[PRINTER_ANSWER_SIZE] = {};
};

TEST_F(PrinterLibrary, PortWithoutSettingPrintsReadableTextIntoAFileBesideTheLibrary) {
  ASSERT_EQ(open(u"COM8:", answer), 0) << answer;
  charSet(46);  // Windows-1251
  std::string bill = os::FromUtf8("Заказ: 12\nSoup  2.0  7.00\n-\n", "CP1251");
  ASSERT_EQ(print(28, Widened(bill).c_str(), answer), 0) << answer;
  charSet(17);  // code page 866
  ASSERT_EQ(print(28, Widened(os::FromUtf8("Борщ\n", "CP866")).c_str(), answer), 0) << answer;
  ASSERT_EQ(print(28, u"\x0416\n", answer), 0);  // not one byte of the table: the printer's '?'
  close();
  EXPECT_EQ(dir.Read("COM8.txt"), "Заказ: 12\nSoup  2.0  7.00\n-\nБорщ\n?\n");
}

TEST_F(PrinterLibrary, RefusesWhatItCannotOpenOrPrint) {
  dir.Write("BixolonPrn.ini", "[Ports]\r\nCOM2=/nonexistent-folder/printer\r\nCOM4=bills/com4.txt\r\n");
  EXPECT_EQ(print(28, u"x", answer), 1) << "nothing is open yet";
  EXPECT_EQ(open(u"LPT1:", answer), 1);
  EXPECT_EQ(open(u"COM:", answer), 1);
  EXPECT_EQ(open(u"COM2:", answer), 2);
  EXPECT_NE(std::string(answer).find("/nonexistent-folder/printer"), std::string::npos) << answer;
  EXPECT_EQ(print(28, u"x", answer), 1);
  std::filesystem::create_directories(dir.File("bills"));
  ASSERT_EQ(open(u"com4", answer), 0) << answer;
  ASSERT_EQ(print(28, u"ok\n", answer), 0);
  EXPECT_EQ(dir.Read("bills/com4.txt"), "ok\n");
}

// Reads what the serial printer received until `size` bytes arrived or a wait of ten seconds passes.
std::string ReadMaster(int master, size_t size) {
  std::string bytes;
  char buffer[256];
  while (bytes.size() < size) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

TEST_F(PrinterLibrary, SerialLineGetsInitialisationCodeTableAndTheBytesAsTheyStand) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  dir.Write("BixolonPrn.ini", std::string("[Ports]\nCOM8=") + ptsname(master) + "\n[Serial]\nBaud=115200\n");
  ASSERT_EQ(open(u"COM8:", answer), 0) << answer;
  charSet(17);
  std::string text = os::FromUtf8("Борщ 1.0\n-\n", "CP866");
  ASSERT_EQ(print(28, Widened(text).c_str(), answer), 0) << answer;
  std::string expected = std::string("\x1b@\x1bt\x11", 5) + text;
  EXPECT_EQ(ReadMaster(master, expected.size()), expected);
  close();
  ::close(master);
}

}  // namespace
