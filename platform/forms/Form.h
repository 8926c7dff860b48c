// A form: a top-level window with a caption, a fixed border, a system menu and a minimise box, that holds the
// other components, minimises and restores, and asks before it closes.
#pragma once

#include <functional>

#include "platform/forms/Control.h"

namespace forms {

enum class WindowState { Normal, Minimised };
enum class CloseAction { None, Hide, Free };

class Form : public Control {
 public:
  struct Options {
    std::string caption;
    int clientWidth = 400;
    int clientHeight = 300;
    bool minimiseBox = true;
    bool systemMenu = true;
    WindowState state = WindowState::Normal;
  };
  explicit Form(const Options& options);
  ~Form() override;

  void SetCaption(const std::string& caption) { SetText(caption); }
  std::string Caption() const { return Text(); }
  // Shows the form in its window state (a minimised form shows minimised).
  void Show();
  void Hide();
  void SetWindowState(WindowState state);
  WindowState State() const;
  // Asks OnCloseQuery, then OnClose; a form closed with CloseAction::Free destroys its window and, when it is the
  // application's main form, ends the application's loop.
  void Close();
  bool Closed() const { return closed_; }
  // Moves the focus to the next (or previous) control that takes tabs.
  void SelectNext(bool backwards);

  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(CloseAction& action)> OnClose;

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  bool closed_ = false;
  gui::HWND lastFocus_ = nullptr;
  WindowState wanted_ = WindowState::Normal;
};

}  // namespace forms
