// Window styles, show commands, position flags and the indexes of window longs.
#pragma once

#include "platform/gui/Types.h"

namespace gui {

// Style bits are combined with OR. Overlapped is the absence of WS_POPUP and WS_CHILD, not a bit
// of its own.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000), so testing for a caption must
// compare both bits, not test for either one.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// These two share their bits with WS_GROUP and WS_TABSTOP, so a style word cannot tell a minimise
// box from a group start by the bit alone.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The combined value is 0x00CF0000: caption, system menu, sizing frame and both boxes.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended styles form a separate word, read and written through GWL_EXSTYLE. The static control
// sets WS_EX_STATICEDGE there for SS_SUNKEN.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Dialog template styles.
constexpr DWORD DS_SETFONT = 0x40;
// Dialog template styles are single bits and combine with the window style bits of the same
// template.
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_CENTER = 0x0800;

// This is the lowest int, -2147483648, so it can be told apart from ordinary coordinates and
// sizes.
constexpr int CW_USEDEFAULT = int(0x80000000);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
// SW_NORMAL and SW_MAXIMIZE are aliases with the same numbers as SW_SHOWNORMAL and
// SW_SHOWMAXIMIZED. These are commands, not bits, so they are never combined.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
// SetWindowPos flags are bits and combine. For example, SWP_NOSIZE | SWP_NOMOVE changes only the
// z-order or visibility.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// These are pseudo handles for the insert-after argument of SetWindowPos: null means the top, and
// 1, -1 and -2 are small integers, not windows.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t(-2));
// Pseudo window that addresses every top-level window (and, for posted keys, the focus).
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(std::intptr_t(0xFFFF));

// Window longs.
constexpr int GWL_WNDPROC = -4;
// The P forms have the same indexes as their plain names, so either spelling reaches the same
// window long.
constexpr int GWLP_WNDPROC = -4;
// The indexes are negative, which keeps them apart from the zero and positive offsets of a
// window's extra data.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GWLP_USERDATA = -21;
// Dialog longs.
constexpr int DWL_MSGRESULT = 0;
// These are offsets into a dialog's extra data, spaced four bytes apart.
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
// GetWindow relations are plain numbers, one relation per call.
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// GetAncestor with GA_ROOT climbs to the top-level window. The image and pixel functions use it to
// find the surface that holds a child.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

// RedrawWindow.
constexpr UINT RDW_INVALIDATE = 0x0001;
// RedrawWindow flags are bits and combine. The pairs invalidate/validate, internal paint/no
// internal paint and erase/no erase are opposite requests.
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;

}  // namespace gui
