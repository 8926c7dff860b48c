// The dialog shell: the one window procedure of the handheld's screens and of the dialogs shown over them, which
// hands each message to a handler of its own name.
#pragma once

#include "platform/gui/Gui.h"
#include "platform/gui/WindowImpl.h"

// Hides the task bar and the input-panel button for an activated screen (WM_ACTIVATE other than inactive).
void HideTaskBarOnActivate(gui::HWND hwnd, gui::WPARAM activateState);
// Fills the client area white (the screens' background).
void EraseWhite(gui::HWND hwnd, gui::HDC hdc);
// The answer to a label's, check box's or radio button's colour request: black on the screens' white.
gui::LRESULT WhiteControlColour(gui::HDC hdc);

// The dialog every screen of the handheld is, and the dialogs over them (the on-screen keyboard, the text input).
// Its window procedure is this one dispatch: the dialog is erased white, its labels are black on white, and each
// message a dialog acts on goes to a handler of its own name, which a dialog overrides for what it does differently.
// A handler that answers bool says whether the dialog took the message; one it does not take gets the dialog's
// default.
class CDialogShell : public gui::DialogImpl {
 public:
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) final;

 protected:
  // Which notifications go back to the control that sent them, for the lists and buttons that draw themselves.
  enum Reflect : unsigned { kReflectNone = 0, kReflectDrawItem = 1, kReflectMeasureItem = 2, kReflectNotify = 4 };
  explicit CDialogShell(unsigned reflected = kReflectNone) : m_Reflected(reflected) {}

  // A dialog that never takes the focus (the on-screen keyboard, which types into another window's edit) says no:
  // no control of it gets the focus when it is made, and its activation restores none.
  virtual bool TakesFocus() const { return true; }

  virtual void OnInitDialog() {}
  virtual void OnCommand(gui::WORD /*id*/, gui::WORD /*code*/, gui::LPARAM /*control*/) {}
  // A screen that leaves some commands to the dialog's default overrides this one instead of OnCommand.
  virtual bool TakeCommand(gui::WORD id, gui::WORD code, gui::LPARAM control);
  virtual void OnTimer(gui::UINT_PTR /*id*/) {}
  // By default an activated screen hides the task bar and the input-panel button.
  virtual void OnActivate(gui::WPARAM state);
  // By default the background is white; a dialog that leaves it to the dialog's default answers false.
  virtual bool OnEraseBackground(gui::HDC hdc);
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
