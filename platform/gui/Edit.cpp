// The single-line edit control: typing, the caret and selection, the text limit, the password character.
#include <algorithm>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

constexpr int kMargin = 2;

struct EditState : FontedState {
  std::u16string text;
  std::size_t anchor = 0;  // selection from anchor to caret
  std::size_t caret = 0;
  std::size_t limit = 30000;
  char16_t passwordChar = 0;
  int scroll = 0;  // pixels scrolled off on the left
  bool focused = false;
  bool tracking = false;
  bool modified = false;
  std::u16string undo;
  std::size_t SelStart() const { return std::min(anchor, caret); }
  std::size_t SelEnd() const { return std::max(anchor, caret); }
};

std::u16string& Clipboard() {
  static std::u16string clipboard;
  return clipboard;
}

std::u16string Shown(const EditState& s) {
  if (!s.passwordChar) return s.text;
  return std::u16string(s.text.size(), s.passwordChar);
}

// Right edge of each character as shown.
std::vector<int> Edges(EditState* s) {
  Lock lock(Mutex());
  return CharacterEdges(ResolveFont(FontOrDefault(s->font)), Shown(*s));
}

int XOfIndex(const std::vector<int>& edges, std::size_t index) { return index == 0 ? 0 : edges[index - 1]; }

std::size_t IndexOfX(const std::vector<int>& edges, int x) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    int left = XOfIndex(edges, i);
    if (x < (left + edges[i]) / 2) return i;
  }
  return edges.size();
}

int TextLeft(HWND hwnd, EditState* s, const std::vector<int>& edges) {
  RECT r = ClientOf(hwnd);
  int width = edges.empty() ? 0 : edges.back();
  int room = r.Width() - 2 * kMargin;
  DWORD style = StyleOf(hwnd);
  if (width <= room) {
    if (style & ES_CENTER) return kMargin + (room - width) / 2;
    if (style & ES_RIGHT) return kMargin + room - width;
  }
  return kMargin - s->scroll;
}

void ScrollCaretIntoView(HWND hwnd, EditState* s) {
  std::vector<int> edges = Edges(s);
  RECT r = ClientOf(hwnd);
  int room = std::max(1, int(r.Width()) - 2 * kMargin);
  int caretX = XOfIndex(edges, s->caret);
  int width = edges.empty() ? 0 : edges.back();
  if (caretX - s->scroll > room) s->scroll = caretX - room;
  if (caretX < s->scroll) s->scroll = caretX;
  if (width - s->scroll < room) s->scroll = std::max(0, width - room);
}

void Changed(HWND hwnd) {
  if (auto* s = StateOf<EditState>(hwnd)) {
    s->modified = true;
    ScrollCaretIntoView(hwnd, s);
  }
  Repaint(hwnd);
  NotifyCommand(hwnd, EN_UPDATE);
  NotifyCommand(hwnd, EN_CHANGE);
}

// Puts text in place of the selection, cut to what the limit leaves room for; false when nothing fitted.
bool ReplaceSelection(HWND hwnd, std::u16string insert) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return false;
  std::size_t start = s->SelStart();
  std::size_t end = s->SelEnd();
  std::size_t remaining = s->text.size() - (end - start);
  std::size_t room = s->limit > remaining ? s->limit - remaining : 0;
  bool truncated = insert.size() > room;
  if (truncated) insert.resize(room);
  if (insert.empty() && start == end) {
    if (truncated) NotifyCommand(hwnd, EN_MAXTEXT);
    return false;
  }
  s->undo = s->text;
  s->text.replace(start, end - start, insert);
  s->caret = s->anchor = start + insert.size();
  Changed(hwnd);
  if (truncated) NotifyCommand(hwnd, EN_MAXTEXT);
  return true;
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

void TypeCharacter(HWND hwnd, char16_t ch) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  if (ch == 8) {
    if (ReadOnly(hwnd)) return;
    if (s->SelStart() == s->SelEnd()) {
      if (s->caret == 0) return;
      s->anchor = s->caret - 1;
    }
    ReplaceSelection(hwnd, u"");
    return;
  }
  if (ch < 32) {
    if (ch == 1) {  // Ctrl+A
      s->anchor = 0;
      s->caret = s->text.size();
      Repaint(hwnd);
    } else if (ch == 3) {
      SendMessage(hwnd, WM_COPY, 0, 0);
    } else if (ch == 22) {
      SendMessage(hwnd, WM_PASTE, 0, 0);
    } else if (ch == 24) {
      SendMessage(hwnd, WM_CUT, 0, 0);
    }
    return;
  }
  if (ReadOnly(hwnd)) {
    MessageBeep(0);
    return;
  }
  DWORD style = StyleOf(hwnd);
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0);
    return;
  }
  if ((style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  if ((style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
  ReplaceSelection(hwnd, std::u16string(1, ch));
}

void MoveCaret(HWND hwnd, std::size_t to, bool extend) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  s->caret = std::min(to, s->text.size());
  if (!extend) s->anchor = s->caret;
  ScrollCaretIntoView(hwnd, s);
  Repaint(hwnd);
}

void PaintEdit(HWND hwnd, HDC hdc) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  bool enabled = IsWindowEnabled(hwnd);
  HBRUSH brush = ControlColours(hwnd, hdc, (!enabled || ReadOnly(hwnd)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT r = ClientOf(hwnd);
  FillRect(hdc, &r, brush);
  HFONT font = FontOrDefault(s->font);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  std::u16string shown = Shown(*s);
  std::vector<int> edges = Edges(s);
  int left = TextLeft(hwnd, s, edges);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  FontObject* f = ResolveFont(font);
  int height = f->metrics.height;
  int top = std::max(0, int(r.Height() - height) / 2);
  cairo_t* cr = Context(dc);
  cairo_save(cr);
  cairo_rectangle(cr, 1, 0, std::max(0, int(r.Width()) - 2), r.Height());
  cairo_clip(cr);
  COLORREF textColour = enabled ? dc->textColour : GetSysColor(COLOR_GRAYTEXT);
  DrawTextRun(cr, f, shown, left, top, textColour);
  bool showSelection = s->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  if (showSelection && s->SelStart() != s->SelEnd()) {
    int x0 = left + XOfIndex(edges, s->SelStart());
    int x1 = left + XOfIndex(edges, s->SelEnd());
    cairo_save(cr);
    cairo_rectangle(cr, x0, top, x1 - x0, height);
    cairo_clip(cr);
    FillRectColour(cr, RECT{x0, top, x1, top + height}, GetSysColor(COLOR_HIGHLIGHT));
    DrawTextRun(cr, f, shown, left, top, GetSysColor(COLOR_HIGHLIGHTTEXT));
    cairo_restore(cr);
  }
  if (s->focused) {
    int x = left + XOfIndex(edges, s->caret);
    FillRectColour(cr, RECT{x, top, x + 1, top + height}, GetSysColor(COLOR_WINDOWTEXT));
  }
  cairo_restore(cr);
  lock.unlock();
  SelectObject(hdc, oldFont);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintEdit) || FontMessages<EditState>(hwnd, msg, wParam, lParam, common)) {
    return common;
  }
  switch (msg) {
    case WM_NCCREATE: {
      EditState* s = StateOf<EditState>(hwnd);
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (s && cs && cs->lpszName) s->text = cs->lpszName;
      if (s && (StyleOf(hwnd) & ES_PASSWORD)) s->passwordChar = u'*';
      return 1;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      s->text = text ? text : u"";
      s->caret = s->anchor = 0;
      s->scroll = 0;
      s->modified = false;
      Repaint(hwnd);
      NotifyCommand(hwnd, EN_UPDATE);
      NotifyCommand(hwnd, EN_CHANGE);
      return 1;
    }
    case WM_GETTEXT: {
      EditState* s = StateOf<EditState>(hwnd);
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!s || !buffer || wParam == 0) return 0;
      std::size_t n = std::min<std::size_t>(s->text.size(), wParam - 1);
      std::copy_n(s->text.data(), n, buffer);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
      EditState* s = StateOf<EditState>(hwnd);
      return s ? LRESULT(s->text.size()) : 0;
    }
    case WM_CHAR:
      TypeCharacter(hwnd, char16_t(wParam));
      return 0;
    case WM_KEYDOWN: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (wParam) {
        case VK_LEFT:
          if (!shift && s->SelStart() != s->SelEnd()) {
            MoveCaret(hwnd, s->SelStart(), false);
          } else if (s->caret > 0) {
            MoveCaret(hwnd, s->caret - 1, shift);
          }
          break;
        case VK_RIGHT:
          if (!shift && s->SelStart() != s->SelEnd()) {
            MoveCaret(hwnd, s->SelEnd(), false);
          } else {
            MoveCaret(hwnd, s->caret + 1, shift);
          }
          break;
        case VK_HOME:
          MoveCaret(hwnd, 0, shift);
          break;
        case VK_END:
          MoveCaret(hwnd, s->text.size(), shift);
          break;
        case VK_DELETE:
          if (ReadOnly(hwnd)) break;
          if (s->SelStart() == s->SelEnd()) {
            if (s->caret >= s->text.size()) break;
            s->anchor = s->caret + 1;
          }
          ReplaceSelection(hwnd, u"");
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      std::vector<int> edges = Edges(s);
      int x = GET_X_LPARAM(lParam) - TextLeft(hwnd, s, edges);
      bool extend = (wParam & MK_SHIFT) != 0;
      MoveCaret(hwnd, IndexOfX(edges, x), extend);
      if ((s = StateOf<EditState>(hwnd))) s->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s || !s->tracking) return 0;
      std::vector<int> edges = Edges(s);
      MoveCaret(hwnd, IndexOfX(edges, GET_X_LPARAM(lParam) - TextLeft(hwnd, s, edges)), true);
      return 0;
    }
    case WM_LBUTTONUP: {
      EditState* s = StateOf<EditState>(hwnd);
      if (s && s->tracking) {
        s->tracking = false;
        ReleaseCapture();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (auto* s = StateOf<EditState>(hwnd)) s->tracking = false;
      return 0;
    case WM_SETFOCUS:
      if (auto* s = StateOf<EditState>(hwnd)) s->focused = true;
      Repaint(hwnd);
      NotifyCommand(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (auto* s = StateOf<EditState>(hwnd)) s->focused = false;
      Repaint(hwnd);
      NotifyCommand(hwnd, EN_KILLFOCUS);
      return 0;
    case EM_GETSEL: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(s->SelStart());
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(s->SelEnd());
      return LRESULT(MAKELONG(WORD(s->SelStart()), WORD(s->SelEnd())));
    }
    case EM_SETSEL: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      auto start = std::intptr_t(wParam);
      auto end = std::intptr_t(lParam);
      if (start == -1) {
        s->anchor = s->caret;
      } else {
        std::size_t len = s->text.size();
        s->anchor = start < 0 ? len : std::min<std::size_t>(std::size_t(start), len);
        s->caret = end < 0 ? len : std::min<std::size_t>(std::size_t(end), len);
      }
      ScrollCaretIntoView(hwnd, s);
      Repaint(hwnd);
      return 0;
    }
    case EM_REPLACESEL:
      if (ReadOnly(hwnd)) return 0;
      ReplaceSelection(hwnd, lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string());
      return 0;
    case EM_LIMITTEXT: {
      if (auto* s = StateOf<EditState>(hwnd)) s->limit = wParam ? std::size_t(wParam) : std::size_t(0x7FFFFFFE);
      return 0;
    }
    case EM_GETLIMITTEXT: {
      auto* s = StateOf<EditState>(hwnd);
      return s ? LRESULT(s->limit) : 0;
    }
    case EM_SETPASSWORDCHAR:
      if (auto* s = StateOf<EditState>(hwnd)) s->passwordChar = char16_t(wParam);
      Repaint(hwnd);
      return 0;
    case EM_GETPASSWORDCHAR: {
      auto* s = StateOf<EditState>(hwnd);
      return s ? LRESULT(s->passwordChar) : 0;
    }
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      SetWindowLongPtr(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      Repaint(hwnd);
      return 1;
    }
    case EM_SCROLLCARET:
      if (auto* s = StateOf<EditState>(hwnd)) ScrollCaretIntoView(hwnd, s);
      Repaint(hwnd);
      return 1;
    case EM_GETMODIFY: {
      auto* s = StateOf<EditState>(hwnd);
      return s && s->modified ? 1 : 0;
    }
    case EM_SETMODIFY:
      if (auto* s = StateOf<EditState>(hwnd)) s->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return 1;
    case EM_CANUNDO: {
      auto* s = StateOf<EditState>(hwnd);
      return s && s->undo != s->text ? 1 : 0;
    }
    case EM_UNDO:
    case WM_UNDO: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s || ReadOnly(hwnd)) return 0;
      std::swap(s->text, s->undo);
      s->caret = s->anchor = s->text.size();
      Changed(hwnd);
      return 1;
    }
    case EM_EMPTYUNDOBUFFER:
      if (auto* s = StateOf<EditState>(hwnd)) s->undo = s->text;
      return 0;
    case WM_CLEAR:
      if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, u"");
      return 0;
    case WM_COPY: {
      EditState* s = StateOf<EditState>(hwnd);
      if (s && !s->passwordChar && s->SelStart() != s->SelEnd()) {
        Clipboard() = s->text.substr(s->SelStart(), s->SelEnd() - s->SelStart());
      }
      return 0;
    }
    case WM_CUT:
      SendMessage(hwnd, WM_COPY, 0, 0);
      if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, u"");
      return 0;
    case WM_PASTE:
      if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, Clipboard());
      return 0;
    case EM_POSFROMCHAR: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return -1;
      std::vector<int> edges = Edges(s);
      std::size_t index = std::min<std::size_t>(wParam, s->text.size());
      int x = TextLeft(hwnd, s, edges) + XOfIndex(edges, index);
      return LRESULT(MAKELONG(WORD(x), 0));
    }
    case EM_CHARFROMPOS: {
      EditState* s = StateOf<EditState>(hwnd);
      if (!s) return 0;
      std::vector<int> edges = Edges(s);
      return LRESULT(IndexOfX(edges, GET_X_LPARAM(lParam) - TextLeft(hwnd, s, edges)));
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace gui::core
