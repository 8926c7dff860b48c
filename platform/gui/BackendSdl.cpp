// The SDL2 back end: top-level windows shown as real windows, or the whole screen in one window (full screen on a
// device, or the device window on a desktop), and the display's pointer and keyboard events turned into injected
// input. In the device window the desktop's keys stand for the device's keys as DeviceKeyOf (System.h) maps them.
// Message beeps sound as short generated tones where a sound device opens (each one written down as a "Tone" call).
//
// A real window follows its window both ways: the program minimising, restoring, hiding, showing, moving or resizing
// it changes the display's window, and the desktop minimising, restoring or resizing the display's window tells the
// program as a user's action would (WM_SYSCOMMAND, WM_SIZE), so that what the display shows is always painted.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "platform/gui/GdiCore.h"
#include "platform/gui/X11Display.h"

namespace gui::core {

namespace {

struct Shown {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  RECT content;  // screen coordinates of what the window shows
  bool minimised = false;     // off the screen by the desktop's minimise, or asked to be
  bool hidden = false;        // hidden by the program
  bool resizable = false;     // the window has a sizing frame: the desktop may resize it
  bool captioned = false;     // the desktop frames the window (made so: a change makes the window anew)
  bool restoreAsked = false;  // the display cannot minimise: the window was told to stay restored
  // Sizes asked of the display that it has not reported back yet: a report of one of them is the display catching
  // up with the program, not the desktop resizing the window.
  std::deque<std::pair<int, int>> askedSizes;
};

// The sizes the desktop gave windows with a sizing frame, waiting for the window's own thread to take them.
std::unordered_map<std::uintptr_t, SIZE>& DisplaySizes() {
  static std::unordered_map<std::uintptr_t, SIZE> sizes;
  return sizes;
}

// Runs on the window's own thread (posted as a timer procedure): gives the window the size the desktop gave the
// display's window, which shows the client area of a captioned window and the whole of any other.
void TakeDisplaySize(HWND hwnd, UINT, UINT_PTR, DWORD) {
  int width;
  int height;
  {
    Lock lock(Mutex());
    auto it = DisplaySizes().find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == DisplaySizes().end()) return;
    const SIZE size = it->second;
    DisplaySizes().erase(it);
    Window* w = Find(hwnd);
    if (!w) return;
    const bool captioned = (w->style & WS_CAPTION) == WS_CAPTION;
    const RECT client = ClientRectInWindow(w);
    width = size.cx + (captioned ? w->rect.Width() - client.Width() : 0);
    height = size.cy + (captioned ? w->rect.Height() - client.Height() : 0);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT VirtualKey(SDL_Keycode key, bool* printable) {
  *printable = false;
  if (key >= SDLK_a && key <= SDLK_z) {
    *printable = true;
    return UINT('A' + (key - SDLK_a));
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    *printable = true;
    return UINT('0' + (key - SDLK_0));
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + UINT(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    *printable = true;
    return VK_NUMPAD0 + 1 + UINT(key - SDLK_KP_1);
  }
  switch (key) {
    case SDLK_KP_0: *printable = true; return VK_NUMPAD0;
    case SDLK_SPACE: *printable = true; return VK_SPACE;
    case SDLK_PERIOD: *printable = true; return VK_OEM_PERIOD;
    case SDLK_COMMA: *printable = true; return VK_OEM_COMMA;
    case SDLK_MINUS: *printable = true; return VK_OEM_MINUS;
    case SDLK_EQUALS: *printable = true; return VK_OEM_PLUS;
    case SDLK_SEMICOLON: *printable = true; return VK_OEM_1;
    case SDLK_SLASH: *printable = true; return VK_OEM_2;
    case SDLK_KP_PERIOD: *printable = true; return VK_DECIMAL;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    default: return 0;
  }
}

// The tone of a message beep: a pitch for each kind of message, short enough for the beeper's 200 ms steps.
struct Tone {
  int frequency = 1000;
  int ms = 150;
};

Tone ToneOf(UINT type) {
  switch (type & 0xF0) {
    case 0x10: return Tone{440};   // error
    case 0x20: return Tone{660};   // question
    case 0x30: return Tone{880};   // exclamation
    case 0x40: return Tone{1320};  // asterisk
    default: return Tone{1000};
  }
}

// A sine of the tone with a short fade at both ends, so that it starts and stops without a click.
std::vector<std::int16_t> ToneSamples(const Tone& tone, int rate) {
  const int count = rate * tone.ms / 1000;
  const int fade = std::max(1, rate / 125);  // 8 ms
  std::vector<std::int16_t> samples(std::size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    const double value = std::sin(2.0 * std::numbers::pi * tone.frequency * i / rate) * envelope * 0.25;
    samples[std::size_t(i)] = std::int16_t(std::lround(value * 32767.0));
  }
  return samples;
}

class SdlBackend : public Backend {
 public:
  SdlBackend(const DisplaySettings& settings, std::string* error)
      : oneScreen_(settings.fullScreen || settings.deviceScreen), deviceKeys_(settings.deviceScreen && !settings.fullScreen) {
    // Programs decide themselves what SIGTERM and SIGINT do (the server closes its window through its own handler);
    // SDL must not turn them into a quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      if (error) *error = SDL_GetError();
      return;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    ok_ = true;
    if (settings.fullScreen) {
      Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN;
      if (!Open(screen_, "", 0, 0, settings.width, settings.height, flags)) ok_ = false;
    } else if (settings.deviceScreen) {
      if (!Open(screen_, settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                settings.height, SDL_WINDOW_SHOWN)) {
        ok_ = false;
      }
    }
    if (oneScreen_) screen_.content = RECT{0, 0, settings.width, settings.height};
    if (!ok_ && error) *error = SDL_GetError();
  }

  ~SdlBackend() override {
    if (audio_) SDL_CloseAudioDevice(audio_);
    for (auto& [h, s] : shown_) Close(s);
    Close(screen_);
    if (ok_) SDL_Quit();
  }

  bool ok() const { return ok_; }

  BackendKind Kind() const override { return BackendKind::Sdl; }

  void WindowChanged(HWND hwnd) override {
    Lock lock(Mutex());
    pending_.insert(reinterpret_cast<std::uintptr_t>(hwnd));
  }

  void WindowDestroyed(HWND hwnd) override {
    Lock lock(Mutex());
    pending_.insert(reinterpret_cast<std::uintptr_t>(hwnd));
    destroyed_.insert(reinterpret_cast<std::uintptr_t>(hwnd));
    DisplaySizes().erase(reinterpret_cast<std::uintptr_t>(hwnd));
  }

  void Present() override {
    std::set<std::uintptr_t> pending;
    std::set<std::uintptr_t> destroyed;
    {
      Lock lock(Mutex());
      pending.swap(pending_);
      destroyed.swap(destroyed_);
    }
    if (oneScreen_) {
      // A window that moved, hid or went away uncovers others whose pictures did not change: compose anew.
      if (!pending.empty()) presentedOnce_ = false;
      PresentScreen();
      return;
    }
    for (std::uintptr_t h : destroyed) {
      auto it = shown_.find(h);
      if (it == shown_.end()) continue;
      Close(it->second);
      shown_.erase(it);
    }
    for (std::uintptr_t h : pending) {
      if (!destroyed.count(h)) Sync(reinterpret_cast<HWND>(h));
    }
    // A window off the screen keeps its changes until it comes back (SDL drops what is drawn meanwhile).
    for (auto& [h, s] : shown_) {
      if (!s.minimised && !s.hidden) PresentWindow(reinterpret_cast<HWND>(h), s, false);
    }
  }

  void Poll() override {
    PlayBeeps();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
  }

  void Beep(UINT type) override {
    {
      Lock lock(Mutex());
      beeps_.push_back(type);
    }
    Wake(nullptr);
  }

  void Wait(ThreadQueue* queue, Lock& lock, std::uint64_t deadline) override {
    std::uint64_t seen = queue->wakeups;
    int timeout = 50;
    if (deadline != UINT64_MAX && !ClockIsManual()) {
      std::uint64_t now = Now();
      timeout = deadline <= now ? 0 : int(std::min<std::uint64_t>(deadline - now, 50));
    }
    lock.unlock();
    SDL_WaitEventTimeout(nullptr, timeout);
    lock.lock();
    (void)seen;
  }

  void Wake(ThreadQueue*) override {
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  bool SaveWindowImage(HWND hwnd, const std::string& path) override {
    Present();
    Shown* s = nullptr;
    if (oneScreen_) {
      s = &screen_;
      PresentScreen();
    } else {
      auto it = shown_.find(reinterpret_cast<std::uintptr_t>(hwnd));
      if (it == shown_.end()) return false;
      s = &it->second;
      PresentWindow(hwnd, *s, true);
    }
    if (!s->renderer) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s->width, s->height);
    cairo_surface_flush(image);
    SDL_Rect all{0, 0, s->width, s->height};
    int rc = SDL_RenderReadPixels(s->renderer, &all, SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(image),
                                  cairo_image_surface_get_stride(image));
    cairo_surface_mark_dirty(image);
    bool ok = rc == 0 && cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return ok;
  }

 private:
  // Beeps are asked for on any thread and sounded on the window system's own, where SDL was started.
  void PlayBeeps() {
    std::vector<UINT> beeps;
    {
      Lock lock(Mutex());
      beeps.swap(beeps_);
    }
    for (UINT type : beeps) {
      if (!OpenAudio()) return;
      const Tone tone = ToneOf(type);
      const std::vector<std::int16_t> samples = ToneSamples(tone, audioRate_);
      if (SDL_QueueAudio(audio_, samples.data(), Uint32(samples.size() * sizeof(std::int16_t))) == 0)
        RecordCall("Tone", {tone.frequency, tone.ms});
    }
  }

  bool OpenAudio() {
    if (audio_) return true;
    if (audioFailed_) return false;
    audioFailed_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = audioRate_;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    audioFailed_ = false;
    return true;
  }

  bool Open(Shown& s, const std::string& title, int x, int y, int w, int h, Uint32 flags) {
    s.window = SDL_CreateWindow(title.c_str(), x, y, std::max(w, 1), std::max(h, 1), flags);
    if (!s.window) return false;
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) return false;
    s.width = std::max(w, 1);
    s.height = std::max(h, 1);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
    return s.texture != nullptr;
  }

  void Close(Shown& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s = Shown{};
  }

  // What the display needs to know of a window: whether it has a real window of its own (top-level, and captioned or
  // not owned: captionless owned pop-ups show inside their owner), whether that shows, and which part of the window
  // it shows: the client area of a captioned window (the desktop draws the caption), the whole window otherwise.
  struct Look {
    bool own = false;
    bool shown = false;
    bool minimised = false;
    bool captioned = false;
    bool resizable = false;
    RECT content;
    std::string title;
  };

  Look LookOf(HWND hwnd) {
    Look look;
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || w->parent) return look;
    look.captioned = (w->style & WS_CAPTION) == WS_CAPTION;
    if (!look.captioned && w->owner) return look;
    look.own = true;
    look.shown = (w->style & WS_VISIBLE) != 0;
    look.minimised = (w->style & WS_MINIMIZE) != 0;
    look.resizable = (w->style & WS_THICKFRAME) != 0;
    look.title = WideToUtf8(w->text);
    if (look.captioned) {
      RECT c = ClientRectInWindow(w);
      look.content = RECT{w->rect.left + c.left, w->rect.top + c.top, w->rect.left + c.right, w->rect.top + c.bottom};
    } else {
      look.content = w->rect;
    }
    return look;
  }

  void Sync(HWND hwnd) {
    const Look look = LookOf(hwnd);
    auto key = reinterpret_cast<std::uintptr_t>(hwnd);
    auto it = shown_.find(key);
    if (it != shown_.end() &&
        (!look.own || (!look.shown && it->second.minimised) || look.captioned != it->second.captioned)) {
      // A window hidden while the desktop holds it minimised leaves the desktop altogether; shown again, it comes
      // back as a new window, as one that gained or lost its caption does.
      Close(it->second);
      shown_.erase(it);
      it = shown_.end();
    }
    if (!look.own) return;
    if (it == shown_.end()) {
      if (!look.shown) return;
      Shown s;
      Uint32 flags = SDL_WINDOW_SHOWN | (look.captioned ? 0 : SDL_WINDOW_BORDERLESS) |
                     (look.resizable ? SDL_WINDOW_RESIZABLE : 0);
      if (!Open(s, look.title, look.content.left, look.content.top, look.content.Width(), look.content.Height(),
                flags)) {
        Close(s);
        return;
      }
      s.content = look.content;
      s.resizable = look.resizable;
      s.captioned = look.captioned;
      it = shown_.emplace(key, s).first;
    }
    Shown& s = it->second;
    if (!look.shown) {
      if (!s.hidden) SDL_HideWindow(s.window);
      s.hidden = true;
      return;
    }
    if (s.hidden) {
      SDL_ShowWindow(s.window);
      s.hidden = false;
    }
    SDL_SetWindowTitle(s.window, look.title.c_str());
    if (look.resizable != s.resizable) {
      SDL_SetWindowResizable(s.window, look.resizable ? SDL_TRUE : SDL_FALSE);
      s.resizable = look.resizable;
    }
    Place(s, look.content);
    SyncMinimised(hwnd, s, look.minimised);
    if (!look.minimised) PresentWindow(hwnd, s, true);
  }

  // Moves and sizes the display's window to show the content rectangle.
  void Place(Shown& s, const RECT& content) {
    const int width = std::max<int>(content.Width(), 1);
    const int height = std::max<int>(content.Height(), 1);
    if (width != s.width || height != s.height) {
      int shownWidth = 0;
      int shownHeight = 0;
      SDL_GetWindowSize(s.window, &shownWidth, &shownHeight);
      s.width = width;
      s.height = height;
      if (shownWidth != width || shownHeight != height) {
        s.askedSizes.emplace_back(width, height);
        if (s.askedSizes.size() > 8) s.askedSizes.pop_front();
        SDL_SetWindowSize(s.window, width, height);
      }
      SDL_DestroyTexture(s.texture);
      s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
    }
    if (content.left != s.content.left || content.top != s.content.top)
      SDL_SetWindowPosition(s.window, content.left, content.top);
    s.content = content;
  }

  // Brings the display's window to the window's minimised state. A display that cannot take a window off the screen
  // (an X server without a window manager) keeps showing it: the window is told to restore, so it is painted and
  // usable instead of a blank rectangle nothing can bring back.
  void SyncMinimised(HWND hwnd, Shown& s, bool minimised) {
    if (!minimised) {
      s.restoreAsked = false;
      if (s.minimised) SDL_RestoreWindow(s.window);
      s.minimised = false;
      return;
    }
    if (s.minimised) return;
    if (DisplayMinimisesWindows(s.window)) {
      SDL_MinimizeWindow(s.window);
      s.minimised = true;
    } else if (!s.restoreAsked) {
      s.restoreAsked = true;
      PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
  }

  void Upload(Shown& s, cairo_surface_t* image, int offsetX, int offsetY) {
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    int iw = cairo_image_surface_get_width(image);
    int ih = cairo_image_surface_get_height(image);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < s.height; ++y) {
      auto* dst = static_cast<std::uint32_t*>(pixels) + std::size_t(y) * std::size_t(pitch / 4);
      int sy = y + offsetY;
      for (int x = 0; x < s.width; ++x) {
        int sx = x + offsetX;
        dst[x] = (sy >= 0 && sy < ih && sx >= 0 && sx < iw)
                     ? (reinterpret_cast<const std::uint32_t*>(data + sy * stride)[sx] | 0xFF000000u)
                     : 0xFF000000u;
      }
    }
    SDL_UnlockTexture(s.texture);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
  }

  bool TakeDirty(HWND hwnd) {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return false;
    bool dirty = w->surface && w->surface->dirty;
    if (w->surface) w->surface->dirty = false;
    for (Window* o : TopLevels()) {
      bool owned = false;
      for (Window* k = o->owner; k; k = k->owner) owned = owned || k == w;
      if (owned && o->surface && o->surface->dirty) {
        o->surface->dirty = false;
        dirty = true;
      }
    }
    return dirty;
  }

  void PresentWindow(HWND hwnd, Shown& s, bool force) {
    if (!TakeDirty(hwnd) && !force) return;
    cairo_surface_t* image = ComposeWindow(hwnd);
    if (!image) return;
    RECT top;
    {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      top = w ? w->rect : RECT{};
    }
    Upload(s, image, s.content.left - top.left, s.content.top - top.top);
    cairo_surface_destroy(image);
  }

  void PresentScreen() {
    bool dirty = false;
    {
      Lock lock(Mutex());
      for (Window* w : TopLevels()) {
        if (w->surface && w->surface->dirty) {
          dirty = true;
          w->surface->dirty = false;
        }
      }
    }
    if (!dirty && presentedOnce_) return;
    presentedOnce_ = true;
    cairo_surface_t* image = ComposeScreen();
    Upload(screen_, image, 0, 0);
    cairo_surface_destroy(image);
  }

  Shown* ShownFor(Uint32 windowId, HWND* hwnd) {
    if (oneScreen_) {
      *hwnd = nullptr;
      return &screen_;
    }
    for (auto& [h, s] : shown_) {
      if (s.window && SDL_GetWindowID(s.window) == windowId) {
        *hwnd = reinterpret_cast<HWND>(h);
        return &s;
      }
    }
    return nullptr;
  }

  void Handle(const SDL_Event& e) {
    HWND hwnd = nullptr;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        Shown* s = ShownFor(e.button.windowID, &hwnd);
        if (!s) return;
        PointerButton b = e.button.button == SDL_BUTTON_RIGHT ? PointerButton::Right : PointerButton::Left;
        int x = s->content.left + e.button.x;
        int y = s->content.top + e.button.y;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          InjectPointerDown(x, y, b);
        } else {
          InjectPointerUp(x, y, b);
        }
        return;
      }
      case SDL_MOUSEMOTION: {
        Shown* s = ShownFor(e.motion.windowID, &hwnd);
        if (s) InjectPointerMove(s->content.left + e.motion.x, s->content.top + e.motion.y);
        return;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool printable = false;
        UINT vk = VirtualKey(e.key.keysym.sym, &printable);
        if (!vk) return;
        if (deviceKeys_) vk = DeviceKeyOf(vk);
        bool control = (e.key.keysym.mod & KMOD_CTRL) != 0;
        InjectKey(vk, e.type == SDL_KEYDOWN, !printable || control);
        return;
      }
      case SDL_TEXTINPUT: {
        for (char16_t c : Utf8ToWide(e.text.text)) InjectCharacter(c);
        return;
      }
      case SDL_WINDOWEVENT: {
        Shown* s = ShownFor(e.window.windowID, &hwnd);
        if (!s) return;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (hwnd) {
              PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (deviceKeys_) {
              ScreenClosed();
            }
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            if (hwnd) DesktopMinimised(hwnd, *s);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            if (hwnd) DesktopRestored(hwnd, *s);
            Repaint(hwnd);
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
            Repaint(hwnd);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (hwnd) DesktopResized(hwnd, *s);
            break;
          default:
            break;
        }
        return;
      }
      default:
        return;
    }
  }

  // The desktop took the window off the screen (on X11 also when it only hid it: both come as an unmap).
  void DesktopMinimised(HWND hwnd, Shown& s) {
    if (s.hidden || s.minimised) return;
    s.minimised = true;
    PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }

  void DesktopRestored(HWND hwnd, Shown& s) {
    if (s.hidden || !s.minimised) return;
    s.minimised = false;
    PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }

  // The desktop resized a window with a sizing frame: the window takes the size on its own thread. Only the latest
  // size the display knows counts, and one the program asked for itself is the display catching up.
  void DesktopResized(HWND hwnd, Shown& s) {
    if (!s.resizable) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    if (width == s.width && height == s.height) return;
    auto asked = std::find(s.askedSizes.begin(), s.askedSizes.end(), std::make_pair(width, height));
    if (asked != s.askedSizes.end()) {
      s.askedSizes.erase(s.askedSizes.begin(), asked + 1);
      return;
    }
    s.askedSizes.clear();
    {
      Lock lock(Mutex());
      DisplaySizes()[reinterpret_cast<std::uintptr_t>(hwnd)] = SIZE{width, height};
    }
    PostMessage(hwnd, WM_TIMER, 0, reinterpret_cast<LPARAM>(&TakeDisplaySize));
  }

  // What the display shows of a window (or of the whole screen) was lost or went stale: it is shown again in full.
  void Repaint(HWND hwnd) {
    if (hwnd) {
      Lock lock(Mutex());
      if (Window* w = Find(hwnd); w && w->surface) w->surface->dirty = true;
    }
    presentedOnce_ = false;
  }

  bool ok_ = false;
  bool oneScreen_ = false;   // the whole screen in one window: full screen, or the device window on a desktop
  bool deviceKeys_ = false;  // the device window on a desktop
  bool presentedOnce_ = false;
  Uint32 wakeEvent_ = 0;
  std::vector<UINT> beeps_;        // asked for, not yet sounded
  SDL_AudioDeviceID audio_ = 0;    // opened at the first beep
  bool audioFailed_ = false;       // no sound device: beeps stay silent
  int audioRate_ = 22050;
  Shown screen_;
  std::unordered_map<std::uintptr_t, Shown> shown_;
  std::set<std::uintptr_t> pending_;
  std::set<std::uintptr_t> destroyed_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const DisplaySettings& settings, std::string* error) {
  auto backend = std::make_unique<SdlBackend>(settings, error);
  if (!backend->ok()) return nullptr;
  return backend;
}

}  // namespace gui::core
