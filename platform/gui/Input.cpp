// Input: injected taps and keys become messages for the window under the pointer or with the focus; the keyboard
// hook, key state, characters, scroll bar and caption buttons, and the device calls that are only written down.
#include <algorithm>
#include <array>

#include "platform/gui/Core.h"

namespace gui::core {

namespace {

// Pointer kinds (Down, Up, Move) are routed by screen position. Key and Char kinds are routed to
// the queue whose active window is a top-level window (see QueueForRaw).
enum class RawKind { Down, Up, Move, KeyDown, KeyUp, Char };

// One queued injected event. The Inject functions fill only the fields their kind uses: pt in
// screen coordinates and button for pointer kinds, vk and translate for keys, ch for Char.
struct RawInput {
  RawKind kind = RawKind::Move;
  POINT pt;
  PointerButton button = PointerButton::Left;
  UINT vk = 0;
  // False makes KeyMessage set kNoTranslate in the message's lParam, so TranslateMessage posts no
  // WM_CHAR for it.
  bool translate = true;
  char16_t ch = 0;
};

// A press on a window's frame: a scroll bar being worked or a caption button held.
struct FrameTrack {
  // While this is non-null, QueueForRaw sends pointer events to this window's queue.
  // PointerMessage then feeds moves and the release to FrameMove and FrameRelease instead of
  // producing messages.
  HWND hwnd = nullptr;
  // The hit-test code of the press. FrameRelease compares it with the hit test at the release, so
  // a caption button acts only if released over the same part.
  LRESULT part = HTNOWHERE;
  int bar = SB_VERT;
  // Set only when the press landed on the thumb of a usable bar; only then do moves drag the
  // thumb.
  bool thumb = false;
  // Distance along the bar from the thumb's start to the press point, subtracted on every move so
  // the thumb keeps its place under the pointer. Example: thumb starting at 40, press at 55,
  // offset 15; a move to 75 asks for the position of a thumb starting at 60.
  int grabOffset = 0;
};

// Process-wide input state reached through I(), shared by every thread queue.
struct InputState {
  // FIFO of injected events. Only the front is routed, so an event for one queue holds back later
  // events meant for other queues until its queue takes it.
  std::deque<RawInput> raw;
  POINT cursor;
  // Pressed state for virtual keys 0..255. It is updated when an event is taken from the queue,
  // not when it is injected, so GetKeyState reflects the events the loops have already taken.
  std::array<bool, 256> down{};
  // Flips on each Caps Lock press that finds the key up, so held-key repeats do not toggle it
  // again.
  bool capsLock = false;
  HOOKPROC keyboardHook = nullptr;
  HHOOK hookHandle = nullptr;
  FrameTrack track;
  // Set by SetOpenPopup. A press on any other top-level window sends it WM_CANCELMODE and is
  // swallowed.
  HWND popup = nullptr;
  // Appended to by RecordCall in call order; read back by RecordedCalls and emptied by
  // ClearRecordedCalls or ResetInput.
  std::vector<RecordedCall> recorded;
};

InputState& I() {
  static InputState state;
  return state;
}

// No translation into characters: the back end delivers the character itself.
constexpr LPARAM kNoTranslate = LPARAM(1) << 25;

// Walks TopLevels from the back, so when windows overlap the later entry in the list wins. Hidden
// and destroying windows are skipped; the answer is null when no window contains p.
Window* TopLevelAt(POINT p) {
  auto& list = TopLevels();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = *it;
    if (!EffectivelyVisible(w) || w->destroying) continue;
    if (PtInRect(&w->rect, p)) return w;
  }
  return nullptr;
}

// Picks the queue whose active window is a top-level window; if several do, the last in the list
// wins. Answers that queue's focus window, falling back to its active window, or null when no
// queue qualifies.
Window* KeyboardTarget() {
  ThreadQueue* q = nullptr;
  for (Window* w : TopLevels()) {
    if (w->queue && w->queue->active == w->handle) q = w->queue;
  }
  if (!q) return nullptr;
  Window* w = Find(q->focus);
  if (!w) w = Find(q->active);
  return w;
}

// Pointer events go first to the window of a frame track, then to the capture window, then to the
// top-level under the point. Other kinds go to the keyboard target's queue. Null means no window
// can take the event.
ThreadQueue* QueueForRaw(const RawInput& ev) {
  switch (ev.kind) {
    case RawKind::Down:
    case RawKind::Up:
    case RawKind::Move: {
      if (I().track.hwnd) {
        if (Window* w = Find(I().track.hwnd)) return w->queue;
      }
      if (Window* c = Find(CaptureWindow())) return c->queue;
      Window* top = TopLevelAt(ev.pt);
      return top ? top->queue : nullptr;
    }
    default: {
      Window* w = KeyboardTarget();
      return w ? w->queue : nullptr;
    }
  }
}

// ScreenToClient works on the by-value copy, so the caller's point is untouched.
POINT ToClient(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return screen;
}

// Finds the window a pointer event goes to, asking candidates whether they let it through (statics do).
HWND PointerTarget(POINT p, LRESULT* hit) {
  // The lock is held only around the lookups and released before each SendMessage, so WM_NCHITTEST
  // handlers run without it.
  HWND top;
  {
    Lock lock(Mutex());
    Window* t = TopLevelAt(p);
    if (!t) return nullptr;
    top = t->handle;
  }
  HWND current = top;
  while (true) {
    std::vector<HWND> candidates;
    {
      Lock lock(Mutex());
      Window* w = Find(current);
      if (!w) return nullptr;
      POINT local = ToClient(current, p);
      RECT client = ClientRectInWindow(w);
      RECT clientLocal{0, 0, client.Width(), client.Height()};
      // Children are searched only when the point is in this window's client area; a point on its
      // frame stays with this window.
      if (PtInRect(&clientLocal, local)) {
        // Back-to-front, so the last child in the list is asked first. Hidden or disabled children
        // are never candidates. Child rects are compared with the client-local point, so they are
        // in parent client coordinates.
        for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
          Window* child = *c;
          if (!(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
          if (PtInRect(&child->rect, local)) candidates.push_back(child->handle);
        }
      }
    }
    HWND next = nullptr;
    for (HWND c : candidates) {
      LRESULT h = SendMessage(c, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
      // An HTTRANSPARENT answer passes the point to the next overlapping candidate. If every
      // candidate answers it, the search stops and current stays the target.
      if (h == HTTRANSPARENT) continue;
      next = c;
      break;
    }
    if (!next) break;
    current = next;
  }
  *hit = SendMessage(current, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  return current;
}

// Built from the key state as of the events taken so far, not the live hardware.
WPARAM ButtonFlags() {
  WPARAM f = 0;
  if (I().down[VK_LBUTTON]) f |= MK_LBUTTON;
  if (I().down[VK_RBUTTON]) f |= MK_RBUTTON;
  if (I().down[VK_SHIFT]) f |= MK_SHIFT;
  if (I().down[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

// The position travels in the high word of wParam, the scroll code in the low word.
void SendScroll(HWND hwnd, int bar, WORD code, int pos) {
  SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

// A press on the frame: scroll bars scroll, caption buttons wait for the release.
void FramePress(HWND hwnd, LRESULT hit, POINT screen) {
  // Starts cleared, so thumb stays false unless the press is on the thumb of a usable bar.
  FrameTrack t;
  t.hwnd = hwnd;
  t.part = hit;
  if (hit == HTVSCROLL || hit == HTHSCROLL) {
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    t.bar = bar;
    WORD code = SB_ENDSCROLL;
    {
      Lock lock(Mutex());
      Window* w = Find(hwnd);
      if (!w) return;
      RECT sr = ScreenRect(w);
      // The press is made relative to the window's screen rect, the frame the scroll geometry
      // rects are compared in.
      POINT p{screen.x - sr.left, screen.y - sr.top};
      ScrollGeometry g = ScrollBarGeometry(w, bar);
      int along = bar == SB_VERT ? p.y : p.x;
      int thumbStart = bar == SB_VERT ? g.thumb.top : g.thumb.left;
      int thumbEnd = bar == SB_VERT ? g.thumb.bottom : g.thumb.right;
      // Arrows are tested first, then the trough before and after the thumb, and the thumb last.
      // Example, vertical thumb spanning 40 to 60: a press at y=30 pages up, at y=70 pages down,
      // at y=50 starts a drag with grabOffset 10.
      if (PtInRect(&g.up, p)) {
        code = SB_LINEUP;
      } else if (PtInRect(&g.down, p)) {
        code = SB_LINEDOWN;
      } else if (g.usable && along < thumbStart) {
        code = SB_PAGEUP;
      } else if (g.usable && along >= thumbEnd) {
        code = SB_PAGEDOWN;
      } else if (g.usable) {
        t.thumb = true;
        t.grabOffset = along - thumbStart;
      }
    }
    // Stored even for an arrow or trough press, so the release still sends SB_ENDSCROLL. An arrow
    // or trough press sends a single scroll, with no repeat while held.
    I().track = t;
    if (code != SB_ENDSCROLL) SendScroll(hwnd, bar, code, 0);
    return;
  }
  // Other frame parts, such as caption or border, are not tracked and the press does nothing.
  if (hit == HTCLOSE || hit == HTMINBUTTON) I().track = t;
}

void FrameMove(POINT screen) {
  FrameTrack t = I().track;
  // Only thumb drags react to moves; arrow and trough tracks wait for the release.
  if (!t.thumb) return;
  int pos;
  {
    Lock lock(Mutex());
    Window* w = Find(t.hwnd);
    if (!w) return;
    RECT sr = ScreenRect(w);
    int along = t.bar == SB_VERT ? screen.y - sr.top : screen.x - sr.left;
    // The drag position is kept in the window's scroll data, so FrameRelease can send it as
    // SB_THUMBPOSITION.
    pos = ScrollPosFromThumb(w, t.bar, along - t.grabOffset);
    (t.bar == SB_VERT ? w->vscroll : w->hscroll).trackPos = pos;
  }
  SendScroll(t.hwnd, t.bar, SB_THUMBTRACK, pos);
}

void FrameRelease(POINT screen) {
  FrameTrack t = I().track;
  // Cleared before anything is sent, so the track ends even if the window has gone or a handler
  // sends more input.
  I().track = FrameTrack{};
  if (t.part == HTVSCROLL || t.part == HTHSCROLL) {
    if (t.thumb) {
      int pos;
      {
        Lock lock(Mutex());
        Window* w = Find(t.hwnd);
        // If the window has gone, the release ends without SB_ENDSCROLL.
        if (!w) return;
        pos = (t.bar == SB_VERT ? w->vscroll : w->hscroll).trackPos;
      }
      SendScroll(t.hwnd, t.bar, SB_THUMBPOSITION, pos);
    }
    SendScroll(t.hwnd, t.bar, SB_ENDSCROLL, 0);
    return;
  }
  // Caption buttons act like push buttons: they fire only when released over the part they were
  // pressed on. The command is posted, so it runs later from the window's queue.
  LRESULT hit = SendMessage(t.hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit != t.part) return;
  PostMessage(t.hwnd, WM_SYSCOMMAND, t.part == HTCLOSE ? SC_CLOSE : SC_MINIMIZE, 0);
}

// Answers true with *out filled only for a client-area mouse message. False means the event was
// used up by a frame track, a popup cancel, a disabled window, the activation answer or a frame
// press.
bool PointerMessage(const RawInput& ev, MSG* out) {
  // The cursor and button state are updated before any early return, so GetCursorPos and
  // ButtonFlags see every taken event, delivered or not.
  I().cursor = ev.pt;
  bool left = ev.button == PointerButton::Left;
  if (ev.kind == RawKind::Down) I().down[left ? VK_LBUTTON : VK_RBUTTON] = true;
  if (ev.kind == RawKind::Up) I().down[left ? VK_LBUTTON : VK_RBUTTON] = false;
  // During a frame track a press is ignored. Only moves and the release are handled, and nothing
  // reaches a window as a mouse message.
  if (I().track.hwnd) {
    if (ev.kind == RawKind::Move) FrameMove(ev.pt);
    if (ev.kind == RawKind::Up) FrameRelease(ev.pt);
    return false;
  }
  if (ev.kind == RawKind::Down) {
    if (HWND popup = OpenPopup()) {
      HWND top = nullptr;
      {
        Lock lock(Mutex());
        if (Window* t = TopLevelAt(ev.pt)) top = t->handle;
      }
      if (top != popup) {
        SendMessage(popup, WM_CANCELMODE, 0, 0);
        return false;
      }
    }
  }
  HWND target = CaptureWindow();
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = PointerTarget(ev.pt, &hit);
    if (!target) return false;
  }
  // Enablement is judged on the root window. The capture window is still served even when its root
  // is disabled.
  HWND top = GetAncestor(target, GA_ROOT);
  if (!IsWindowEnabled(top) && target != CaptureWindow()) return false;  // e.g. the owner of a modal dialog
  if (ev.kind == RawKind::Down) {
    bool activatable;
    {
      Lock lock(Mutex());
      Window* t = Find(top);
      // Activation is considered only on a press, when the root lacks WS_EX_NOACTIVATE and is not
      // already its queue's active window.
      activatable = t && !(t->exStyle & WS_EX_NOACTIVATE) && t->queue->active != top;
    }
    if (activatable) {
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(int(hit), left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN));
      // The WM_MOUSEACTIVATE answer decides both steps: MA_NOACTIVATE and 4 skip activation, while
      // 2 and 4 also drop the press.
      if (r != MA_NOACTIVATE && r != 4) Activate(top, WA_CLICKACTIVE);
      if (r == 2 || r == 4) return false;
    }
  }
  // Hit testing, WM_MOUSEACTIVATE or activation may have destroyed the target.
  if (!IsWindow(target)) return false;
  if (hit != HTCLIENT) {
    // Only a left press on the frame starts a track. Right presses and moves over the frame are
    // dropped.
    if (ev.kind == RawKind::Down && left) FramePress(target, hit, ev.pt);
    return false;
  }
  POINT local = ToClient(target, ev.pt);
  UINT msg = WM_MOUSEMOVE;
  if (ev.kind == RawKind::Down) msg = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
  if (ev.kind == RawKind::Up) msg = left ? WM_LBUTTONUP : WM_RBUTTONUP;
  *out = MakeMessage(target, msg, ButtonFlags(), MAKELPARAM(local.x, local.y));
  return true;
}

bool KeyMessage(const RawInput& ev, MSG* out) {
  bool up = ev.kind == RawKind::KeyUp;
  // Keys outside 0..255 skip the state array but are still hooked and delivered.
  if (ev.vk < 256) {
    // Toggles only on the up-to-down transition; down is still false for this key at this point.
    if (!up && ev.vk == VK_CAPITAL && !I().down[VK_CAPITAL]) I().capsLock = !I().capsLock;
    I().down[ev.vk] = !up;
  }
  if (HOOKPROC hook = I().keyboardHook) {
    KBDLLHOOKSTRUCT data;
    data.vkCode = ev.vk;
    // The scan code is filled with the virtual key, the only key code an injected event carries.
    data.scanCode = ev.vk;
    data.flags = up ? LLKHF_UP : 0;
    data.time = DWORD(Now());
    // The hook sees the key after the key state has changed, so a consumed key still shows as down
    // or up in GetKeyState.
    if (hook(HC_ACTION, up ? WM_KEYUP : WM_KEYDOWN, reinterpret_cast<LPARAM>(&data)) != 0) return false;
  }
  HWND target;
  {
    Lock lock(Mutex());
    Window* w = KeyboardTarget();
    if (!w || !EffectivelyEnabled(w)) return false;
    target = w->handle;
  }
  // Repeat count 1 in the low word, with the key's low byte placed at bits 16..23. A key-up also
  // sets bits 30 and 31 (previous state and transition), as Win32 key-up messages do.
  LPARAM l = 1 | (LPARAM(ev.vk & 0xFF) << 16);
  if (up) l |= LPARAM(0xC0000000u);
  if (!ev.translate) l |= kNoTranslate;
  *out = MakeMessage(target, up ? WM_KEYUP : WM_KEYDOWN, ev.vk, l);
  return true;
}

bool CharMessage(const RawInput& ev, MSG* out) {
  HWND target;
  {
    Lock lock(Mutex());
    Window* w = KeyboardTarget();
    if (!w || !EffectivelyEnabled(w)) return false;
    target = w->handle;
  }
  *out = MakeMessage(target, WM_CHAR, ev.ch, 1);
  return true;
}

// Appends under the lock, then wakes every waiting loop so the one QueueForRaw picks can take the
// event.
void Push(const RawInput& ev) {
  {
    Lock lock(Mutex());
    I().raw.push_back(ev);
  }
  WakeAll();
}

// Maps a key to a character with a fixed layout; 0 means no character. Ctrl+letter gives a control
// code: Ctrl+C is 'C'-'A'+1 = 3. A letter is upper case when exactly one of shift and caps is on:
// 'A' (65) with neither gives 65+32 = 97, 'a'.
char16_t CharacterOfKey(UINT vk, bool shift, bool caps, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return char16_t(vk - 'A' + 1);
    bool upper = shift != caps;
    return char16_t(upper ? vk : vk + 32);
  }
  // With control held, only letters give a character.
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    // Indexed by digit, so Shift+1 gives '!' and Shift+0 gives ')'.
    static const char16_t shifted[] = u")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : char16_t(vk);
  }
  // Numpad digits ignore shift and caps.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return char16_t(u'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_DECIMAL: return u'.';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_MULTIPLY: return u'*';
    case VK_DIVIDE: return u'/';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_2: return shift ? u'?' : u'/';
    default: return 0;
  }
}

}  // namespace

// Also answers true for a front event no window can take, so whichever loop asks next will drop it
// in NextInput.
bool HasInputFor(ThreadQueue* queue) {
  if (I().raw.empty()) return false;
  ThreadQueue* target = QueueForRaw(I().raw.front());
  // Input that no window can take is dropped by whichever loop looks first.
  return target == queue || target == nullptr;
}

// Returns false when the queue is empty, when the front event belongs to another queue, or when
// remove is false. A peek therefore never yields input.
bool NextInput(ThreadQueue* queue, MSG* out, bool remove) {
  while (true) {
    RawInput ev;
    {
      Lock lock(Mutex());
      if (I().raw.empty()) return false;
      ThreadQueue* target = QueueForRaw(I().raw.front());
      if (target && target != queue) return false;
      if (!remove) return false;
      ev = I().raw.front();
      I().raw.pop_front();
      // Events no window can take are dropped here, and the loop goes on to the next.
      if (!target) continue;
    }
    // Conversion runs outside the lock because it sends messages. Events that give no message are
    // skipped and the loop continues.
    bool got = false;
    switch (ev.kind) {
      case RawKind::Down:
      case RawKind::Up:
      case RawKind::Move:
        got = PointerMessage(ev, out);
        break;
      case RawKind::KeyDown:
      case RawKind::KeyUp:
        got = KeyMessage(ev, out);
        break;
      case RawKind::Char:
        got = CharMessage(ev, out);
        break;
    }
    if (got) return true;
  }
}

void ForgetWindowInInput(HWND hwnd) {
  // Clears a frame track on that window, so later pointer events are not routed to a dead handle.
  if (I().track.hwnd == hwnd) I().track = FrameTrack{};
}

void SetOpenPopup(HWND popup) {
  Lock lock(Mutex());
  I().popup = popup;
}

HWND OpenPopup() {
  Lock lock(Mutex());
  // Answers null once the popup window no longer exists, so a dead handle is never sent
  // WM_CANCELMODE.
  return Find(I().popup) ? I().popup : nullptr;
}

// Returns all input state to its startup values, which also removes the keyboard hook and empties
// the recorded calls.
void ResetInput() {
  Lock lock(Mutex());
  I().raw.clear();
  I().down.fill(false);
  I().capsLock = false;
  I().keyboardHook = nullptr;
  I().hookHandle = nullptr;
  I().track = FrameTrack{};
  I().popup = nullptr;
  I().cursor = POINT{};
  I().recorded.clear();
}

}  // namespace gui::core

namespace gui {

using namespace core;

short GetKeyState(int vk) {
  Lock lock(Mutex());
  if (vk < 0 || vk > 255) return 0;
  // Example: Caps Lock toggled on and released gives 1; held down gives 0x8001, a negative short.
  // Keys outside 0..255 give 0.
  short state = I().down[std::size_t(vk)] ? short(0x8000) : 0;
  if (vk == int(VK_CAPITAL) && I().capsLock) state |= 1;
  return state;
}

// There is no separate asynchronous state: both calls read the same table.
short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// Only one low-level keyboard hook is kept. A second call replaces the first and its handle, so
// unhooking with the old handle then fails. Other hook kinds, or a null proc, get null.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD) {
  if (kind != WH_KEYBOARD_LL || !proc) return nullptr;
  Lock lock(Mutex());
  I().keyboardHook = proc;
  I().hookHandle = reinterpret_cast<HHOOK>(NewHandleValue());
  return I().hookHandle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  Lock lock(Mutex());
  if (!hook || hook != I().hookHandle) return 0;
  I().keyboardHook = nullptr;
  I().hookHandle = nullptr;
  return 1;
}

// There is no chain, so passing on always answers 0 and the key goes through.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

// Acts only on WM_KEYDOWN without kNoTranslate. Shift, control and caps are read when translating,
// not when the key was injected.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN || (msg->lParam & kNoTranslate)) return 0;
  char16_t ch;
  {
    Lock lock(Mutex());
    ch = CharacterOfKey(UINT(msg->wParam), I().down[VK_SHIFT], I().capsLock, I().down[VK_CONTROL]);
  }
  if (!ch) return 0;
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  MSG c = *msg;
  c.message = WM_CHAR;
  c.wParam = ch;
  // Pushed to the front of the current queue's posted messages, so the character is the next
  // message taken, ahead of earlier posts.
  q->posted.push_front(c);
  return 1;
}

BOOL PostKeybdMessage(HWND target, UINT, UINT, UINT count, const UINT*, const UINT* characters) {
  if (!characters) return 0;
  // A null, broadcast or -1 target goes through InjectCharacter and the raw queue, so it reaches
  // whatever has the focus when taken. Any other target gets WM_CHAR posted directly. The answer
  // is 1 even when count is 0.
  bool toFocus = !target || target == HWND_BROADCAST || target == reinterpret_cast<HWND>(std::intptr_t(-1));
  for (UINT i = 0; i < count; ++i) {
    if (toFocus) {
      InjectCharacter(char16_t(characters[i]));
    } else {
      PostMessage(target, WM_CHAR, characters[i], 1);
    }
  }
  return 1;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  RecordCall("RegisterHotKey", {static_cast<long long>(reinterpret_cast<std::uintptr_t>(hwnd)), id,
                                static_cast<long long>(modifiers), static_cast<long long>(vk)});
  return 1;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  RecordCall("UnregisterHotKey", {static_cast<long long>(reinterpret_cast<std::uintptr_t>(hwnd)), id});
  return 1;
}

BOOL UnregisterFunc1(UINT modifiers, UINT vk) {
  RecordCall("UnregisterFunc1", {static_cast<long long>(modifiers), static_cast<long long>(vk)});
  return 1;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
  RecordCall("SHFullScreen", {static_cast<long long>(reinterpret_cast<std::uintptr_t>(hwnd)),
                              static_cast<long long>(state)});
  // With both bits set, hide runs first and show second, so the task bar ends up shown.
  if (state & SHFS_HIDETASKBAR) SetTaskBarShown(false);
  if (state & SHFS_SHOWTASKBAR) SetTaskBarShown(true);
  return 1;
}

BOOL ShowTaskBar(BOOL show) {
  RecordCall("ShowTaskBar", {show});
  SetTaskBarShown(show != 0);
  return 1;
}

BOOL MessageBeep(UINT type) {
  RecordCall("MessageBeep", {static_cast<long long>(type)});
  Lock lock(Mutex());
  // Beeps only when a back end is active, and does so under the lock.
  if (Backend* b = ActiveBackendObject()) b->Beep(type);
  return 1;
}

void RecordCall(std::string name, std::vector<long long> args) {
  Lock lock(Mutex());
  I().recorded.push_back(RecordedCall{std::move(name), std::move(args)});
}

std::vector<RecordedCall> RecordedCalls() {
  Lock lock(Mutex());
  // Returns a copy, so later calls do not change what the caller holds.
  return I().recorded;
}

void ClearRecordedCalls() {
  Lock lock(Mutex());
  I().recorded.clear();
}

// Injection only queues; no message exists until a loop takes the event through NextInput.
void InjectPointerDown(int x, int y, PointerButton button) {
  RawInput ev;
  ev.kind = RawKind::Down;
  ev.pt = POINT{x, y};
  ev.button = button;
  Push(ev);
}

void InjectPointerUp(int x, int y, PointerButton button) {
  RawInput ev;
  ev.kind = RawKind::Up;
  ev.pt = POINT{x, y};
  ev.button = button;
  Push(ev);
}

void InjectPointerMove(int x, int y) {
  RawInput ev;
  ev.kind = RawKind::Move;
  ev.pt = POINT{x, y};
  Push(ev);
}

void InjectKey(UINT vk, bool down, bool translate) {
  RawInput ev;
  ev.kind = down ? RawKind::KeyDown : RawKind::KeyUp;
  ev.vk = vk;
  ev.translate = translate;
  Push(ev);
}

void InjectCharacter(char16_t ch) {
  RawInput ev;
  ev.kind = RawKind::Char;
  ev.ch = ch;
  Push(ev);
}

POINT GetCursorPos() {
  Lock lock(Mutex());
  // The position of the last pointer event taken from the queue, not the last one injected.
  return I().cursor;
}

}  // namespace gui
