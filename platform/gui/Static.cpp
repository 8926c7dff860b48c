// The static control: text (left, centred, right), pictures, filled rectangles and owner-drawn statics.
#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

// Adds the picture set by STM_SETIMAGE to the font state. The control never deletes it, because
// STM_SETIMAGE hands the previous handle back to the caller.
struct StaticState : FontedState {
  HBITMAP image = nullptr;
};

// Owner-drawn and black or white rectangle statics return before anything else is drawn. Every
// other type first fills the client area with the brush from WM_CTLCOLORSTATIC, then draws either
// its bitmap or its text.
void PaintStatic(HWND hwnd, HDC hdc) {
  StaticState* s = StateOf<StaticState>(hwnd);
  if (!s) return;
  DWORD style = StyleOf(hwnd);
  DWORD type = style & SS_TYPEMASK;
  RECT r = ClientOf(hwnd);
  // The parent draws the whole control through WM_DRAWITEM with the client rectangle and this DC.
  // If the control has no parent, nothing is drawn at all.
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_STATIC;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = r;
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (type == SS_BLACKRECT || type == SS_WHITERECT) {
    // These two types use stock brushes and do not ask the parent for colours through
    // WM_CTLCOLORSTATIC.
    FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(type == SS_BLACKRECT ? BLACK_BRUSH : WHITE_BRUSH)));
    return;
  }
  HFONT font = FontOrDefault(s->font);
  HBITMAP image = s->image;
  HBRUSH brush = ControlColours(hwnd, hdc, WM_CTLCOLORSTATIC);
  FillRect(hdc, &r, brush);
  if (type == SS_BITMAP) {
    BITMAP bm;
    // With no image, or one GetObject cannot describe, the control shows only the background just
    // filled.
    if (!image || !GetObject(image, sizeof(bm), &bm)) return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, image);
    // Centring splits the spare room evenly. For example, a 100-wide client and a 60-wide bitmap
    // give x = 20. A 120-wide bitmap gives x = -10, so it overhangs both sides equally.
    int x = (style & SS_CENTERIMAGE) ? (r.Width() - bm.bmWidth) / 2 : 0;
    int y = (style & SS_CENTERIMAGE) ? (r.Height() - bm.bmHeight) / 2 : 0;
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  std::u16string text = WindowText(hwnd);
  if (text.empty()) return;
  HGDIOBJ oldFont = SelectObject(hdc, font);
  // Without SS_NOPREFIX, DrawText reads the prefix character in the text rather than printing it.
  UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  if (type == SS_CENTER) format |= DT_CENTER;
  if (type == SS_RIGHT) format |= DT_RIGHT;
  // For text, SS_CENTERIMAGE means one vertically centred line with no wrapping. Otherwise lines
  // wrap at words, except for SS_LEFTNOWORDWRAP.
  if (style & SS_CENTERIMAGE) {
    format |= DT_SINGLELINE | DT_VCENTER;
  } else if (type != SS_LEFTNOWORDWRAP) {
    format |= DT_WORDBREAK;
  }
  // The grey stays set on the DC; only the font is put back afterwards.
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(hdc, text.c_str(), int(text.size()), &r, format);
  SelectObject(hdc, oldFont);
}

}  // namespace

// The shared painting and font handlers see each message first. When either one claims the
// message, its answer in common is returned unchanged.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintStatic) ||
      FontMessages<StaticState>(hwnd, msg, wParam, lParam, common)) {
    return common;
  }
  switch (msg) {
    case WM_NCCREATE:
      // The result is discarded; this call matters only for what it does to the window.
      StateOf<StaticState>(hwnd);
      // SS_SUNKEN becomes the static edge extended style at creation, so a later change to the
      // style does not add or remove the edge.
      if (StyleOf(hwnd) & SS_SUNKEN) {
        SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // Without SS_NOTIFY, pointer hits pass through to the window beneath. This matches
      // WM_LBUTTONDOWN, which only notifies under the same style.
      if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      // The text is stored first so that the repaint draws the new text.
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      Repaint(hwnd);
      return r;
    }
    case STM_SETIMAGE: {
      auto* s = StateOf<StaticState>(hwnd);
      // Only bitmaps are accepted. Any other image type answers 0 and leaves the current picture
      // in place.
      if (!s || wParam != IMAGE_BITMAP) return 0;
      HBITMAP old = s->image;
      s->image = reinterpret_cast<HBITMAP>(lParam);
      Repaint(hwnd);
      // The previous bitmap goes back to the caller, who decides its fate.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: {
      auto* s = StateOf<StaticState>(hwnd);
      return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyCommand(hwnd, STN_CLICKED);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace gui::core
