// The test driver: a headless window system on a hand-moved clock, injected input, scripted steps for modal loops.
#include "platform/gui/TestDriver.h"

#include "platform/gui/Input.h"
#include "platform/gui/Messaging.h"
#include "platform/gui/Window.h"

namespace gui::test {

namespace {

// How long a waiting program may wait for another thread before the test counts as starved.
constexpr DWORD kGraceMs = 3000;

// Counts steps running on this thread. While it is above zero, Pump returns at once and the
// waiting loop running the step delivers messages itself.
thread_local int g_stepDepth = 0;

}  // namespace

// Any running window system is shut down first, so each driver starts fresh, headless, on a manual
// clock. The message box observer keeps one record per box handle, replacing the earlier record
// when the same box reports again.
Driver::Driver(int width, int height, int bitsPerPixel, std::string resourceFolder) {
  if (IsInitialised()) Shutdown();
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  settings.bitsPerPixel = bitsPerPixel;
  settings.backend = BackendKind::Headless;
  settings.resourceFolder = std::move(resourceFolder);
  Initialise(settings);
  SetManualClock(true);
  SetIdleHook([this] { return OnIdle(); });
  SetMessageBoxObserver([this](const MessageBoxRecord& record) {
    for (auto& b : boxes_) {
      if (b.hwnd == record.hwnd) {
        b = record;
        return;
      }
    }
    boxes_.push_back(record);
  });
}

// The hooks capture this, so they are removed before Shutdown can run any code that might call
// them.
Driver::~Driver() {
  SetIdleHook(nullptr);
  SetMessageBoxObserver(nullptr);
  Shutdown();
}

// A waiting loop tries these in order: run the next queued step, then wait up to 3 s for another
// thread, then, with auto-advance, jump the clock to the next timer. For example, with now at 1000
// and a timer due at 1250 the clock moves 250; a timer already overdue moves it 0. If none of
// these applies, the driver records the starvation and posts quit code -1 to end the loop; after
// that it answers false.
bool Driver::OnIdle() {
  if (!steps_.empty()) {
    auto step = std::move(steps_.front());
    steps_.pop_front();
    g_stepDepth++;
    step();
    g_stepDepth--;
    return true;
  }
  if (starved_) return false;
  if (WaitForMessageFor(kGraceMs)) return true;
  if (autoAdvance_) {
    std::uint64_t due = NextTimerDue();
    if (due != UINT64_MAX) {
      std::uint64_t now = ClockNow();
      AdvanceManualClock(due > now ? due - now : 0);
      return true;
    }
  }
  starved_ = true;
  problems_.push_back("the program waited with nothing left to do");
  PostQuitMessage(-1);
  return true;
}

// Alternates dispatching with running one queued step. It stops as soon as nothing was dispatched,
// even if steps remain; those steps wait for a waiting loop's idle call.
void Driver::Pump() {
  if (g_stepDepth > 0) return;  // inside a step the waiting loop itself delivers what the step caused
  for (;;) {
    if (!DispatchPending()) return;
    if (steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    g_stepDepth++;
    step();
    g_stepDepth--;
  }
}

void Driver::Advance(std::uint64_t ms) {
  AdvanceManualClock(ms);
  Pump();
}

std::uint64_t Driver::Now() const { return ClockNow(); }

POINT Driver::ToScreen(HWND hwnd, int x, int y) const {
  // A null window leaves the coordinates as screen coordinates.
  POINT p{x, y};
  if (hwnd) ClientToScreen(hwnd, &p);
  return p;
}

void Driver::Tap(int x, int y) {
  InjectPointerDown(x, y);
  InjectPointerUp(x, y);
  Pump();
}

void Driver::Tap(HWND hwnd, int x, int y) {
  POINT p = ToScreen(hwnd, x, y);
  Tap(p.x, p.y);
}

void Driver::TapCentre(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Halves the client size. For example, an 80 by 20 button is tapped at (40, 10).
  Tap(hwnd, r.Width() / 2, r.Height() / 2);
}

void Driver::Press(HWND hwnd, int x, int y) {
  POINT p = ToScreen(hwnd, x, y);
  InjectPointerDown(p.x, p.y);
  Pump();
}

void Driver::Move(HWND hwnd, int x, int y) {
  POINT p = ToScreen(hwnd, x, y);
  InjectPointerMove(p.x, p.y);
  Pump();
}

void Driver::Release(HWND hwnd, int x, int y) {
  POINT p = ToScreen(hwnd, x, y);
  InjectPointerUp(p.x, p.y);
  Pump();
}

void Driver::Key(UINT vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
  Pump();
}

void Driver::KeyDown(UINT vk) {
  InjectKey(vk, true);
  Pump();
}

void Driver::KeyUp(UINT vk) {
  InjectKey(vk, false);
  Pump();
}

void Driver::Type(std::u16string_view text) {
  for (char16_t c : text) InjectCharacter(c);
  Pump();
}

void Driver::TypeUtf8(std::string_view text) { Type(Utf8ToWide(text)); }

// Steps are not run here; they run in queue order from Pump or from a waiting loop's idle call.
void Driver::Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

void Driver::ThenAdvance(std::uint64_t ms) {
  // Only the clock moves inside the step; the waiting loop running it delivers any timers that
  // fall due.
  Then([ms] { AdvanceManualClock(ms); });
}

void Driver::ThenAnswer(int button) {
  Then([this, button] { Answer(button); });
}

// Answers the first visible message box in the order EnumWindows reports windows, or null when
// none is showing.
HWND Driver::TopMessageBox() const {
  HWND found = nullptr;
  EnumWindows([&](HWND h) {
    if (IsWindowVisible(h) && ClassNameOf(h) == WC_MESSAGEBOX) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

// Button is a control id within the box. A missing box or button is recorded as a problem and
// answers false, without tapping anything.
bool Driver::Answer(int button) {
  HWND box = TopMessageBox();
  if (!box) {
    problems_.push_back("no message box to answer");
    return false;
  }
  HWND b = GetDlgItem(box, button);
  if (!b) {
    problems_.push_back("the message box has no button " + std::to_string(button));
    return false;
  }
  TapCentre(b);
  return true;
}

bool Driver::SavePng(HWND hwnd, const std::string& path) { return SaveWindowImage(hwnd, path); }

COLORREF Driver::Pixel(HWND hwnd, int x, int y) { return ReadWindowPixel(hwnd, x, y); }

}  // namespace gui::test
