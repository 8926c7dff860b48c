// Inside the standard controls: their state, and the small things every control does (fonts, colours, telling the
// parent). Not for programs.
#pragma once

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
