// What the screen tests share: a headless handheld screen of either layout, taps on panel cells, menu entries and
// controls, a waiter's log-in, and screenshots written to the build folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <ostream>
#include <string>

#include "client/controls/Layout.h"
#include "client/controls/MenuButtonPanel.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/core/LinkProbe.h"
#include "client/core/MenuModel.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/StartDlg.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace screenstest {

struct TScreenSize {
  int width;
  int height;
};

// An echo test that answers as the test says: the link is up while `up` holds.
class TTestLinkProbe : public ILinkProbe {
 public:
  explicit TTestLinkProbe(const std::atomic<bool>& up) : up_(up) {}
  bool Open() override { return true; }
  bool Try(const std::string&, int) override { return up_; }
  void Close() override {}
  std::string Describe() const override { return "test probe"; }

 private:
  const std::atomic<bool>& up_;
};

inline constexpr TScreenSize kNormalScreen{240, 320};
inline constexpr TScreenSize kHighResScreen{480, 640};

inline std::string LayoutName(const TScreenSize& size) { return size.width == 480 ? "HighRes" : "Normal"; }
inline void PrintTo(const TScreenSize& size, std::ostream* os) {
  *os << size.width << " x " << size.height;
}

// The client's bitmaps, as the program finds them beside itself.
inline std::string BitmapFolder() { return T7_SOURCE_DIR "/resources/bitmaps"; }

// A driver for a handheld screen of that size with the client's bitmaps; the controls' layout follows it.
class THandheldDriver : public gui::test::Driver {
 public:
  explicit THandheldDriver(const TScreenSize& size) : Driver(size.width, size.height, 32, BitmapFolder()) {
    SetScreenLayout(size.width, size.height);
  }
};

// Taps the middle of a panel cell of a window (in its client coordinates).
inline void TapCell(gui::test::Driver& driver, gui::HWND owner, const CMenuButtonPanel& panel, int id) {
  const int index = panel.IndexOfId(id);
  ASSERT_GE(index, 0) << "no cell " << id;
  const CMenuCell& cell = panel.cells[std::size_t(index)];
  driver.Tap(owner, cell.left + cell.width / 2, cell.top + cell.height / 2);
}

// Taps the cell of a menu grid that shows that folder, dish, group or modifier; false when no cell shows it.
inline bool TapMenuEntry(gui::test::Driver& driver, gui::HWND owner, const COrderMenuPanel& panel, int ident) {
  for (const CMenuCell& cell : panel.cells) {
    if (!cell.visible || !cell.item) continue;
    const bool menuCell = cell.kind == kCellFolder || cell.kind == kCellDish;
    if ((menuCell ? cell.MenuItem()->ident : cell.Modifier()->ident) != ident) continue;
    driver.Tap(owner, cell.left + cell.width / 2, cell.top + cell.height / 2);
    return true;
  }
  return false;
}

// The number pad's key of a digit.
inline gui::UINT NumPadDigitKey(char16_t digit) {
  return digit == u'0' ? 215 : digit <= u'3' ? 211 + (digit - u'1') : digit <= u'6' ? 207 + (digit - u'4')
                                                                                      : 203 + (digit - u'7');
}

inline void TapControl(gui::test::Driver& driver, gui::HWND dialog, int id) {
  gui::HWND control = gui::GetDlgItem(dialog, id);
  ASSERT_TRUE(control) << "no control " << id;
  driver.TapCentre(control);
}

// Writes the window as PNG into the build folder's screenshots folder: <name>-<layout>.png.
inline std::string SaveScreenshot(gui::test::Driver& driver, gui::HWND hwnd, const std::string& name,
                                  const TScreenSize& size) {
  const std::string dir = T7_SCREENSHOT_DIR;
  const std::string path = dir + "/" + name + "-" + LayoutName(size) + ".png";
  EXPECT_TRUE(driver.SavePng(hwnd, path)) << path;
  return path;
}

// A script of steps run while the program waits inside its loops. A step answers whether it is done; one that is
// not (a condition not met yet) is tried again after the clock moved on a little and other threads had a moment,
// until its deadline of real time passes: then the test fails and the rest of the script is dropped, so that the
// program starves and its loops end.
class TScript {
 public:
  using Step = std::function<bool()>;
  explicit TScript(gui::test::Driver& driver) : driver_(driver) {}

  // A step done at once.
  void Do(std::function<void()> action) {
    Add([action] {
      action();
      return true;
    }, "");
  }
  // Waits until the condition holds.
  void WaitFor(std::function<bool()> condition, std::string what, int seconds = 60) {
    Add(std::move(condition), std::move(what), seconds);
  }
  // The last step: while the loop runs, the poll is called at every idle moment (answering what comes up); the
  // loop must end before the deadline.
  void WhileRunning(std::function<void()> poll, std::string what, int seconds = 60) {
    Add([poll] {
      poll();
      return false;
    }, std::move(what), seconds);
    steps_.back().trailing = true;
  }
  // Starts the script: call before the program's loop runs.
  void Start() { Arm(); }
  // Every step ran (a trailing poll counts as done once the loop ended).
  bool Done() const { return steps_.empty() || (steps_.size() == 1 && steps_.front().trailing); }

 private:
  struct TEntry {
    Step step;
    std::string what;
    int seconds = 60;
    std::chrono::steady_clock::time_point deadline{};
    bool started = false;
    bool trailing = false;
  };
  void Add(Step step, std::string what, int seconds = 60) {
    steps_.push_back(TEntry{std::move(step), std::move(what), seconds});
  }
  void Arm() {
    driver_.Then([this] { Run(); });
  }
  void Run() {
    if (steps_.empty()) return;
    TEntry& entry = steps_.front();
    if (!entry.started) {
      entry.started = true;
      entry.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(entry.seconds);
    }
    if (entry.step()) {
      steps_.pop_front();
    } else if (std::chrono::steady_clock::now() > entry.deadline) {
      const std::string shot = std::string(T7_SCREENSHOT_DIR) + "/timed-out.png";
      gui::SaveScreenImage(shot);
      ADD_FAILURE() << "timed out waiting for " << entry.what << " (the screen: " << shot << ")";
      steps_.clear();
      return;
    } else {
      gui::AdvanceManualClock(kTickMs);
      gui::WaitForMessageFor(kWaitMs);
    }
    if (!steps_.empty()) Arm();
  }

  static constexpr std::uint64_t kTickMs = 50;
  static constexpr gui::DWORD kWaitMs = 10;
  gui::test::Driver& driver_;
  std::deque<TEntry> steps_;
};

// The steps of a waiter's log-in at the start window: its login button, then the code's digits and OK on the number
// pad.
inline void LogInSteps(TScript& script, gui::test::Driver& driver, const CStartDlg& start, std::u16string code) {
  const auto tapKey = [&driver](gui::UINT key) {
    const gui::RECT r = NumPadKeyRect(key);
    driver.Tap(GetKeyTargetWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  script.WaitFor([&start] { return gui::IsWindowVisible(start.hwnd) && GetKeyTargetWindow() == start.hwnd; },
                 "the start window");
  script.Do([&driver, &start] { TapControl(driver, start.hwnd, CStartDlg::kLoginButton); });
  script.WaitFor([] { return GetKeyTargetWindow() && gui::GetDlgItem(GetKeyTargetWindow(), CNumPadDlg::kDisplayId); },
                 "the number pad");
  for (const char16_t digit : code) script.Do([tapKey, digit] { tapKey(NumPadDigitKey(digit)); });
  script.Do([tapKey] { tapKey(CNumPadDlg::kOkKey); });
}

// Ends the script at the start window (its exit button, "yes" to the question), then runs the program from the
// start window until it ends, the script's steps taken while it waits.
inline void RunToExit(TScript& script, gui::test::Driver& driver, CStartDlg& start) {
  script.Do([&driver, &start] { TapControl(driver, start.hwnd, CStartDlg::kExitButton); });
  script.WhileRunning([&driver] {
    if (driver.TopMessageBox()) driver.Answer(gui::IDYES);
  }, "the program's end");
  ASSERT_TRUE(start.CreateStartWindow());
  script.Start();
  gui::RunMessageLoop();
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(driver.Starved());
}

}  // namespace screenstest
