// The drop-down combo box: a selection field with a button, and a list that drops down as a pop-up window.
#include <algorithm>
#include <optional>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

constexpr UINT kSelectFromList = WM_USER + 0x100;  // the list tells its combo box which item was chosen

struct ComboItem {
  std::u16string text;
  LPARAM data = 0;
};

struct ComboState : FontedState {
  std::vector<ComboItem> items;
  int selected = -1;
  int top = 0;
  int itemHeight = 0;  // 0: from the font
  int droppedHeight = 100;
  HWND list = nullptr;
  bool focused = false;
  bool pressed = false;
};

struct ComboListState : ControlState {
  HWND combo = nullptr;
  int hot = -1;
  bool tracking = false;
};

ComboState* S(HWND combo) { return StateOf<ComboState>(combo); }

// The combo box a dropped list belongs to, with its state; null when either is gone.
ComboState* OwnerOf(HWND list, ComboListState** listState = nullptr) {
  ComboListState* ls = StateOf<ComboListState>(list);
  if (listState) *listState = ls;
  return ls ? S(ls->combo) : nullptr;
}

bool ValidItem(ComboState* s, WPARAM index) { return index < s->items.size(); }

std::u16string SelectedText(ComboState* s) {
  return s->selected >= 0 ? s->items[std::size_t(s->selected)].text : std::u16string();
}

// ---- Geometry: the field, its button, the dropped list and its rows.

int ItemHeight(ComboState* s) { return s->itemHeight ? s->itemHeight : FontHeight(FontOrDefault(s->font)) + 2; }

int FieldHeight(ComboState* s) { return ItemHeight(s) + 6; }

int DropButtonWidth(const RECT& client) { return std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.Width()); }

RECT DropButtonRect(const RECT& client) {
  return RECT{client.right - DropButtonWidth(client), client.top, client.right, client.bottom};
}

// Where the selected text stands: inside the border, left of the button.
RECT SelectionFieldRect(const RECT& client) {
  return RECT{client.left + 1, client.top + 1, client.right - DropButtonWidth(client) - 1, client.bottom - 1};
}

// The list drops below the field, as high as its rows within the height the box was given less its field; above
// the field when it would leave the screen below and fits above; where it fits neither way, on the side with more
// room, cut to the rows that fit there (it scrolls).
RECT DroppedListRect(HWND combo, ComboState* s) {
  RECT field;
  GetWindowRect(combo, &field);
  int itemHeight = ItemHeight(s);
  int rows = std::max<int>(1, int(s->items.size()));
  int height = std::min(rows * itemHeight + 2, std::max(itemHeight + 2, s->droppedHeight - field.Height()));
  int screen = GetSystemMetrics(SM_CYSCREEN);
  int below = screen - field.bottom;
  int above = field.top;
  if (height <= below) return RECT{field.left, field.bottom, field.right, field.bottom + height};
  if (height <= above) return RECT{field.left, field.top - height, field.right, field.top};
  int room = std::max(below, above);
  height = std::min(height, std::max(1, (room - 2) / itemHeight) * itemHeight + 2);
  int top = below >= above ? field.bottom : field.top - height;
  return RECT{field.left, top, field.right, top + height};
}

int VisibleRows(HWND list, int itemHeight) {
  RECT r = ClientOf(list);
  return std::max(1, int(r.Height()) / std::max(1, itemHeight));
}

// The first row shown keeps the selection in sight and the list full.
int TopShowing(ComboState* s, int visible) {
  int top = s->top;
  if (s->selected >= 0 && (s->selected < top || s->selected >= top + visible)) top = s->selected;
  return std::clamp(top, 0, std::max(0, int(s->items.size()) - visible));
}

RECT ListRowRect(const RECT& client, int row, int itemHeight) {
  return RECT{0, row * itemHeight, client.right, (row + 1) * itemHeight};
}

int ListIndexAt(HWND list, int y) {
  ComboState* s = OwnerOf(list);
  if (!s || y < 0) return -1;
  int index = s->top + y / ItemHeight(s);
  return index < int(s->items.size()) ? index : -1;
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

// Where a new item goes: at the index asked for, in order in a sorted combo box, at the end otherwise; nothing for
// an index past the end.
std::optional<std::size_t> InsertPosition(HWND combo, ComboState* s, UINT msg, WPARAM wParam,
                                          const std::u16string& text) {
  if (msg == CB_INSERTSTRING && std::intptr_t(wParam) >= 0) {
    if (wParam > s->items.size()) return std::nullopt;
    return std::size_t(wParam);
  }
  if (msg == CB_ADDSTRING && (StyleOf(combo) & CBS_SORT)) {
    auto after = std::upper_bound(s->items.begin(), s->items.end(), text,
                                  [](const std::u16string& t, const ComboItem& item) { return LessNoCase(t, item.text); });
    return std::size_t(after - s->items.begin());
  }
  return s->items.size();
}

bool PrefixNoCase(const std::u16string& text, const std::u16string& prefix, bool exact) {
  if (exact ? text.size() != prefix.size() : text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i];
    char16_t b = prefix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The search goes round from the item after `start` (from the first for -1).
LRESULT FindItem(ComboState* s, WPARAM start, LPCWSTR text, bool exact) {
  if (!text || s->items.empty()) return CB_ERR;
  std::u16string wanted(text);
  int n = int(s->items.size());
  int first = int(std::intptr_t(start)) < 0 ? 0 : int(start) + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    if (PrefixNoCase(s->items[std::size_t(i)].text, wanted, exact)) return i;
  }
  return CB_ERR;
}

// The selection a key moves to; nothing for a key that does not move it.
std::optional<int> KeyTarget(WPARAM key, int selected, int count) {
  switch (key) {
    case VK_DOWN:
    case VK_RIGHT: return selected + 1;
    case VK_UP:
    case VK_LEFT: return selected - 1;
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    default: return std::nullopt;
  }
}

bool TogglesList(WPARAM key) {
  return key == VK_F4 || ((key == VK_DOWN || key == VK_UP) && GetKeyState(VK_MENU) < 0);
}

// ---- The dropped list: opening, closing, choosing.

void UpdateListScroll(HWND list, ComboState* s) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = int(s->items.size()) - 1;
  si.nPage = UINT(VisibleRows(list, ItemHeight(s)));
  si.nPos = s->top;
  SetScrollInfo(list, SB_VERT, &si, 1);
}

// Takes the list's window away; true when there was one.
bool DestroyList(ComboState* s) {
  if (!s || !s->list) return false;
  HWND list = s->list;
  s->list = nullptr;
  if (OpenPopup() == list) SetOpenPopup(nullptr);
  DestroyWindow(list);
  return true;
}

void CloseList(HWND combo, bool chosen) {
  if (!DestroyList(S(combo))) return;
  Repaint(combo);
  NotifyCommand(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyCommand(combo, CBN_CLOSEUP);
}

// The parent hears of the drop first and may change the items then.
void OpenList(HWND combo) {
  ComboState* s = S(combo);
  if (!s || s->list) return;
  NotifyCommand(combo, CBN_DROPDOWN);
  s = S(combo);
  if (!s) return;
  RECT r = DroppedListRect(combo, s);
  HWND list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLBOX, u"", WS_POPUP | WS_BORDER, r.left, r.top,
                             r.Width(), r.Height(), GetAncestor(combo, GA_ROOT), nullptr, nullptr, nullptr);
  if (!list) return;
  s = S(combo);
  if (auto* ls = StateOf<ComboListState>(list)) {
    ls->combo = combo;
    ls->hot = s->selected;
  }
  s->list = list;
  s->top = TopShowing(s, VisibleRows(list, ItemHeight(s)));
  UpdateListScroll(list, s);
  SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetOpenPopup(list);
  Repaint(combo);
}

void ToggleList(HWND combo) {
  ComboState* s = S(combo);
  if (!s) return;
  if (s->list) {
    CloseList(combo, false);
  } else {
    OpenList(combo);
  }
}

void ChooseItem(HWND combo, int index) {
  ComboState* s = S(combo);
  if (!s) return;
  bool changed = index >= 0 && index < int(s->items.size()) && index != s->selected;
  if (changed) s->selected = index;
  Repaint(combo);
  if (changed) NotifyCommand(combo, CBN_SELCHANGE);
  CloseList(combo, true);
}

// The size asked for is the whole box's, its field and its dropped list; the window's changing position makes it
// the field's (OnWindowPosChanging).
void ResizeField(HWND combo) {
  ComboState* s = S(combo);
  if (!s) return;
  RECT r;
  GetWindowRect(combo, &r);
  if (r.Height() != FieldHeight(s)) {
    SetWindowPos(combo, nullptr, 0, 0, r.Width(), s->droppedHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---- Painting what the geometry gave.

void DrawDropButton(cairo_t* cr, const RECT& b, bool pressed) {
  FillRectColour(cr, b, GetSysColor(COLOR_BTNFACE));
  if (pressed) {
    FrameRectColour(cr, b, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawEdgeColours(cr, b, false, true);
  }
  double cx = (b.left + b.right) / 2.0 + (pressed ? 1 : 0);
  double cy = (b.top + b.bottom) / 2.0 + (pressed ? 1 : 0);
  double w = std::max(2.0, b.Width() / 4.0);
  SetSource(cr, GetSysColor(COLOR_BTNTEXT));
  cairo_move_to(cr, cx - w, cy - w / 2);
  cairo_line_to(cr, cx + w, cy - w / 2);
  cairo_line_to(cr, cx, cy + w / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The selected text shows highlighted while the box has the focus and its list is up.
void PaintCombo(HWND combo, HDC hdc) {
  ComboState* s = S(combo);
  if (!s) return;
  bool enabled = IsWindowEnabled(combo);
  HBRUSH brush = ControlColours(combo, hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  RECT r = ClientOf(combo);
  FillRect(hdc, &r, brush);
  std::u16string text = SelectedText(s);
  bool highlight = s->focused && !s->list;
  bool pressed = s->pressed || s->list;
  RECT field = SelectionFieldRect(r);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  cairo_t* cr = Context(dc);
  FontObject* f = ResolveFont(FontOrDefault(s->font));
  COLORREF colour = enabled ? dc->textColour : GetSysColor(COLOR_GRAYTEXT);
  if (highlight) {
    FillRectColour(cr, field, GetSysColor(COLOR_HIGHLIGHT));
    colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  cairo_save(cr);
  cairo_rectangle(cr, field.left, field.top, std::max<LONG>(0, LONG(field.Width())),
                  std::max<LONG>(0, LONG(field.Height())));
  cairo_clip(cr);
  DrawTextRun(cr, f, text, field.left + 2, r.top + (r.Height() - f->metrics.height) / 2, colour);
  cairo_restore(cr);
  DrawDropButton(cr, DropButtonRect(r), pressed);
}

void PaintList(HWND list, HDC hdc) {
  ComboListState* ls = nullptr;
  ComboState* s = OwnerOf(list, &ls);
  if (!s) return;
  RECT r = ClientOf(list);
  int itemHeight = ItemHeight(s);
  Lock lock(Mutex());
  cairo_t* cr = Context(FindDC(hdc));
  FontObject* f = ResolveFont(FontOrDefault(s->font));
  FillRectColour(cr, r, GetSysColor(COLOR_WINDOW));
  for (int i = s->top; i < int(s->items.size()); ++i) {
    RECT row = ListRowRect(r, i - s->top, itemHeight);
    if (row.top >= r.bottom) break;
    bool hot = i == ls->hot;
    if (hot) FillRectColour(cr, row, GetSysColor(COLOR_HIGHLIGHT));
    DrawTextRun(cr, f, s->items[std::size_t(i)].text, 2, row.top + (itemHeight - f->metrics.height) / 2,
                GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
}

// ---- The combo box's messages: creation, font, text.

// The scroll bar styles are the drop-down list's; the selection field has none.
LRESULT OnNcCreate(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboState* s = S(hwnd);
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
  if (s && cs) s->droppedHeight = cs->cy;
  Lock lock(Mutex());
  if (Window* w = Find(hwnd)) w->vscroll.shown = w->hscroll.shown = false;
  return 1;
}

LRESULT OnCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
  ResizeField(hwnd);
  return 0;
}

// As the system's drop-down list does, a box given a size keeps its field's height: the height given is the field
// and its dropped list together, so the list drops to what is left of it.
LRESULT OnWindowPosChanging(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboState* s = S(hwnd);
  auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
  if (!s || !pos || (pos->flags & SWP_NOSIZE)) return 0;
  s->droppedHeight = pos->cy;
  pos->cy = FieldHeight(s);
  return 0;
}

LRESULT OnDestroy(HWND hwnd, UINT, WPARAM, LPARAM) {
  DestroyList(S(hwnd));
  return 0;
}

LRESULT OnGetDlgCode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT OnSetFont(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  OnSetKeptFont<ComboState>(hwnd, msg, wParam, lParam);
  ResizeField(hwnd);
  return 0;
}

LRESULT OnGetText(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  return s ? CopyTextOut(SelectedText(s), wParam, lParam) : 0;
}

LRESULT OnGetTextLength(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s ? LRESULT(SelectedText(s).size()) : 0;
}

// A drop-down list's field shows only items.
LRESULT OnSetText(HWND, UINT, WPARAM, LPARAM) { return CB_ERR; }

// ---- Items.

LRESULT OnAddString(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  if (!s) return CB_ERR;
  ComboItem item;
  if (lParam) item.text = reinterpret_cast<LPCWSTR>(lParam);
  std::optional<std::size_t> at = InsertPosition(hwnd, s, msg, wParam, item.text);
  if (!at) return CB_ERR;
  s->items.insert(s->items.begin() + std::ptrdiff_t(*at), item);
  if (s->selected >= int(*at)) s->selected++;
  if (s->list) Repaint(s->list);
  return LRESULT(*at);
}

LRESULT OnDeleteString(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam)) return CB_ERR;
  s->items.erase(s->items.begin() + std::ptrdiff_t(wParam));
  if (s->selected == int(wParam)) {
    s->selected = -1;
  } else if (s->selected > int(wParam)) {
    s->selected--;
  }
  Repaint(hwnd);
  return LRESULT(s->items.size());
}

LRESULT OnResetContent(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s) return CB_ERR;
  s->items.clear();
  s->selected = -1;
  s->top = 0;
  Repaint(hwnd);
  return 0;
}

LRESULT OnGetCount(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s ? LRESULT(s->items.size()) : CB_ERR;
}

LRESULT OnGetCurSel(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s ? LRESULT(s->selected) : CB_ERR;
}

// An index outside the items clears the selection and answers CB_ERR.
LRESULT OnSetCurSel(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s) return CB_ERR;
  auto index = std::intptr_t(wParam);
  bool valid = index >= 0 && index < std::intptr_t(s->items.size());
  s->selected = valid ? int(index) : -1;
  Repaint(hwnd);
  return valid ? LRESULT(index) : CB_ERR;
}

// The caller's buffer is taken to hold the whole text, as CB_GETLBTEXTLEN told it.
LRESULT OnGetLbText(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam) || !lParam) return CB_ERR;
  const std::u16string& text = s->items[wParam].text;
  auto* out = reinterpret_cast<LPWSTR>(lParam);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return LRESULT(text.size());
}

LRESULT OnGetLbTextLen(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam)) return CB_ERR;
  return LRESULT(s->items[wParam].text.size());
}

LRESULT OnFindString(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  return s ? FindItem(s, wParam, reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT) : CB_ERR;
}

LRESULT OnSelectString(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  if (!s) return CB_ERR;
  LRESULT index = FindItem(s, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
  if (index != CB_ERR) {
    s->selected = int(index);
    Repaint(hwnd);
  }
  return index;
}

LRESULT OnSetItemData(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam)) return CB_ERR;
  s->items[wParam].data = lParam;
  return 0;
}

LRESULT OnGetItemData(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam)) return CB_ERR;
  return s->items[wParam].data;
}

// ---- The dropped list and the item height, asked for by the program.

LRESULT OnShowDropDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  if (wParam) {
    OpenList(hwnd);
  } else {
    CloseList(hwnd, false);
  }
  return 1;
}

LRESULT OnGetDroppedState(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s && s->list ? 1 : 0;
}

LRESULT OnGetItemHeight(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s ? LRESULT(ItemHeight(s)) : CB_ERR;
}

LRESULT OnSetItemHeight(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  if (ComboState* s = S(hwnd)) s->itemHeight = int(lParam);
  ResizeField(hwnd);
  return 0;
}

LRESULT OnGetDroppedControlRect(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboState* s = S(hwnd);
  auto* out = reinterpret_cast<RECT*>(lParam);
  if (!s || !out) return 0;
  GetWindowRect(hwnd, out);
  out->bottom = out->top + s->droppedHeight;
  return 1;
}

LRESULT OnGetTopIndex(HWND hwnd, UINT, WPARAM, LPARAM) {
  ComboState* s = S(hwnd);
  return s ? s->top : CB_ERR;
}

LRESULT OnSetTopIndex(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s || !ValidItem(s, wParam)) return CB_ERR;
  s->top = int(wParam);
  if (s->list) Repaint(s->list);
  return 0;
}

// A drop-down list has no edit field: its limit and selection are accepted and mean nothing.
LRESULT OnEditFieldRequest(HWND, UINT, WPARAM, LPARAM) { return 1; }
LRESULT OnGetEditSel(HWND, UINT, WPARAM, LPARAM) { return 0; }

// ---- Taps, keys and focus.

LRESULT OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  ToggleList(hwnd);
  return 0;
}

LRESULT OnSelectFromList(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ChooseItem(hwnd, int(wParam));
  return 0;
}

// F4 or Alt with an arrow drops or closes the list; Enter and Escape close it; the other keys move the selection.
LRESULT OnKeyDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = S(hwnd);
  if (!s) return 0;
  if (TogglesList(wParam)) {
    ToggleList(hwnd);
    return 0;
  }
  if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
    if (s->list) CloseList(hwnd, wParam == VK_RETURN);
    return 0;
  }
  if (s->items.empty()) return 0;
  int next = std::clamp(KeyTarget(wParam, s->selected, int(s->items.size())).value_or(s->selected), 0,
                        int(s->items.size()) - 1);
  if (next == s->selected) return 0;
  s->selected = next;
  Repaint(hwnd);
  NotifyCommand(hwnd, CBN_SELCHANGE);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (ComboState* s = S(hwnd)) s->focused = true;
  Repaint(hwnd);
  NotifyCommand(hwnd, CBN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (ComboState* s = S(hwnd)) s->focused = false;
  CloseList(hwnd, false);
  Repaint(hwnd);
  NotifyCommand(hwnd, CBN_KILLFOCUS);
  return 0;
}

const MessageEntry kComboBoxMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_WINDOWPOSCHANGING, OnWindowPosChanging},
    {WM_DESTROY, OnDestroy},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetKeptFont<ComboState>},
    {WM_ERASEBKGND, OnEraseInPaint},
    {WM_ENABLE, OnEnableRepaint},
    {WM_PAINT, OnPaintWhole<PaintCombo>},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_SETTEXT, OnSetText},
    {CB_ADDSTRING, OnAddString},
    {CB_INSERTSTRING, OnAddString},
    {CB_DELETESTRING, OnDeleteString},
    {CB_RESETCONTENT, OnResetContent},
    {CB_GETCOUNT, OnGetCount},
    {CB_GETCURSEL, OnGetCurSel},
    {CB_SETCURSEL, OnSetCurSel},
    {CB_GETLBTEXT, OnGetLbText},
    {CB_GETLBTEXTLEN, OnGetLbTextLen},
    {CB_FINDSTRING, OnFindString},
    {CB_FINDSTRINGEXACT, OnFindString},
    {CB_SELECTSTRING, OnSelectString},
    {CB_SETITEMDATA, OnSetItemData},
    {CB_GETITEMDATA, OnGetItemData},
    {CB_SHOWDROPDOWN, OnShowDropDown},
    {CB_GETDROPPEDSTATE, OnGetDroppedState},
    {CB_GETITEMHEIGHT, OnGetItemHeight},
    {CB_SETITEMHEIGHT, OnSetItemHeight},
    {CB_GETDROPPEDCONTROLRECT, OnGetDroppedControlRect},
    {CB_GETTOPINDEX, OnGetTopIndex},
    {CB_SETTOPINDEX, OnSetTopIndex},
    {CB_LIMITTEXT, OnEditFieldRequest},
    {CB_SETEDITSEL, OnEditFieldRequest},
    {CB_GETEDITSEL, OnGetEditSel},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {kSelectFromList, OnSelectFromList},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
};

// ---- The dropped list's messages: the row under the finger is lit while it moves, chosen where it lifts.

LRESULT OnListNcCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
  StateOf<ComboListState>(hwnd);
  return 1;
}

LRESULT OnListMouseActivate(HWND, UINT, WPARAM, LPARAM) { return MA_NOACTIVATE; }

void LightRowAt(HWND list, ComboListState* ls, int y) {
  int index = ListIndexAt(list, y);
  if (index == ls->hot || index < 0) return;
  ls->hot = index;
  Repaint(list);
}

LRESULT OnListLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboListState* ls = StateOf<ComboListState>(hwnd);
  if (!ls) return 0;
  ls->tracking = true;
  SetCapture(hwnd);
  LightRowAt(hwnd, ls, GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT OnListMouseMove(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboListState* ls = StateOf<ComboListState>(hwnd);
  if (ls && ls->tracking) LightRowAt(hwnd, ls, GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT OnListLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ComboListState* ls = StateOf<ComboListState>(hwnd);
  if (!ls || !ls->tracking) return 0;
  ls->tracking = false;
  ReleaseCapture();
  RECT r = ClientOf(hwnd);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int index = PtInRect(&r, p) ? ListIndexAt(hwnd, p.y) : -1;
  HWND combo = ls->combo;
  if (index >= 0) SendMessage(combo, kSelectFromList, WPARAM(index), 0);
  return 0;
}

LRESULT OnListCancelMode(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (ComboListState* ls = StateOf<ComboListState>(hwnd)) CloseList(ls->combo, false);
  return 0;
}

LRESULT OnListVScroll(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ComboState* s = OwnerOf(hwnd);
  if (!s) return 0;
  int page = VisibleRows(hwnd, ItemHeight(s));
  std::optional<int> top = ScrollTarget(wParam, s->top, 1, page, int(s->items.size()));
  if (!top) return 0;
  s->top = std::clamp(*top, 0, std::max(0, int(s->items.size()) - page));
  UpdateListScroll(hwnd, s);
  Repaint(hwnd);
  return 0;
}

const MessageEntry kComboListMessages[] = {
    {WM_NCCREATE, OnListNcCreate},
    {WM_ERASEBKGND, OnEraseInPaint},
    {WM_ENABLE, OnEnableRepaint},
    {WM_PAINT, OnPaintWhole<PaintList>},
    {WM_MOUSEACTIVATE, OnListMouseActivate},
    {WM_LBUTTONDOWN, OnListLButtonDown},
    {WM_MOUSEMOVE, OnListMouseMove},
    {WM_LBUTTONUP, OnListLButtonUp},
    {WM_CANCELMODE, OnListCancelMode},
    {WM_VSCROLL, OnListVScroll},
};

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DispatchMessageTable(kComboBoxMessages, hwnd, msg, wParam, lParam);
}

LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DispatchMessageTable(kComboListMessages, hwnd, msg, wParam, lParam);
}

}  // namespace gui::core
