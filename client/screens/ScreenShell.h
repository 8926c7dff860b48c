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
// one it does not take gets the dialog's default.
class CScreenShell : public gui::DialogImpl {
 public:
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) final;

 protected:
  // Which notifications go back to the control that sent them, for the lists and buttons that draw themselves.
  enum Reflect : unsigned { kReflectNone = 0, kReflectDrawItem = 1, kReflectMeasureItem = 2, kReflectNotify = 4 };
  explicit CScreenShell(unsigned reflected = kReflectNone) : m_Reflected(reflected) {}

  virtual void OnInitDialog() {}
  virtual void OnCommand(gui::WORD /*id*/, gui::WORD /*code*/, gui::LPARAM /*control*/) {}
  // A screen that leaves some commands to the dialog's default overrides this one instead of OnCommand.
  virtual bool TakeCommand(gui::WORD id, gui::WORD code, gui::LPARAM control);
  virtual void OnTimer(gui::UINT_PTR /*id*/) {}
  // By default an activated screen hides the task bar and the input-panel button.
  virtual void OnActivate(gui::WPARAM state);
  // By default nothing is drawn over the white background.
  virtual void OnPaint();
  virtual void OnDestroy() {}
  virtual bool OnClose() { return false; }
  // Items of owner-drawn controls that are not reflected back to them.
  virtual void OnDrawItem(gui::DRAWITEMSTRUCT* /*item*/) {}
  virtual void OnLButtonDown(gui::WPARAM /*wParam*/, gui::LPARAM /*lParam*/) {}
  virtual void OnLButtonUp(gui::WPARAM /*wParam*/, gui::LPARAM /*lParam*/) {}
  virtual bool OnKeyDown(gui::UINT /*key*/) { return false; }
  virtual bool OnKeyUp(gui::UINT /*key*/) { return false; }
  virtual bool OnSetFocus(gui::WPARAM /*wParam*/) { return false; }
  // The brush a label is painted on; 0 leaves the label to the dialog's default. Black on white by default.
  virtual gui::LRESULT OnStaticColour(gui::HDC hdc, gui::HWND label);
  // The messages of the screen's own (a list's selection, the keyboard's keys).
  virtual bool OnScreenMessage(gui::UINT /*msg*/, gui::WPARAM, gui::LPARAM, gui::LRESULT& /*result*/) { return false; }

 private:
  bool Reflected(unsigned kind, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result);
  unsigned m_Reflected;
};
