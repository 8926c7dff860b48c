// Reading windows back from the X server, a task bar's requests, and the tests' small window manager.
#include "XServerView.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstring>

namespace xtest {

namespace {

// Every method turns the opaque display_ pointer kept in the header back into a Display* through
// this cast.
Display* D(void* display) { return static_cast<Display*>(display); }

// A window can go between the moment it is found and the moment it is asked about; such errors are no failure of
// the program under test. Installed before the window system starts, so that SDL's own handler passes them on here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A connection to $DISPLAY. The virtual X server refuses some connections made just after others closed (under
// parallel load most of all), so a refused one is tried again for a while.
Display* Connect() {
  // Gives up after ten seconds and pauses 20 ms between tries, so it makes roughly 500 attempts at
  // most before returning nullptr.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    if (std::chrono::steady_clock::now() > limit) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Asks for up to 1024 32-bit units (4096 bytes) of the property in one request. Only an 8-bit
// property counts as text, so a missing property or one of another format yields an empty string,
// and an empty string never matches a non-empty title.
std::string TextProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // For format 8, count is the byte count. The buffer is freed whatever the format, because Xlib
    // allocated it.
    if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

// Counts the mask's trailing zero bits, for example 8 for 0xFF00. A zero mask gives 0 rather than
// looping forever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Scales a channel of any bit depth to 0..255. For a 5-bit red mask 0xF800, the shift is 11 and
// max is 31, so a stored 16 becomes 16*255/31 = 131. A zero mask returns 0 before the division by
// max can happen.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const unsigned long value = (pixel & mask) >> Shift(mask);
  const unsigned long max = mask >> Shift(mask);
  return std::uint32_t(value * 255 / max);
}

}  // namespace

// Samples five points instead of every pixel. A picture under 5 pixels on a side, including an
// empty 0x0 one, is never filled.
bool XPicture::FilledWith(std::uint32_t rgb) const {
  if (width < 5 || height < 5) return false;
  // For a 100x60 picture the points are (50,30), (2,2), (97,2), (2,57) and (97,57).
  const int points[5][2] = {{width / 2, height / 2}, {2, 2}, {width - 3, 2}, {2, height - 3}, {width - 3, height - 3}};
  for (const auto& p : points) {
    if (At(p[0], p[1]) != rgb) return false;
  }
  return true;
}

XServerView::XServerView() {
  // XSetErrorHandler is process-wide. From here on, errors on every connection are swallowed,
  // including those on the window manager's own connection.
  XSetErrorHandler(IgnoreErrors);
  display_ = Connect();
}

XServerView::~XServerView() {
  // Closes only a connection that Connect opened. The other methods use display_ without checking
  // it, so they need Connected() to be true.
  if (display_) XCloseDisplay(D(display_));
}

// Looks only at direct children of the root and returns the first whose _NET_WM_NAME, or else
// WM_NAME, equals the title exactly. It returns 0 when the tree query fails or nothing matches.
XWindowId XServerView::FindTopLevel(const std::string& title) {
  Display* d = D(display_);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  XWindowId found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (TextProperty(d, children[i], netName) == title || TextProperty(d, children[i], XA_WM_NAME) == title)
      found = children[i];
  }
  // The child list comes from Xlib and must go back through XFree; it can be null when there are
  // no children.
  if (children) XFree(children);
  return found;
}

bool XServerView::Viewable(XWindowId window) {
  XWindowAttributes attributes;
  // IsViewable needs the window and all its ancestors mapped. A failed query, such as for a window
  // that has gone, also gives false.
  return XGetWindowAttributes(D(display_), window, &attributes) && attributes.map_state == IsViewable;
}

bool XServerView::Size(XWindowId window, int* width, int* height) {
  XWindowAttributes attributes;
  // On failure, *width and *height are left as they were.
  if (!XGetWindowAttributes(D(display_), window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

XPicture XServerView::Read(XWindowId window) {
  XPicture picture;
  XWindowAttributes attributes;
  // The picture is read only while the window is viewable; otherwise an empty picture comes back.
  if (!XGetWindowAttributes(D(display_), window, &attributes) || attributes.map_state != IsViewable) return picture;
  XImage* image = XGetImage(D(display_), window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                            AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  // The size is computed in size_t, so a large width times height cannot overflow int.
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Pixels are stored row by row at y*width+x, the same indexing XPicture::At uses, with each
      // channel scaled by the image's own masks into 0xRRGGBB.
      picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] =
          (Channel(pixel, image->red_mask) << 16) | (Channel(pixel, image->green_mask) << 8) |
          Channel(pixel, image->blue_mask);
    }
  }
  // XDestroyImage releases both the image and its pixel data.
  XDestroyImage(image);
  return picture;
}

void XServerView::Iconify(XWindowId window) {
  // XIconifyWindow sends WM_CHANGE_STATE with IconicState to the root window. Nothing visible
  // happens unless a manager, such as TestWindowManager::Run, acts on it.
  XIconifyWindow(D(display_), window, DefaultScreen(D(display_)));
  // Each request method flushes because it waits for no reply, and the request would otherwise sit
  // in Xlib's buffer.
  XFlush(D(display_));
}

void XServerView::Restore(XWindowId window) {
  // While a manager redirects the root's children, this map arrives there as a MapRequest instead
  // of mapping the window directly.
  XMapWindow(D(display_), window);
  XFlush(D(display_));
}

void XServerView::Resize(XWindowId window, int width, int height) {
  // Under a redirecting manager this becomes a ConfigureRequest, which Run applies as asked.
  XResizeWindow(D(display_), window, unsigned(width), unsigned(height));
  XFlush(D(display_));
}

bool TestWindowManager::Start() {
  // The manager uses a connection of its own, separate from any XServerView.
  Display* d = Connect();
  if (!d) return false;
  XWindowAttributes root;
  // Only one client may redirect the root window's children: a second manager would fail with an error.
  if (!XGetWindowAttributes(d, DefaultRootWindow(d), &root) || (root.all_event_masks & SubstructureRedirectMask)) {
    XCloseDisplay(d);
    return false;
  }
  // With SubstructureRedirectMask, other clients' map and configure requests on root children
  // reach this client as events instead of taking effect.
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask);
  // Syncs so the selection is in force before Start returns; windows mapped afterwards are then
  // redirected here.
  XSync(d, False);
  // display_ is set before the thread starts, so Run sees it.
  display_ = d;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void TestWindowManager::Stop() {
  // Does nothing when no thread runs, as after a failed Start or an earlier Stop; this lets the
  // destructor call it unconditionally.
  if (!thread_.joinable()) return;
  stop_ = true;
  // The thread is joined before the connection closes, so Run never touches a closed display. Run
  // notices stop_ within about one 20 ms poll.
  thread_.join();
  XCloseDisplay(D(display_));
  display_ = nullptr;
}

void TestWindowManager::Run() {
  Display* d = D(display_);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const Atom changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
  const Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom netHidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);

  auto setState = [&](Window w, long state) {
    // WM_STATE holds two 32-bit items, the state and an icon window (None here). Format 32 data is
    // passed as longs, as Xlib expects.
    long value[2] = {state, None};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 2);
  };
  // The window's _NET_WM_STATE with the hidden mark added or taken away, the rest kept.
  auto setHidden = [&](Window w, bool hidden) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Reads up to 64 atoms of the current list.
    if (XGetWindowProperty(d, w, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
      const Atom* list = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i)
        if (list[i] != netHidden) atoms.push_back(list[i]);
      XFree(data);
    }
    if (hidden) atoms.push_back(netHidden);
    // The property is replaced whole; when nothing is left it becomes an empty list.
    XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                    int(atoms.size()));
  };

  // Drains every queued event, then waits up to 20 ms for the connection to become readable, so
  // stop_ is checked at least that often.
  while (!stop_) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      switch (e.type) {
        case MapRequest: {
          const Window w = e.xmaprequest.window;
          // Maps as asked and marks the window normal and not hidden, which undoes both marks an
          // earlier iconify set.
          XMapWindow(d, w);
          setState(w, NormalState);
          setHidden(w, false);
          break;
        }
        case ConfigureRequest: {
          const XConfigureRequestEvent& r = e.xconfigurerequest;
          XWindowChanges changes;
          // Fields the request does not name are zeroed; value_mask tells the server which fields
          // to apply.
          std::memset(&changes, 0, sizeof changes);
          changes.x = r.x;
          changes.y = r.y;
          changes.width = r.width;
          changes.height = r.height;
          changes.border_width = r.border_width;
          changes.sibling = r.above;
          changes.stack_mode = r.detail;
          XConfigureWindow(d, r.window, unsigned(r.value_mask), &changes);
          break;
        }
        case ClientMessage:
          // Only a change to IconicState is acted on; other requested states are ignored, and
          // restoring comes through a MapRequest instead.
          if (e.xclient.message_type == changeState && e.xclient.data.l[0] == IconicState) {
            const Window w = e.xclient.window;
            XUnmapWindow(d, w);
            setState(w, IconicState);
            setHidden(w, true);
          }
          break;
        default:
          break;
      }
      // Flushes after every event, so the program sees the effect before the next one is handled.
      XFlush(d);
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 20);
  }
}

}  // namespace xtest
