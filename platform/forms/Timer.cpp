// Timers on a hidden window of their own.
#include "platform/forms/Timer.h"

#include "platform/forms/Control.h"
#include "platform/gui/Gui.h"

namespace forms {

using namespace gui;

Timer::Timer(unsigned intervalMs, bool enabled) : interval_(intervalMs), enabled_(enabled) {
  // The hidden window exists only to receive WM_TIMER; the object pointer is stored before the
  // procedure is set, so Proc can find its object.
  window_ = CreateWindowEx(0, PlainWindowClass(u"FormsTimer"), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Timer::Proc));
  // Starts the timer at once if it is enabled and the interval is nonzero.
  Restart();
}

Timer::~Timer() {
  if (IsWindow(window_)) DestroyWindow(window_);
}

LRESULT Timer::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    auto* self = reinterpret_cast<Timer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // enabled_ is checked again here, so a WM_TIMER already queued when the timer was disabled
    // does not call OnTimer.
    if (self && self->enabled_ && self->OnTimer) self->OnTimer();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Timer::Restart() {
  // Timer id 1 is killed first, so a new interval or a disable never leaves the old timer running;
  // an interval of 0 leaves the timer stopped.
  KillTimer(window_, 1);
  if (enabled_ && interval_ > 0) SetTimer(window_, 1, interval_, nullptr);
}

void Timer::SetInterval(unsigned ms) {
  interval_ = ms;
  Restart();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

}  // namespace forms
