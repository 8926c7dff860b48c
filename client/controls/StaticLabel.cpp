// Static text labels.
#include "client/controls/StaticLabel.h"

#include "client/controls/ControlHelpers.h"

using namespace gui;

CStaticLabel::CStaticLabel(HWND parent, UINT id, int left, int top, int width, int height, DWORD style,
                           int fontHeight, int fontWeight) {
  CChildWindow child;
  const RECT rect{left, top, left + width, top + height};
  hwnd = child.Create(WC_STATIC, parent, &rect, u"", style | WS_CHILD | WS_VISIBLE, 0, id);
  font_ = SetControlFont(hwnd, fontHeight, fontWeight);
}

CStaticLabel::~CStaticLabel() {
  // Setting a null font puts the control back on the system font before the label's own font is
  // deleted, so the window never holds a deleted handle.
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_SETFONT, 0, 0);
  if (font_) DeleteObject(font_);
}
