// Questions for the X11 display that SDL does not answer, kept apart so that Xlib's macros meet no other code.
#include "platform/gui/X11Display.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace gui::core {

bool DisplayMinimisesWindows(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  XWindowAttributes root;
  if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return true;
  // A window manager is the one client that redirects the root window's children to itself.
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
#else
  (void)window;
  return true;
#endif
}

}  // namespace gui::core
