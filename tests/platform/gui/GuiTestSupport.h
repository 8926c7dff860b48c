// Small helpers the window system's tests share: a class whose procedure writes down what it receives.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Gui.h"

namespace guitest {

// Messages received by windows of the recording class, in order (message number and first parameter).
struct Received {
  gui::HWND hwnd;
  gui::UINT msg;
  gui::WPARAM wParam;
  gui::LPARAM lParam;
};
std::vector<Received>& Log();

// Registers the recording class (once per running window system) and creates a visible top-level window of it.
gui::HWND CreateRecorder(int x = 0, int y = 0, int width = 200, int height = 150, gui::HWND owner = nullptr);
// A child of the recording class.
gui::HWND CreateRecorderChild(gui::HWND parent, int id, int x, int y, int width, int height);

// Messages of the log that are of the given numbers, in order.
std::vector<gui::UINT> Filtered(const std::vector<gui::UINT>& wanted);

}  // namespace guitest
