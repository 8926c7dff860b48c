// What every full-screen dialog of the handheld shares: the window that gets the device's keys, the keyboard hook
// and hot keys that deliver them, covering the screen, and message boxes after which a screen takes the keys back.
#pragma once

#include <string_view>

#include "client/controls/DialogShell.h"
#include "platform/gui/Gui.h"

// The window to which the keyboard hook sends the device's keys; every screen sets itself when it becomes active.
void SetKeyTargetWindow(gui::HWND hwnd);
gui::HWND GetKeyTargetWindow();

// The low-level keyboard hook: consumes every key event and posts each key release to the key target window as a
// key release, F6 and F7 (the page rocker) as key presses.
gui::LRESULT KeyboardHookProc(int code, gui::WPARAM message, gui::LPARAM data);
// Installs the hook once; RemoveKeyboardHook takes it away (at the end of the program).
void InstallKeyboardHook();
void RemoveKeyboardHook();
// Frees the application keys 193 to 207 from the system and makes them hot keys of the window, and lets the
// device's start button (registry key SOFTWARE\Microsoft\Shell\Keys\40C3, when it exists) start the program.
void RegisterHardwareKeys(gui::HWND hwnd);

// The program's own path on the device, which the start button runs.
inline constexpr const char* kProgramDevicePath = "\\Telvra\\FerranoQL7.exe";

// Brings the screen to the foreground, on top of the program's windows, covering the whole screen.
void ShowFullScreen(gui::HWND hwnd);
// Clears the clipping of children (style bit 0x02000000), which the screens paint over themselves.
void ClearClipChildren(gui::HWND hwnd);

// A message box owned by a screen; afterwards the screen is the key target again and back in front, full screen.
int ScreenMessageBox(gui::HWND screen, std::u16string_view text, std::u16string_view title, gui::UINT type);
// The same with a message index as text and one as title (GetString).
int ScreenMessage(gui::HWND screen, int textIndex, int titleIndex, gui::UINT type);

// Box titles (message indexes).
inline constexpr int kTitleError = 86;    // "Error"
inline constexpr int kTitleMessage = 87;  // "Message"
inline constexpr int kTitleErrorMark = 138;  // "Error!"

// The full-screen dialog every screen is: the dialog shell.
using CScreenShell = CDialogShell;
