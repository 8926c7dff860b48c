// Input: virtual keys, the low-level keyboard hook, posted keyboard characters, key state, hot keys and the
// device shell's full-screen and task-bar calls, and the entry points through which back ends and tests inject
// taps and keys.
#pragma once

#include <string>

#include "platform/gui/Types.h"

namespace gui {

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;

// Key state: the high bit set (a negative number) while the key is down; bit 0 toggles (caps lock).
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);

// The low-level keyboard hook sees every key before it becomes a message; an answer other than 0 consumes it.
constexpr int HC_ACTION = 0;
constexpr DWORD LLKHF_UP = 0x80;
struct KBDLLHOOKSTRUCT {
  DWORD vkCode = 0;
  DWORD scanCode = 0;
  DWORD flags = 0;
  DWORD time = 0;
  UINT_PTR dwExtraInfo = 0;
};
using HOOKPROC = LRESULT (*)(int code, WPARAM message, LPARAM data);
constexpr int WH_KEYBOARD_LL = 20;
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM message, LPARAM data);

// Posts characters to the window with the keyboard focus (target null or HWND_BROADCAST), or to the target,
// as WM_CHAR messages, the way a soft keyboard types. keyStateFlags and shiftStates are accepted as the device
// takes them.
BOOL PostKeybdMessage(HWND target, UINT vk, UINT keyStateFlags, UINT count, const UINT* shiftStates,
                      const UINT* characters);

// Hot keys and the device shell: recorded, no effect.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
BOOL UnregisterFunc1(UINT modifiers, UINT vk);
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;
BOOL SHFullScreen(HWND hwnd, DWORD state);
BOOL ShowTaskBar(BOOL show);
BOOL MessageBeep(UINT type);

// Injection, used by the back ends and by tests. Coordinates are screen coordinates. A key injected with
// translate false gets no character from TranslateMessage (the back end sends the character itself).
enum class PointerButton { Left, Right };
void InjectPointerDown(int x, int y, PointerButton button = PointerButton::Left);
void InjectPointerUp(int x, int y, PointerButton button = PointerButton::Left);
void InjectPointerMove(int x, int y);
void InjectKey(UINT vk, bool down, bool translate = true);
void InjectCharacter(char16_t ch);
POINT GetCursorPos();

}  // namespace gui
