// The edit box that works with the on-screen keyboard.
#include "client/controls/EditBox.h"

#include "client/controls/FRQComboBox.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr DWORD kEditStyle = 0x50810000;  // child, visible, border, tab stop, one left-aligned line

// Character positions as EM_GETSEL gives them; start equals end when there is only a caret.
struct Selection {
  int start = 0;
  int end = 0;
};

Selection GetSelection(HWND edit) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return Selection{int(start), int(end)};
}

}  // namespace

CEditBox::CEditBox(HWND parent, UINT id, int left, int top, int width, int height, int fontHeight, int fontWeight)
    : parent_(parent), id_(id) {
  font_ = CreateFontedControl(*this, g_wcEditBox, parent, id, left, top, width, height, kEditStyle, fontHeight,
                              fontWeight);
}

CEditBox::~CEditBox() { DestroyFontedControl(*this, font_); }

// The parent hears of the focus or the tap first; answering 0 lets the edit still take the focus
// and place its caret.
BOOL CEditBox::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_SETFOCUS:
    case WM_LBUTTONDOWN:
      NotifyParent(parent_, msg, id_);
      return 0;  // the edit's own processing continues
    case WM_FRQ_KEYBOARD:
      OnKeyboardCommand(wParam);
      result = 0;
      return 1;
    default:
      return 0;
  }
}

// Enter is handed up to the parent as the same keyboard message; codes other than the four listed
// do nothing.
void CEditBox::OnKeyboardCommand(WPARAM code) {
  switch (code) {
    case KBD_CARET_LEFT:
      CaretLeft();
      break;
    case KBD_CARET_RIGHT:
      CaretRight();
      break;
    case KBD_BACKSPACE:
      DeleteBack(false);
      break;
    case KBD_ENTER:
      SendMessage(parent_, WM_FRQ_KEYBOARD, KBD_ENTER, 0);
      break;
    default:
      break;
  }
}

// Setting both ends to one position collapses any selection to a caret, and the scroll keeps that
// caret in view.
void CEditBox::PlaceCaret(int position) {
  SendMessage(hwnd, EM_SETSEL, WPARAM(position), LPARAM(position));
  SendMessage(hwnd, EM_SCROLLCARET, 0, 0);
}

void CEditBox::DeleteBack(bool all) {
  if (GetWindowTextLength(hwnd) == 0) return;
  if (all) {
    SetWindowText(hwnd, u"");
    SetFocus(hwnd);
    return;
  }
  const Selection sel = GetSelection(hwnd);
  int caret = sel.start;
  // With a selection, it is removed and the caret stays at its start; with a caret at 5, the range
  // 4 to 5 is replaced and the caret goes to 4; at 0 nothing is deleted, but the edit still takes
  // the focus.
  if (sel.start != sel.end) {
    SendMessage(hwnd, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u""));
  } else if (sel.start > 0) {
    caret = sel.start - 1;
    SendMessage(hwnd, EM_SETSEL, WPARAM(caret), LPARAM(sel.start));
    SendMessage(hwnd, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u""));
  }
  SetFocus(hwnd);
  PlaceCaret(caret);
}

void CEditBox::CaretLeft() {
  const Selection sel = GetSelection(hwnd);
  if (sel.start > 0) PlaceCaret(sel.start - 1);
}

void CEditBox::CaretRight() {
  const Selection sel = GetSelection(hwnd);
  // Moves from the selection's end, so a selection of 2 to 5 becomes a caret at 6.
  if (sel.end < GetWindowTextLength(hwnd)) PlaceCaret(sel.end + 1);
}

void CEditBox::SetText(const std::u16string& text) {
  DeleteBack(true);
  SetWindowText(hwnd, text.c_str());
}

std::u16string CEditBox::Text() const { return WindowText(hwnd); }
