// Starting and stopping the window system, its back end, the screen, system colours and metrics, and images.
#include <cstdlib>

#include "platform/gui/GdiCore.h"
#include "platform/gui/Resources.h"

namespace gui::core {

namespace {

// These are the starting colours for each system colour index. Aliases such as COLOR_3DFACE share
// an index and so get the same colour. Any unlisted index gets 0, which is black.
COLORREF DefaultColour(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(212, 208, 200);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_INACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(212, 208, 200);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_STATIC: return RGB(212, 208, 200);
    case COLOR_STATICTEXT: return RGB(0, 0, 0);
    default: return 0;
  }
}

// Process-wide state behind Mutex() for most callers. The colour table is filled at construction
// and filled again by Shutdown, so colours set by SetSysColors do not survive a restart.
struct SystemState {
  bool initialised = false;
  DisplaySettings display;
  std::unique_ptr<Backend> backend;
  COLORREF colours[COLOR_COUNT];
  SystemState() { ResetColours(); }
  void ResetColours() {
    for (int i = 0; i < COLOR_COUNT; ++i) colours[i] = DefaultColour(i);
  }
};

// The state is created on the first call, and that first initialisation is thread-safe by the
// language.
SystemState& Sys() {
  static SystemState state;
  return state;
}

// Overrides only Kind; everything else keeps Backend's defaults.
class HeadlessBackend : public Backend {
 public:
  BackendKind Kind() const override { return BackendKind::Headless; }
};

// Takes ownership of the surface: it is destroyed whether the write succeeds or fails. A null
// surface answers false without writing anything.
bool WritePng(cairo_surface_t* image, const std::string& path) {
  if (!image) return false;
  cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
  cairo_surface_destroy(image);
  return status == CAIRO_STATUS_SUCCESS;
}

// Painting is flushed only when the root window belongs to the calling thread's queue. For another
// thread's window nothing is painted here, so its picture shows whatever was last drawn. The lock
// is held only while owned windows are listed; painting runs after it is released.
void FlushPaintingOf(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return;
  if (QueueOf(top) == CurrentQueue()) {
    PaintNow(top, true);
    // Owned pop-ups show in the picture too.
    std::vector<HWND> owned;
    {
      Lock lock(Mutex());
      Window* t = Find(top);
      for (Window* o : TopLevels()) {
        if (o->owner == t) owned.push_back(o->handle);
      }
    }
    for (HWND o : owned) PaintNow(o, true);
  }
}

}  // namespace

Backend* ActiveBackendObject() { return Sys().backend.get(); }

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

int ScreenBitsPerPixel() { return Sys().display.bitsPerPixel; }

}  // namespace gui::core

namespace gui {

using namespace core;

// A variable that is set but empty, such as DISPLAY="", counts as no display.
bool DisplayPresent() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool Initialise(const DisplaySettings& settings) {
  {
    Lock lock(Mutex());
    // A second call changes only the size, the colour depth and a non-empty resource folder. The
    // back end, full screen, device screen and scale stay as they were first set.
    if (Sys().initialised) {
      Sys().display.width = settings.width;
      Sys().display.height = settings.height;
      Sys().display.bitsPerPixel = settings.bitsPerPixel;
      if (!settings.resourceFolder.empty()) SetResourceFolder(settings.resourceFolder);
      return true;
    }
  }
  std::unique_ptr<Backend> backend;
  // If SDL was asked for explicitly and fails to open, Initialise answers false. If Automatic
  // tries SDL and fails, it falls back to headless; the error text is not used.
  if (settings.backend == BackendKind::Sdl || (settings.backend == BackendKind::Automatic && DisplayPresent())) {
    std::string error;
    backend = MakeSdlBackend(settings, &error);
    if (!backend && settings.backend == BackendKind::Sdl) return false;
  }
  if (!backend) backend = MakeHeadlessBackend();
  // The lock stays held until return, covering class registration and the shell start.
  Lock lock(Mutex());
  Sys().display = settings;
  Sys().display.backend = backend->Kind();
  Sys().backend = std::move(backend);
  Sys().initialised = true;
  // Only the thread that calls Initialise is marked as the back end's thread, and only for SDL.
  CurrentQueue()->backendThread = Sys().display.backend == BackendKind::Sdl;
  RegisterSystemClasses();
  StartShell(settings);
  // The resource folder is set after the shell starts, and only when one was given.
  if (!settings.resourceFolder.empty()) SetResourceFolder(settings.resourceFolder);
  return true;
}

// Only the calling thread's top-level windows are destroyed. They are collected first so
// destruction does not change the list while it is being enumerated.
void Shutdown() {
  std::vector<HWND> tops;
  EnumWindows([&](HWND h) {
    if (QueueOf(h) == CurrentQueue()) tops.push_back(h);
    return true;
  });
  for (HWND h : tops) DestroyWindow(h);
  std::unique_ptr<Backend> backend;
  {
    Lock lock(Mutex());
    // The back end is moved out under the lock and destroyed at the end, after the lock is
    // released.
    backend = std::move(Sys().backend);
    Sys().initialised = false;
    Sys().ResetColours();
    ResetWindows();
    ResetGdi();
    ResetInput();
    ResetMessaging();
    ResetMenus();
    ResetResources();
  }
  backend.reset();
}

bool IsInitialised() {
  Lock lock(Mutex());
  return Sys().initialised;
}

BackendKind ActiveBackend() {
  Lock lock(Mutex());
  return Sys().backend ? Sys().backend->Kind() : BackendKind::Headless;
}

// Returns a reference to the shared settings without taking the lock; a later Initialise or
// SetScreenBitsPerPixel changes what it shows.
const DisplaySettings& CurrentDisplay() { return Sys().display; }

void SetScreenBitsPerPixel(int bitsPerPixel) {
  Lock lock(Mutex());
  Sys().display.bitsPerPixel = bitsPerPixel;
}

bool SaveWindowImage(HWND hwnd, const std::string& pngPath) {
  if (!IsWindow(hwnd)) return false;
  FlushPaintingOf(hwnd);
  return WritePng(ComposeWindow(hwnd), pngPath);
}

bool SaveScreenImage(const std::string& pngPath) {
  std::vector<HWND> tops;
  EnumWindows([&](HWND h) {
    tops.push_back(h);
    return true;
  });
  for (HWND h : tops) FlushPaintingOf(h);
  return WritePng(ComposeScreen(), pngPath);
}

bool SaveDisplayedImage(HWND hwnd, const std::string& pngPath) {
  if (!IsWindow(hwnd)) return false;
  FlushPaintingOf(hwnd);
  Backend* b = ActiveBackendObject();
  // With SDL, the image is read back from the displayed root window, so a child yields its whole
  // top-level window. Headless falls back to the composed image.
  if (b && b->Kind() == BackendKind::Sdl) return b->SaveWindowImage(GetAncestor(hwnd, GA_ROOT), pngPath);
  return SaveWindowImage(hwnd, pngPath);
}

COLORREF ReadWindowPixel(HWND hwnd, int x, int y) {
  if (!IsWindow(hwnd)) return CLR_INVALID;
  FlushPaintingOf(hwnd);
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  Window* top = TopLevelOf(w);
  // A top-level window with no surface has nothing drawn, so it answers CLR_INVALID.
  if (!top->surface) return CLR_INVALID;
  // Client coordinates are shifted to the top-level window's image. For example, a client origin
  // of (4, 26) and a pixel at (10, 5) reads (14, 31).
  POINT o = ClientOriginInTop(w);
  return ReadPixel(top->surface->image, o.x + x, o.y + y);
}

COLORREF GetSysColor(int index) {
  Lock lock(Mutex());
  // An index outside 0 to 26 answers 0, which cannot be told apart from a stored black.
  if (index < 0 || index >= COLOR_COUNT) return 0;
  return Sys().colours[index];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colours) {
  {
    Lock lock(Mutex());
    // Pairs whose index is out of range are skipped without failing. A count of 0 changes nothing,
    // yet every window is still invalidated and the call answers 1.
    for (int i = 0; i < count; ++i) {
      if (indexes[i] >= 0 && indexes[i] < COLOR_COUNT) Sys().colours[indexes[i]] = colours[i];
    }
  }
  InvalidateRect(nullptr, nullptr, 1);
  return 1;
}

namespace {

// The system's own sizes on a screen of scale 1.
int BaseMetric(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 22;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CYMENU: return 20;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return Sys().display.width;
    case SM_CYSCREEN: return Sys().display.height;
    // The scaled caption height is taken off the screen height. For example, 640 high at scale 2
    // gives 640 - 44 = 596. The width has no such deduction.
    case SM_CYFULLSCREEN: return Sys().display.height - 22 * SystemScale();
    // One- and two-pixel lines stay lines; the parts a finger or an eye must find grow with the screen.
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXEDGE:
    case SM_CYEDGE: return BaseMetric(index);
    // Every other metric is multiplied by the scale. For example, a vertical scroll bar is 16 at
    // scale 1 and 32 at scale 2; unknown indexes stay 0.
    default: return BaseMetric(index) * SystemScale();
  }
}

}  // namespace gui
