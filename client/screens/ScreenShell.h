// What every full-screen dialog of the handheld shares: the window that gets the device's keys, the keyboard hook
// and hot keys that deliver them, covering the screen, and message boxes after which a screen takes the keys back.
#pragma once

#include <string_view>

#include "platform/gui/Gui.h"
#include "platform/gui/WindowImpl.h"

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
// Hides the task bar and the input-panel button for an activated screen (WM_ACTIVATE other than inactive).
void HideTaskBarOnActivate(gui::HWND hwnd, gui::WPARAM activateState);
// Clears the clipping of children (style bit 0x02000000), which the screens paint over themselves.
void ClearClipChildren(gui::HWND hwnd);
// Fills the client area white (the screens' background).
void EraseWhite(gui::HWND hwnd, gui::HDC hdc);
// The answer to a label's, check box's or radio button's colour request: black on the screens' white.
gui::LRESULT WhiteControlColour(gui::HDC hdc);
// What every screen answers alike: its background erased white and its labels white. True when handled.
bool HandleWhiteScreen(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LRESULT& result);

// A message box owned by a screen; afterwards the screen is the key target again and back in front, full screen.
int ScreenMessageBox(gui::HWND screen, std::u16string_view text, std::u16string_view title, gui::UINT type);
// The same with a message index as text and one as title (GetString).
int ScreenMessage(gui::HWND screen, int textIndex, int titleIndex, gui::UINT type);

// Box titles (message indexes).
inline constexpr int kTitleError = 86;    // "Error"
inline constexpr int kTitleMessage = 87;  // "Message"
inline constexpr int kTitleErrorMark = 138;  // "Error!"

// The full-screen dialog every screen is. Its window procedure is this one dispatch: the screen is erased white, its
// labels are black on white, and each message a screen acts on goes to a handler of its own name, which a screen
// overrides for what it does differently. A handler that answers bool says whether the screen took the message;
// one that takes it not answers the dialog's default.
class CScreenShell : public gui::DialogImpl {
 public:
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) final;

 protected:
  // `reflectNotifications`: the screen's owner-drawn lists and buttons draw themselves, so the notifications and
  // owner-draw requests the screen does not take itself go back to the control that sent them.
  explicit CScreenShell(bool reflectNotifications = false) : m_bReflectNotifications(reflectNotifications) {}

  virtual void OnInitDialog() {}
  virtual bool OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) = 0;
  virtual void OnTimer(gui::UINT_PTR) {}
  // By default an activated screen hides the task bar and the input-panel button.
  virtual void OnActivate(gui::WPARAM state);
  virtual bool OnPaint() { return false; }
  virtual void OnDestroy() {}
  virtual bool OnClose() { return false; }
  virtual bool OnDrawItem(const gui::DRAWITEMSTRUCT*) { return false; }
  virtual bool OnLButtonDown(gui::WPARAM, gui::LPARAM) { return false; }
  virtual bool OnLButtonUp(gui::WPARAM, gui::LPARAM) { return false; }
  virtual bool OnKeyDown(gui::UINT) { return false; }
  virtual bool OnKeyUp(gui::UINT) { return false; }
  virtual bool OnSetFocus(gui::WPARAM) { return false; }
  // The brush a label is painted on; 0 leaves the label to the dialog's default. Black on white by default.
  virtual gui::LRESULT OnStaticColour(gui::HDC hdc, gui::HWND label);
  // The messages of the screen's own (a list's selection, the keyboard's keys).
  virtual bool OnScreenMessage(gui::UINT, gui::WPARAM, gui::LPARAM, gui::LRESULT&) { return false; }

 private:
  bool ReflectedOrUnhandled(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result);
  bool m_bReflectNotifications;
};
