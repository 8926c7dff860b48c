// The drop-down combo box: a selection field with a button, and a list that drops down as a pop-up window.
#include <algorithm>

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

int ItemHeight(ComboState* s) { return s->itemHeight ? s->itemHeight : FontHeight(FontOrDefault(s->font)) + 2; }

int FieldHeight(ComboState* s) { return ItemHeight(s) + 6; }

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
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

int VisibleRows(HWND list, int itemHeight) {
  RECT r = ClientOf(list);
  return std::max(1, int(r.Height()) / std::max(1, itemHeight));
}

void UpdateListScroll(HWND list, ComboState* s) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = int(s->items.size()) - 1;
  si.nPage = UINT(VisibleRows(list, ItemHeight(s)));
  si.nPos = s->top;
  SetScrollInfo(list, SB_VERT, &si, 1);
}

void CloseList(HWND combo, bool chosen) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s || !s->list) return;
  HWND list = s->list;
  s->list = nullptr;
  if (OpenPopup() == list) SetOpenPopup(nullptr);
  DestroyWindow(list);
  Repaint(combo);
  NotifyCommand(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyCommand(combo, CBN_CLOSEUP);
}

void OpenList(HWND combo) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s || s->list) return;
  NotifyCommand(combo, CBN_DROPDOWN);
  s = StateOf<ComboState>(combo);
  if (!s) return;
  RECT field;
  GetWindowRect(combo, &field);
  int itemHeight = ItemHeight(s);
  int rows = std::max<int>(1, int(s->items.size()));
  int height = std::min(rows * itemHeight + 2, std::max(itemHeight + 2, s->droppedHeight - field.Height()));
  int top = field.bottom;
  if (top + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) top = field.top - height;
  HWND list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLBOX, u"", WS_POPUP | WS_BORDER, field.left,
                             top, field.Width(), height, GetAncestor(combo, GA_ROOT), nullptr, nullptr, nullptr);
  if (!list) return;
  if (auto* ls = StateOf<ComboListState>(list)) {
    ls->combo = combo;
    ls->hot = StateOf<ComboState>(combo)->selected;
  }
  s = StateOf<ComboState>(combo);
  s->list = list;
  int visible = VisibleRows(list, itemHeight);
  if (s->selected >= 0 && (s->selected < s->top || s->selected >= s->top + visible)) s->top = s->selected;
  s->top = std::clamp(s->top, 0, std::max(0, int(s->items.size()) - visible));
  UpdateListScroll(list, s);
  SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetOpenPopup(list);
  Repaint(combo);
}

void ChooseItem(HWND combo, int index) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s) return;
  bool changed = index >= 0 && index < int(s->items.size()) && index != s->selected;
  if (changed) s->selected = index;
  Repaint(combo);
  if (changed) NotifyCommand(combo, CBN_SELCHANGE);
  CloseList(combo, true);
}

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

void PaintCombo(HWND combo, HDC hdc) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s) return;
  bool enabled = IsWindowEnabled(combo);
  HBRUSH brush = ControlColours(combo, hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  RECT r = ClientOf(combo);
  FillRect(hdc, &r, brush);
  HFONT font = FontOrDefault(s->font);
  std::u16string text = s->selected >= 0 ? s->items[std::size_t(s->selected)].text : std::u16string();
  bool highlight = s->focused && !s->list;
  bool pressed = s->pressed || s->list;
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  cairo_t* cr = Context(dc);
  int button = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), r.Width());
  RECT field{r.left + 1, r.top + 1, r.right - button - 1, r.bottom - 1};
  FontObject* f = ResolveFont(font);
  COLORREF colour = enabled ? dc->textColour : GetSysColor(COLOR_GRAYTEXT);
  if (highlight) {
    FillRectColour(cr, field, GetSysColor(COLOR_HIGHLIGHT));
    colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  cairo_save(cr);
  cairo_rectangle(cr, field.left, field.top, std::max<LONG>(0, LONG(field.Width())), std::max<LONG>(0, LONG(field.Height())));
  cairo_clip(cr);
  DrawTextRun(cr, f, text, field.left + 2, r.top + (r.Height() - f->metrics.height) / 2, colour);
  cairo_restore(cr);
  DrawDropButton(cr, RECT{r.right - button, r.top, r.right, r.bottom}, pressed);
}

void PaintList(HWND list, HDC hdc) {
  ComboListState* ls = StateOf<ComboListState>(list);
  if (!ls) return;
  ComboState* s = StateOf<ComboState>(ls->combo);
  if (!s) return;
  RECT r = ClientOf(list);
  HFONT font = FontOrDefault(s->font);
  int itemHeight = ItemHeight(s);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  cairo_t* cr = Context(dc);
  FontObject* f = ResolveFont(font);
  FillRectColour(cr, r, GetSysColor(COLOR_WINDOW));
  int y = 0;
  for (int i = s->top; i < int(s->items.size()) && y < r.bottom; ++i, y += itemHeight) {
    bool hot = i == ls->hot;
    RECT row{0, y, r.right, y + itemHeight};
    if (hot) FillRectColour(cr, row, GetSysColor(COLOR_HIGHLIGHT));
    DrawTextRun(cr, f, s->items[std::size_t(i)].text, 2, y + (itemHeight - f->metrics.height) / 2,
                GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
}

int ListIndexAt(HWND list, int y) {
  ComboListState* ls = StateOf<ComboListState>(list);
  if (!ls) return -1;
  ComboState* s = StateOf<ComboState>(ls->combo);
  if (!s || y < 0) return -1;
  int index = s->top + y / ItemHeight(s);
  return index < int(s->items.size()) ? index : -1;
}

void ResizeField(HWND combo) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s) return;
  RECT r;
  GetWindowRect(combo, &r);
  int height = FieldHeight(s);
  if (r.Height() != height) SetWindowPos(combo, nullptr, 0, 0, r.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintCombo) ||
      (msg == WM_GETFONT && FontMessages<ComboState>(hwnd, msg, wParam, lParam, common))) {
    return common;
  }
  switch (msg) {
    case WM_NCCREATE: {
      ComboState* s = StateOf<ComboState>(hwnd);
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (s && cs) s->droppedHeight = cs->cy;
      // The scroll bar styles are the drop-down list's; the selection field has none.
      Lock lock(Mutex());
      if (Window* w = Find(hwnd)) w->vscroll.shown = w->hscroll.shown = false;
      return 1;
    }
    case WM_CREATE:
      ResizeField(hwnd);
      return 0;
    case WM_DESTROY: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (s && s->list) {
        HWND list = s->list;
        s->list = nullptr;
        if (OpenPopup() == list) SetOpenPopup(nullptr);
        DestroyWindow(list);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      FontMessages<ComboState>(hwnd, msg, wParam, lParam, common);
      ResizeField(hwnd);
      return 0;
    case WM_GETTEXT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!s || !buffer || wParam == 0) return 0;
      std::u16string text = s->selected >= 0 ? s->items[std::size_t(s->selected)].text : std::u16string();
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s && s->selected >= 0 ? LRESULT(s->items[std::size_t(s->selected)].text.size()) : 0;
    }
    case WM_SETTEXT:
      return CB_ERR;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return CB_ERR;
      ComboItem item;
      if (lParam) item.text = reinterpret_cast<LPCWSTR>(lParam);
      std::size_t at = s->items.size();
      if (msg == CB_INSERTSTRING && std::intptr_t(wParam) >= 0) {
        if (wParam > s->items.size()) return CB_ERR;
        at = wParam;
      } else if (msg == CB_ADDSTRING && (StyleOf(hwnd) & CBS_SORT)) {
        at = std::size_t(std::upper_bound(s->items.begin(), s->items.end(), item,
                                          [](const ComboItem& a, const ComboItem& b) { return LessNoCase(a.text, b.text); }) -
                         s->items.begin());
      }
      s->items.insert(s->items.begin() + std::ptrdiff_t(at), item);
      if (s->selected >= int(at)) s->selected++;
      if (s->list) Repaint(s->list);
      return LRESULT(at);
    }
    case CB_DELETESTRING: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size()) return CB_ERR;
      s->items.erase(s->items.begin() + std::ptrdiff_t(wParam));
      if (s->selected == int(wParam)) {
        s->selected = -1;
      } else if (s->selected > int(wParam)) {
        s->selected--;
      }
      Repaint(hwnd);
      return LRESULT(s->items.size());
    }
    case CB_RESETCONTENT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return CB_ERR;
      s->items.clear();
      s->selected = -1;
      s->top = 0;
      Repaint(hwnd);
      return 0;
    }
    case CB_GETCOUNT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s ? LRESULT(s->items.size()) : CB_ERR;
    }
    case CB_GETCURSEL: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s ? LRESULT(s->selected) : CB_ERR;
    }
    case CB_SETCURSEL: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return CB_ERR;
      auto index = std::intptr_t(wParam);
      if (index < 0 || index >= std::intptr_t(s->items.size())) {
        s->selected = -1;
        Repaint(hwnd);
        return CB_ERR;
      }
      s->selected = int(index);
      Repaint(hwnd);
      return LRESULT(index);
    }
    case CB_GETLBTEXT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size() || !lParam) return CB_ERR;
      const std::u16string& text = s->items[wParam].text;
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      return LRESULT(text.size());
    }
    case CB_GETLBTEXTLEN: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size()) return CB_ERR;
      return LRESULT(s->items[wParam].text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s ? FindItem(s, wParam, reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT) : CB_ERR;
    }
    case CB_SELECTSTRING: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return CB_ERR;
      LRESULT index = FindItem(s, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
      if (index != CB_ERR) {
        s->selected = int(index);
        Repaint(hwnd);
      }
      return index;
    }
    case CB_SETITEMDATA: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size()) return CB_ERR;
      s->items[wParam].data = lParam;
      return 0;
    }
    case CB_GETITEMDATA: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size()) return CB_ERR;
      return s->items[wParam].data;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        OpenList(hwnd);
      } else {
        CloseList(hwnd, false);
      }
      return 1;
    case CB_GETDROPPEDSTATE: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s && s->list ? 1 : 0;
    }
    case CB_GETITEMHEIGHT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s ? LRESULT(ItemHeight(s)) : CB_ERR;
    }
    case CB_SETITEMHEIGHT:
      if (auto* s = StateOf<ComboState>(hwnd)) s->itemHeight = int(lParam);
      ResizeField(hwnd);
      return 0;
    case CB_GETDROPPEDCONTROLRECT: {
      ComboState* s = StateOf<ComboState>(hwnd);
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!s || !out) return 0;
      GetWindowRect(hwnd, out);
      out->bottom = out->top + s->droppedHeight;
      return 1;
    }
    case CB_GETTOPINDEX: {
      ComboState* s = StateOf<ComboState>(hwnd);
      return s ? s->top : CB_ERR;
    }
    case CB_SETTOPINDEX: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s || wParam >= s->items.size()) return CB_ERR;
      s->top = int(wParam);
      if (s->list) Repaint(s->list);
      return 0;
    }
    case CB_LIMITTEXT:
    case CB_SETEDITSEL:
      return 1;
    case CB_GETEDITSEL:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return 0;
      if (s->list) {
        CloseList(hwnd, false);
      } else {
        OpenList(hwnd);
      }
      return 0;
    }
    case kSelectFromList:
      ChooseItem(hwnd, int(wParam));
      return 0;
    case WM_KEYDOWN: {
      ComboState* s = StateOf<ComboState>(hwnd);
      if (!s) return 0;
      if (wParam == VK_F4 || ((wParam == VK_DOWN || wParam == VK_UP) && GetKeyState(VK_MENU) < 0)) {
        if (s->list) {
          CloseList(hwnd, false);
        } else {
          OpenList(hwnd);
        }
        return 0;
      }
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (s->list) CloseList(hwnd, wParam == VK_RETURN);
        return 0;
      }
      int next = s->selected;
      if (wParam == VK_DOWN || wParam == VK_RIGHT) next++;
      if (wParam == VK_UP || wParam == VK_LEFT) next--;
      if (wParam == VK_HOME) next = 0;
      if (wParam == VK_END) next = int(s->items.size()) - 1;
      next = std::clamp(next, 0, int(s->items.size()) - 1);
      if (!s->items.empty() && next != s->selected) {
        s->selected = next;
        Repaint(hwnd);
        NotifyCommand(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (auto* s = StateOf<ComboState>(hwnd)) s->focused = true;
      Repaint(hwnd);
      NotifyCommand(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (auto* s = StateOf<ComboState>(hwnd)) s->focused = false;
      CloseList(hwnd, false);
      Repaint(hwnd);
      NotifyCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintList)) return common;
  switch (msg) {
    case WM_NCCREATE:
      StateOf<ComboListState>(hwnd);
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      ComboListState* ls = StateOf<ComboListState>(hwnd);
      if (!ls) return 0;
      if (msg == WM_LBUTTONDOWN) {
        ls->tracking = true;
        SetCapture(hwnd);
      }
      if (!ls->tracking) return 0;
      int index = ListIndexAt(hwnd, GET_Y_LPARAM(lParam));
      if (index != ls->hot && index >= 0) {
        ls->hot = index;
        Repaint(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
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
    case WM_CANCELMODE: {
      ComboListState* ls = StateOf<ComboListState>(hwnd);
      if (ls) CloseList(ls->combo, false);
      return 0;
    }
    case WM_VSCROLL: {
      ComboListState* ls = StateOf<ComboListState>(hwnd);
      if (!ls) return 0;
      ComboState* s = StateOf<ComboState>(ls->combo);
      if (!s) return 0;
      int page = VisibleRows(hwnd, ItemHeight(s));
      int top = s->top;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: top--; break;
        case SB_LINEDOWN: top++; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = int(s->items.size()); break;
        default: return 0;
      }
      s->top = std::clamp(top, 0, std::max(0, int(s->items.size()) - page));
      UpdateListScroll(hwnd, s);
      Repaint(hwnd);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace gui::core
