// The client's drop-down list and radio button: system controls with the client's font.
#pragma once

#include "platform/gui/WindowImpl.h"

// A drop-down list (style 0x50A10003); the owner adds items with the ordinary combo-box messages.
class CFRQComboBox : public gui::WindowImpl {
 public:
  CFRQComboBox(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, int fontHeight,
               int fontWeight);
  gui::BOOL ProcessWindowMessage(gui::HWND, gui::UINT, gui::WPARAM, gui::LPARAM, gui::LRESULT&, gui::DWORD) override {
    return 0;
  }
  ~CFRQComboBox() override;

 private:
  gui::HFONT font_ = nullptr;
};

// An automatic radio button (style 0x50000009).
class CFRQRadioButton : public gui::WindowImpl {
 public:
  CFRQRadioButton(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, int fontHeight,
                  int fontWeight);
  gui::BOOL ProcessWindowMessage(gui::HWND, gui::UINT, gui::WPARAM, gui::LPARAM, gui::LRESULT&, gui::DWORD) override {
    return 0;
  }
  ~CFRQRadioButton() override;

 private:
  gui::HFONT font_ = nullptr;
};

// Creates a control of one of the client's classes and gives it the client's font; answers the font (or null).
gui::HFONT CreateFontedControl(gui::WindowImpl& control, gui::SuperclassInfo& cls, gui::HWND parent, gui::UINT id,
                               int left, int top, int width, int height, gui::DWORD style, int fontHeight,
                               int fontWeight);
// Destroys a control's window (when it still exists) and then the font it was given.
void DestroyFontedControl(gui::WindowImpl& control, gui::HFONT font);
