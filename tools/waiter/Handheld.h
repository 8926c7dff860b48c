// One handheld as a waiter carries it: its device folder (\Telvra\ and \TEMP\), its registry, its settings pointed
// at an order server, its portable printer, and the client's application objects while it is switched on. Several
// handhelds take turns in one process; one is on at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace waiter {

// A host and port as "host:port"; false when the text is not one.
struct TAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  static bool Parse(const std::string& text, TAddress& out);
  std::string Text() const { return host + ":" + std::to_string(port); }
};

struct THandheldSetup {
  std::string name;          // for the narration: "Anna's handheld"
  std::string deviceRoot;    // the device's folder on this machine
  TAddress server;           // the order server WBX7
  std::string printerLibrary;  // the printer library put into \Telvra\ (empty: the handheld has no printer)
  // A print.xml put into \Telvra\ (empty: none, and a save prints the whole order, not only its new lines).
  std::string printFile;
  // As the demo handheld: the demo's menu is bilingual, so the Russian slot, whose code page (Windows-1251) the
  // printer is set to (its code table 46), makes the bills print the Cyrillic names as well as the Latin ones.
  int languageSlot = 0;
  int printerCodeTable = 46;  // EXTDEV CHRST
  int printerPort = 8;       // COMn of the printer, whose output the library writes to COMn.txt beside itself
};

// A bill as the printer got it: its lines, without the closing "-".
struct TPrintedBill {
  std::vector<std::string> lines;
};

class THandheld {
 public:
  explicit THandheld(THandheldSetup setup);
  ~THandheld();
  THandheld(const THandheld&) = delete;
  THandheld& operator=(const THandheld&) = delete;

  // Switches the handheld on: the device folder and registry become the client's, the settings are read (written
  // first on a new device: the order server, hall plans, the printer, the whole-bill button), the application
  // objects are made. False, with `error`, when the device folder cannot be made.
  bool PowerOn(std::string& error);
  // Frees the application objects; the device folder keeps what the client wrote.
  void PowerOff();
  bool IsOn() const { return on_; }

  const THandheldSetup& Setup() const { return setup_; }
  const std::string& Name() const { return setup_.name; }
  // The host path of a file in the device's \Telvra\ folder.
  std::string TelvraFile(const std::string& name) const;
  // Every bill the printer printed, oldest first.
  std::vector<TPrintedBill> PrintedBills() const;

 private:
  void WriteNewDeviceSettings();

  THandheldSetup setup_;
  bool on_ = false;
};

// The bills of a printer's output text: each ends with a line "-".
std::vector<TPrintedBill> SplitPrintedBills(const std::string& output);

}  // namespace waiter
