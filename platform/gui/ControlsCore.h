// Inside the standard controls: their state, and the small things every control does (fonts, colours, telling the
// parent). Not for programs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/GdiCore.h"

namespace gui::core {

// The state of a control, created with its window and freed with it.
template <class State>
State* StateOf(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<State>();
  return dynamic_cast<State*>(w->control.get());
}

inline DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtr(hwnd, GWL_STYLE)); }

inline void NotifyCommand(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent) {
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
  }
}

inline LRESULT Notify(HWND control, NMHDR* hdr) {
  HWND parent = GetParent(control);
  hdr->hwndFrom = control;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(control));
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Asks the parent for the colours of a control (WM_CTLCOLOR...), the default answer when there is no parent.
inline HBRUSH ControlColours(HWND control, HDC hdc, UINT msg) {
  HWND parent = GetParent(control);
  LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control))
                     : DefWindowProc(control, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control));
  if (!r) r = DefWindowProc(control, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(r);
}

inline HFONT FontOrDefault(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

inline int FontHeight(HFONT font) {
  Lock lock(Mutex());
  return ResolveFont(font)->metrics.height;
}

inline RECT ClientOf(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// Painting a control outside of WM_PAINT (a state change) goes through the normal invalidation.
inline void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, 1); }

// A control that keeps the font it was given.
struct FontedState : ControlState {
  HFONT font = nullptr;
};

// The painting every drawn control does alike, as entries of its message table: the whole control is drawn in
// WM_PAINT (so no separate erase), and again when it is enabled or disabled.
inline LRESULT OnEraseInPaint(HWND, UINT, WPARAM, LPARAM) { return 1; }
inline LRESULT OnEnableRepaint(HWND hwnd, UINT, WPARAM, LPARAM) {
  Repaint(hwnd);
  return 0;
}
inline void PaintWhole(HWND hwnd, void (*painter)(HWND, HDC)) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  painter(hwnd, hdc);
  EndPaint(hwnd, &ps);
}
template <void (*painter)(HWND, HDC)>
LRESULT OnPaintWhole(HWND hwnd, UINT, WPARAM, LPARAM) {
  PaintWhole(hwnd, painter);
  return 0;
}

// The same for a procedure written as a switch. True when the message was one of these.
inline bool PaintMessages(HWND hwnd, UINT msg, LRESULT& result, void (*painter)(HWND, HDC)) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = OnEraseInPaint(hwnd, msg, 0, 0);
      return true;
    case WM_ENABLE:
      result = OnEnableRepaint(hwnd, msg, 0, 0);
      return true;
    case WM_PAINT:
      PaintWhole(hwnd, painter);
      result = 0;
      return true;
    default:
      return false;
  }
}

// WM_SETFONT and WM_GETFONT for a control whose state keeps its font, as table entries.
template <class State>
LRESULT OnSetKeptFont(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  if (State* s = StateOf<State>(hwnd)) s->font = reinterpret_cast<HFONT>(wParam);
  if (lParam) Repaint(hwnd);
  return 0;
}
template <class State>
LRESULT OnGetKeptFont(HWND hwnd, UINT, WPARAM, LPARAM) {
  State* s = StateOf<State>(hwnd);
  return s ? reinterpret_cast<LRESULT>(s->font) : 0;
}

// The same for a procedure written as a switch.
template <class State>
bool FontMessages(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_SETFONT) {
    result = OnSetKeptFont<State>(hwnd, msg, wParam, lParam);
    return true;
  }
  if (msg == WM_GETFONT) {
    result = OnGetKeptFont<State>(hwnd, msg, wParam, lParam);
    return true;
  }
  return false;
}

// WM_GETTEXT's answer from a control's own text: as much as the buffer of `size` characters holds with its
// terminator; the count copied.
inline LRESULT CopyTextOut(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return LRESULT(n);
}

// The position a scroll request asks for along either axis, from the position now, a line's and a page's step and
// the far end (the caller clamps it); nothing for a request the control does not know.
inline std::optional<int> ScrollTarget(WPARAM request, int at, int line, int page, int end) {
  switch (LOWORD(request)) {
    case SB_LINEUP: return at - line;
    case SB_LINEDOWN: return at + line;
    case SB_PAGEUP: return at - page;
    case SB_PAGEDOWN: return at + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return int(HIWORD(request));
    case SB_TOP: return 0;
    case SB_BOTTOM: return end;
    default: return std::nullopt;
  }
}

// A control's window procedure as a table: each message it answers has a handler of its own, named after what it
// does; every other message goes to DefWindowProc. Lookup is a scan, which for the few dozen messages of a control
// costs less than the message's own work.
using MessageHandler = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
struct MessageEntry {
  UINT msg;
  MessageHandler handler;
};
template <std::size_t N>
LRESULT DispatchMessageTable(const MessageEntry (&table)[N], HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  for (const MessageEntry& entry : table) {
    if (entry.msg == msg) return entry.handler(hwnd, msg, wParam, lParam);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass();
void RegisterMessageBoxClass();
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT HeaderProc(HWND, UINT, WPARAM, LPARAM);

int HeaderPreferredHeight(HWND header);

// Header items (the list view keeps its columns in its header).
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_INSERTITEM = HDM_FIRST + 10;

}  // namespace gui::core
