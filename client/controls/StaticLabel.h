// A static text label of a screen: a STATIC child with the client's Arial font.
#pragma once

#include "platform/gui/Gui.h"

class CStaticLabel {
 public:
  // Style is added to child and visible; a font height of 0 keeps the system's font.
  CStaticLabel(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, gui::DWORD style,
               int fontHeight, int fontWeight);
  virtual ~CStaticLabel();
  CStaticLabel(const CStaticLabel&) = delete;
  CStaticLabel& operator=(const CStaticLabel&) = delete;

  gui::HWND hwnd = nullptr;

 private:
  gui::HFONT font_ = nullptr;  // deleted with the label, once its window is gone
};
