// The window tree: handles, classes, creation and destruction, geometry, z-order, texts, longs and showing.
#include <algorithm>
#include <cstring>

#include "platform/gui/Core.h"

namespace gui::core {

// Recursive, so a thread that already holds it can lock it again in nested calls.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

namespace {

// All window state lives in one record. In topLevels and in each children list the back of the
// vector is the top of the z-order. The handle and atom counters only grow.
struct Tables {
  std::uintptr_t nextHandle = 0x10000;
  std::unordered_map<std::uintptr_t, Window*> windows;
  std::vector<Window*> topLevels;
  std::vector<std::unique_ptr<ClassRecord>> classes;
  ATOM nextAtom = 0xC000;
  HWND capture = nullptr;
  HWND foreground = nullptr;
};

Tables& T() {
  static Tables tables;
  return tables;
}

// Folds only the ASCII letters a to z, so class names compare case-insensitively for those letters
// alone.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Example: min 0, max 99, page 10 gives maxPos 90, so 95 becomes 90 and -5 becomes 0. With page 0
// the maximum is 99 itself. When max is below min, min wins because the lower bound is applied
// last.
int ClampToRange(int pos, const ScrollBar& bar) {
  int maxPos = bar.max - std::max<int>(int(bar.page) - 1, 0);
  if (pos > maxPos) pos = maxPos;
  if (pos < bar.min) pos = bar.min;
  return pos;
}

// The window is removed first, so it appears once. Example: list [A, B, T], where only T is
// topmost; W not topmost and atTop gives [A, B, W, T]. W not topmost and at the bottom gives [W,
// A, B, T]. A topmost window at the bottom goes just below the first topmost window.
void PlaceTopLevel(Window* w, bool atTop) {
  auto& list = T().topLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  if (atTop) {
    // Above every window of its band: topmost windows stay above the others.
    auto pos = list.end();
    if (!topmost) {
      pos = std::find_if(list.begin(), list.end(), [](Window* o) { return (o->exStyle & WS_EX_TOPMOST) != 0; });
    }
    list.insert(pos, w);
  } else {
    auto pos = list.begin();
    if (topmost) {
      pos = std::find_if(list.begin(), list.end(), [](Window* o) { return (o->exStyle & WS_EX_TOPMOST) != 0; });
    }
    list.insert(pos, w);
  }
}

// Owned windows stay above their owner.
void RaiseOwned(Window* owner) {
  // Collected first, because PlaceTopLevel reorders the list being walked. The recursion also
  // lifts windows owned by owned windows above their own owners.
  std::vector<Window*> owned;
  for (Window* o : T().topLevels) {
    if (o->owner == owner) owned.push_back(o);
  }
  for (Window* o : owned) {
    PlaceTopLevel(o, true);
    RaiseOwned(o);
  }
}

// Reversed, so the topmost child comes first. Handles rather than pointers are taken, so the lock
// can be dropped while procedures run and a child freed meanwhile is simply not found.
std::vector<HWND> ChildHandles(Window* w) {
  std::vector<HWND> out;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) out.push_back((*it)->handle);
  return out;
}

// True also when h is ancestor itself.
bool ContainsWindow(Window* ancestor, HWND h) {
  Window* w = Find(h);
  while (w) {
    if (w == ancestor) return true;
    w = w->parent;
  }
  return false;
}

// Top-down: a window gets WM_DESTROY before its children. Each child is looked up again, so one
// freed by an earlier procedure is skipped.
void SendDestroy(HWND hwnd) {
  std::vector<HWND> children;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return;
    children = ChildHandles(w);
  }
  CallProc(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : children) SendDestroy(c);
}

// Bottom-up: children get WM_NCDESTROY and are freed before their parent. The parent is looked up
// again after its own message, because the procedure may have changed the tree.
void SendNcDestroyAndFree(HWND hwnd) {
  std::vector<HWND> children;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return;
    children = ChildHandles(w);
  }
  for (HWND c : children) SendNcDestroyAndFree(c);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return;
  for (Window* c : w->children) c->parent = nullptr;  // any child created during the destruction goes too
  // Children created during destruction are copied out before w is deleted, and they are freed
  // without any messages.
  std::vector<Window*> orphans = w->children;
  if (w->parent) {
    auto& sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  } else {
    auto& list = T().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    for (Window* o : list) {
      // Top-level windows owned by the freed window become unowned, so none keeps a pointer to it.
      if (o->owner == w) o->owner = nullptr;
    }
  }
  if (T().capture == hwnd) T().capture = nullptr;
  if (T().foreground == hwnd) T().foreground = nullptr;
  if (w->queue) {
    if (w->queue->focus == hwnd) w->queue->focus = nullptr;
    if (w->queue->active == hwnd) w->queue->active = nullptr;
  }
  // Timers, queued messages and input state for the handle are dropped, so nothing refers to it
  // once the handle is gone.
  RemoveTimersOf(hwnd);
  DropMessagesOf(hwnd);
  ForgetWindowInInput(hwnd);
  T().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
  delete w;
  for (Window* o : orphans) {
    T().windows.erase(reinterpret_cast<std::uintptr_t>(o->handle));
    delete o;
  }
}

void NotifyBackend(HWND hwnd) {
  if (Backend* b = ActiveBackendObject()) b->WindowChanged(hwnd);
}

// Sends the size and move notifications that follow a change of position (the default answer to
// WM_WINDOWPOSCHANGED does this).
void SendPositionChanged(HWND hwnd, UINT flags) {
  WINDOWPOS pos;
  {
    // Filled under the lock and sent after it is released. The values are the rect as stored:
    // relative to the parent's client area for a child, screen coordinates for a top-level window.
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return;
    pos.hwnd = hwnd;
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->rect.Width();
    pos.cy = w->rect.Height();
    pos.flags = flags;
  }
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

}  // namespace

Surface::~Surface() {
  if (image) cairo_surface_destroy(image);
}

Window::~Window() {
  if (update) cairo_region_destroy(update);
}

// Each handle is the previous one plus 4. ResetWindows leaves the counter alone, so handles are
// not reused within a run.
std::uintptr_t NewHandleValue() {
  Lock lock(Mutex());
  T().nextHandle += 4;
  return T().nextHandle;
}

// Takes no lock; the callers in this file hold Mutex() around it.
Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = T().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == T().windows.end() ? nullptr : it->second;
}

std::vector<Window*>& TopLevels() { return T().topLevels; }

HWND CaptureWindow() {
  Lock lock(Mutex());
  return T().capture;
}

void SetCaptureWindow(HWND hwnd) {
  Lock lock(Mutex());
  T().capture = hwnd;
}

// Example: Button matches BUTTON; names of different lengths never match.
bool SameClassName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A pointer value below 0x10000 is taken as an atom. RegisterClass hands out atoms from 0xC000
// upward, so they take this branch.
ClassRecord* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  auto atom = reinterpret_cast<std::uintptr_t>(name);
  for (auto& c : T().classes) {
    if (atom < 0x10000 ? c->atom == atom : SameClassName(c->name, name)) return c.get();
  }
  return nullptr;
}

bool ClassIs(const Window* w, const char16_t* name) { return w && w->cls && SameClassName(w->cls->name, name); }

// (s & WS_CAPTION) == WS_CAPTION needs both of its bits, so WS_BORDER alone gives the thin border.
// Example: a captioned window with WS_EX_CLIENTEDGE and a shown vertical bar has the dialog frame
// plus the edge on every side, the caption height added on top and the scroll width added on the
// right.
RECT NonClientInsets(const Window* w) {
  RECT r;
  DWORD s = w->style;
  int edge = 0;
  if ((s & WS_CAPTION) == WS_CAPTION || (s & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    edge = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (s & WS_BORDER) {
    edge = GetSystemMetrics(SM_CXBORDER);
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (w->exStyle & WS_EX_STATICEDGE) edge += 1;
  r.left = r.top = r.right = r.bottom = edge;
  if ((s & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  if (w->vscroll.shown) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w->hscroll.shown) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

RECT ClientRectInWindow(const Window* w) {
  RECT in = NonClientInsets(w);
  RECT r{in.left, in.top, w->rect.Width() - in.right, w->rect.Height() - in.bottom};
  // A window smaller than its insets gets an empty client rect at the inset origin, never a
  // negative width. Example: width 10 with 8 on each side gives left 8 and right 8.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A child's rect is relative to its parent's client area, so this and ClientOriginInTop recurse up
// to the top-level window, whose origin is (0,0).
POINT WindowOriginInTop(const Window* w) {
  if (!w->parent) return POINT{};
  POINT c = ClientOriginInTop(w->parent);
  return POINT{c.x + w->rect.left, c.y + w->rect.top};
}

POINT ClientOriginInTop(const Window* w) {
  POINT p = WindowOriginInTop(w);
  RECT c = ClientRectInWindow(w);
  p.x += c.left;
  p.y += c.top;
  return p;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

RECT ScreenRect(const Window* w) {
  const Window* top = w;
  while (top->parent) top = top->parent;
  POINT o = WindowOriginInTop(w);
  // Adds the top-level window's screen position to the offset within it.
  return RECT{top->rect.left + o.x, top->rect.top + o.y, top->rect.left + o.x + w->rect.Width(),
              top->rect.top + o.y + w->rect.Height()};
}

bool EffectivelyVisible(const Window* w) {
  for (; w; w = w->parent) {
    if (!(w->style & WS_VISIBLE)) return false;
    // Minimising counts only on a top-level window, and it hides all of that window's descendants.
    if (!w->parent && (w->style & WS_MINIMIZE)) return false;
  }
  return true;
}

bool EffectivelyEnabled(const Window* w) {
  for (; w; w = w->parent) {
    if (w->style & WS_DISABLED) return false;
  }
  return true;
}

// Frees every window without sending messages and forgets every class, system ones included.
// Classes must be registered again afterwards. The handle and atom counters keep counting.
void ResetWindows() {
  Lock lock(Mutex());
  for (auto& [h, w] : T().windows) delete w;
  T().windows.clear();
  T().topLevels.clear();
  T().capture = nullptr;
  T().foreground = nullptr;
  T().classes.clear();
}

void Activate(HWND hwnd, WORD how) {
  HWND old;
  bool minimised = false;
  {
    Lock lock(Mutex());
    ThreadQueue* q = CurrentQueue();
    Window* w = Find(hwnd);
    // Only null, which deactivates, or a known top-level window is accepted.
    if (hwnd && (!w || w->parent)) return;
    old = q->active;
    if (w) {
      // Raising and the foreground change happen even when hwnd is already active, before the
      // early return.
      PlaceTopLevel(w, true);
      RaiseOwned(w);
      minimised = (w->style & WS_MINIMIZE) != 0;
      T().foreground = hwnd;
    }
    if (old == hwnd) return;
    q->active = hwnd;
    if (Window* o = Find(old)) o->frameDirty = true;
    if (w) w->frameDirty = true;
    // Keyboard focus does not stay in a window that is no longer active.
    if (q->focus && (!w || !ContainsWindow(w, q->focus))) {
      Window* oldTop = Find(old);
      if (oldTop && ContainsWindow(oldTop, q->focus)) {
        HWND f = q->focus;
        q->focus = nullptr;
        // The lock is released while the procedure runs, so it can call back into these functions.
        lock.unlock();
        CallProc(f, WM_KILLFOCUS, 0, 0);
        lock.lock();
      }
    }
  }
  // The old window hears WA_INACTIVE with the new handle, then the new one hears how and, in the
  // high word, whether it is minimised.
  if (old && IsWindow(old)) CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  if (hwnd && IsWindow(hwnd)) {
    CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(how, minimised ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  NotifyBackend(hwnd);
}

void FocusChanged(HWND oldFocus, HWND newFocus) {
  if (oldFocus && IsWindow(oldFocus)) CallProc(oldFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(newFocus), 0);
  if (newFocus && IsWindow(newFocus)) CallProc(newFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldFocus), 0);
}

}  // namespace gui::core

namespace gui {

using namespace core;

ATOM RegisterClass(const WNDCLASS& wc) {
  // Answers 0 when the name or procedure is missing, or when the name or atom is already
  // registered.
  if (!wc.lpszClassName || !wc.lpfnWndProc) return 0;
  Lock lock(Mutex());
  if (FindClass(wc.lpszClassName)) return 0;
  auto rec = std::make_unique<ClassRecord>();
  rec->name = wc.lpszClassName;
  rec->wc = wc;
  rec->wc.lpszClassName = nullptr;  // the record keeps its own copy of the name
  rec->atom = T().nextAtom++;
  ATOM atom = rec->atom;
  T().classes.push_back(std::move(rec));
  return atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE) {
  Lock lock(Mutex());
  ClassRecord* c = FindClass(className);
  // System classes and classes that still have windows are never removed.
  if (!c || c->system) return 0;
  for (auto& [h, w] : T().windows) {
    if (w->cls == c) return 0;
  }
  auto& list = T().classes;
  list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
  return 1;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, WNDCLASS* out) {
  Lock lock(Mutex());
  ClassRecord* c = FindClass(className);
  if (!c || !out) return 0;
  *out = c->wc;
  // The caller's own pointer goes back, which may be an atom value rather than text.
  out->lpszClassName = className;
  return 1;
}

std::u16string ClassNameOf(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w && w->cls ? w->cls->name : std::u16string();
}

int GetClassName(HWND hwnd, LPWSTR buffer, int size) {
  std::u16string name = ClassNameOf(hwnd);
  if (!buffer || size <= 0) return 0;
  // Truncates and always terminates. Example: BUTTON into size 4 gives BUT and answers 3.
  int n = std::min<int>(int(name.size()), size - 1);
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  HWND hwnd;
  bool wantVisible = (style & WS_VISIBLE) != 0;
  {
    Lock lock(Mutex());
    ClassRecord* cls = FindClass(className);
    if (!cls) return nullptr;
    Window* parentW = parent ? Find(parent) : nullptr;
    if (parent && !parentW) return nullptr;
    if ((style & WS_CHILD) && !parentW) return nullptr;
    auto* w = new Window;
    w->handle = reinterpret_cast<HWND>(NewHandleValue());
    w->queue = CurrentQueue();
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->instance = instance;
    // WS_VISIBLE is held back, so the window stays hidden through creation. ShowWindow at the end
    // then sends WM_SHOWWINDOW and activates as usual.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // A default x places the window at (0,0). A default width gives half the screen in both
    // directions and ignores height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = GetSystemMetrics(SM_CXSCREEN) / 2;
      height = GetSystemMetrics(SM_CYSCREEN) / 2;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // Bytes are rounded down to LONG_PTR slots, plus one. Example: 12 bytes with 8-byte slots
    // gives 2 slots.
    w->extra.resize(std::size_t(std::max(cls->wc.cbWndExtra, 0)) / sizeof(LONG_PTR) + 1);
    if (style & WS_VSCROLL) w->vscroll.shown = true;
    if (style & WS_HSCROLL) w->hscroll.shown = true;
    if (style & WS_CHILD) {
      w->parent = parentW;
      // Only a child takes menuOrId as its id.
      w->id = reinterpret_cast<UINT_PTR>(menuOrId);
      // A new child goes to the bottom of its siblings, so creation order is the order of GW_HWNDNEXT and tabs.
      parentW->children.insert(parentW->children.begin(), w);
    } else {
      // The owner is always the top-level window above the given parent.
      w->owner = parentW ? TopLevelOf(parentW) : nullptr;
      PlaceTopLevel(w, true);
      if (w->owner) RaiseOwned(w->owner);
    }
    // Entered in the table before any message, so Find works inside the creation messages.
    T().windows[reinterpret_cast<std::uintptr_t>(w->handle)] = w;
    hwnd = w->handle;
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A zero answer to WM_NCCREATE, or -1 to WM_CREATE, destroys the window, and the caller gets
  // null.
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Checked after each message because the procedure may destroy the window itself.
  if (!IsWindow(hwnd)) return nullptr;
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  {
    Lock lock(Mutex());
    if (Window* w = Find(hwnd)) w->created = true;
  }
  // The first WM_WINDOWPOSCHANGED, whose default processing sends the first size and move
  // notifications.
  SendPositionChanged(hwnd, SWP_NOZORDER);
  if (wantVisible && IsWindow(hwnd)) {
    bool child = (style & WS_CHILD) != 0;
    // A child shows without activation. A top-level window created minimised shows minimised and
    // inactive.
    ShowWindow(hwnd, child ? SW_SHOWNA : ((style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOW));
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  HWND owner = nullptr;
  bool wasActive = false;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    // A second call during destruction, or a call for a window owned by another thread's queue,
    // answers 0.
    if (!w || w->destroying) return 0;
    if (w->queue != CurrentQueue()) return 0;
    w->destroying = true;
    for (Window* o : T().topLevels) {
      if (o->owner == w) owned.push_back(o->handle);
    }
    owner = w->owner ? w->owner->handle : nullptr;
    wasActive = w->queue->active == hwnd;
    // The area under a visible child is repainted before the window is hidden.
    if (EffectivelyVisible(w) && w->parent) InvalidateAreaBelow(w, w->rect);
    w->style &= ~WS_VISIBLE;
    if (T().capture && ContainsWindow(w, T().capture)) T().capture = nullptr;
    if (w->queue->focus && ContainsWindow(w, w->queue->focus)) w->queue->focus = nullptr;
  }
  // Owned windows go first, each through the whole sequence, before this window gets WM_DESTROY
  // and WM_NCDESTROY.
  for (HWND o : owned) DestroyWindow(o);
  if (Backend* b = ActiveBackendObject()) b->WindowDestroyed(hwnd);
  SendDestroy(hwnd);
  SendNcDestroyAndFree(hwnd);
  if (wasActive) {
    // The owner takes over, or else the highest visible window of the thread.
    HWND next = nullptr;
    {
      Lock lock(Mutex());
      Window* o = Find(owner);
      if (o && EffectivelyVisible(o) && !(o->style & WS_DISABLED)) {
        next = owner;
      } else {
        // Searched from the top of the z-order down, among this thread's windows only.
        for (auto it = T().topLevels.rbegin(); it != T().topLevels.rend(); ++it) {
          Window* c = *it;
          if (c->queue == CurrentQueue() && EffectivelyVisible(c) && !(c->style & WS_DISABLED) &&
              !(c->exStyle & WS_EX_NOACTIVATE)) {
            next = c->handle;
            break;
          }
        }
      }
    }
    if (next) Activate(next, WA_ACTIVE);
  }
  return 1;
}

BOOL IsWindow(HWND hwnd) {
  Lock lock(Mutex());
  return Find(hwnd) != nullptr;
}

// Answers the earlier visibility. State changes under the lock, WM_SHOWWINDOW and position
// messages go out unlocked, and activation comes last.
BOOL ShowWindow(HWND hwnd, int command) {
  bool wasVisible;
  bool activate = false;
  bool sizeMessage = false;
  WPARAM sizeKind = SIZE_RESTORED;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    // Minimising applies only to top-level windows; for a child these commands just show it.
    bool minimise = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED;
    if (command == SW_HIDE) {
      if (!wasVisible) return 0;
    } else if (minimise && !w->parent) {
      if (!(w->style & WS_MINIMIZE)) {
        w->style |= WS_MINIMIZE;
        sizeMessage = true;
        sizeKind = SIZE_MINIMIZED;
      }
    } else if (restore && (w->style & WS_MINIMIZE)) {
      w->style &= ~WS_MINIMIZE;
      sizeMessage = true;
    }
    // Maximising fills the screen and counts as a size change.
    if (command == SW_SHOWMAXIMIZED && !w->parent) {
      w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      sizeMessage = true;
    }
    activate = !w->parent && command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
               command != SW_SHOWMINNOACTIVE && !minimise && !(w->exStyle & WS_EX_NOACTIVATE);
  }
  bool nowVisible = command != SW_HIDE;
  if (nowVisible != wasVisible) {
    // Sent before the style changes. The window is looked up again afterwards because the
    // procedure may have destroyed it.
    CallProc(hwnd, WM_SHOWWINDOW, nowVisible ? 1 : 0, 0);
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (nowVisible) {
      w->style |= WS_VISIBLE;
      InvalidateWhole(w);
    } else {
      if (w->parent && EffectivelyVisible(w)) InvalidateAreaBelow(w, w->rect);
      w->style &= ~WS_VISIBLE;
      ThreadQueue* q = w->queue;
      if (q->focus && ContainsWindow(w, q->focus)) {
        HWND f = q->focus;
        q->focus = nullptr;
        lock.unlock();
        CallProc(f, WM_KILLFOCUS, 0, 0);
        lock.lock();
      }
      if (T().capture && Find(hwnd) && ContainsWindow(Find(hwnd), T().capture)) T().capture = nullptr;
    }
  } else if (nowVisible) {
    Lock lock(Mutex());
    // A window that was already visible is repainted only when its size state changed, such as a
    // restore.
    if (Window* w = Find(hwnd); w && sizeMessage) InvalidateWhole(w);
  }
  if (sizeMessage) SendPositionChanged(hwnd, SWP_NOZORDER | SWP_NOMOVE);
  if (!IsWindow(hwnd)) return wasVisible;
  NotifyBackend(hwnd);
  if (activate) {
    Activate(hwnd, WA_ACTIVE);
  } else if (command == SW_HIDE) {
    bool wasActive;
    HWND owner = nullptr;
    {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      wasActive = w && !w->parent && w->queue->active == hwnd;
      if (w && w->owner) owner = w->owner->handle;
    }
    // Activation passes to a visible owner, or else no window is active.
    if (wasActive) Activate(owner && IsWindowVisible(owner) ? owner : nullptr, WA_ACTIVE);
  } else if (sizeKind == SIZE_MINIMIZED) {
    Lock lock(Mutex());
    ThreadQueue* q = CurrentQueue();
    if (q->active == hwnd) {
      lock.unlock();
      // A minimised window gives up activation, and nothing else is activated.
      Activate(nullptr, WA_ACTIVE);
    }
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Unlike EffectivelyVisible, minimising is ignored here.
  for (; w; w = w->parent) {
    if (!(w->style & WS_VISIBLE)) return 0;
  }
  return 1;
}

BOOL IsIconic(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? 1 : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Answers the earlier disabled state. No change means no repaint and no WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      ThreadQueue* q = w->queue;
      if (q->focus && ContainsWindow(w, q->focus)) {
        HWND f = q->focus;
        q->focus = nullptr;
        lock.unlock();
        CallProc(f, WM_KILLFOCUS, 0, 0);
        lock.lock();
      }
    }
    // Looked up again because the WM_KILLFOCUS procedure may have destroyed the window.
    if ((w = Find(hwnd))) {
      w->frameDirty = true;
      InvalidateWindow(w, nullptr, true, true, false);
    }
  }
  CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? 1 : 0;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  bool moved = false;
  // WM_WINDOWPOSCHANGING goes out only when a move or size is asked for, and it may change the
  // values used below.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    // The window may change the place or size asked for (a drop-down combo box keeps its field's height).
    WINDOWPOS pos{hwnd, insertAfter, x, y, width, height, flags};
    CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    x = pos.x;
    y = pos.y;
    width = pos.cx;
    height = pos.cy;
  }
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (!(flags & SWP_NOZORDER)) {
      if (!w->parent) {
        // The topmost flags set or clear the band and then put the window at the top of its new
        // band.
        if (insertAfter == HWND_TOPMOST) {
          w->exStyle |= WS_EX_TOPMOST;
          PlaceTopLevel(w, true);
        } else if (insertAfter == HWND_NOTOPMOST) {
          w->exStyle &= ~WS_EX_TOPMOST;
          PlaceTopLevel(w, true);
        } else if (insertAfter == HWND_BOTTOM) {
          PlaceTopLevel(w, false);
        } else if (insertAfter == HWND_TOP) {
          PlaceTopLevel(w, true);
        } else if (Window* after = Find(insertAfter); after && !after->parent) {
          auto& list = T().topLevels;
          list.erase(std::remove(list.begin(), list.end(), w), list.end());
          // Inserting at the index of after puts w just below it, because the back of the vector
          // is the top.
          list.insert(std::find(list.begin(), list.end(), after), w);
        }
        RaiseOwned(w);
      } else {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        // For children, bottom is the front, a sibling puts w just below it, and any other value
        // puts w on top.
        if (insertAfter == HWND_BOTTOM) {
          sib.insert(sib.begin(), w);
        } else if (Window* after = Find(insertAfter); after && after->parent == w->parent) {
          sib.insert(std::find(sib.begin(), sib.end(), after), w);
        } else {
          sib.push_back(w);
        }
      }
      if (EffectivelyVisible(w)) InvalidateWhole(w);
    }
    RECT r = w->rect;
    // A move keeps the size. Example: {10,10,110,60} moved to (0,0) becomes {0,0,100,50}.
    if (!(flags & SWP_NOMOVE)) {
      r.right += x - r.left;
      r.bottom += y - r.top;
      r.left = x;
      r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(width, 0);
      r.bottom = r.top + std::max(height, 0);
    }
    // SWP_FRAMECHANGED counts as a move even when the rect is unchanged.
    if (!(r == w->rect) || (flags & SWP_FRAMECHANGED)) {
      moved = true;
      bool visible = EffectivelyVisible(w);
      // The area under the old place is invalidated before the rect changes, and the window's
      // whole new area after it.
      if (visible && w->parent && !(flags & SWP_NOREDRAW)) InvalidateAreaBelow(w, w->rect);
      w->rect = r;
      if (visible && !(flags & SWP_NOREDRAW)) InvalidateWhole(w);
      if (!w->parent) EnsureSurface(w);
    }
  }
  // Hiding happens before the position message and showing after it.
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved) SendPositionChanged(hwnd, flags);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  // The procedures may have destroyed the window; the call still counts as done.
  if (!IsWindow(hwnd)) return 1;
  if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW)) {
    bool activate;
    {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      activate = w && !w->parent && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_NOACTIVATE) &&
                 !(w->style & WS_DISABLED) && w->queue == CurrentQueue();
    }
    if (activate) Activate(hwnd, WA_ACTIVE);
  }
  NotifyBackend(hwnd);
  return 1;
}

// Never reorders or activates.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !out) return 0;
  *out = ScreenRect(w);
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !out) return 0;
  RECT c = ClientRectInWindow(w);
  *out = RECT{0, 0, c.Width(), c.Height()};
  return 1;
}

// Example: a top-level window at (100,50) with insets (4,26) holding a borderless child at (10,10)
// gives the child a client origin of (14,36) in the top-level window, so (0,0) maps to (114,86).
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !point) return 0;
  Window* top = TopLevelOf(w);
  POINT o = ClientOriginInTop(w);
  point->x += top->rect.left + o.x;
  point->y += top->rect.top + o.y;
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !point) return 0;
  Window* top = TopLevelOf(w);
  POINT o = ClientOriginInTop(w);
  point->x -= top->rect.left + o.x;
  point->y -= top->rect.top + o.y;
  return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a, b;
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  int dx = a.x - b.x;
  int dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // With both windows given, the point deltas are packed as low word dx and high word dy. Example:
  // from the child above to the top-level client area gives dx 10 and dy 10.
  return MAKELONG(WORD(dx), WORD(dy));
}

// Top-level windows are tested topmost first. The search then goes down through the topmost
// visible, enabled child holding the point until no child holds it. A point over a disabled child
// lands on its parent.
HWND WindowFromPoint(POINT screenPoint) {
  Lock lock(Mutex());
  auto& list = T().topLevels;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = *it;
    if (!EffectivelyVisible(w)) continue;
    RECT r = w->rect;
    if (!PtInRect(&r, screenPoint)) continue;
    while (true) {
      POINT o = ClientOriginInTop(w);
      RECT top = TopLevelOf(w)->rect;
      POINT local{screenPoint.x - top.left - o.x, screenPoint.y - top.top - o.y};
      Window* hit = nullptr;
      for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
        Window* child = *c;
        if (!(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        if (PtInRect(&child->rect, local)) {
          hit = child;
          break;
        }
      }
      if (!hit) return w->handle;
      w = hit;
    }
  }
  return nullptr;
}

// The point is in the parent's client coordinates. Hidden and disabled children count. The parent
// itself is answered only inside its client area, and null outside it.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  Lock lock(Mutex());
  Window* w = Find(parent);
  if (!w) return nullptr;
  for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
    if (PtInRect(&(*c)->rect, clientPoint)) return (*c)->handle;
  }
  RECT client = ClientRectInWindow(w);
  RECT local{0, 0, client.Width(), client.Height()};
  return PtInRect(&local, clientPoint) ? parent : nullptr;
}

HWND GetParent(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent->handle;
  if ((w->style & WS_POPUP) && w->owner) return w->owner->handle;
  return nullptr;
}

// Only a child can move, and the new parent must exist. The child goes to the top of its new
// siblings and keeps its rect, now read against the new parent's client area. The old parent is
// answered.
HWND SetParent(HWND child, HWND newParent) {
  Lock lock(Mutex());
  Window* w = Find(child);
  Window* p = Find(newParent);
  if (!w || !p || !w->parent) return nullptr;
  HWND old = w->parent->handle;
  auto& sib = w->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  InvalidateWhole(w->parent);
  w->parent = p;
  p->children.push_back(w);
  InvalidateWhole(w);
  return old;
}

// The lists are stored bottom first, so the next (lower) window sits at the previous index.
// Example: [A, B, C] gives FIRST C and LAST A; B's NEXT is A and its PREV is C.
HWND GetWindow(HWND hwnd, UINT relation) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.back()->handle;
  if (relation == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
  const std::vector<Window*>& sib = w->parent ? w->parent->children : T().topLevels;
  if (sib.empty()) return nullptr;
  auto it = std::find(sib.begin(), sib.end(), w);
  switch (relation) {
    case GW_HWNDFIRST:
      return sib.back()->handle;
    case GW_HWNDLAST:
      return sib.front()->handle;
    case GW_HWNDNEXT:
      return it == sib.begin() ? nullptr : (*(it - 1))->handle;
    case GW_HWNDPREV:
      return (it + 1 == sib.end()) ? nullptr : (*(it + 1))->handle;
    default:
      return nullptr;
  }
}

// Any flag other than GA_PARENT answers the top-level window, which is the window itself when it
// has no parent.
HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent->handle : nullptr;
  return TopLevelOf(w)->handle;
}

HWND GetDesktopWindow() { return nullptr; }

// A window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lock(Mutex());
  Window* p = Find(parent);
  Window* w = Find(hwnd);
  if (!p || !w) return 0;
  for (w = w->parent; w; w = w->parent) {
    if (w == p) return 1;
  }
  return 0;
}

// Only direct children are searched, top of the z-order first. Since new children go to the
// bottom, the earliest created match wins unless the order was changed.
HWND GetDlgItem(HWND parent, int id) {
  Lock lock(Mutex());
  Window* w = Find(parent);
  if (!w) return nullptr;
  for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
    if ((*c)->id == UINT_PTR(id)) return (*c)->handle;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w && w->parent ? int(w->id) : 0;
}

// Windows being destroyed are skipped. A null filter matches anything, and the topmost match is
// answered.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
  Lock lock(Mutex());
  auto& list = T().topLevels;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = *it;
    if (w->destroying) continue;
    if (className && !ClassIs(w, className)) continue;
    if (windowName && w->text != windowName) continue;
    return w->handle;
  }
  return nullptr;
}

void EnumWindows(const std::function<bool(HWND)>& callback) {
  std::vector<HWND> handles;
  {
    Lock lock(Mutex());
    // Handles are snapshotted under the lock and the callback runs unlocked. Windows freed
    // meanwhile are skipped, and a false answer stops the walk.
    for (auto it = T().topLevels.rbegin(); it != T().topLevels.rend(); ++it) handles.push_back((*it)->handle);
  }
  for (HWND h : handles) {
    if (IsWindow(h) && !callback(h)) return;
  }
}

void EnumChildWindows(HWND parent, const std::function<bool(HWND)>& callback) {
  std::vector<HWND> handles;
  {
    Lock lock(Mutex());
    Window* w = Find(parent);
    if (!w) return;
    // Depth first: each child comes before its own descendants, then its next lower sibling.
    std::function<void(Window*)> walk = [&](Window* p) {
      for (auto c = p->children.rbegin(); c != p->children.rend(); ++c) {
        handles.push_back((*c)->handle);
        walk(*c);
      }
    };
    walk(w);
  }
  for (HWND h : handles) {
    if (IsWindow(h) && !callback(h)) return;
  }
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : (w->owner ? w->owner->handle : nullptr));
    case GWLP_ID:
      return LONG_PTR(w->id);
    case GWL_STYLE:
      return LONG_PTR(w->style);
    case GWL_EXSTYLE:
      return LONG_PTR(w->exStyle);
    default: {
      // Any other index is read from the longs map and answers 0 when never set.
      auto it = w->longs.find(index);
      return it == w->longs.end() ? 0 : it->second;
    }
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      // Only a top-level window can change owner; for a child the call answers 0. An unknown
      // handle leaves the window unowned.
      if (w->parent) return 0;
      old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
      w->owner = Find(reinterpret_cast<HWND>(value));
      return old;
    case GWLP_ID:
      old = LONG_PTR(w->id);
      w->id = UINT_PTR(value);
      return old;
    case GWL_STYLE:
      old = LONG_PTR(w->style);
      w->style = DWORD(value);
      // Style changes only mark the frame for repainting; no messages are sent.
      w->frameDirty = true;
      return old;
    case GWL_EXSTYLE:
      old = LONG_PTR(w->exStyle);
      w->exStyle = DWORD(value);
      w->frameDirty = true;
      return old;
    default:
      old = w->longs[index];
      w->longs[index] = value;
      return old;
  }
}

int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetWindowText(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated first, so a procedure that ignores WM_GETTEXT leaves an empty string.
  buffer[0] = 0;
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  // Null text is sent as an empty string.
  return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

std::u16string WindowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  // One extra unit holds the terminator. The string is then cut to the count answered, and a
  // negative count gives an empty string.
  std::u16string out(std::size_t(n) + 1, u'\0');
  int got = GetWindowText(hwnd, out.data(), n + 1);
  out.resize(std::size_t(std::max(got, 0)));
  return out;
}

HWND SetFocus(HWND hwnd) {
  HWND old;
  HWND top = nullptr;
  {
    Lock lock(Mutex());
    ThreadQueue* q = CurrentQueue();
    old = q->focus;
    if (hwnd) {
      Window* w = Find(hwnd);
      // A window of another thread, or one disabled in itself or in an ancestor, cannot take the
      // focus.
      if (!w || w->queue != q) return nullptr;
      if (!EffectivelyEnabled(w)) return nullptr;
      Window* t = TopLevelOf(w);
      if (q->active != t->handle) {
        // A window that is never activated (a soft keyboard) never takes the focus either.
        if (t->exStyle & WS_EX_NOACTIVATE) return nullptr;
        top = t->handle;
      }
    }
  }
  if (top) {
    Activate(top, WA_ACTIVE);
    Lock lock(Mutex());
    // Activation may already have moved the focus, so the old focus is read again.
    old = CurrentQueue()->focus;
  }
  if (old == hwnd) return old;
  {
    Lock lock(Mutex());
    // Activation messages may have destroyed the window.
    if (hwnd && !Find(hwnd)) return nullptr;
    CurrentQueue()->focus = hwnd;
  }
  FocusChanged(old, hwnd);
  return old;
}

HWND GetFocus() {
  Lock lock(Mutex());
  return CurrentQueue()->focus;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Lock lock(Mutex());
    old = T().capture;
    // An unknown handle leaves the capture as it was; null clears it.
    if (hwnd && !Find(hwnd)) return old;
    T().capture = hwnd;
  }
  // Only the window losing the capture is told.
  if (old && old != hwnd) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    Lock lock(Mutex());
    old = T().capture;
    T().capture = nullptr;
  }
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() { return CaptureWindow(); }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (hwnd && (!w || w->parent)) return nullptr;
  }
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  Lock lock(Mutex());
  return CurrentQueue()->active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    w = TopLevelOf(w);
    hwnd = w->handle;
    // For another thread's window the handle is only recorded, with no activation. A child stands
    // for its top-level window.
    if (w->queue != CurrentQueue()) {
      T().foreground = hwnd;
      return 1;
    }
  }
  Activate(hwnd, WA_ACTIVE);
  return 1;
}

HWND GetForegroundWindow() {
  Lock lock(Mutex());
  // Null once the recorded window is gone.
  return Find(T().foreground) ? T().foreground : nullptr;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  bool shownChanged = false;
  int pos;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || !info || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    ScrollBar& sb = bar == SB_VERT ? w->vscroll : w->hscroll;
    ScrollBar before = sb;
    if (info->fMask & SIF_RANGE) {
      sb.min = info->nMin;
      sb.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) sb.page = info->nPage;
    if (info->fMask & SIF_POS) sb.pos = info->nPos;
    if (info->fMask & SIF_TRACKPOS) sb.trackPos = info->nTrackPos;
    // The position is clamped on every call, even one that sets only the range or page.
    sb.pos = ClampToRange(sb.pos, sb);
    // Example: range 0 to 99 with page 10 spans 100 > 10, so the bar is needed. With page 0 it is
    // needed whenever max > min.
    bool needed = sb.page > 0 ? (sb.max - sb.min + 1) > int(sb.page) : sb.max > sb.min;
    bool shown = needed || (info->fMask & SIF_DISABLENOSCROLL);
    // Visibility is decided only when the range or page is given.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
      if (shown != sb.shown) {
        sb.shown = shown;
        shownChanged = true;
        DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        w->style = shown ? (w->style | bit) : (w->style & ~bit);
      }
    }
    pos = sb.pos;
    if (redraw && (shownChanged || before.pos != sb.pos || before.page != sb.page || before.max != sb.max)) {
      w->frameDirty = true;
      InvalidateWindow(w, nullptr, false, true, false);
    }
  }
  // Showing or hiding a bar changes the client area. The whole window is invalidated, and the
  // frame change is announced through WM_WINDOWPOSCHANGED.
  if (shownChanged) {
    {
      Lock lock(Mutex());
      if (Window* w = Find(hwnd)) InvalidateWhole(w);
    }
    SendPositionChanged(hwnd, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !info || (bar != SB_VERT && bar != SB_HORZ)) return 0;
  const ScrollBar& sb = bar == SB_VERT ? w->vscroll : w->hscroll;
  // Only the fields named in fMask are written.
  if (info->fMask & SIF_RANGE) {
    info->nMin = sb.min;
    info->nMax = sb.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = sb.page;
  if (info->fMask & SIF_POS) info->nPos = sb.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = sb.trackPos;
  return 1;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // Answers the position before the new one is set and clamped.
  int old = GetScrollPos(hwnd, bar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return 1;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  bool changed = false;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    // Each bar changes only when its state differs, and SB_BOTH applies both.
    auto apply = [&](ScrollBar& sb, DWORD bit) {
      if (sb.shown == bool(show)) return;
      sb.shown = show;
      w->style = show ? (w->style | bit) : (w->style & ~bit);
      changed = true;
    };
    if (bar == SB_VERT || bar == SB_BOTH) apply(w->vscroll, WS_VSCROLL);
    if (bar == SB_HORZ || bar == SB_BOTH) apply(w->hscroll, WS_HSCROLL);
    if (changed) InvalidateWhole(w);
  }
  if (changed) SendPositionChanged(hwnd, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  return 1;
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return 0;
  *r = RECT{left, top, right, bottom};
  return 1;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

// Null, and zero or negative width or height, count as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Right and bottom are exclusive: {0,0,10,10} holds (9,9) but not (10,0).
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return 0;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return 1;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return 1;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return 0;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // No overlap writes an all-zero rect and answers 0.
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = RECT{};
    return 0;
  }
  *out = r;
  return 1;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return 0;
  // An empty input is ignored, so the union is the other rect.
  if (IsRectEmpty(a)) {
    *out = *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}

BOOL CopyRect(RECT* out, const RECT* in) {
  if (!out || !in) return 0;
  *out = *in;
  return 1;
}

// False when either pointer is null.
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

}  // namespace gui
