// The header control: the column headings of a list view, which also keeps the columns' widths.
#include <algorithm>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

// One column heading. Insert and set clamp width to at least 0 pixels. The low two bits of fmt
// choose the text alignment.
struct HeaderItem {
  std::u16string text;
  int width = 0;
  int fmt = HDF_LEFT;
};

// The columns are stored left to right, each starting where the previous one ends. pressed is the
// index of the column held down by the mouse, or -1 when none is.
struct HeaderState : FontedState {
  std::vector<HeaderItem> items;
  int pressed = -1;
};

// Runs after every change to the columns or the font: it sends HDN_ITEMCHANGED first, so the
// listener can re-read the widths, and then repaints.
void LayoutChanged(HWND header) {
  NMHEADER nm;
  nm.hdr.code = HDN_ITEMCHANGED;
  Notify(header, &nm.hdr);
  Repaint(header);
}

// The left edge is the sum of the widths before index. For example, widths 50, 80 and 30 at index
// 2 give the span 130 to 160, over the full client height. Callers check that index is within
// range.
RECT ItemRect(HeaderState* s, HWND header, int index) {
  int left = 0;
  for (int i = 0; i < index; ++i) left += s->items[std::size_t(i)].width;
  RECT client = ClientOf(header);
  return RECT{left, 0, left + s->items[std::size_t(index)].width, client.bottom};
}

// Each column covers the half-open span [left, right), so zero-width columns never match. With
// widths 50 and 80, x=50 gives 1, while x=130 and any negative x give -1.
int ItemAt(HeaderState* s, int x) {
  int left = 0;
  for (std::size_t i = 0; i < s->items.size(); ++i) {
    int right = left + s->items[i].width;
    if (x >= left && x < right) return int(i);
    left = right;
  }
  return -1;
}

// Edges are drawn on cr under the lock. The lock is released around the public text calls, which
// go through hdc, and retaken before the next cairo work.
void PaintHeader(HWND header, HDC hdc) {
  HeaderState* s = StateOf<HeaderState>(header);
  if (!s) return;
  RECT client = ClientOf(header);
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  cairo_t* cr = Context(dc);
  FillRectColour(cr, client, GetSysColor(COLOR_BTNFACE));
  int left = 0;
  for (std::size_t i = 0; i < s->items.size(); ++i) {
    const HeaderItem& item = s->items[i];
    RECT r{left, 0, left + item.width, client.bottom};
    left = r.right;
    // A zero-width column moves left by nothing and draws nothing.
    if (item.width <= 0) continue;
    // A pressed column is drawn flat with a shadow frame instead of the raised edge.
    if (int(i) == s->pressed) {
      FrameRectColour(cr, r, GetSysColor(COLOR_BTNSHADOW));
    } else {
      DrawEdgeColours(cr, r, false, false);
    }
    lock.unlock();
    // The text is inset 6 pixels from each side of the column.
    RECT textRect{r.left + 6, r.top, r.right - 6, r.bottom};
    int align = item.fmt & 3;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX |
                  (align == HDF_CENTER ? DT_CENTER : align == HDF_RIGHT ? DT_RIGHT : DT_LEFT);
    // Selects the header's font and later puts back the previous one, so the caller's context
    // keeps its own font.
    HGDIOBJ old = SelectObject(hdc, FontOrDefault(s->font));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawText(hdc, item.text.c_str(), int(item.text.size()), &textRect, format);
    SelectObject(hdc, old);
    lock.lock();
  }
  // The space right of the last column gets a raised edge of its own, so the strip looks complete.
  if (left < client.right) DrawEdgeColours(cr, RECT{left, 0, client.right, client.bottom}, false, false);
}

}  // namespace

// The font height plus 6 pixels of padding; for example, a 13-pixel font gives 19. Answers 0
// without state.
int HeaderPreferredHeight(HWND header) {
  HeaderState* s = StateOf<HeaderState>(header);
  return s ? FontHeight(FontOrDefault(s->font)) + 6 : 0;
}

// The shared paint handler comes first. WM_GETFONT goes to the shared font handler, but WM_SETFONT
// is handled below so that a layout notification follows it.
LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (PaintMessages(hwnd, msg, common, PaintHeader) ||
      (msg == WM_GETFONT && FontMessages<HeaderState>(hwnd, msg, wParam, lParam, common))) {
    return common;
  }
  switch (msg) {
    case WM_NCCREATE:
      StateOf<HeaderState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      LRESULT ignored = 0;
      // lParam is replaced by 0 and the result ignored. The header always notifies and repaints
      // after a font change.
      FontMessages<HeaderState>(hwnd, msg, wParam, 0, ignored);
      LayoutChanged(hwnd);
      return 0;
    }
    case HDM_GETITEMCOUNT: {
      auto* s = StateOf<HeaderState>(hwnd);
      return s ? LRESULT(s->items.size()) : -1;
    }
    case HDM_INSERTITEM: {
      auto* s = StateOf<HeaderState>(hwnd);
      auto* hi = reinterpret_cast<const HDITEM*>(lParam);
      if (!s || !hi) return -1;
      HeaderItem item;
      if ((hi->mask & HDI_TEXT) && hi->pszText) item.text = hi->pszText;
      if (hi->mask & HDI_WIDTH) item.width = std::max(0, hi->cxy);
      if (hi->mask & HDI_FORMAT) item.fmt = hi->fmt;
      // An index past the end appends. The answer is the index actually used: for example, wParam
      // 10 with 3 columns inserts and answers 3.
      std::size_t at = std::min<std::size_t>(wParam, s->items.size());
      s->items.insert(s->items.begin() + std::ptrdiff_t(at), item);
      LayoutChanged(hwnd);
      return LRESULT(at);
    }
    case HDM_DELETEITEM: {
      auto* s = StateOf<HeaderState>(hwnd);
      if (!s || wParam >= s->items.size()) return 0;
      s->items.erase(s->items.begin() + std::ptrdiff_t(wParam));
      LayoutChanged(hwnd);
      return 1;
    }
    case HDM_GETITEM: {
      auto* s = StateOf<HeaderState>(hwnd);
      auto* hi = reinterpret_cast<HDITEM*>(lParam);
      if (!s || !hi || wParam >= s->items.size()) return 0;
      const HeaderItem& item = s->items[wParam];
      if (hi->mask & HDI_WIDTH) hi->cxy = item.width;
      if (hi->mask & HDI_FORMAT) hi->fmt = item.fmt;
      // Copies at most cchTextMax-1 characters and then terminates. For example, "Name" with
      // cchTextMax 3 copies 2 characters and writes 0 at position 2.
      if ((hi->mask & HDI_TEXT) && hi->pszText && hi->cchTextMax > 0) {
        std::size_t n = std::min<std::size_t>(item.text.size(), std::size_t(hi->cchTextMax - 1));
        std::copy_n(item.text.data(), n, hi->pszText);
        hi->pszText[n] = 0;
      }
      return 1;
    }
    case HDM_SETITEM: {
      auto* s = StateOf<HeaderState>(hwnd);
      auto* hi = reinterpret_cast<const HDITEM*>(lParam);
      if (!s || !hi || wParam >= s->items.size()) return 0;
      HeaderItem& item = s->items[wParam];
      if ((hi->mask & HDI_TEXT) && hi->pszText) item.text = hi->pszText;
      if (hi->mask & HDI_WIDTH) item.width = std::max(0, hi->cxy);
      if (hi->mask & HDI_FORMAT) item.fmt = hi->fmt;
      LayoutChanged(hwnd);
      return 1;
    }
    case HDM_GETITEMRECT: {
      auto* s = StateOf<HeaderState>(hwnd);
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!s || !out || wParam >= s->items.size()) return 0;
      *out = ItemRect(s, hwnd, int(wParam));
      return 1;
    }
    case WM_LBUTTONDOWN: {
      auto* s = StateOf<HeaderState>(hwnd);
      // Only headers with the HDS_BUTTONS style track presses.
      if (!s || (StyleOf(hwnd) & HDS_BUTTONS) == 0) return 0;
      s->pressed = ItemAt(s, GET_X_LPARAM(lParam));
      SetCapture(hwnd);
      Repaint(hwnd);
      return 0;
    }
    case WM_LBUTTONUP: {
      auto* s = StateOf<HeaderState>(hwnd);
      if (!s || s->pressed < 0) return 0;
      int pressed = s->pressed;
      s->pressed = -1;
      ReleaseCapture();
      Repaint(hwnd);
      // A click is reported only when the button comes up over the column where it went down, so
      // dragging off a column cancels it.
      if (ItemAt(s, GET_X_LPARAM(lParam)) == pressed) {
        NMHEADER nm;
        nm.hdr.code = HDN_ITEMCLICK;
        nm.iItem = pressed;
        Notify(hwnd, &nm.hdr);
      }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace gui::core
