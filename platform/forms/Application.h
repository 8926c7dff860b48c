// The application: starts the window system, keeps the title and the main form, and runs the message loop until
// the main form closes or the application is told to end.
#pragma once

#include <atomic>
#include <string>

#include "platform/gui/System.h"

namespace forms {

class Form;

class Application {
 public:
  static Application& Instance();

  // Starts the window system: a real window on a display when one is present (or asked for), headless otherwise.
  bool Initialise(const gui::DisplaySettings& settings = {});
  bool HasDisplay() const;

  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& Title() const { return title_; }
  void SetMainForm(Form* form) { main_ = form; }
  Form* MainForm() const { return main_; }
  // Off: the main form is not shown when the loop starts (a program that lives in the notification area).
  void SetShowMainForm(bool show) { showMainForm_ = show; }

  // Shows the main form (unless told not to, or already told to end) and delivers messages until the quit request
  // of Terminate; answers the exit code.
  int Run();
  // Ends the loop, and every modal loop open inside it on the way; from another thread it needs a main form to reach
  // the loop's thread through.
  void Terminate(int exitCode = 0);
  // Delivers what is waiting without waiting for more.
  void ProcessMessages();
  // Told to end, and the loop has not ended yet.
  bool Terminated() const { return terminated_.load(); }

 private:
  Application() = default;
  std::string title_;
  Form* main_ = nullptr;
  bool showMainForm_ = true;
  std::atomic<bool> terminated_{false};
};

}  // namespace forms
