// Pop-up menus as windows the system draws, with their own modal loop, and the recorded notification area.
#include "platform/gui/Menus.h"

#include <algorithm>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

// One appended entry, kept in append order so its index is its position; flags are tested for
// MF_SEPARATOR, MF_GRAYED and MF_DISABLED.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
};

// Menus are keyed by the numeric handle value; icons are keyed by window and id.
struct MenuState {
  std::unordered_map<std::uintptr_t, std::vector<MenuItem>> menus;
  std::vector<NotificationIcon> icons;
  bool registered = false;
};

// One shared instance for the whole process; the public functions below take Mutex() before
// touching it.
MenuState& M() {
  static MenuState state;
  return state;
}

// Returns null for an unknown or destroyed handle; the pointer is only usable while the caller
// holds the lock and the map is unchanged.
std::vector<MenuItem>* Items(HMENU menu) {
  auto it = M().menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == M().menus.end() ? nullptr : &it->second;
}

// Per-window popup state: hot is -1 when no row is highlighted, done ends the loop in
// TrackPopupMenu, and chosen stays 0 when nothing was picked.
struct PopupState : ControlState {
  std::vector<MenuItem> items;
  int hot = -1;
  bool done = false;
  UINT_PTR chosen = 0;
};

// Separators are 7 pixels tall and text rows are font height plus 8, so a 16-pixel font gives
// 24-pixel rows.
int ItemHeight(const MenuItem& item, int fontHeight) {
  return (item.flags & MF_SEPARATOR) ? 7 : fontHeight + 8;
}

// Walks the rows from the top, summing heights; with a 16-pixel font and rows text, separator,
// text, y=28 falls in 24..30 and gives index 1, while y past the last row gives -1.
int ItemAt(PopupState* s, int y, int fontHeight) {
  int top = 0;
  for (std::size_t i = 0; i < s->items.size(); ++i) {
    int h = ItemHeight(s->items[i], fontHeight);
    if (y >= top && y < top + h) return int(i);
    top += h;
  }
  return -1;
}

bool Selectable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Takes Mutex() itself, so callers here use it outside their own locked blocks.
HFONT MenuFont() {
  Lock lock(Mutex());
  return SystemFont(-SystemFontHeight(), FW_NORMAL);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // Returning 1 lets window creation go on; StateOf is called here at creation, before any
      // later message reads the window's PopupState.
      StateOf<PopupState>(hwnd);
      return 1;
    case WM_MOUSEACTIVATE:
      // Clicking the popup leaves the owner window active, matching WS_EX_NOACTIVATE.
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
      auto* s = StateOf<PopupState>(hwnd);
      if (!s) return 0;
      int hot = ItemAt(s, GET_Y_LPARAM(lParam), FontHeight(MenuFont()));
      // Separators and disabled rows are never highlighted, and the window repaints only when the
      // highlighted row changes.
      if (hot >= 0 && !Selectable(s->items[std::size_t(hot)])) hot = -1;
      if (hot != s->hot) {
        s->hot = hot;
        Repaint(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      auto* s = StateOf<PopupState>(hwnd);
      if (!s) return 0;
      int index = ItemAt(s, GET_Y_LPARAM(lParam), FontHeight(MenuFont()));
      // A release over a separator, a disabled row or empty space is ignored and the menu stays
      // open.
      if (index < 0 || !Selectable(s->items[std::size_t(index)])) return 0;
      s->chosen = s->items[std::size_t(index)].id;
      s->done = true;
      // Posting WM_NULL wakes the GetMessage wait in TrackPopupMenu so it sees done at once.
      PostMessage(hwnd, WM_NULL, 0, 0);
      return 0;
    }
    case WM_CANCELMODE: {
      if (auto* s = StateOf<PopupState>(hwnd)) s->done = true;
      PostMessage(hwnd, WM_NULL, 0, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      auto* s = StateOf<PopupState>(hwnd);
      // Escape closes with chosen still 0; the loop checks done right after this dispatch returns.
      if (s && wParam == VK_ESCAPE) s->done = true;
      return 0;
    }
    case WM_ERASEBKGND:
      // The whole client area is filled in WM_PAINT, so skipping the erase avoids a flash.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      auto* s = StateOf<PopupState>(hwnd);
      RECT client = ClientOf(hwnd);
      FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
      HGDIOBJ old = SelectObject(hdc, MenuFont());
      int fontHeight = FontHeight(MenuFont());
      SetBkMode(hdc, TRANSPARENT);
      int top = 0;
      for (std::size_t i = 0; s && i < s->items.size(); ++i) {
        const MenuItem& item = s->items[i];
        int h = ItemHeight(item, fontHeight);
        RECT r{0, top, client.right, top + h};
        top += h;
        if (item.flags & MF_SEPARATOR) {
          RECT line{4, r.top + 3, r.right - 4, r.top + 4};
          FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
          continue;
        }
        bool hot = int(i) == s->hot;
        if (hot) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(!Selectable(item) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        // The 18-pixel left indent matches part of the 34 pixels added to text width in
        // TrackPopupMenu.
        RECT text{r.left + 18, r.top, r.right - 8, r.bottom};
        DrawText(hdc, item.text.c_str(), int(item.text.size()), &text, DT_SINGLELINE | DT_VCENTER);
      }
      SelectObject(hdc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Registers the popup class only when FindClass doesn't already know it; the check runs under
// Mutex() and registration after the lock is released.
void EnsurePopupClass() {
  Lock lock(Mutex());
  if (FindClass(WC_POPUPMENU)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = WC_POPUPMENU;
  lock.unlock();
  RegisterClass(wc);
}

}  // namespace

// Afterwards every earlier menu handle is unknown, so calls on it fail.
void ResetMenus() {
  M().menus.clear();
  M().icons.clear();
}

}  // namespace gui::core

namespace gui {

using namespace core;

// The handle is a fresh value from NewHandleValue used as the map key, starting with no items.
HMENU CreatePopupMenu() {
  Lock lock(Mutex());
  auto handle = NewHandleValue();
  M().menus[handle] = {};
  return reinterpret_cast<HMENU>(handle);
}

// Returns 0 for an unknown handle; a null text is stored as an empty string.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  Lock lock(Mutex());
  auto* items = Items(menu);
  if (!items) return 0;
  items->push_back(MenuItem{flags, id, text ? std::u16string(text) : std::u16string()});
  return 1;
}

BOOL DestroyMenu(HMENU menu) {
  Lock lock(Mutex());
  return M().menus.erase(reinterpret_cast<std::uintptr_t>(menu)) ? 1 : 0;
}

int GetMenuItemCount(HMENU menu) {
  Lock lock(Mutex());
  auto* items = Items(menu);
  return items ? int(items->size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Lock lock(Mutex());
  auto* items = Items(menu);
  if (!items || position < 0 || position >= int(items->size())) return UINT(-1);
  return UINT((*items)[std::size_t(position)].id);
}

std::u16string MenuItemText(HMENU menu, int position) {
  Lock lock(Mutex());
  auto* items = Items(menu);
  if (!items || position < 0 || position >= int(items->size())) return {};
  return (*items)[std::size_t(position)].text;
}

// Targets an item by position with MF_BYPOSITION, otherwise by id, where the last matching item
// wins; only the grayed and disabled bits change, and the old ones are returned, so an item with
// MF_GRAYED passed flags 0 returns MF_GRAYED and becomes selectable.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Lock lock(Mutex());
  auto* items = Items(menu);
  if (!items) return UINT(-1);
  MenuItem* target = nullptr;
  if (flags & MF_BYPOSITION) {
    if (item < items->size()) target = &(*items)[item];
  } else {
    for (auto& i : *items) {
      if (i.id == item) target = &i;
    }
  }
  if (!target) return UINT(-1);
  UINT old = target->flags & (MF_GRAYED | MF_DISABLED);
  target->flags = (target->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Copies the items under the lock, so the menu can be changed or destroyed while the popup is
// open, then measures, places and shows a window and runs its own message loop until a row is
// chosen or the menu is cancelled.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  std::vector<MenuItem> items;
  {
    Lock lock(Mutex());
    auto* found = Items(menu);
    if (!found || found->empty()) return 0;
    items = *found;
  }
  EnsurePopupClass();
  HDC hdc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, MenuFont());
  // Width is at least 80, else the widest text plus 34: a 100-pixel label gives 134, then 136 with
  // the border.
  int width = 80;
  int height = 0;
  int fontHeight = FontHeight(MenuFont());
  for (const MenuItem& item : items) {
    SIZE size;
    GetTextExtentPoint32(hdc, item.text.c_str(), int(item.text.size()), &size);
    width = std::max<int>(width, size.cx + 34);
    height += ItemHeight(item, fontHeight);
  }
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  width += 2;
  height += 2;
  if (flags & TPM_RIGHTALIGN) x -= width;
  if (flags & TPM_BOTTOMALIGN) y -= height;
  // The max keeps the upper bound at least 0 when the menu is wider than the screen; on a
  // 1024-pixel screen a 136-wide menu at x=1000 moves to 888.
  x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
  HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_POPUPMENU, u"", WS_POPUP | WS_BORDER, x, y, width,
                              height, owner, nullptr, nullptr, nullptr);
  if (!popup) return 0;
  if (auto* s = StateOf<PopupState>(popup)) s->items = items;
  ShowWindow(popup, SW_SHOWNA);
  // The previous popup is restored afterwards, so a menu opened while another is tracked hands
  // back correctly.
  HWND previousPopup = OpenPopup();
  SetOpenPopup(popup);
  MSG msg;
  bool quit = false;
  while (true) {
    auto* s = StateOf<PopupState>(popup);
    if (!s || s->done) break;
    // A WM_QUIT ends the loop and is posted again after cleanup, with its exit code, so the outer
    // loop also stops.
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  UINT_PTR chosen = 0;
  if (auto* s = StateOf<PopupState>(popup)) chosen = s->chosen;
  SetOpenPopup(previousPopup);
  DestroyWindow(popup);
  if (quit) PostQuitMessage(int(msg.wParam));
  // With TPM_RETURNCMD the chosen id, or 0, is returned and no WM_COMMAND is sent.
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(int(chosen), 0), 0);
  return chosen ? 1 : 0;
}

// NIM_ADD fails on an existing window and id pair, then falls through to apply the uFlags fields
// like NIM_MODIFY; NIM_MODIFY and NIM_DELETE fail when the pair is unknown.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
  if (!data) return 0;
  Lock lock(Mutex());
  auto& icons = M().icons;
  auto it = std::find_if(icons.begin(), icons.end(),
                         [&](const NotificationIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
  switch (message) {
    case NIM_ADD:
      if (it != icons.end()) return 0;
      icons.push_back(NotificationIcon{data->hWnd, data->uID, 0, nullptr, {}});
      // The iterator is taken again because push_back can move the elements.
      it = icons.end() - 1;
      [[fallthrough]];
    case NIM_MODIFY:
      if (it == icons.end()) return 0;
      if (data->uFlags & NIF_MESSAGE) it->callbackMessage = data->uCallbackMessage;
      if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
      if (data->uFlags & NIF_TIP) {
        std::u16string tip;
        // Copies the tip up to its first zero, or the whole array if it has none.
        for (WCHAR c : data->szTip) {
          if (!c) break;
          tip.push_back(c);
        }
        it->tip = tip;
      }
      return 1;
    case NIM_DELETE:
      if (it == icons.end()) return 0;
      icons.erase(it);
      return 1;
    default:
      return 0;
  }
}

std::vector<NotificationIcon> NotificationIcons() {
  Lock lock(Mutex());
  return M().icons;
}

// Returns 0 for an unknown icon and 1 without posting when no callback message is set; otherwise
// it posts the callback with the id in wParam and the pointer message in lParam, outside the lock.
BOOL ClickNotificationIcon(HWND hwnd, UINT id, UINT pointerMessage) {
  UINT callback = 0;
  {
    Lock lock(Mutex());
    auto& icons = M().icons;
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const NotificationIcon& i) { return i.hwnd == hwnd && i.id == id; });
    if (it == icons.end()) return 0;
    callback = it->callbackMessage;
  }
  if (!callback) return 1;
  return PostMessage(hwnd, callback, id, LPARAM(pointerMessage));
}

// Both arguments are ignored; each call returns a new handle value.
HICON LoadIcon(HINSTANCE, UINT) { return reinterpret_cast<HICON>(NewHandleValue()); }

}  // namespace gui
