// The watchdog's window on screen: the form of SentiroUnit.h with its memo, its menu, its notification-area icon with
// the pop-up menu, and its one-second timer, on the form components. A real window when a display is present, a
// headless one otherwise; either way the window exists, takes close requests and runs the main thread's loop.
#pragma once

#include <memory>

#include "watchdog/SentiroUnit.h"

namespace forms {
class Form;
class Label;
class NotifyIcon;
class PictureButton;
class Timer;
}  // namespace forms

// Starts the window system: SDL2 when a display is present, headless otherwise. Answers whether the window will be
// on a display. Call once on the main thread before building the view.
bool StartSentiroDisplay();

class TSentiroView {
 public:
  // Builds the window (hidden: the watchdog lives in the notification area) and plugs the icon, the foreground, the
  // pop-up menu, repainting and the end of the loop into the model's services. Build it before FormCreate.
  explicit TSentiroView(TForm1& model);
  ~TSentiroView();
  TSentiroView(const TSentiroView&) = delete;
  TSentiroView& operator=(const TSentiroView&) = delete;

  // Runs the loop, with the timer as the model left it after FormCreate, until the form closes (its menu, its
  // pop-up menu, Ctrl+C, a close request) or the model ends at its close time.
  void Run();
  // Any thread: closes the form as the system's close does (close requests of other processes, SIGTERM). A request
  // made before the view runs closes it as soon as it starts.
  static void RequestClose();

  // Shows what the model holds now.
  void Refresh();

  // The pieces, for tests.
  forms::Form& Form();
  forms::Label& Memo();
  forms::Timer& Timer();
  forms::NotifyIcon& Icon();
  forms::PictureButton& CloseMenu();
  forms::PictureButton& RestartMenu();

 private:
  struct Parts;
  TForm1& m_model;
  std::unique_ptr<Parts> m_parts;
};
