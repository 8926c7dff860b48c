// Group boxes: containers that draw a captioned, etched frame.
#include "platform/forms/GroupBox.h"

namespace forms {

using namespace gui;

GroupBox::GroupBox(Control* parent, int left, int top, int width, int height, const std::string& caption)
    : Control(parent) {
  CreateHandle(ContainerClass(), Utf8ToWide(caption), WS_VISIBLE, WS_EX_CONTROLPARENT, left, top, width, height);
}

// The frame starts half a text line down, for example at 8 for a tmHeight of 16, so the caption
// sits on its top edge. The caption's area, from x 8 and 4 pixels wider than the text, is filled
// to hide the frame behind it.
void GroupBox::Paint(HDC hdc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(hdc, Font() ? Font() : DefaultFont());
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  RECT frame{0, tm.tmHeight / 2, client.right, client.bottom};
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  std::u16string caption = WindowText(Handle());
  if (!caption.empty()) {
    SIZE size;
    GetTextExtentPoint32(hdc, caption.c_str(), int(caption.size()), &size);
    RECT text{8, 0, 8 + size.cx + 4, tm.tmHeight};
    FillRect(hdc, &text, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(hdc, TRANSPARENT);
    // The caption is grey while the box is disabled.
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    TextOut(hdc, 10, 0, caption.c_str(), int(caption.size()));
  }
  // The previously selected font is put back into the device context.
  SelectObject(hdc, old);
}

bool GroupBox::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (PaintMessages(msg, result, [this](HDC hdc) { Paint(hdc); })) return true;
  switch (msg) {
    case WM_SETTEXT:
      // The default stores the text, and Invalidate redraws it, because Paint draws the caption
      // rather than the window itself.
      result = DefaultHandling(msg, wParam, lParam);
      Invalidate();
      return true;
    default:
      return ReflectToChildren(msg, wParam, lParam, result);
  }
}

}  // namespace forms
