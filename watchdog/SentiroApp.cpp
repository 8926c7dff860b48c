// Start and end of the watchdog process, and its test clock.
#include "watchdog/SentiroApp.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "platform/gui/Gui.h"
#include "platform/os/Paths.h"
#include "platform/os/WindowPresence.h"
#include "watchdog/ServerLauncher.h"
#include "watchdog/SentiroUnit.h"
#include "watchdog/SentiroView.h"

namespace {

using std::chrono::steady_clock;

// How long a server the watchdog started may take to show its window before it is taken for hung and another one
// is started.
constexpr std::chrono::seconds kServerStartGrace(30);

bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = 0; i < count; ++i, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) { return pos < text.size() && text[pos++] == c; }

}  // namespace

std::optional<os::DateTime> ParseDateTimeText(std::string_view text) {
  os::DateTime dt;
  std::size_t pos = 0;
  const bool read = ReadDigits(text, pos, 4, dt.year) && Expect(text, pos, '-') && ReadDigits(text, pos, 2, dt.month) &&
                    Expect(text, pos, '-') && ReadDigits(text, pos, 2, dt.day) && Expect(text, pos, ' ') &&
                    ReadDigits(text, pos, 2, dt.hour) && Expect(text, pos, ':') &&
                    ReadDigits(text, pos, 2, dt.minute) && Expect(text, pos, ':') &&
                    ReadDigits(text, pos, 2, dt.second) && pos == text.size();
  if (!read || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31 || dt.hour > 23 || dt.minute > 59 ||
      dt.second > 59)
    return std::nullopt;
  return dt;
}

std::function<os::DateTime()> MakeWatchdogClock(const char* testNow) {
  const auto start = testNow ? ParseDateTimeText(testNow) : std::nullopt;
  if (!start) return [] { return os::Now(); };
  const auto origin = steady_clock::now();
  const std::time_t base = os::ToTimeT(*start);
  return [origin, base] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - origin).count();
    os::DateTime now = os::FromTimeT(base + static_cast<std::time_t>(ms / 1000));
    now.millisecond = static_cast<int>(ms % 1000);
    return now;
  };
}

int RunWatchdog() {
  ::signal(SIGPIPE, SIG_IGN);
  // SIGTERM and SIGINT close the form as the system's close does.
  platform::WatchCloseSignals([] { TSentiroView::RequestClose(); });
  const bool onDisplay = StartSentiroDisplay();

  TServerLauncher launcher(os::ProgramDir() + kServerProgram);
  std::string lastLaunchError;
  std::string shownMemo;

  TSentiroServices services;
  services.WindowExists = [&](const std::string& caption) {
    launcher.Reap();
    return platform::WindowExists(caption);
  };
  services.CloseWindow = [](const std::string& caption) { platform::RequestWindowClose(caption); };
  services.StartServer = [&] {
    // A server started here that has not shown its window yet is still starting (on a busy machine that takes more
    // than the second between two checks): a second one beside it would only find the port taken and stay behind.
    if (launcher.Starting(kServerStartGrace)) return;
    if (launcher.Start()) {
      lastLaunchError.clear();
    } else if (launcher.Error() != lastLaunchError) {
      lastLaunchError = launcher.Error();
      std::cerr << "Sentiro7: " << lastLaunchError << std::endl;
    }
  };
  services.Sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  services.Now = MakeWatchdogClock(std::getenv("T7_TEST_NOW"));
  services.ShowError = [onDisplay](const std::string& text) {
    std::cerr << "Sentiro7: " << text << std::endl;
    if (!onDisplay) return;
    const std::u16string wide = gui::Utf8ToWide(text);
    gui::MessageBox(nullptr, wide.c_str(), u"Sentiro7", gui::MB_OK);
  };

  TForm1 form(services);
  TSentiroView view(form);
  // The memo's changes also go to the output, where the person who runs the watchdog without a display sees them.
  const auto showInView = form.OnChange;
  form.OnChange = [&] {
    if (showInView) showInView();
    if (form.Memo1 == shownMemo) return;
    shownMemo = form.Memo1;
    std::cout << "Sentiro7: " << shownMemo << std::endl;
  };

  // The window is there before the first check, so a server started by it finds its watchdog.
  platform::WindowPresence presence(form.Caption, [] { TSentiroView::RequestClose(); });
  form.FormCreate(os::MapPath("WBX7.ini"));
  view.Run();
  launcher.Reap();
  return 0;
}
