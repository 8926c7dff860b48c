// A timer component: calls OnTimer every Interval milliseconds of the window system's clock while enabled.
#pragma once

#include <functional>

#include "platform/gui/Types.h"

namespace forms {

class Timer {
 public:
  explicit Timer(unsigned intervalMs = 1000, bool enabled = true);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(unsigned ms);
  unsigned Interval() const { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  std::function<void()> OnTimer;

 private:
  static gui::LRESULT Proc(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam);
  void Restart();
  gui::HWND window_ = nullptr;
  unsigned interval_;
  bool enabled_;
};

}  // namespace forms
