// The order server's main window on screen: the model of MainForm.h shown with the form components. A real window
// when a display is present, a headless one otherwise; either way the window exists, takes close requests and
// runs the main thread's loop.
#pragma once

#include <memory>
#include <string>

#include "server/app/MainForm.h"

namespace forms {
class Form;
class PageControl;
class StringGrid;
class Edit;
class PictureButton;
}  // namespace forms

// Starts the window system for the server: SDL2 when a display is present, headless otherwise. Answers whether the
// window will be on a display. Call once on the main thread before building the view.
bool StartMainFormDisplay();

// A message box the user closes, titled with the application title of the live view ("WBX7" before there is one).
// For TMainFormServices::ShowMessage when StartMainFormDisplay answered true.
void ShowMainFormMessage(const std::string& text);

class TMainFormView {
 public:
  // Builds the window from the model (hidden until Run) and follows the model's changes from now on: build it before
  // FormCreate so that the caption, title and grid it sets show at once.
  explicit TMainFormView(TKestrelMain& model);
  ~TMainFormView();
  TMainFormView(const TMainFormView&) = delete;
  TMainFormView& operator=(const TMainFormView&) = delete;

  // Shows the window (minimised, as the form starts) and runs the loop until the window is closed by its close box,
  // by WM_CLOSE, or by RequestClose. The caller then runs the model's FormClose.
  void Run();
  // Any thread: closes the window as its close box does (the window-presence registry's close requests, SIGTERM).
  // A request made before the view is built closes it as soon as it is; a close that comes while a message box is
  // open ends the box as well.
  static void RequestClose();

  // Shows what the model holds now; the view calls it after every handler.
  void Refresh();

  // The pieces, for tests and screenshots.
  forms::Form& Form();
  forms::PageControl& Pages();
  forms::StringGrid& StatusGrid();
  forms::Edit& PwdEdit();
  forms::Edit& TxtPort();
  forms::Edit& AdapterNumEdit();
  forms::PictureButton& SaveButton();

 private:
  struct Parts;
  TKestrelMain& m_model;
  std::unique_ptr<Parts> m_parts;
  bool m_refreshing = false;
  TKestrelMain::TControl m_shownFocus = TKestrelMain::TControl::None;
};
