// The button control: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include <algorithm>
#include <optional>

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

// ---- What one painting draws from, read once before it begins.

struct ButtonLook {
  DWORD style = 0;
  DWORD type = 0;
  RECT client;
  bool enabled = true;
  bool pushed = false;
  bool focused = false;
  WPARAM check = BST_UNCHECKED;
  HBITMAP image = nullptr;
  HFONT font = nullptr;
};

ButtonLook LookOf(HWND hwnd, const ButtonState& s) {
  ButtonLook look;
  look.style = StyleOf(hwnd);
  look.type = look.style & BS_TYPEMASK;
  look.client = ClientOf(hwnd);
  look.enabled = IsWindowEnabled(hwnd);
  look.pushed = s.pushed;
  look.focused = s.focused;
  look.check = s.check;
  look.image = s.image;
  look.font = FontOrDefault(s.font);
  return look;
}

bool IsPushLike(const ButtonLook& look) {
  return look.type == BS_PUSHBUTTON || look.type == BS_DEFPUSHBUTTON || (look.style & BS_PUSHLIKE);
}

// A push-like check box shows down while it is checked.
bool ShowsDown(const ButtonLook& look) {
  return look.pushed || ((look.style & BS_PUSHLIKE) && look.check == BST_CHECKED);
}

COLORREF TextColour(const ButtonLook& look) { return GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

// ---- Geometry: the push button's edge and content, the check box's box and text, the group box's frame.

// The default button has a dark frame of its own around its edge.
RECT PushEdgeRect(const ButtonLook& look) {
  RECT edge = look.client;
  if (look.type == BS_DEFPUSHBUTTON) InflateRect(&edge, -1, -1);
  return edge;
}

// What a push button's picture and text may cover: inside its edge.
RECT PushContentRect(const RECT& edge) {
  return RECT{edge.left + 2, edge.top + 2, edge.left + 2 + std::max<LONG>(0, LONG(edge.Width() - 4)),
              edge.top + 2 + std::max<LONG>(0, LONG(edge.Height() - 4))};
}

RECT PushFocusRect(const RECT& edge) {
  RECT r = edge;
  InflateRect(&r, -3, -3);
  return r;
}

// A picture alone stands in the middle; with a text it stands at the left and the text is centred in what is left.
POINT ImageOrigin(const RECT& client, const BitmapObject& bmp, bool withText) {
  int x = withText ? client.left + 6 : client.left + (client.Width() - bmp.width) / 2;
  return POINT{x, client.top + (client.Height() - bmp.height) / 2};
}

RECT TextBesideImage(const RECT& client, POINT image, const BitmapObject& bmp) {
  return RECT{image.x + bmp.width + 4, client.top, client.right - 4, client.bottom};
}

POINT CentredTextOrigin(const RECT& area, const RECT& client, int textWidth, int textHeight) {
  return POINT{area.left + (area.Width() - textWidth) / 2, client.top + (client.Height() - textHeight) / 2};
}

// The check box or radio circle: as high as the text (at least 13), centred on the height, on the right with
// BS_LEFTTEXT.
RECT MarkBoxRect(const ButtonLook& look, int textHeight) {
  const RECT& r = look.client;
  int box = std::min<int>(std::max(13, textHeight - 2), r.Height());
  RECT boxRect{r.left, r.top + (r.Height() - box) / 2, r.left + box, r.top + (r.Height() - box) / 2 + box};
  if (look.style & BS_LEFTTEXT) OffsetRect(&boxRect, r.Width() - box, 0);
  return boxRect;
}

RECT MarkTextRect(const ButtonLook& look, const RECT& box) {
  const RECT& r = look.client;
  if (look.style & BS_LEFTTEXT) return RECT{r.left, r.top, std::max<LONG>(r.left, box.left - 4), r.bottom};
  return RECT{box.right + 4, r.top, std::max<LONG>(box.right + 4, r.right), r.bottom};
}

RECT TextFocusRect(POINT origin, int textWidth, int textHeight) {
  return RECT{origin.x - 1, origin.y - 1, origin.x + textWidth + 1, origin.y + textHeight + 1};
}

// The group box's frame runs through the middle of its text's line.
RECT GroupFrameRect(const RECT& client, int textHeight) {
  return RECT{client.left, client.top + textHeight / 2, client.right, client.bottom};
}

RECT GroupLabelBack(const RECT& client, int textWidth, int textHeight) {
  return RECT{client.left + 6, client.top, client.left + 10 + textWidth, client.top + textHeight};
}

// ---- Painting what the geometry gave.

void ClipTo(cairo_t* cr, const RECT& r) {
  cairo_rectangle(cr, r.left, r.top, std::max<LONG>(0, LONG(r.Width())), std::max<LONG>(0, LONG(r.Height())));
  cairo_clip(cr);
}

// The background a check box or group box asked its parent for; nothing for a hollow brush.
std::optional<COLORREF> SolidColour(HBRUSH background) {
  auto* b = FindObjectAs<BrushObject>(background, OBJ_BRUSH);
  if (!b || b->brush.lbStyle == BS_NULL) return std::nullopt;
  return BrushColour(b);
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

void DrawCheckBox(cairo_t* cr, const RECT& box, const ButtonLook& look, COLORREF fill) {
  FillRectColour(cr, box, fill);
  DrawEdgeColours(cr, box, true, true);
  if (look.check == BST_CHECKED) DrawCheckMark(cr, box, TextColour(look));
  if (look.check == BST_INDETERMINATE) {
    RECT mid = box;
    InflateRect(&mid, -box.Width() / 4, -box.Width() / 4);
    FillRectColour(cr, mid, GetSysColor(COLOR_BTNSHADOW));
  }
}

void DrawRadioCircle(cairo_t* cr, const RECT& box, const ButtonLook& look, COLORREF fill) {
  constexpr double kFullCircle = 2 * 3.14159265358979323846;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  double cx = (box.left + box.right) / 2.0;
  double cy = (box.top + box.bottom) / 2.0;
  double radius = box.Width() / 2.0 - 0.5;
  cairo_arc(cr, cx, cy, radius, 0, kFullCircle);
  SetSource(cr, fill);
  cairo_fill_preserve(cr);
  SetSource(cr, GetSysColor(COLOR_BTNSHADOW));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (look.check == BST_CHECKED) {
    cairo_arc(cr, cx, cy, radius / 2.5, 0, kFullCircle);
    SetSource(cr, TextColour(look));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// The parent draws an owner-drawn button itself.
void PaintOwnerDrawn(HWND hwnd, HDC hdc, const ButtonLook& look) {
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(GetDlgCtrlID(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState =
      (look.pushed ? ODS_SELECTED : 0) | (look.focused ? ODS_FOCUS : 0) | (look.enabled ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = hdc;
  dis.rcItem = look.client;
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Picture and text move one pixel down and right while the button is down; a disabled text is embossed.
void PaintPushButton(cairo_t* cr, HDC hdc, FontObject* f, const ButtonLook& look, const std::u16string& text) {
  const RECT& r = look.client;
  bool down = ShowsDown(look);
  int shift = down ? 1 : 0;
  FillRectColour(cr, r, GetSysColor(COLOR_BTNFACE));
  RECT edge = PushEdgeRect(look);
  if (look.type == BS_DEFPUSHBUTTON) FrameRectColour(cr, r, GetSysColor(COLOR_WINDOWFRAME));
  if (down) {
    FrameRectColour(cr, edge, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawEdgeColours(cr, edge, false, true);
  }
  RECT content = PushContentRect(edge);
  RECT textArea = r;
  if (auto* bmp = FindObjectAs<BitmapObject>(look.image, OBJ_BITMAP)) {
    POINT at = ImageOrigin(r, *bmp, !text.empty());
    cairo_save(cr);
    ClipTo(cr, content);
    cairo_set_source_surface(cr, bmp->surface, at.x + shift, at.y + shift);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!text.empty()) textArea = TextBesideImage(r, at, *bmp);
  }
  if (!text.empty()) {
    POINT at = CentredTextOrigin(textArea, r, MeasureText(f, text).width, f->metrics.height);
    at.x += shift;
    at.y += shift;
    cairo_save(cr);
    ClipTo(cr, content);
    if (!look.enabled) DrawTextRun(cr, f, text, at.x + 1, at.y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextRun(cr, f, text, at.x, at.y, TextColour(look));
    cairo_restore(cr);
  }
  if (look.focused) {
    RECT focus = PushFocusRect(edge);
    DrawFocusRect(hdc, &focus);
  }
}

// Check boxes and radio buttons sit on their parent's background; their text takes the context's colour.
void PaintMarkButton(cairo_t* cr, HDC hdc, DeviceContext* dc, FontObject* f, const ButtonLook& look,
                     const std::u16string& text, HBRUSH background) {
  if (std::optional<COLORREF> back = SolidColour(background)) FillRectColour(cr, look.client, *back);
  int textHeight = f->metrics.height;
  RECT box = MarkBoxRect(look, textHeight);
  COLORREF fill = look.pushed || !look.enabled ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  if (IsCheckType(look.type)) {
    DrawCheckBox(cr, box, look, fill);
  } else {
    DrawRadioCircle(cr, box, look, fill);
  }
  RECT textRect = MarkTextRect(look, box);
  POINT at{textRect.left, look.client.top + (look.client.Height() - textHeight) / 2};
  cairo_save(cr);
  ClipTo(cr, textRect);
  DrawTextRun(cr, f, text, at.x, at.y, look.enabled ? dc->textColour : TextColour(look));
  cairo_restore(cr);
  if (look.focused) {
    RECT focus = TextFocusRect(at, MeasureText(f, text).width, textHeight);
    DrawFocusRect(hdc, &focus);
  }
}

// A light and a dark line make the frame look cut in; the text stands on the frame in the background's colour.
void PaintGroupBox(cairo_t* cr, FontObject* f, const ButtonLook& look, const std::u16string& text,
                   HBRUSH background) {
  int textHeight = f->metrics.height;
  RECT frame = GroupFrameRect(look.client, textHeight);
  FrameRectColour(cr, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
  FrameRectColour(cr, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
  if (text.empty()) return;
  RECT label = GroupLabelBack(look.client, MeasureText(f, text).width, textHeight);
  COLORREF back = GetSysColor(COLOR_BTNFACE);
  if (auto* b = FindObjectAs<BrushObject>(background, OBJ_BRUSH)) back = BrushColour(b);
  FillRectColour(cr, label, back);
  DrawTextRun(cr, f, text, label.left + 2, look.client.top, TextColour(look));
}

// Check boxes and radio buttons ask for their colours as statics do, so that they sit on their parent's own
// background; push buttons ask as buttons.
void PaintButton(HWND hwnd, HDC hdc) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return;
  const ButtonLook look = LookOf(hwnd, *s);
  if (look.type == BS_OWNERDRAW) {
    PaintOwnerDrawn(hwnd, hdc, look);
    return;
  }
  std::u16string text = WindowText(hwnd);
  bool markButton = IsCheckType(look.type) || IsRadioType(look.type);
  HBRUSH background = ControlColours(hwnd, hdc, markButton ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  HGDIOBJ oldFont = SelectObject(hdc, look.font);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return;
  cairo_t* cr = Context(dc);
  FontObject* f = ResolveFont(look.font);
  if (IsPushLike(look)) {
    PaintPushButton(cr, hdc, f, look, text);
  } else if (markButton) {
    PaintMarkButton(cr, hdc, dc, f, look, text, background);
  } else if (look.type == BS_GROUPBOX) {
    PaintGroupBox(cr, f, look, text, background);
  }
  lock.unlock();
  SelectObject(hdc, oldFont);
}

// ---- Messages: creation, dialog code, text.

LRESULT OnNcCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StateOf<ButtonState>(hwnd);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnGetDlgCode(HWND hwnd, UINT, WPARAM, LPARAM) {
  DWORD type = TypeOf(hwnd);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

// A group box lets taps through to what lies under it.
LRESULT OnNcHitTest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnSetText(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  Repaint(hwnd);
  return r;
}

// ---- The pointer: the button shows pushed while the finger is on it and clicks where it lifts on it.

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT r = ClientOf(hwnd);
  return PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  SetCapture(hwnd);
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) {
    s->tracking = true;
    s->pushed = true;
  }
  Repaint(hwnd);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s || !s->tracking) return 0;
  bool inside = Inside(hwnd, lParam);
  if (inside == s->pushed) return 0;
  s->pushed = inside;
  Repaint(hwnd);
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s || !s->tracking) return 0;
  s->tracking = false;
  bool inside = Inside(hwnd, lParam);
  s->pushed = false;
  ReleaseCapture();
  Repaint(hwnd);
  if (inside) Click(hwnd);
  return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, UINT, WPARAM, LPARAM) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s || !s->tracking) return 0;
  s->tracking = false;
  s->pushed = false;
  Repaint(hwnd);
  return 0;
}

// ---- The space key pushes the button and clicks it on its release.

LRESULT OnKeyDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  if (wParam != VK_SPACE) return 0;
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) s->pushed = true;
  Repaint(hwnd);
  return 0;
}

LRESULT OnKeyUp(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  if (wParam != VK_SPACE) return 0;
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s || !s->pushed) return 0;
  s->pushed = false;
  Repaint(hwnd);
  Click(hwnd);
  return 0;
}

// The parent hears of focus only with BS_NOTIFY; a button that loses the focus is no longer pushed.
LRESULT OnSetFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) s->focused = true;
  Repaint(hwnd);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) {
    s->focused = false;
    s->pushed = false;
  }
  Repaint(hwnd);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_KILLFOCUS);
  return 0;
}

// ---- Check, state, style, click and picture, asked for by the program.

LRESULT OnGetCheck(HWND hwnd, UINT, WPARAM, LPARAM) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  return s ? LRESULT(s->check) : 0;
}

LRESULT OnSetCheck(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (s && s->check != wParam) {
    s->check = wParam;
    Repaint(hwnd);
  }
  return 0;
}

LRESULT OnGetState(HWND hwnd, UINT, WPARAM, LPARAM) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return 0;
  return LRESULT(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0));
}

LRESULT OnSetState(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  if (ButtonState* s = StateOf<ButtonState>(hwnd)) s->pushed = wParam != 0;
  Repaint(hwnd);
  return 0;
}

// The button's own style bits (the low word) change; the window's stay.
LRESULT OnSetStyle(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  SetWindowLongPtr(hwnd, GWL_STYLE, LONG_PTR((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
  if (lParam) Repaint(hwnd);
  return 0;
}

LRESULT OnClick(HWND hwnd, UINT, WPARAM, LPARAM) {
  Click(hwnd);
  return 0;
}

// Only bitmaps are taken; the answer is the picture before.
LRESULT OnSetImage(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s || wParam != IMAGE_BITMAP) return 0;
  HBITMAP old = s->image;
  s->image = reinterpret_cast<HBITMAP>(lParam);
  Repaint(hwnd);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetImage(HWND hwnd, UINT, WPARAM, LPARAM) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  return s ? reinterpret_cast<LRESULT>(s->image) : 0;
}

const MessageEntry kButtonMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_SETFONT, OnSetKeptFont<ButtonState>},
    {WM_GETFONT, OnGetKeptFont<ButtonState>},
    {WM_ERASEBKGND, OnEraseInPaint},
    {WM_ENABLE, OnEnableRepaint},
    {WM_PAINT, OnPaintWhole<PaintButton>},
    {WM_SETTEXT, OnSetText},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKeyDown},
    {WM_KEYUP, OnKeyUp},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {BM_GETCHECK, OnGetCheck},
    {BM_SETCHECK, OnSetCheck},
    {BM_GETSTATE, OnGetState},
    {BM_SETSTATE, OnSetState},
    {BM_SETSTYLE, OnSetStyle},
    {BM_CLICK, OnClick},
    {BM_SETIMAGE, OnSetImage},
    {BM_GETIMAGE, OnGetImage},
};

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DispatchMessageTable(kButtonMessages, hwnd, msg, wParam, lParam);
}

}  // namespace gui::core
