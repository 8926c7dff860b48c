// A handheld in a waiter's hands: its device folder, settings and printer, switched on and off.
#include "tools/waiter/Handheld.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/Registration.h"
#include "client/core/ServerMessages.h"
#include "client/screens/NumPadDlg.h"
#include "platform/gui/System.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Registry.h"
#include "platform/printer/BixolonPrn.h"

namespace waiter {

namespace {

constexpr int kSerialPrinter = 3;  // EXTDEV Use: the portable printer on a serial port
constexpr int kWholeBillButton = 2;  // CAN CLC: the top bar's button prints the whole bill
constexpr int kBackgroundSpeedUp = 10;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool TAddress::Parse(const std::string& text, TAddress& out) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  unsigned port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || port == 0 || port > 65535) return false;
  out.host = text.substr(0, colon);
  out.port = std::uint16_t(port);
  return true;
}

std::vector<TPrintedBill> SplitPrintedBills(const std::string& output) {
  std::vector<TPrintedBill> bills;
  TPrintedBill bill;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line == "-") {
      bills.push_back(std::move(bill));
      bill = TPrintedBill();
    } else {
      bill.lines.push_back(std::move(line));
    }
  }
  return bills;
}

THandheld::THandheld(THandheldSetup setup) : setup_(std::move(setup)) {}

THandheld::~THandheld() { PowerOff(); }

void THandheld::WriteNewDeviceSettings() {
  g_Settings = CClientSettings();
  g_Settings.LANG.Use = setup_.languageSlot;
  g_Settings.SERV.IP = setup_.server.host;
  g_Settings.SERV.PORT = setup_.server.port;
  g_Settings.Plan.Use = 1;
  g_Settings.PlanNR.Use = 1;
  g_Settings.CAN.CLC = kWholeBillButton;
  if (!setup_.printerLibrary.empty()) {
    g_Settings.EXTDEV.Use = kSerialPrinter;
    g_Settings.EXTDEV.COM = setup_.printerPort;
    g_Settings.EXTDEV.CHRST = setup_.printerCodeTable;
  }
  WriteSettingsFile();
}

bool THandheld::PowerOn(std::string& error) {
  if (on_) return true;
  if (!os::SetDeviceRoot(setup_.deviceRoot, &error)) return false;
  os::SetRegistryFile((std::filesystem::path(setup_.deviceRoot) / "Registry.reg").string());
  if (!std::filesystem::exists(os::DevicePath(std::string("\\Telvra\\") + SETTINGS_FILE_NAME))) WriteNewDeviceSettings();
  // Files a new device gets in its \Telvra\ folder; a device that has one keeps its own.
  auto putOnDevice = [&](const std::string& source, const std::string& name, const std::string& what) {
    const std::string target = TelvraFile(name);
    std::error_code ec;
    if (source.empty() || std::filesystem::exists(target) || std::filesystem::copy_file(source, target, ec))
      return true;
    error = what + " " + source + " cannot be put on " + setup_.name + ": " + ec.message();
    return false;
  };
  if (!putOnDevice(setup_.printerLibrary, PRINTER_LIBRARY_FILE, "the printer library") ||
      !putOnDevice(setup_.printFile, "print.xml", "the print file"))
    return false;
  // Nothing of another handheld's settings stays behind.
  g_Settings = CClientSettings();
  ReadSettingsFile(SETTINGS_FILE_NAME);
  SetScreenLayout(gui::GetSystemMetrics(gui::SM_CXSCREEN), gui::GetSystemMetrics(gui::SM_CYSCREEN));
  SetNumPadDefaultText({});
  // The program starts afresh: a menu loaded in another handheld's turn counts for nothing here.
  g_bMenuFresh = 0;
  g_iMenuLoadMinutes = MENU_NEVER_LOADED;
  // The message poll and the beeper wait a tenth of their time, as the script moves the screens' clock on faster
  // than real time: a message reaches the waiter within about a second instead of eleven.
  SetMessageThreadSleeper([](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait / kBackgroundSpeedUp);
    return true;
  });
  CreateAppObjects();
  on_ = true;
  return true;
}

void THandheld::PowerOff() {
  if (!on_) return;
  CKeyboardDlg::DestroyInstance();  // the one keyboard is made again for the next handheld's screens
  DestroyAppObjects();
  SetMessageThreadSleeper(nullptr);
  os::SetDeviceRoot("");
  os::SetRegistryFile("");
  on_ = false;
}

std::string THandheld::TelvraFile(const std::string& name) const {
  return (std::filesystem::path(setup_.deviceRoot) / "Telvra" / name).string();
}

std::vector<TPrintedBill> THandheld::PrintedBills() const {
  return SplitPrintedBills(ReadWholeFile(TelvraFile("COM" + std::to_string(setup_.printerPort) + ".txt")));
}

}  // namespace waiter
