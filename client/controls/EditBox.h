// The client's single-line edit box: tells its parent when it takes the focus or is tapped (so the parent shows the
// on-screen keyboard for it) and carries out the keyboard's command keys.
#pragma once

#include <string>

#include "platform/gui/WindowImpl.h"

class CEditBox : public gui::WindowImpl {
 public:
  // Style 0x50810000: child, visible, border, tab stop, one left-aligned line.
  CEditBox(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, int fontHeight, int fontWeight);
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CEditBox() override;

  // Removes the selection or the character before the caret (all: the whole text) and takes the focus.
  void DeleteBack(bool all);
  void CaretLeft();
  void CaretRight();
  void SetText(const std::u16string& text);
  std::u16string Text() const;

 private:
  void OnKeyboardCommand(gui::WPARAM code);
  void PlaceCaret(int position);

  gui::HWND parent_ = nullptr;
  gui::UINT id_ = 0;
  gui::HFONT font_ = nullptr;
};
