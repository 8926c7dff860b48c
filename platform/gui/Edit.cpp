// The single-line edit control: typing, the caret and selection, the text limit, the password character.
#include <algorithm>
#include <optional>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

// Blank pixels kept on each side between the client edge and the text. TextLeft and
// ScrollCaretIntoView use it on both sides, so the room for text is the client width less twice
// this.
constexpr int kMargin = 2;

// The per-box state that StateOf finds for the window. Text indices, caret and anchor all count
// UTF-16 units. The selection is the span between anchor and caret, in either order.
struct EditState : FontedState {
  std::u16string text;
  std::size_t anchor = 0;  // selection from anchor to caret
  std::size_t caret = 0;
  // Longest text ReplaceSelection lets typing or pasting produce. OnLimitText changes it.
  std::size_t limit = 30000;
  // 0 shows the real text. Any other value is drawn in place of every character.
  char16_t passwordChar = 0;
  int scroll = 0;  // pixels scrolled off on the left
  bool focused = false;
  // True from a button press until release or loss of capture. While it is set, pointer moves
  // extend the selection.
  bool tracking = false;
  bool modified = false;
  // The whole text as it was before the last change. ReplaceSelection saves it, and OnUndo swaps
  // it with the current text.
  std::u16string undo;
  std::size_t SelStart() const { return std::min(anchor, caret); }
  std::size_t SelEnd() const { return std::max(anchor, caret); }
};

// One string shared by every edit box in the process. OnCopy fills it and OnPaste reads it.
std::u16string& Clipboard() {
  static std::u16string clipboard;
  return clipboard;
}

// With a password character this returns a string of the same length, so the edge indices still
// match the positions in the real text.
std::u16string Shown(const EditState& s) {
  if (!s.passwordChar) return s.text;
  return std::u16string(s.text.size(), s.passwordChar);
}

// Right edge of each character as shown.
std::vector<int> Edges(EditState* s) {
  // The lock guards the font tables ResolveFont reads. It is released when Edges returns, so
  // callers must not already hold it.
  Lock lock(Mutex());
  return CharacterEdges(ResolveFont(FontOrDefault(s->font)), Shown(*s));
}

// The left edge of the character at index, which is the right edge of the one before it. Index 0
// is at 0 and index size() is at the text's right end.
int XOfIndex(const std::vector<int>& edges, std::size_t index) { return index == 0 ? 0 : edges[index - 1]; }

// Picks the character boundary nearest x: a point left of a character's midpoint falls before it.
// With edges {10, 20}, x=4 gives 0, x=7 gives 1 (midpoint 15), and x=16 gives 2.
std::size_t IndexOfX(const std::vector<int>& edges, int x) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    int left = XOfIndex(edges, i);
    if (x < (left + edges[i]) / 2) return i;
  }
  return edges.size();
}

// The x in the client area where the text starts. Centring and right alignment apply only while
// the text fits. Longer text is left-aligned and shifted by the scroll. For example, with room 100
// and width 60, ES_CENTER gives 2+20=22 and ES_RIGHT gives 2+40=42.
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
  // At least 1, so a box narrower than its margins still has a positive room.
  int room = std::max(1, int(r.Width()) - 2 * kMargin);
  int caretX = XOfIndex(edges, s->caret);
  int width = edges.empty() ? 0 : edges.back();
  // The caret is past the right side, so the view moves until the caret sits at the right edge.
  // Caret 150 with room 100 gives scroll 50.
  if (caretX - s->scroll > room) s->scroll = caretX - room;
  if (caretX < s->scroll) s->scroll = caretX;
  // When the text's end leaves empty room on the right, the scroll is pulled back. For example,
  // after a deletion width 80 with scroll 50 shows only 30 pixels, so scroll drops to 0.
  if (width - s->scroll < room) s->scroll = std::max(0, width - room);
}

// Every user-driven text change goes through here. It sets the modified flag, keeps the caret
// visible, repaints, then sends EN_UPDATE before EN_CHANGE.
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
  // Length the text keeps once the selection is removed. The room is what the limit leaves beyond
  // that. Limit 10, text 8 and selection 2 give remaining 6 and room 4, so a 6-character insert is
  // cut to 4.
  std::size_t remaining = s->text.size() - (end - start);
  std::size_t room = s->limit > remaining ? s->limit - remaining : 0;
  bool truncated = insert.size() > room;
  if (truncated) insert.resize(room);
  // Nothing to insert and nothing to delete, so the text and undo copy stay as they are. A
  // deletion with an empty insert still goes ahead.
  if (insert.empty() && start == end) {
    if (truncated) NotifyCommand(hwnd, EN_MAXTEXT);
    return false;
  }
  s->undo = s->text;
  s->text.replace(start, end - start, insert);
  s->caret = s->anchor = start + insert.size();
  Changed(hwnd);
  // EN_MAXTEXT is sent after the change notifications, so listeners see the shortened text already
  // in place.
  if (truncated) NotifyCommand(hwnd, EN_MAXTEXT);
  return true;
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

// Handles a WM_CHAR character. Control codes turn into edit commands. Printable characters go
// through the read-only, digits-only and case-folding style checks before they replace the
// selection.
void TypeCharacter(HWND hwnd, char16_t ch) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  // Backspace. With no selection, the anchor moves one character left so the character before the
  // caret becomes the selection that is removed. At the start of the text it does nothing.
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
  // Case folding covers ASCII letters only. The offset of 32 separates 'a' from 'A'.
  if ((style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  if ((style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
  ReplaceSelection(hwnd, std::u16string(1, ch));
}

void MoveCaret(HWND hwnd, std::size_t to, bool extend) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  // Clamped to the text length. This is how the unbounded VK_RIGHT target from CaretTarget stays
  // in range.
  s->caret = std::min(to, s->text.size());
  // Without extend, the anchor follows the caret and the selection collapses.
  if (!extend) s->anchor = s->caret;
  ScrollCaretIntoView(hwnd, s);
  Repaint(hwnd);
}

// Where the caret goes for a key, the selection growing with Shift; nothing for a key that does not move it.
// Without Shift, Left and Right first collapse a selection to its own edge.
std::optional<std::size_t> CaretTarget(const EditState& s, WPARAM key, bool shift) {
  bool selection = s.SelStart() != s.SelEnd();
  switch (key) {
    case VK_LEFT:
      if (!shift && selection) return s.SelStart();
      if (s.caret > 0) return s.caret - 1;
      return std::nullopt;
    case VK_RIGHT:
      if (!shift && selection) return s.SelEnd();
      return s.caret + 1;
    case VK_HOME: return 0;
    case VK_END: return s.text.size();
    default: return std::nullopt;
  }
}

// Delete key. With no selection it selects the character after the caret, and at the end of the
// text it does nothing.
void DeleteForward(HWND hwnd, EditState* s) {
  if (ReadOnly(hwnd)) return;
  if (s->SelStart() == s->SelEnd()) {
    if (s->caret >= s->text.size()) return;
    s->anchor = s->caret + 1;
  }
  ReplaceSelection(hwnd, u"");
}

// ---- Geometry of what is drawn: the text's line, the selection behind it and the caret.

int LineTop(const RECT& client, int lineHeight) { return std::max(0, int(client.Height() - lineHeight) / 2); }

// One pixel inside either side, so that the caret at an end is not drawn on the border.
RECT TextClip(const RECT& client) { return RECT{1, 0, std::max<LONG>(1, client.right - 1), client.bottom}; }

// Spans the x range from the selection start to its end at the current text offset, one line high.
RECT SelectionRect(const EditState& s, const std::vector<int>& edges, int left, int top, int lineHeight) {
  return RECT{left + XOfIndex(edges, s.SelStart()), top, left + XOfIndex(edges, s.SelEnd()), top + lineHeight};
}

// A one-pixel-wide bar at the caret's boundary.
RECT CaretRect(const EditState& s, const std::vector<int>& edges, int left, int top, int lineHeight) {
  int x = left + XOfIndex(edges, s.caret);
  return RECT{x, top, x + 1, top + lineHeight};
}

void ClipTo(cairo_t* cr, const RECT& r) {
  // Negative sizes are raised to 0, so an inverted rectangle clips everything away rather than
  // passing negative extents to Cairo.
  cairo_rectangle(cr, r.left, r.top, std::max<LONG>(0, LONG(r.Width())), std::max<LONG>(0, LONG(r.Height())));
  cairo_clip(cr);
}

// The selection shows while the box has the focus, or always with ES_NOHIDESEL; the caret only with the focus.
void PaintEdit(HWND hwnd, HDC hdc) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return;
  bool enabled = IsWindowEnabled(hwnd);
  // A disabled or read-only box asks its parent for static colours, an editable one for edit
  // colours.
  HBRUSH brush = ControlColours(hwnd, hdc, (!enabled || ReadOnly(hwnd)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT r = ClientOf(hwnd);
  FillRect(hdc, &r, brush);
  HFONT font = FontOrDefault(s->font);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  std::u16string shown = Shown(*s);
  // Edges and TextLeft are worked out before the lock below is taken, because Edges takes that
  // lock itself.
  std::vector<int> edges = Edges(s);
  int left = TextLeft(hwnd, s, edges);
  bool showSelection = (s->focused || (StyleOf(hwnd) & ES_NOHIDESEL)) && s->SelStart() != s->SelEnd();
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  FontObject* f = ResolveFont(font);
  int height = f->metrics.height;
  int top = LineTop(r, height);
  cairo_t* cr = Context(dc);
  cairo_save(cr);
  ClipTo(cr, TextClip(r));
  // The whole text is drawn in the normal colour first. The selection pass then repaints only its
  // part, clipped to the selection rectangle.
  DrawTextRun(cr, f, shown, left, top, enabled ? dc->textColour : GetSysColor(COLOR_GRAYTEXT));
  if (showSelection) {
    RECT selection = SelectionRect(*s, edges, left, top, height);
    cairo_save(cr);
    ClipTo(cr, selection);
    FillRectColour(cr, selection, GetSysColor(COLOR_HIGHLIGHT));
    // The same run, drawn again in highlight text colour, shows through only inside the
    // selection's clip. The selected characters therefore line up exactly with the rest.
    DrawTextRun(cr, f, shown, left, top, GetSysColor(COLOR_HIGHLIGHTTEXT));
    cairo_restore(cr);
  }
  if (s->focused) FillRectColour(cr, CaretRect(*s, edges, left, top, height), GetSysColor(COLOR_WINDOWTEXT));
  cairo_restore(cr);
  // Released before SelectObject, which takes the lock itself.
  lock.unlock();
  SelectObject(hdc, oldFont);
}

// ---- Creation, text and typing.

LRESULT OnNcCreate(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
  // The window name given at creation becomes the initial text.
  if (s && cs && cs->lpszName) s->text = cs->lpszName;
  if (s && (StyleOf(hwnd) & ES_PASSWORD)) s->passwordChar = u'*';
  // A nonzero answer lets window creation go on.
  return 1;
}

// Tells the dialog manager the box takes typed characters and arrow keys. DLGC_HASSETSEL means the
// dialog may select its text when it gets the focus.
LRESULT OnGetDlgCode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

// A text set by the program is not a change by the user: the box is not marked modified.
LRESULT OnSetText(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return 0;
  auto text = reinterpret_cast<LPCWSTR>(lParam);
  s->text = text ? text : u"";
  // The caret, selection and scroll start over at the beginning of the new text.
  s->caret = s->anchor = 0;
  s->scroll = 0;
  s->modified = false;
  Repaint(hwnd);
  NotifyCommand(hwnd, EN_UPDATE);
  NotifyCommand(hwnd, EN_CHANGE);
  return 1;
}

LRESULT OnGetText(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  return s ? CopyTextOut(s->text, wParam, lParam) : 0;
}

LRESULT OnGetTextLength(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  return s ? LRESULT(s->text.size()) : 0;
}

LRESULT OnChar(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  TypeCharacter(hwnd, char16_t(wParam));
  return 0;
}

// Delete is handled on its own. Other keys are turned into caret moves by CaretTarget. GetKeyState
// sets the sign bit while Shift is down, which is why a negative value means Shift is held.
LRESULT OnKeyDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return 0;
  if (wParam == VK_DELETE) {
    DeleteForward(hwnd, s);
    return 0;
  }
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (std::optional<std::size_t> to = CaretTarget(*s, wParam, shift)) MoveCaret(hwnd, *to, shift);
  return 0;
}

// ---- The pointer: a press puts the caret, a drag selects.

std::size_t IndexAtPointer(HWND hwnd, EditState* s, LPARAM lParam) {
  std::vector<int> edges = Edges(s);
  // The pointer x is made relative to where the text starts before it is mapped to a character
  // boundary.
  return IndexOfX(edges, GET_X_LPARAM(lParam) - TextLeft(hwnd, s, edges));
}

LRESULT OnLButtonDown(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  // Clicking gives the box the focus first, so the caret and selection become visible.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return 0;
  // Shift+click extends the existing selection from its anchor.
  MoveCaret(hwnd, IndexAtPointer(hwnd, s, lParam), (wParam & MK_SHIFT) != 0);
  if ((s = StateOf<EditState>(hwnd))) s->tracking = true;
  // Capture keeps pointer moves coming while the button is held, even outside the box.
  SetCapture(hwnd);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  if (s && s->tracking) MoveCaret(hwnd, IndexAtPointer(hwnd, s, lParam), true);
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  if (s && s->tracking) {
    s->tracking = false;
    ReleaseCapture();
  }
  return 0;
}

// Losing capture in any way ends the drag, so a later move without the button does not keep
// selecting.
LRESULT OnCaptureChanged(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (EditState* s = StateOf<EditState>(hwnd)) s->tracking = false;
  return 0;
}

// Setting and losing the focus share this path. It records the state that PaintEdit uses to show
// the caret and selection, repaints, then notifies the parent.
LRESULT FocusChanged(HWND hwnd, bool focused) {
  if (EditState* s = StateOf<EditState>(hwnd)) s->focused = focused;
  Repaint(hwnd);
  NotifyCommand(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, UINT, WPARAM, LPARAM) { return FocusChanged(hwnd, true); }
LRESULT OnKillFocus(HWND hwnd, UINT, WPARAM, LPARAM) { return FocusChanged(hwnd, false); }

// ---- Selection, limit, password character, read-only, modified flag.

LRESULT OnGetSel(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return 0;
  // Either out pointer may be null. The packed answer holds the start in the low word and the end
  // in the high word, each as 16 bits.
  if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(s->SelStart());
  if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(s->SelEnd());
  return LRESULT(MAKELONG(WORD(s->SelStart()), WORD(s->SelEnd())));
}

// A start of -1 takes the selection away; an end below 0 reaches the end of the text.
LRESULT OnSetSel(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return 0;
  // Read as signed, so a WPARAM of (WPARAM)-1 compares equal to -1. The anchor takes the start and
  // the caret takes the end, so an end below the start leaves the caret on the left. For example,
  // (0, -1) selects the whole text.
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

LRESULT OnReplaceSel(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  if (ReadOnly(hwnd)) return 0;
  // A null text inserts nothing, which deletes the selection.
  ReplaceSelection(hwnd, lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string());
  return 0;
}

// A limit of 0 is the largest the box takes.
LRESULT OnLimitText(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  // 0x7FFFFFFE is the value used for "no practical limit".
  if (EditState* s = StateOf<EditState>(hwnd)) s->limit = wParam ? std::size_t(wParam) : std::size_t(0x7FFFFFFE);
  return 0;
}

LRESULT OnGetLimitText(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  return s ? LRESULT(s->limit) : 0;
}

LRESULT OnSetPasswordChar(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  // Setting 0 goes back to showing the real text.
  if (EditState* s = StateOf<EditState>(hwnd)) s->passwordChar = char16_t(wParam);
  Repaint(hwnd);
  return 0;
}

LRESULT OnGetPasswordChar(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  return s ? LRESULT(s->passwordChar) : 0;
}

LRESULT OnSetReadOnly(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  DWORD style = StyleOf(hwnd);
  // Only the style bit changes. ReadOnly and PaintEdit read it on each use, so typing and the
  // colours follow at once.
  SetWindowLongPtr(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
  Repaint(hwnd);
  return 1;
}

LRESULT OnScrollCaret(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (EditState* s = StateOf<EditState>(hwnd)) ScrollCaretIntoView(hwnd, s);
  Repaint(hwnd);
  return 1;
}

LRESULT OnGetModify(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  return s && s->modified ? 1 : 0;
}

LRESULT OnSetModify(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  if (EditState* s = StateOf<EditState>(hwnd)) s->modified = wParam != 0;
  return 0;
}

// The box holds exactly one line.
LRESULT OnGetLineCount(HWND, UINT, WPARAM, LPARAM) { return 1; }

// ---- Undo (one step: the text before the last change) and the clipboard.

LRESULT OnCanUndo(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  // Undo is possible only while the saved text differs from the current one. After an undo or an
  // emptied buffer they may be equal.
  return s && s->undo != s->text ? 1 : 0;
}

LRESULT OnUndo(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s || ReadOnly(hwnd)) return 0;
  // Swapping rather than copying means a second undo restores the text that the first one
  // replaced. The caret moves to the end of the text, and the box counts as modified.
  std::swap(s->text, s->undo);
  s->caret = s->anchor = s->text.size();
  Changed(hwnd);
  return 1;
}

LRESULT OnEmptyUndoBuffer(HWND hwnd, UINT, WPARAM, LPARAM) {
  // Making the saved copy equal to the text is what makes OnCanUndo answer 0.
  if (EditState* s = StateOf<EditState>(hwnd)) s->undo = s->text;
  return 0;
}

LRESULT OnClear(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, u"");
  return 0;
}

// A password is never copied out.
LRESULT OnCopy(HWND hwnd, UINT, WPARAM, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  if (s && !s->passwordChar && s->SelStart() != s->SelEnd()) {
    // Only the selected span of the real text is stored, never the password characters.
    Clipboard() = s->text.substr(s->SelStart(), s->SelEnd() - s->SelStart());
  }
  return 0;
}

LRESULT OnCut(HWND hwnd, UINT, WPARAM, LPARAM) {
  // The copy is sent as WM_COPY so it goes through the same handler. With a password character
  // nothing is copied, but the selection is still removed.
  SendMessage(hwnd, WM_COPY, 0, 0);
  return OnClear(hwnd, WM_CLEAR, 0, 0);
}

LRESULT OnPaste(HWND hwnd, UINT, WPARAM, LPARAM) {
  // The shared clipboard string is inserted through ReplaceSelection, so the text limit cuts it
  // like typed text.
  if (!ReadOnly(hwnd)) ReplaceSelection(hwnd, Clipboard());
  return 0;
}

// ---- Characters and positions.

LRESULT OnPosFromChar(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  EditState* s = StateOf<EditState>(hwnd);
  if (!s) return -1;
  std::vector<int> edges = Edges(s);
  // Indices past the end are clamped to the text's end.
  std::size_t index = std::min<std::size_t>(wParam, s->text.size());
  int x = TextLeft(hwnd, s, edges) + XOfIndex(edges, index);
  // The x is in client coordinates in the low word, and the high word (y) is 0 for the single
  // line.
  return LRESULT(MAKELONG(WORD(x), 0));
}

LRESULT OnCharFromPos(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  EditState* s = StateOf<EditState>(hwnd);
  return s ? LRESULT(IndexAtPointer(hwnd, s, lParam)) : 0;
}

// Routing table from each message to its handler. WM_LBUTTONDBLCLK shares the press handler, and
// EM_UNDO and WM_UNDO share OnUndo.
const MessageEntry kEditMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFONT, OnSetKeptFont<EditState>},
    {WM_GETFONT, OnGetKeptFont<EditState>},
    {WM_ERASEBKGND, OnEraseInPaint},
    {WM_ENABLE, OnEnableRepaint},
    {WM_PAINT, OnPaintWhole<PaintEdit>},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_CHAR, OnChar},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {EM_GETSEL, OnGetSel},
    {EM_SETSEL, OnSetSel},
    {EM_REPLACESEL, OnReplaceSel},
    {EM_LIMITTEXT, OnLimitText},
    {EM_GETLIMITTEXT, OnGetLimitText},
    {EM_SETPASSWORDCHAR, OnSetPasswordChar},
    {EM_GETPASSWORDCHAR, OnGetPasswordChar},
    {EM_SETREADONLY, OnSetReadOnly},
    {EM_SCROLLCARET, OnScrollCaret},
    {EM_GETMODIFY, OnGetModify},
    {EM_SETMODIFY, OnSetModify},
    {EM_GETLINECOUNT, OnGetLineCount},
    {EM_CANUNDO, OnCanUndo},
    {EM_UNDO, OnUndo},
    {WM_UNDO, OnUndo},
    {EM_EMPTYUNDOBUFFER, OnEmptyUndoBuffer},
    {WM_CLEAR, OnClear},
    {WM_COPY, OnCopy},
    {WM_CUT, OnCut},
    {WM_PASTE, OnPaste},
    {EM_POSFROMCHAR, OnPosFromChar},
    {EM_CHARFROMPOS, OnCharFromPos},
};

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DispatchMessageTable(kEditMessages, hwnd, msg, wParam, lParam);
}

}  // namespace gui::core
