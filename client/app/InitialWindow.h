// The program's first window, until the start window (the waiter's log-in screen) takes its place: it fills the
// screen, shows the program's title and ends the program when it is closed.
#pragma once

#include "platform/gui/Types.h"

inline constexpr int IDD_START = 129;  // the start window's dialog template

class CInitialWindow {
 public:
  CInitialWindow() = default;
  CInitialWindow(const CInitialWindow&) = delete;
  CInitialWindow& operator=(const CInitialWindow&) = delete;
  ~CInitialWindow();

  // Creates the window as a modeless dialog from template IDD_START; null when it cannot be made.
  gui::HWND Create(gui::HINSTANCE instance);
  // Destroys the window and posts the quit message that ends the program's message loop.
  void Shutdown();
  gui::HWND Window() const { return m_hWnd; }

 private:
  static gui::LRESULT DialogProc(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam);
  void OnInitDialog();

  gui::HWND m_hWnd = nullptr;
};
