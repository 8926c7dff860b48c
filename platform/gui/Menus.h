// Pop-up menus drawn by the window system, and the notification area's icons (recorded; a test or the back end
// plays the user's clicks on them).
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Types.h"

namespace gui {

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL DestroyMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
std::u16string MenuItemText(HMENU menu, int position);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Shows the menu at a screen point and waits (a modal loop) until an item is chosen or the menu is dismissed. The
// chosen item is posted to the owner as WM_COMMAND, or answered with TPM_RETURNCMD (0 when dismissed).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);
inline constexpr const char16_t* WC_POPUPMENU = u"#32768";

// Notification area.
constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize = 88;
  HWND hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;
  WCHAR szTip[64] = {};
};

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

struct NotificationIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  HICON icon = nullptr;
  std::u16string tip;
};
std::vector<NotificationIcon> NotificationIcons();
// Plays a pointer event on an icon as the shell reports it: the callback message with the icon's identifier as
// first parameter and the pointer message (WM_LBUTTONDBLCLK, WM_RBUTTONUP, ...) as second. False: no such icon.
BOOL ClickNotificationIcon(HWND hwnd, UINT id, UINT pointerMessage);

// Icons are only handles here: the notification area records them.
HICON LoadIcon(HINSTANCE instance, UINT id);

}  // namespace gui
