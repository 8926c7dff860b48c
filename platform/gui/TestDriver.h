// A driver for tests: starts the window system headless on a clock the test moves, injects taps, keys and
// characters, runs steps while the program waits inside its modal loops, and answers message boxes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/System.h"
#include "platform/gui/Types.h"

namespace gui::test {

class Driver {
 public:
  // A handheld screen by default: 480 x 640, 32 bits per pixel.
  explicit Driver(int width = 480, int height = 640, int bitsPerPixel = 32, std::string resourceFolder = {});
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // The clock: moves it and delivers whatever falls due (timers first come due here, never by real time).
  void Advance(std::uint64_t ms);
  std::uint64_t Now() const;

  // Input, each delivered at once. Points are screen coordinates, or client coordinates of a window.
  void Tap(int x, int y);
  void Tap(HWND hwnd, int x, int y);
  void TapCentre(HWND hwnd);
  void Press(HWND hwnd, int x, int y);
  void Move(HWND hwnd, int x, int y);
  void Release(HWND hwnd, int x, int y);
  void Key(UINT vk);
  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  void Type(std::u16string_view text);
  void TypeUtf8(std::string_view text);

  // Delivers everything waiting (posted messages, input, painting, due timers, steps) until nothing is left.
  void Pump();

  // Steps run in order whenever the program waits with nothing to do, inside any modal loop.
  void Then(std::function<void()> step);
  void ThenAdvance(std::uint64_t ms);
  void ThenAnswer(int button);  // presses that button of the topmost message box
  std::size_t PendingSteps() const { return steps_.size(); }

  // Message boxes: the one on top, answering it now, and every box shown so far (answer 0 while open).
  HWND TopMessageBox() const;
  bool Answer(int button);
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }

  // When the program waits, nothing is scripted and no other thread sends anything within a grace period, the
  // driver records the fact and ends every loop with a quit request instead of hanging the test.
  bool Starved() const { return starved_; }
  // With auto-advance the clock jumps to the next timer instead of starving.
  void SetAutoAdvance(bool on) { autoAdvance_ = on; }
  std::vector<std::string> Problems() const { return problems_; }

  bool SavePng(HWND hwnd, const std::string& path);
  COLORREF Pixel(HWND hwnd, int x, int y);

 private:
  bool OnIdle();
  POINT ToScreen(HWND hwnd, int x, int y) const;

  std::deque<std::function<void()>> steps_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> problems_;
  bool starved_ = false;
  bool autoAdvance_ = false;
};

}  // namespace gui::test
