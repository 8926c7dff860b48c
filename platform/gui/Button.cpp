// The button control: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include <algorithm>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

struct ButtonState : FontedState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;
  bool focused = false;
  HBITMAP image = nullptr;
};

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

void UncheckGroupSiblings(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  std::vector<HWND> order;
  EnumChildWindows(parent, [&](HWND h) {
    if (GetParent(h) == parent) order.push_back(h);
    return true;
  });
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end()) return;
  std::size_t index = std::size_t(it - order.begin());
  std::size_t first = index;
  while (first > 0 && !(StyleOf(order[first]) & WS_GROUP)) --first;
  std::size_t last = index;
  while (last + 1 < order.size() && !(StyleOf(order[last + 1]) & WS_GROUP)) ++last;
  for (std::size_t i = first; i <= last; ++i) {
    if (order[i] == hwnd) continue;
    if (!SameClassName(ClassNameOf(order[i]), WC_BUTTON) && !(SendMessage(order[i], WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
      continue;
    }
    if ((StyleOf(order[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessage(order[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND hwnd) {
  DWORD type = TypeOf(hwnd);
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) {
    if (type == BS_AUTOCHECKBOX) {
      s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      Repaint(hwnd);
    } else if (type == BS_AUTO3STATE) {
      s->check = (s->check + 1) % 3;
      Repaint(hwnd);
    } else if (type == BS_AUTORADIOBUTTON) {
      s->check = BST_CHECKED;
      Repaint(hwnd);
    }
  }
  if (type == BS_AUTORADIOBUTTON) UncheckGroupSiblings(hwnd);
  NotifyCommand(hwnd, BN_CLICKED);
}

void DrawCheckMark(cairo_t* cr, const RECT& box, COLORREF colour) {
  SetSource(cr, colour);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  double w = box.Width();
  double h = box.Height();
  cairo_set_line_width(cr, std::max(1.5, w / 7));
  cairo_move_to(cr, box.left + w * 0.22, box.top + h * 0.5);
  cairo_line_to(cr, box.left + w * 0.42, box.top + h * 0.72);
  cairo_line_to(cr, box.left + w * 0.8, box.top + h * 0.28);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void PaintButton(HWND hwnd, HDC hdc) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return;
  DWORD style = StyleOf(hwnd);
  DWORD type = style & BS_TYPEMASK;
  RECT r = ClientOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  bool pushed = s->pushed;
  bool focused = s->focused;
  WPARAM check = s->check;
  HBITMAP image = s->image;
  HFONT font = FontOrDefault(s->font);
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = r;
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  std::u16string text = WindowText(hwnd);
  // Check boxes and radio buttons ask for their colours as statics do, so that they sit on their parent's own
  // background; push buttons ask as buttons.
  HBRUSH background =
      ControlColours(hwnd, hdc, IsCheckType(type) || IsRadioType(type) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  COLORREF textColour = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return;
  cairo_t* cr = Context(dc);
  FontObject* f = ResolveFont(font);
  int textHeight = f->metrics.height;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
    bool down = pushed || ((style & BS_PUSHLIKE) && check == BST_CHECKED);
    FillRectColour(cr, r, GetSysColor(COLOR_BTNFACE));
    RECT edge = r;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRectColour(cr, edge, GetSysColor(COLOR_WINDOWFRAME));
      InflateRect(&edge, -1, -1);
    }
    if (down) {
      FrameRectColour(cr, edge, GetSysColor(COLOR_BTNSHADOW));
    } else {
      DrawEdgeColours(cr, edge, false, true);
    }
    int shift = down ? 1 : 0;
    int contentLeft = r.left;
    int contentWidth = r.Width();
    if (auto* bmp = FindObjectAs<BitmapObject>(image, OBJ_BITMAP)) {
      int bx = text.empty() ? r.left + (r.Width() - bmp->width) / 2 : r.left + 6;
      int by = r.top + (r.Height() - bmp->height) / 2;
      cairo_save(cr);
      cairo_rectangle(cr, edge.left + 2, edge.top + 2, std::max<LONG>(0, LONG(edge.Width() - 4)), std::max<LONG>(0, LONG(edge.Height() - 4)));
      cairo_clip(cr);
      cairo_set_source_surface(cr, bmp->surface, bx + shift, by + shift);
      cairo_paint(cr);
      cairo_restore(cr);
      if (!text.empty()) {
        contentLeft = bx + bmp->width + 4;
        contentWidth = r.right - 4 - contentLeft;
      }
    }
    if (!text.empty()) {
      TextSize size = MeasureText(f, text);
      int tx = contentLeft + (contentWidth - size.width) / 2 + shift;
      int ty = r.top + (r.Height() - textHeight) / 2 + shift;
      cairo_save(cr);
      cairo_rectangle(cr, edge.left + 2, edge.top + 2, std::max<LONG>(0, LONG(edge.Width() - 4)), std::max<LONG>(0, LONG(edge.Height() - 4)));
      cairo_clip(cr);
      if (!enabled) DrawTextRun(cr, f, text, tx + 1, ty + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextRun(cr, f, text, tx, ty, textColour);
      cairo_restore(cr);
    }
    if (focused) {
      RECT fr = edge;
      InflateRect(&fr, -3, -3);
      DrawFocusRect(hdc, &fr);
    }
  } else if (IsCheckType(type) || IsRadioType(type)) {
    if (auto* b = FindObjectAs<BrushObject>(background, OBJ_BRUSH)) {
      if (b->brush.lbStyle != BS_NULL) FillRectColour(cr, r, BrushColour(b));
    }
    int box = std::min<int>(std::max(13, textHeight - 2), r.Height());
    RECT boxRect{r.left, r.top + (r.Height() - box) / 2, r.left + box, r.top + (r.Height() - box) / 2 + box};
    if (style & BS_LEFTTEXT) OffsetRect(&boxRect, r.Width() - box, 0);
    COLORREF fill = pushed || !enabled ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    if (IsCheckType(type)) {
      FillRectColour(cr, boxRect, fill);
      DrawEdgeColours(cr, boxRect, true, true);
      if (check == BST_CHECKED) DrawCheckMark(cr, boxRect, textColour);
      if (check == BST_INDETERMINATE) {
        RECT mid = boxRect;
        InflateRect(&mid, -box / 4, -box / 4);
        FillRectColour(cr, mid, GetSysColor(COLOR_BTNSHADOW));
      }
    } else {
      cairo_save(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      double cx = (boxRect.left + boxRect.right) / 2.0;
      double cy = (boxRect.top + boxRect.bottom) / 2.0;
      double radius = box / 2.0 - 0.5;
      cairo_arc(cr, cx, cy, radius, 0, 2 * 3.14159265358979323846);
      SetSource(cr, fill);
      cairo_fill_preserve(cr);
      SetSource(cr, GetSysColor(COLOR_BTNSHADOW));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (check == BST_CHECKED) {
        cairo_arc(cr, cx, cy, radius / 2.5, 0, 2 * 3.14159265358979323846);
        SetSource(cr, textColour);
        cairo_fill(cr);
      }
      cairo_restore(cr);
    }
    int tx = (style & BS_LEFTTEXT) ? r.left : boxRect.right + 4;
    int tw = (style & BS_LEFTTEXT) ? boxRect.left - 4 - r.left : r.right - tx;
    cairo_save(cr);
    cairo_rectangle(cr, tx, r.top, std::max(0, tw), r.Height());
    cairo_clip(cr);
    int ty = r.top + (r.Height() - textHeight) / 2;
    DrawTextRun(cr, f, text, tx, ty, enabled ? dc->textColour : textColour);
    cairo_restore(cr);
    if (focused) {
      TextSize size = MeasureText(f, text);
      RECT fr{tx - 1, ty - 1, tx + size.width + 1, ty + textHeight + 1};
      DrawFocusRect(hdc, &fr);
    }
  } else if (type == BS_GROUPBOX) {
    int mid = r.top + textHeight / 2;
    RECT frame{r.left, mid, r.right, r.bottom};
    FrameRectColour(cr, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
    FrameRectColour(cr, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
    if (!text.empty()) {
      TextSize size = MeasureText(f, text);
      COLORREF back = GetSysColor(COLOR_BTNFACE);
      if (auto* b = FindObjectAs<BrushObject>(background, OBJ_BRUSH)) back = BrushColour(b);
      FillRectColour(cr, RECT{r.left + 6, r.top, r.left + 10 + size.width, r.top + textHeight}, back);
      DrawTextRun(cr, f, text, r.left + 8, r.top, textColour);
    }
  }
  lock.unlock();
  SelectObject(hdc, oldFont);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintButton) ||
      FontMessages<ButtonState>(hwnd, msg, wParam, lParam, common)) {
    return common;
  }
  switch (msg) {
    case WM_NCCREATE:
      StateOf<ButtonState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      DWORD type = TypeOf(hwnd);
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
      if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      Repaint(hwnd);
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      if (auto* s = StateOf<ButtonState>(hwnd)) {
        s->tracking = true;
        s->pushed = true;
      }
      Repaint(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (!s || !s->tracking) return 0;
      RECT r = ClientOf(hwnd);
      bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (inside != s->pushed) {
        s->pushed = inside;
        Repaint(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (!s || !s->tracking) return 0;
      s->tracking = false;
      RECT r = ClientOf(hwnd);
      bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      s->pushed = false;
      ReleaseCapture();
      Repaint(hwnd);
      if (inside) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (s && s->tracking) {
        s->tracking = false;
        s->pushed = false;
        Repaint(hwnd);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        if (auto* s = StateOf<ButtonState>(hwnd)) s->pushed = true;
        Repaint(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        auto* s = StateOf<ButtonState>(hwnd);
        if (s && s->pushed) {
          s->pushed = false;
          Repaint(hwnd);
          Click(hwnd);
        }
      }
      return 0;
    case WM_SETFOCUS:
      if (auto* s = StateOf<ButtonState>(hwnd)) s->focused = true;
      Repaint(hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (auto* s = StateOf<ButtonState>(hwnd)) {
        s->focused = false;
        s->pushed = false;
      }
      Repaint(hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK: {
      auto* s = StateOf<ButtonState>(hwnd);
      return s ? LRESULT(s->check) : 0;
    }
    case BM_SETCHECK: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (s && s->check != wParam) {
        s->check = wParam;
        Repaint(hwnd);
      }
      return 0;
    }
    case BM_GETSTATE: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (!s) return 0;
      return LRESULT(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE: {
      if (auto* s = StateOf<ButtonState>(hwnd)) s->pushed = wParam != 0;
      Repaint(hwnd);
      return 0;
    }
    case BM_SETSTYLE: {
      SetWindowLongPtr(hwnd, GWL_STYLE, LONG_PTR((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case BM_CLICK:
      Click(hwnd);
      return 0;
    case BM_SETIMAGE: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (!s || wParam != IMAGE_BITMAP) return 0;
      HBITMAP old = s->image;
      s->image = reinterpret_cast<HBITMAP>(lParam);
      Repaint(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: {
      auto* s = StateOf<ButtonState>(hwnd);
      return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace gui::core
