// Labels: static text sized to what it says.
#include "platform/forms/Label.h"

namespace forms {

using namespace gui;

Label::Label(Control* parent, int left, int top, const std::string& caption) : Control(parent) {
  // The 10 x 10 size is only a start: FitToText replaces it once the handle exists and its text
  // can be measured.
  CreateHandle(WC_STATIC, Utf8ToWide(caption), WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, left, top, 10, 10);
  FitToText();
}

void Label::SetCaption(const std::string& caption) {
  SetText(caption);
  FitToText();
}

void Label::FitToText() {
  std::u16string text = WindowText(Handle());
  HDC dc = GetDC(Handle());
  // Measures the window's own text in the label's font, or the default font when none is set, then
  // keeps the position and sets width and height to the text's extent.
  HGDIOBJ old = SelectObject(dc, Font() ? Font() : DefaultFont());
  SIZE size;
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  RECT r = Bounds();
  SetBounds(r.left, r.top, size.cx, size.cy);
}

}  // namespace forms
