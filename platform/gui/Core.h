// Inside the window system: the tables of windows, classes, thread queues and timers that every part shares.
// Not for programs: they use the public headers.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gui/Gdi.h"
#include "platform/gui/Input.h"
#include "platform/gui/Messaging.h"
#include "platform/gui/System.h"
#include "platform/gui/Window.h"

namespace gui::core {

// One lock guards every table and every window's state. It is never held while a window procedure, hook or back
// end runs, so code that calls out looks its window up again afterwards by handle.
std::recursive_mutex& Mutex();
using Lock = std::unique_lock<std::recursive_mutex>;

struct Window;
struct ThreadQueue;

struct ClassRecord {
  std::u16string name;
  WNDCLASS wc;
  ATOM atom = 0;
  bool system = false;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  ThreadQueue* sender = nullptr;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
  ThreadQueue* queue = nullptr;
};

struct ThreadQueue {
  std::thread::id thread;
  std::condition_variable_any wake;
  std::deque<SentMessage*> incoming;  // sent from other threads, waiting to be handled here
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  int inSend = 0;  // handling a message that another thread sent
  HWND focus = nullptr;
  HWND active = nullptr;
  bool backendThread = false;  // waits inside the back end's event wait
  std::uint64_t wakeups = 0;
};

struct ScrollBar {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool shown = false;
};

// State of the window system's own controls, kept with their window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct Surface {
  cairo_surface_t* image = nullptr;
  bool dirty = true;
  ~Surface();
};

struct Window {
  HWND handle = nullptr;
  ThreadQueue* queue = nullptr;
  ClassRecord* cls = nullptr;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;  // null for a top-level window
  Window* owner = nullptr;   // top-level windows only
  std::vector<Window*> children;  // bottom of the z-order first
  RECT rect;                      // parent's client coordinates; screen coordinates for top-level windows
  UINT_PTR id = 0;
  std::u16string text;
  std::unordered_map<int, LONG_PTR> longs;
  std::vector<LONG_PTR> extra;
  cairo_region_t* update = nullptr;  // client coordinates
  bool erase = false;
  bool frameDirty = false;
  bool destroying = false;
  bool created = false;
  bool redraw = true;
  ScrollBar vscroll;
  ScrollBar hscroll;
  std::unique_ptr<Surface> surface;       // top-level windows: what the screen shows of them
  std::unique_ptr<ControlState> control;  // the window system's own controls
  HWND dialogFocus = nullptr;             // dialogs: the control that had the focus
  bool isDialog = false;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  HICON icon = nullptr;
  ~Window();
};

// Handles: every kind draws from one counter; a handle is never reused.
std::uintptr_t NewHandleValue();

Window* Find(HWND hwnd);  // lock held; null when the handle is not a live window
std::vector<Window*>& TopLevels();  // bottom of the z-order first; topmost windows after the others
ThreadQueue* CurrentQueue();
ThreadQueue* QueueOf(HWND hwnd);
void Wake(ThreadQueue* queue);
void WakeAll();
HWND CaptureWindow();
void SetCaptureWindow(HWND hwnd);

// Geometry.
RECT NonClientInsets(const Window* w);      // thickness of frame, caption and scroll bars
RECT ClientRectInWindow(const Window* w);   // the client area in window coordinates
POINT WindowOriginInTop(const Window* w);   // the window's top-left in its top-level window's coordinates
POINT ClientOriginInTop(const Window* w);
RECT ScreenRect(const Window* w);
Window* TopLevelOf(Window* w);
bool EffectivelyVisible(const Window* w);
bool EffectivelyEnabled(const Window* w);
// The part of the top-level surface a window may draw on, in top-level coordinates.
cairo_region_t* VisibleRegion(const Window* w, bool clientOnly);

// Painting. Children: 0 as the style says (included unless the window clips its children), 1 all, 2 none.
constexpr int kChildrenByStyle = 0;
constexpr int kAllChildren = 1;
constexpr int kNoChildren = 2;
void InvalidateWindow(Window* w, const cairo_region_t* clientRegion, bool erase, bool frame, int children);
void InvalidateWhole(Window* w);                     // client, frame and children
void InvalidateAreaBelow(Window* w, const RECT& rectInParent);  // what a child uncovers when it moves or hides
void EnsureSurface(Window* top);
Window* NextWindowToPaint(ThreadQueue* queue);       // parents before children
void PaintFrame(HWND hwnd);                          // frame, caption and scroll bars, drawn by the system
bool HasPendingPaint(ThreadQueue* queue);
void PaintNow(HWND hwnd, bool children);             // dispatches WM_PAINT at once where needed

// The parts of a window's frame, in window coordinates.
struct ScrollGeometry {
  RECT bar;
  RECT up;
  RECT down;
  RECT thumb;
  int trackStart = 0;   // along the bar, from the window's edge
  int trackLength = 0;
  int thumbLength = 0;
  bool usable = false;  // a range larger than the page
};
ScrollGeometry ScrollBarGeometry(const Window* w, int bar);
int ScrollPosFromThumb(const Window* w, int bar, int thumbStart);  // position for a thumb dragged to thumbStart
RECT CaptionRect(const Window* w);
RECT CloseBoxRect(const Window* w);
RECT MinimiseBoxRect(const Window* w);
LRESULT FrameHitTest(const Window* w, POINT windowPoint);

// Messages.
MSG MakeMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // stamped with the time and pointer
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ProcessIncoming(ThreadQueue* queue);
bool NextTimer(ThreadQueue* queue, MSG* out, bool remove);
std::uint64_t NextTimerDue(ThreadQueue* queue);  // UINT64_MAX when none
void RemoveTimersOf(HWND hwnd);
void DropMessagesOf(HWND hwnd);

// Input.
bool NextInput(ThreadQueue* queue, MSG* out, bool remove);
bool HasInputFor(ThreadQueue* queue);
void ForgetWindowInInput(HWND hwnd);
// A drop-down list or menu that is open: a press anywhere outside it closes it (WM_CANCELMODE) and goes no further.
void SetOpenPopup(HWND popup);
HWND OpenPopup();

// Waiting for work: the idle hook first, then the back end or the queue's condition.
void WaitForWork(ThreadQueue* queue, Lock& lock);

// Classes of the system's own controls.
void RegisterSystemClasses();
ClassRecord* FindClass(LPCWSTR name);
bool ClassIs(const Window* w, const char16_t* name);
bool SameClassName(std::u16string_view a, std::u16string_view b);

// Focus and activation helpers used by the input router and dialogs.
void Activate(HWND hwnd, WORD how);
void FocusChanged(HWND oldFocus, HWND newFocus);

// Top-level windows as the back end sees them.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind Kind() const = 0;
  virtual void WindowChanged(HWND hwnd) {}    // shown, hidden, moved, resized, retitled
  virtual void WindowDestroyed(HWND hwnd) {}
  virtual void Present() {}                   // shows what changed on the surfaces
  virtual void Poll() {}                      // turns the display's events into injected input
  // Waits until woken, input arrives, or the deadline (clock milliseconds, UINT64_MAX for none) passes.
  virtual void Wait(ThreadQueue* queue, Lock& lock, std::uint64_t deadline);
  virtual void Wake(ThreadQueue* queue);
  virtual bool SaveWindowImage(HWND hwnd, const std::string& path) { return false; }
  // Sounds a message beep of the type (MB_ICON...) where the display has a sound device; any thread may call it.
  virtual void Beep(UINT type) {}
};
Backend* ActiveBackendObject();
std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeSdlBackend(const DisplaySettings& settings, std::string* error);

// Composes a window and its owned captionless pop-ups, or the whole screen, into one image (caller destroys).
cairo_surface_t* ComposeScreen();
cairo_surface_t* ComposeWindow(HWND hwnd);

// The device shell around the windows: the task bar, and closing the device window on a desktop.
void StartShell(const DisplaySettings& settings);
void SetTaskBarShown(bool shown);
void DrawTaskBar(cairo_t* cr, int screenWidth, int screenHeight);
void ScreenClosed();

// Settings shared by the parts.
int ScreenBitsPerPixel();
std::uint64_t Now();
bool ClockIsManual();
const IdleHook& CurrentIdleHook();

// Called by Shutdown to empty each part's tables.
void ResetWindows();
void ResetMessaging();
void ResetGdi();
void ResetInput();
void ResetResources();
void ResetMenus();

}  // namespace gui::core
