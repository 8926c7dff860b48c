// Edits: the window system's edit control with the form's key and change events.
#include "platform/forms/Edit.h"

namespace forms {

using namespace gui;

Edit::Edit(Control* parent, int left, int top, int width, int height, const std::string& text) : Control(parent) {
  CreateHandle(WC_EDIT, Utf8ToWide(text), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, left, top, width,
               height);
}

void Edit::SetPasswordChar(char16_t ch) { SendMessage(Handle(), EM_SETPASSWORDCHAR, ch, 0); }

char16_t Edit::PasswordChar() const { return char16_t(SendMessage(Handle(), EM_GETPASSWORDCHAR, 0, 0)); }

void Edit::SetMaxLength(int length) { SendMessage(Handle(), EM_LIMITTEXT, WPARAM(length > 0 ? length : 0), 0); }

void Edit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }

bool Edit::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CHAR: {
      if (!OnKeyPress) return false;
      char16_t key = char16_t(wParam);
      OnKeyPress(key);
      if (!key || !IsWindow(Handle())) {
        result = 0;
        return true;
      }
      // Enter and Escape are not text: an edit of one line keeps nothing of them.
      if (key == 13 || key == 27) {
        result = 0;
        return true;
      }
      result = DefaultHandling(WM_CHAR, key, lParam);
      return true;
    }
    case OCM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE && OnChange) OnChange();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace forms
