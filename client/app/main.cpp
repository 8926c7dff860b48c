// FerranoQL7, the waiter's handheld program. On a desktop it shows the device's screen in one window of the
// device's size (the device's keys on F1 to F12, Page Up and Page Down); without a display it runs headless. Options:
//   --device-root DIR   the folder that holds the device's \Telvra\ and \TEMP\ and its Registry.reg (default: the
//                       user's data folder)
//   --screen WxH        the device's screen, 240x320 or 480x640 (default 480x640)
//   --headless          no window on the display even when there is one
//   --resources DIR     the program's bitmaps (default: the folder bitmaps beside the program)
#include <cstdio>
#include <cstring>
#include <string>

#include "client/app/FerranoQL7.h"
#include "platform/gui/Gui.h"
#include "platform/os/CodePage.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Paths.h"
#include "platform/os/WindowPresence.h"

namespace {

struct TOptions {
  std::string deviceRoot;
  std::string resources;
  int width = 480;
  int height = 640;
  bool headless = false;
  std::string commandLine;
};

int Usage(const char* problem) {
  std::fprintf(stderr, "FerranoQL7: %s\nusage: FerranoQL7 [--device-root DIR] [--screen 240x320|480x640] [--headless] [--resources DIR]\n",
               problem);
  return 2;
}

bool ParseScreen(const std::string& text, TOptions& options) {
  if (text == "240x320") {
    options.width = 240, options.height = 320;
    return true;
  }
  if (text == "480x640") {
    options.width = 480, options.height = 640;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (!options.commandLine.empty()) options.commandLine += ' ';
    options.commandLine += option;
    if (option == "--headless") {
      options.headless = true;
    } else if (option == "--device-root" && i + 1 < argc) {
      options.deviceRoot = argv[++i];
    } else if (option == "--resources" && i + 1 < argc) {
      options.resources = argv[++i];
    } else if (option == "--screen" && i + 1 < argc) {
      if (!ParseScreen(argv[++i], options)) return Usage("the screen is 240x320 or 480x640");
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }
  // SIGTERM and SIGINT end the program as its close box does.
  platform::WatchCloseSignals([] { RequestProgramClose(); });
  std::string error;
  if (!os::UseDeviceFolder(options.deviceRoot, &error)) {
    std::fprintf(stderr, "FerranoQL7: %s\n", error.c_str());
    return 1;
  }

  gui::DisplaySettings display = gui::HandheldDisplay(options.width, options.height);
  display.title = "FerranoQL7";
  display.resourceFolder = options.resources.empty() ? os::ProgramDir() + "bitmaps" : options.resources;
  if (options.headless) display.backend = gui::BackendKind::Headless;
  if (!gui::Initialise(display)) {
    std::fprintf(stderr, "FerranoQL7: the display cannot be opened\n");
    return 1;
  }
  // Closing the device window on a desktop ends the program as its own close does.
  gui::SetScreenCloseHandler([] { RequestProgramClose(); });
  const int result =
      WinMain(gui::GetModuleHandle(nullptr), nullptr, os::Utf8ToUtf16(options.commandLine), gui::SW_SHOW);
  gui::Shutdown();
  return result;
}
