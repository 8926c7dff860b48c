// waitershift: two waiters play a shift on the demo restaurant through the real handheld screens, headless, against
// a running order server WBX7 and its POS server, and it prints what happened step by step, then what the POS
// server holds and whether it holds every dish once as ordered and the printed bills match.
//
//   waitershift --wbx HOST:PORT --pos HOST:PORT --device-root DIR [--screen 240x320|480x640] [--pos-key KEY]
//               [--active-course CODE] [--kitchen-wbx HOST:PORT] [--restaurant FILE] [--print-file FILE]
//
//   --wbx          the order server the handhelds talk to
//   --pos          its POS server (the requests the handheld has no screen for are looked up there, and the proof)
//   --device-root  the handhelds' folders are made under it (anna/, ivan/: Telvra, TEMP, the printers' output)
//   --screen       the handhelds' screen (default 240x320)
//   --pos-key      the POS transport's key, [VQ7SERV] ServPWD of the order server (default none)
//   --active-course  [DRAFTTODO] ActiveCourseCode of the order server (default none)
//   --kitchen-wbx  an order server in export mode feeding the kitchen displays: every bill exchange is copied to it
//   --restaurant   the restaurant's data file the POS server serves, which the proof names the dishes by (default
//                  the demo restaurant, data/demo/restaurant.xml of the source tree)
//   --print-file   the handhelds' print.xml (the demo's, data/demo/print.xml: saving prints the new lines only);
//                  without it a save prints the whole order
//
// The order server needs [PAYOFF] ReceiptMaketCode and PaymentCode (payments) and [Kadrion] Addr (the card server),
// the POS server the demo restaurant. Exit status: 0 the shift was played and proven, 1 it failed, 2 bad arguments.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "client/controls/Layout.h"
#include "platform/gui/TestDriver.h"
#include "platform/os/Paths.h"
#include "platform/printer/BixolonPrn.h"
#include "tools/waiter/KitchenRelay.h"
#include "tools/waiter/ServerReady.h"
#include "tools/waiter/Shift.h"

namespace {

constexpr int kServerWaitSeconds = 60;

const char* const kUsage =
    "usage: waitershift --wbx HOST:PORT --pos HOST:PORT --device-root DIR [--screen 240x320|480x640]\n"
    "                   [--pos-key KEY] [--active-course CODE] [--kitchen-wbx HOST:PORT] [--restaurant FILE]\n"
    "                   [--print-file FILE]\n";

struct TOptions {
  waiter::TAddress wbx;
  waiter::TAddress pos;
  waiter::TAddress kitchen;
  std::string posKey;
  std::string deviceRoot;
  std::string restaurant = T7_DEMO_RESTAURANT;
  std::string printFile;
  int width = 240;
  int height = 320;
  int activeCourse = 0;
};

int Usage(const std::string& problem) {
  std::cerr << "waitershift: " << problem << "\n" << kUsage;
  return 2;
}

bool Parse(int argc, char** argv, TOptions& options, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      problem.clear();
      return false;
    }
    if (i + 1 >= argc) {
      problem = option + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    bool ok = true;
    if (option == "--wbx") ok = waiter::TAddress::Parse(value, options.wbx);
    else if (option == "--pos") ok = waiter::TAddress::Parse(value, options.pos);
    else if (option == "--kitchen-wbx") ok = waiter::TAddress::Parse(value, options.kitchen);
    else if (option == "--pos-key") options.posKey = value;
    else if (option == "--device-root") options.deviceRoot = value;
    else if (option == "--restaurant") options.restaurant = value;
    else if (option == "--print-file") options.printFile = value;
    else if (option == "--active-course") ok = std::sscanf(value.c_str(), "%d", &options.activeCourse) == 1;
    else if (option == "--screen") ok = std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) == 2 &&
                                        ((options.width == 240 && options.height == 320) ||
                                         (options.width == 480 && options.height == 640));
    else ok = false;
    if (!ok) {
      problem = "cannot use " + option + " " + value;
      return false;
    }
  }
  if (!options.wbx.port || !options.pos.port || options.deviceRoot.empty()) {
    problem = "--wbx, --pos and --device-root are needed";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  std::string problem;
  if (!Parse(argc, argv, options, problem)) {
    if (problem.empty()) {
      std::cout << kUsage;
      return 0;
    }
    return Usage(problem);
  }

  std::cout << "Waiting for the order server at " << options.wbx.Text() << " to know the demo's waiters" << std::endl;
  for (const char* code : {"1", "1002"}) {
    if (!waiter::AwaitServerReady(options.wbx, code, kServerWaitSeconds, problem)) {
      std::cerr << "waitershift: " << problem << "\n";
      return 1;
    }
  }
  std::unique_ptr<waiter::TKitchenRelay> relay;
  waiter::TAddress handhelds = options.wbx;
  if (options.kitchen.port) {
    relay = std::make_unique<waiter::TKitchenRelay>(options.wbx, options.kitchen);
    if (!relay->Start(0, problem)) {
      std::cerr << "waitershift: " << problem << "\n";
      return 1;
    }
    handhelds = {"127.0.0.1", relay->Port()};
    std::cout << "The kitchen's order server at " << options.kitchen.Text() << " gets a copy of every bill" << std::endl;
  }

  // The handhelds' screens, headless, with the program's bitmaps beside it as FerranoQL7 has them.
  gui::test::Driver driver(options.width, options.height, 32, os::ProgramDir() + "bitmaps");
  SetScreenLayout(options.width, options.height);
  waiter::TShiftSetup setup;
  setup.orderServer = handhelds;
  setup.pos = {options.pos, options.posKey};
  setup.deviceRoot = options.deviceRoot;
  setup.restaurantFile = options.restaurant;
  setup.printerLibrary = os::ProgramDir() + PRINTER_LIBRARY_FILE;
  setup.printFile = options.printFile;
  setup.narration = &std::cout;
  setup.activeCourse = options.activeCourse;
  setup.awaitMessages = false;  // the demo's messages may have been read before
  waiter::TShift shift(driver, setup);
  const bool played = shift.Play(problem);
  if (relay) relay->Stop();
  if (!played) {
    std::cout << "The shift stopped: " << problem << std::endl;
    return 1;
  }
  std::cout << "== The proof" << std::endl;
  const std::vector<std::string> problems = shift.Check();
  for (const std::string& p : problems) std::cout << "  " << p << std::endl;
  std::cout << (problems.empty() ? "The POS server holds every dish once as ordered, and the printed bills match."
                                 : "The shift does not add up.")
            << std::endl;
  return problems.empty() ? 0 : 1;
}
