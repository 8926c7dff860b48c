// Start, timer loop and end of the watchdog process.
#include "watchdog/SentiroApp.h"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/os/Paths.h"
#include "platform/os/WindowPresence.h"
#include "watchdog/ServerLauncher.h"
#include "watchdog/SentiroUnit.h"

namespace {

using std::chrono::steady_clock;

// The main thread waits here for the next tick or for a close request from another thread.
class TTickLoop {
 public:
  void PostClose() {
    {
      std::lock_guard guard(m_lock);
      m_close = true;
    }
    m_wake.notify_all();
  }
  // True when a close was posted before `until`.
  bool WaitUntil(steady_clock::time_point until) {
    std::unique_lock lock(m_lock);
    return m_wake.wait_until(lock, until, [this] { return m_close; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_close = false;
};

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
  static TTickLoop loop;
  // SIGTERM and SIGINT close the form as the system's close does.
  platform::WatchCloseSignals([] { loop.PostClose(); });

  TServerLauncher launcher(os::ProgramDir() + kServerProgram);
  std::string lastLaunchError;
  std::string shownMemo;

  TSentiroServices services;
  services.WindowExists = [](const std::string& caption) { return platform::WindowExists(caption); };
  services.CloseWindow = [](const std::string& caption) { platform::RequestWindowClose(caption); };
  services.StartServer = [&] {
    if (launcher.Start()) {
      lastLaunchError.clear();
    } else if (launcher.Error() != lastLaunchError) {
      lastLaunchError = launcher.Error();
      std::cerr << "Sentiro7: " << lastLaunchError << std::endl;
    }
  };
  services.Sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  services.Now = MakeWatchdogClock(std::getenv("T7_TEST_NOW"));
  services.ShowError = [](const std::string& text) { std::cerr << "Sentiro7: " << text << std::endl; };

  TForm1 form(services);
  // Without a window the memo's changes go to the output, where the person who runs the watchdog sees them.
  form.OnChange = [&] {
    if (form.Memo1 == shownMemo) return;
    shownMemo = form.Memo1;
    std::cout << "Sentiro7: " << shownMemo << std::endl;
  };

  // The window is there before the first check, so a server started by it finds its watchdog.
  platform::WindowPresence presence(form.Caption, [] { loop.PostClose(); });
  form.FormCreate(os::MapPath("WBX7.ini"));

  auto next = steady_clock::now() + std::chrono::milliseconds(SentiroLayout::kTimerInterval);
  while (!form.Ended()) {
    if (loop.WaitUntil(next)) {
      form.CloseMIClick();
      break;
    }
    next += std::chrono::milliseconds(SentiroLayout::kTimerInterval);
    // After a long stall (a suspended machine) the ticks that were missed are not made up in a burst.
    if (next < steady_clock::now()) next = steady_clock::now() + std::chrono::milliseconds(SentiroLayout::kTimerInterval);
    if (form.TimerEnabled) form.TimerTimer();
    launcher.Reap();
  }
  launcher.Reap();
  return 0;
}
