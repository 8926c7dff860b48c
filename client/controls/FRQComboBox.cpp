// Drop-down lists and radio buttons with the client's font.
#include "client/controls/FRQComboBox.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr DWORD kComboStyle = 0x50A10003;  // child, visible, border, vertical scroll, tab stop, drop-down list
constexpr DWORD kRadioStyle = 0x50000009;  // child, visible, automatic radio button

}  // namespace

HFONT CreateFontedControl(WindowImpl& control, SuperclassInfo& cls, HWND parent, UINT id, int left, int top,
                          int width, int height, DWORD style, int fontHeight, int fontWeight) {
  control.Create(cls, parent, RECT{left, top, left + width, top + height}, u"", style, 0, id);
  if (!control.hwnd) return nullptr;
  // Writes the given id into the window's ID slot after creation, so the parent finds the control
  // by that id.
  SetWindowLongPtr(control.hwnd, GWL_ID, LONG_PTR(id));
  return SetControlFont(control.hwnd, fontHeight, fontWeight);
}

// Safe to run after the parent has already destroyed the window: IsWindow skips that step. The
// window goes first so it never paints with a deleted font.
void DestroyFontedControl(WindowImpl& control, HFONT font) {
  if (IsWindow(control.hwnd)) DestroyWindow(control.hwnd);
  if (font) DeleteObject(font);
}

CFRQComboBox::CFRQComboBox(HWND parent, UINT id, int left, int top, int width, int height, int fontHeight,
                           int fontWeight) {
  // font_ stays null when the window could not be made.
  font_ = CreateFontedControl(*this, g_wcFRQComboBox, parent, id, left, top, width, height, kComboStyle, fontHeight,
                              fontWeight);
}

CFRQComboBox::~CFRQComboBox() { DestroyFontedControl(*this, font_); }

CFRQRadioButton::CFRQRadioButton(HWND parent, UINT id, int left, int top, int width, int height, int fontHeight,
                                 int fontWeight) {
  font_ = CreateFontedControl(*this, g_wcFRQRadioButton, parent, id, left, top, width, height, kRadioStyle,
                              fontHeight, fontWeight);
}

CFRQRadioButton::~CFRQRadioButton() { DestroyFontedControl(*this, font_); }
