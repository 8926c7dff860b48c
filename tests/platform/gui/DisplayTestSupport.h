// What the tests on a real display share: a window that paints itself in one colour and writes down what it is
// told, and a message loop that lets the display show what changed until a condition holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Gui.h"

namespace displaytest {

struct SizeMessage {
  gui::WPARAM kind;  // SIZE_RESTORED, SIZE_MINIMIZED, ...
  int width;
  int height;
};

// What painted windows were told, in order; tests clear it as they start.
struct PaintedLog {
  std::vector<gui::UINT> keys;
  std::vector<SizeMessage> sizes;
  int erases = 0;
};
PaintedLog& Painted();

// A top-level window (visible when the style says so) that fills its client area with the colour.
gui::HWND CreatePainted(const std::string& caption, gui::DWORD style, gui::COLORREF colour, int x, int y, int width,
                        int height);
// Paints the window in another colour from now on.
void Recolour(gui::HWND hwnd, gui::COLORREF colour);

// Delivers messages, and lets the display show what changed, until `done` holds; false when it still does not after
// a generous while.
bool PumpUntil(const std::function<bool()>& done);

}  // namespace displaytest
