// What only the X11 display can tell about itself, asked through SDL's window on it.
#pragma once

struct SDL_Window;

namespace gui::core {

// Whether minimising a window on its display takes it off the screen. On X11 only a window manager does that: a plain
// X server ignores the request and goes on showing the window. Other displays are taken at their word.
bool DisplayMinimisesWindows(SDL_Window* window);

}  // namespace gui::core
