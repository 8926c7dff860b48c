// Picture buttons: owner-drawn push buttons with a glyph and a caption.
#include "platform/forms/PictureButton.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace forms {

using namespace gui;

namespace {

// Side of the drawn glyphs in pixels; it is also the picture size used for layout when there is no
// bitmap.
constexpr int kGlyph = 16;

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  // A brush is created and deleted for each fill, so any RGB colour can be used.
  HBRUSH brush = CreateSolidBrush(c);
  RECT rect{l, t, r, b};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Thick lines through the points of each stroke.
void Strokes(HDC dc, COLORREF colour, std::initializer_list<std::vector<POINT>> strokes) {
  // Every stroke is drawn with a 3-pixel solid pen; the previous pen is selected back before the
  // new one is deleted.
  HPEN pen = CreatePen(PS_SOLID, 3, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  for (const auto& stroke : strokes) Polyline(dc, stroke.data(), int(stroke.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The built-in pictures, 16 x 16, drawn at x, y.
void DrawGlyph(HDC dc, PictureButton::Glyph glyph, int x, int y, bool enabled) {
  // Disabled glyphs are drawn in the grey text colour instead of their own colours.
  COLORREF ink = enabled ? RGB(0, 0, 128) : GetSysColor(COLOR_GRAYTEXT);
  switch (glyph) {
    case PictureButton::Glyph::Save:
      Fill(dc, x + 1, y + 1, x + 15, y + 15, ink);                 // the disk
      Fill(dc, x + 4, y + 2, x + 12, y + 8, RGB(255, 255, 255));  // its label
      Fill(dc, x + 5, y + 10, x + 11, y + 15, enabled ? RGB(192, 192, 192) : GetSysColor(COLOR_BTNFACE));  // shutter
      Fill(dc, x + 9, y + 11, x + 10, y + 14, ink);
      break;
    case PictureButton::Glyph::Ok:
      Strokes(dc, enabled ? RGB(0, 128, 0) : GetSysColor(COLOR_GRAYTEXT), {{{x + 2, y + 8}, {x + 6, y + 12}, {x + 14, y + 3}}});
      break;
    case PictureButton::Glyph::Cancel:
      Strokes(dc, enabled ? RGB(192, 0, 0) : GetSysColor(COLOR_GRAYTEXT),
              {{{x + 3, y + 3}, {x + 13, y + 13}}, {{x + 13, y + 3}, {x + 3, y + 13}}});
      break;
    case PictureButton::Glyph::None:
      break;
  }
}

}  // namespace

PictureButton::PictureButton(Control* parent, int left, int top, int width, int height, const std::string& caption,
                             Glyph glyph)
    : Control(parent), glyph_(glyph) {
  // With BS_OWNERDRAW the button draws nothing itself; its whole look comes from Draw, which runs
  // on OCM_DRAWITEM.
  CreateHandle(WC_BUTTON, Utf8ToWide(caption), WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, left, top, width, height);
}

PictureButton::~PictureButton() {
  // The button owns the bitmap given to SetBitmap and deletes it here.
  if (bitmap_) DeleteObject(bitmap_);
}

void PictureButton::SetCaption(const std::string& caption) {
  SetText(caption);
  Invalidate();
}

void PictureButton::SetBitmap(HBITMAP bitmap) {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = bitmap;
  Invalidate();
}

void PictureButton::Click() {
  if (OnClick) OnClick();
}

void PictureButton::Draw(const DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  bool pushed = (dis->itemState & ODS_SELECTED) != 0;
  bool enabled = !(dis->itemState & ODS_DISABLED);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = r;
  // With focus, a one-pixel frame is drawn first and the edge rectangle moves 1 pixel in, so the
  // raised or pushed edge fits inside the frame.
  if (dis->itemState & ODS_FOCUS) {
    FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&edge, -1, -1);
  }
  if (pushed) {
    FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  }
  // A pushed button draws its picture and text 1 pixel right and 1 pixel down.
  int shift = pushed ? 1 : 0;
  std::u16string caption = WindowText(dis->hwndItem);
  HGDIOBJ oldFont = SelectObject(dc, Font() ? Font() : DefaultFont());
  // As on a button, "&" marks the access key and is not shown: "&Close" reads "Close".
  const UINT format = DT_SINGLELINE | DT_VCENTER;
  RECT measured{0, 0, 0, 0};
  // DT_CALCRECT only measures: with left and top at 0, right and bottom become the caption's width
  // and height, and nothing is drawn.
  DrawText(dc, caption.c_str(), int(caption.size()), &measured, format | DT_CALCRECT);
  const SIZE text{measured.Width(), measured.Height()};
  int glyphWidth = kGlyph;
  int glyphHeight = kGlyph;
  BITMAP bm;
  // A bitmap's own size replaces the 16 x 16 glyph size; with no bitmap and Glyph::None there is
  // no picture, so it takes no width.
  if (bitmap_ && GetObject(bitmap_, sizeof(bm), &bm)) {
    glyphWidth = bm.bmWidth;
    glyphHeight = bm.bmHeight;
  } else if (glyph_ == Glyph::None) {
    glyphWidth = 0;
  }
  // The 4-pixel gap is added only when there is both a picture and a caption.
  int gap = glyphWidth && !caption.empty() ? 4 : 0;
  int total = glyphWidth + gap + text.cx;
  // Picture and caption are centred together but never start less than 4 pixels from the left: in
  // an 80-wide button with a 16-pixel glyph and a 40-pixel caption, total = 60 and x = left + 10.
  int x = r.left + std::max(4, int(r.Width() - total) / 2) + shift;
  int y = r.top + (r.Height() - glyphHeight) / 2 + shift;
  if (bitmap_) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap_);
    // The bitmap's lower-left pixel sets the transparent colour: TransparentBlt leaves every pixel
    // of that colour unpainted.
    COLORREF key = GetPixel(mem, 0, glyphHeight - 1);
    TransparentBlt(dc, x, y, glyphWidth, glyphHeight, mem, 0, 0, glyphWidth, glyphHeight, key);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    DrawGlyph(dc, glyph_, x, y, enabled);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The text starts after the picture and gap and is centred vertically in the full button height,
  // shifted with the picture when pushed.
  RECT textRect{x + glyphWidth + gap, r.top + shift, r.right - 2, r.bottom + shift};
  DrawText(dc, caption.c_str(), int(caption.size()), &textRect, format);
  if (dis->itemState & ODS_FOCUS) {
    RECT focus = r;
    // The focus rectangle is drawn 4 pixels inside the button, within the frame and edges.
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, oldFont);
}

bool PictureButton::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    // Draw and command notifications arrive here reflected as OCM_ messages; a result of 1 reports
    // that the item was drawn.
    case OCM_DRAWITEM:
      Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      result = 1;
      return true;
    case OCM_COMMAND:
      // Only BN_CLICKED notifications run Click.
      if (HIWORD(wParam) == BN_CLICKED) Click();
      result = 0;
      return true;
    case WM_KEYDOWN:
      // Enter pressed while the button has focus clicks it too; other keys are not handled.
      if (wParam == VK_RETURN) {
        Click();
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace forms
