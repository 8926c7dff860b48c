// The default window procedure: what a window does with a message its own procedure leaves alone.
#include <algorithm>

#include "platform/gui/GdiCore.h"

namespace gui {

using namespace core;

namespace {

// Stores the text under the window mutex, and a null text is stored as empty. Returns 0 for an
// unknown handle and 1 otherwise. The backend is told only for a window without a parent, and only
// after the lock is released, so the backend call runs without the mutex held.
LRESULT SetTextDefault(HWND hwnd, LPCWSTR text) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  w->text = text ? text : u"";
  // Both bits of WS_CAPTION must be set, not just one. Only then is the frame marked for redrawing
  // and the window's queue woken to pick that up.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    w->frameDirty = true;
    Wake(w->queue);
  }
  bool top = !w->parent;
  lock.unlock();
  if (top) {
    if (Backend* b = ActiveBackendObject()) b->WindowChanged(hwnd);
  }
  return 1;
}

// Copies at most size - 1 characters, always writes the terminator, and returns the count without
// it. For example, the text "Hello" with size 4 gives "Hel" and returns 3. A size of 0 or a null
// buffer returns 0 and writes nothing.
LRESULT GetTextDefault(HWND hwnd, WPARAM size, LPWSTR buffer) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !buffer || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(w->text.size(), size - 1);
  std::copy_n(w->text.data(), n, buffer);
  buffer[n] = 0;
  return LRESULT(n);
}

// The class brush is read under the lock, and the filling is done after the lock is dropped. A
// return of 0 tells the caller that nothing was erased, which happens when there is no window, no
// class or no background brush.
LRESULT EraseDefault(HWND hwnd, HDC hdc) {
  HBRUSH brush;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || !w->cls) return 0;
    brush = w->cls->wc.hbrBackground;
  }
  if (!brush) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(hdc, &r, brush);
  return 1;
}

// Edit and list box colour messages get the window colours. Every other control colour message
// gets the static colours. The brush returned is the system colour brush, not a new object.
LRESULT ControlColourDefault(UINT msg, HDC hdc) {
  bool editLike = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(hdc, GetSysColor(editLike ? COLOR_WINDOWTEXT : COLOR_STATICTEXT));
  SetBkColor(hdc, GetSysColor(editLike ? COLOR_WINDOW : COLOR_STATIC));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(editLike ? COLOR_WINDOW : COLOR_STATIC));
}

// The client origin in the parent's coordinates is the window's origin plus the client area's
// offset inside the frame. For example, rect.left 10 and client.left 2 give x 12. Both values are
// taken under the lock, and the messages are sent after it is released.
void PositionChangedDefault(HWND hwnd, const WINDOWPOS* pos) {
  RECT client;
  POINT origin;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return;
    client = ClientRectInWindow(w);
    origin = POINT{w->rect.left + client.left, w->rect.top + client.top};
  }
  // WM_MOVE is skipped only when a WINDOWPOS says SWP_NOMOVE. A null WINDOWPOS sends both
  // messages. WM_SIZE is always sent, with SIZE_MINIMIZED while the window is iconic.
  if (!pos || !(pos->flags & SWP_NOMOVE)) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED;
  CallProc(hwnd, WM_SIZE, kind, MAKELPARAM(client.Width(), client.Height()));
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A reflected message is turned back into its plain form and handled again. A reflected control
  // colour message therefore ends in ControlColourDefault.
  if (IsReflectedMessage(msg)) return DefWindowProc(hwnd, msg - OCM__BASE, wParam, lParam);
  if (IsControlColourMessage(msg)) return ControlColourDefault(msg, reinterpret_cast<HDC>(wParam));
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // Answers 1 whether or not a name was given, so a window without a caption is still created.
      if (cs && cs->lpszName) SetTextDefault(hwnd, cs->lpszName);
      return 1;
    }
    case WM_SETTEXT:
      return SetTextDefault(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetTextDefault(hwnd, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Only BeginPaint and EndPaint are called, with no drawing in between: the default paint is
      // empty.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseDefault(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ACTIVATE:
      // A nonzero high word (a minimized window) or WA_INACTIVE leaves the focus alone.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      // The parent is asked first, and any nonzero answer from it wins. Without a parent, or when
      // the parent answers 0, the window activates.
      HWND parent = GetAncestor(hwnd, GA_PARENT);
      if (parent) {
        LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_WINDOWPOSCHANGED:
      PositionChangedDefault(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before the switch. Commands not listed are
      // ignored and still return 0.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_NCHITTEST: {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      if (!w) return HTNOWHERE;
      RECT screen = ScreenRect(w);
      // The screen point in lParam is made relative to the window's screen rectangle before the
      // frame hit test.
      return FrameHitTest(w, POINT{GET_X_LPARAM(lParam) - screen.left, GET_Y_LPARAM(lParam) - screen.top});
    }
    case WM_SETREDRAW: {
      Lock lock(Mutex());
      if (Window* w = Find(hwnd)) w->redraw = wParam != 0;
      return 0;
    }
    case WM_SETICON: {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      if (!w) return 0;
      HICON old = w->icon;
      w->icon = reinterpret_cast<HICON>(lParam);
      // The previous icon is returned, and a window that is not found answers 0.
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      return 0;
  }
}

}  // namespace gui
