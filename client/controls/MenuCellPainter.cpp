// Painting the cells of a menu button panel.
#include "client/controls/MenuCellPainter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderColours.h"
#include "client/controls/SessionData.h"
#include "client/controls/TextMeasure.h"
#include "client/core/ClientSettings.h"
#include "client/controls/ImageCache.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace gui;

namespace {

// Counts up to the first zero or max characters, so text that fills its array without a terminator
// is still cut at max.
std::u16string_view Text(const char16_t* text, std::size_t max) {
  std::size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::u16string_view(text, n);
}

// A cell's text and colours, from its menu or modifier record.
struct CCellText {
  // Views the record's or cell's own array, so it is valid only while that record lives.
  std::u16string_view text;
  COLORREF background = ordercolours::kCellBackground;
  COLORREF foreground = ordercolours::kCellText;
};

// Folder and dish cells read their menu record, the modifier kinds their modifier record; a plain
// cell gets empty text and the default cell colours.
CCellText TextOf(const CMenuCell& cell) {
  if (const CMenuItem* item = cell.MenuItem()) {
    return {Text(item->name, 79), COLORREF(item->bkColor), COLORREF(item->fgColor)};
  }
  if (const CModifier* modifier = cell.Modifier()) {
    // A negative identifier marks a modifier the server counts apart: its name is red.
    COLORREF text = modifier->ident < 0 ? ordercolours::kNegativeModifierText : COLORREF(modifier->fgColor);
    return {Text(modifier->name, 79), COLORREF(modifier->bkColor), text};
  }
  return {};
}

// A negative inflation moves each edge inward: {0, 0, 50, 30} shrunk by 1 gives {1, 1, 49, 29}.
RECT Shrunk(RECT r, int by) {
  InflateRect(&r, -by, -by);
  return r;
}

// Copies a bitmap resource unscaled to the cell's top-left, as wide and high as the cell; nothing when missing.
void BlitResourceBitmap(HDC hdc, UINT id, const CMenuCell& cell) {
  // The bitmap is loaded for this paint and deleted after the copy, so none is kept between
  // paints.
  HBITMAP bitmap = LoadResourceBitmap(id);
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(hdc, cell.left, cell.top, cell.width, cell.height, memory, 0, 0, SRCCOPY);
  // The old object goes back before the context and the bitmap are deleted, since a GDI object
  // still selected into a context must not be deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// The whole picture scaled into (x, y, width, height), its top-left pixel's colour left out.
void DrawPictureTransparent(HDC hdc, HBITMAP picture, int x, int y, int width, int height) {
  SIZE size;
  // The source size is the whole bitmap, so TransparentBlt stretches all of it into the
  // destination rectangle.
  GetBitmapSize(picture, &size);
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, picture);
  TransparentBlt(hdc, x, y, width, height, memory, 0, 0, size.cx, size.cy, GetPixel(memory, 0, 0));
  SelectObject(memory, old);
  // The picture is not deleted here: it belongs to the source that gave it.
  DeleteDC(memory);
}

// A font of the context's face with another height and weight, selected while the object lives.
class CScopedFont {
 public:
  CScopedFont(HDC hdc, int height, int weight) : hdc_(hdc) {
    LOGFONT lf;
    GetObject(GetCurrentObject(hdc, OBJ_FONT), sizeof(lf), &lf);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    font_ = CreateFontIndirect(&lf);
    old_ = SelectObject(hdc, font_);
  }
  ~CScopedFont() {
    SelectObject(hdc_, old_);
    DeleteObject(font_);
  }
  CScopedFont(const CScopedFont&) = delete;
  CScopedFont& operator=(const CScopedFont&) = delete;

 private:
  HDC hdc_;
  HFONT font_;
  HGDIOBJ old_;
};

// A modifier group's counters are this wide, in the cell's corners.
constexpr int kCounterWidth = 20;

// A cell of the menu grid, drawn in its own memory context.
class CMenuButtonDrawing {
 public:
  // local_ is the cell's rectangle in the memory canvas's own coordinates; text_ and the margin
  // are worked out once per cell.
  CMenuButtonDrawing(HDC dc, const RECT& local, const CMenuCell& cell, const CMenuButtonLook& look)
      : dc_(dc), local_(local), cell_(cell), look_(look), text_(TextOf(cell)), m_(look.Margin()) {}

  void Draw() {
    // The settings' alignment chooses the drawing; any value other than 1, 5 or 6 only frames the
    // cell, with no fill or text.
    switch (look_.align) {
      case 1: DrawPictureLeft(); break;
      case 5: DrawTextButton(); break;
      case 6: DrawPictureCentred(); break;
      default: Rectangle(dc_, local_.left, local_.top, local_.right, local_.bottom); break;
    }
    // Counters come last so they lie over whatever the alignment drew.
    if (cell_.kind == kCellSchemeGroup || cell_.kind == kCellLineGroup) DrawCounters();
  }

 private:
  void DrawPictureLeft() {
    // The picture stands at the left margin, centred vertically: with bottom 40, height 24 and
    // margin 2 it takes {2, 8, 26, 32}.
    const RECT picture{m_, (local_.bottom - look_.pictureHeight) / 2, m_ + look_.pictureWidth,
                       (local_.bottom - look_.pictureHeight) / 2 + look_.pictureHeight};
    // Without a picture the text button has already filled the whole cell, so the text beside is
    // not drawn over it.
    if (!DrawPictureOrText(picture)) return;
    // The text begins after the picture and both margins (24 + 2 x 2 = 28) and ends at textWidth
    // or one pixel inside the frame, whichever is nearer.
    const int left = look_.pictureWidth + 2 * m_;
    const RECT area{left, 1, std::min(left + look_.textWidth, local_.right - 1), local_.bottom - 1};
    DrawShrinkingText(dc_, area, look_.textHeight, look_.textSmallest, look_.textWeight, text_.text,
                      text_.background, text_.foreground);
    DrawFolderMark();
  }

  void DrawPictureCentred() {
    const int x = (local_.right - look_.pictureWidth) / 2;
    const int y = (local_.bottom - look_.pictureHeight) / 2;
    // The folder mark is drawn here only after a picture, because the text button draws its own.
    if (DrawPictureOrText(RECT{x, y, x + look_.pictureWidth, y + look_.pictureHeight})) DrawFolderMark();
  }

  // Framed, filled cell with its picture; without a picture the text button instead. True when a picture was drawn.
  bool DrawPictureOrText(const RECT& picture) {
    DrawFilledFrame();
    HBITMAP bitmap = Picture();
    if (!bitmap) {
      DrawTextButton();
      return false;
    }
    DrawPictureTransparent(dc_, bitmap, picture.left, picture.top, look_.pictureWidth, look_.pictureHeight);
    return true;
  }

  // Only folder and dish cells can have a picture; null when no source is set or the source has
  // none for the number.
  HBITMAP Picture() const {
    const CMenuItem* item = cell_.MenuItem();
    if (!item || !look_.pictures) return nullptr;
    return look_.pictures(item->picture);
  }

  void DrawTextButton() {
    DrawFilledFrame();
    // The text keeps the margin on the left and right and stays one pixel inside the frame at the
    // top and bottom.
    const RECT area{m_, 1, local_.right - m_, local_.bottom - 1};
    if (HasCounters()) {
      DrawNameBetweenCounters(area);
    } else {
      DrawShrinkingText(dc_, area, look_.textHeight, look_.textSmallest, look_.textWeight, text_.text,
                        text_.background, text_.foreground);
    }
    DrawFolderMark();
  }

  // A group with both limits 0 gets the plain shrinking name, and DrawCounters then draws nothing.
  bool HasCounters() const {
    return (cell_.kind == kCellSchemeGroup || cell_.kind == kCellLineGroup) &&
           (cell_.minimum != 0 || cell_.maximum != 0);
  }

  // A group's name keeps clear of its counters: the upper line beside the chosen count (top right), the lower line
  // between the minimum (bottom left) and the maximum (bottom right).
  void DrawNameBetweenCounters(const RECT& area) {
    // A counter's width plus a two-pixel gap.
    const int counter = kCounterWidth + 2;
    const int h = std::abs(look_.textHeight);  // a character height of the settings is negative
    // The upper line is narrowed only when the minimum is set, because the chosen count at the top
    // right is drawn only then.
    const int upperRight = cell_.minimum != 0 ? local_.right - counter : area.right;
    const int lowerLeft = cell_.minimum != 0 ? counter : area.left;
    const int lowerRight = cell_.maximum != 0 ? local_.right - counter : area.right;
    // Top of the bottom counters: with bottom 40 and height -14 it is 40 - 1 - 14 = 25.
    const int counterTop = local_.bottom - 1 - h;
    // The upper band ends where the bottom counters begin when the name stands on one line; two lines share the
    // height above and beside the counters.
    const RECT upper{area.left, area.top, upperRight, std::max(area.top + 1, (area.top + area.bottom) / 2)};
    // The lower band starts where the upper one ends, at the middle of the area but at least one
    // pixel below its top: an area from 1 to 39 splits at 20.
    const RECT lower{lowerLeft, upper.bottom, lowerRight, area.bottom};
    CDcTextMeasure measure(dc_);
    const CTextFit fit = FitTwoBands(measure, upper.Width(), lower.Width(), look_.textHeight, look_.textSmallest,
                                     look_.textWeight, text_.text);
    // The measure works on dc_, so the font it selects is the one the lines are drawn in.
    measure.SelectFont(fit.height, look_.textWeight);
    SetTextColor(dc_, text_.foreground);
    SetBkColor(dc_, text_.background);
    // Unlike DrawShrinkingText this path fills nothing, and the transparent mode lets the frame's
    // fill show behind the text.
    SetBkMode(dc_, TRANSPARENT);
    if (!fit.twoLines) {
      // A single line spans the upper band's width and reaches down to the counters' top, so it is
      // centred above them.
      DrawLineInArea(dc_, fit.upper, RECT{area.left, area.top, upperRight, std::max(area.top + 1, counterTop)});
      return;
    }
    DrawLineInArea(dc_, fit.upper, upper);
    DrawLineInArea(dc_, fit.lower, lower);
  }

  void DrawFilledFrame() {
    // The frame uses the context's current pen and brush; the fill one pixel inside then covers
    // the brush's interior with the cell's background.
    Rectangle(dc_, local_.left, local_.top, local_.right, local_.bottom);
    FillSolid(dc_, Shrunk(local_, 1), text_.background);
  }

  void DrawFolderMark() {
    if (cell_.kind != kCellFolder) return;
    const int wide = look_.highRes ? 10 : 6;
    const int half = look_.highRes ? 5 : 3;
    // A filled triangle pointing down at the top right, inside the margin: with right 60 and
    // margin 2 the corners are (52, 2), (58, 2) and (55, 5).
    const POINT corners[3] = {{local_.right - wide - m_, m_}, {local_.right - m_, m_},
                              {local_.right - half - m_, half + m_}};
    HPEN pen = CreatePen(PS_SOLID, 1, text_.foreground);
    HBRUSH brush = CreateSolidBrush(text_.foreground);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    Polygon(dc_, corners, 3);
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }

  // Minimum at the bottom left, maximum at the bottom right, chosen count at the top right; each
  // is one character high, 20 wide and one pixel inside the frame, and a zero limit draws no
  // counter.
  void DrawCounters() {
    const int right = local_.right;
    const int bottom = local_.bottom;
    const int h = std::abs(look_.textHeight);
    const int w = kCounterWidth;
    if (cell_.minimum != 0) DrawCounter(RECT{1, bottom - 1 - h, 1 + w, bottom - 1}, cell_.minimum, false);
    if (cell_.maximum != 0) DrawCounter(RECT{right - 1 - w, bottom - 1 - h, right - 1, bottom - 1}, cell_.maximum, false);
    if (cell_.minimum != 0) DrawCounter(RECT{right - 1 - w, 1, right - 1, 1 + h}, cell_.chosen, true);
  }

  void DrawCounter(const RECT& area, int value, bool chosen) {
    // The number as decimal text, in bold and shrinking to its counter, the chosen count in
    // colours of its own.
    const std::u16string text = gui::Utf8ToWide(std::to_string(value));
    DrawShrinkingText(dc_, area, look_.textHeight, look_.textSmallest, FW_BOLD, text,
                      chosen ? ordercolours::kChosenBackground : ordercolours::kLimitBackground,
                      chosen ? ordercolours::kChosenText : ordercolours::kLimitText);
  }

  HDC dc_;
  RECT local_;
  const CMenuCell& cell_;
  const CMenuButtonLook& look_;
  CCellText text_;
  int m_;
};

}  // namespace

CMenuButtonLook CMenuButtonLook::Current() {
  CMenuButtonLook look;
  look.highRes = IsHighRes();
  // The high-resolution layout reads ORDMBTN and ORDMSBT, the normal one ORDMBTNNR and ORDMSBTNR.
  const TOrdMBtnSettings& b = look.highRes ? g_Settings.ORDMBTN : g_Settings.ORDMBTNNR;
  look.pictureWidth = b.BW;
  look.pictureHeight = b.BH;
  look.align = b.BAL;
  look.textWidth = b.TXTW;
  look.textHeight = b.TXTH;
  look.textSmallest = b.TXTMH;
  look.textWeight = b.TXTFW;
  look.smallTextHeight = (look.highRes ? g_Settings.ORDMSBT : g_Settings.ORDMSBTNR).TH;
  look.tables = SessionTables();
  // Without an image cache pictures stays empty and every menu button falls back to its text; the
  // lambda reads the cache pointer at each call.
  if (g_pImageCache) look.pictures = [](int number) { return g_pImageCache->GetBitmap(number); };
  return look;
}

void DrawLineInArea(HDC hdc, std::u16string_view text, const RECT& area) {
  SIZE size;
  // Measured in the context's current font, so callers select their font first.
  GetTextExtentPoint32(hdc, text.data(), int(text.size()), &size);
  RECT r = area;
  const UINT align = size.cx <= area.Width() ? DT_CENTER : DT_LEFT;
  // DT_VCENTER takes effect only with DT_SINGLELINE; without DT_NOCLIP a left-aligned line that is
  // too wide is cut at the right edge.
  DrawText(hdc, text.data(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void DrawShrinkingText(HDC hdc, const RECT& area, int height, int smallest, int weight, std::u16string_view text,
                       COLORREF background, COLORREF foreground) {
  CDcTextMeasure measure(hdc);
  SetTextColor(hdc, foreground);
  SetBkColor(hdc, background);
  // The background mode is left as the caller set it; the fill gives the text its background
  // either way.
  FillSolid(hdc, area, background);
  const CTextFit fit = FitShrinkingText(measure, area.Width(), area.Height(), height, smallest, weight, text);
  measure.SelectFont(fit.height, weight);
  if (!fit.twoLines) {
    DrawLineInArea(hdc, fit.upper, area);
    return;
  }
  // Two lines split the area at its middle: an area from 1, 38 high, splits at 20.
  const int middle = area.top + area.Height() / 2;
  DrawLineInArea(hdc, fit.upper, RECT{area.left, area.top, area.right, middle});
  DrawLineInArea(hdc, fit.lower, RECT{area.left, middle, area.right, area.bottom});
}

void CMenuCellPainter::Paint(const CMenuCell& cell) const {
  // Table cells are painted before the visibility check, so a hidden table cell still paints;
  // every other style skips hidden cells.
  if (cell.style == kStyleTable) {
    PaintTableButton(cell);
    return;
  }
  if (!cell.visible) return;
  switch (cell.style) {
    case kStyleBitmap: PaintBitmapButton(cell); return;
    case kStyleSmallMenu: PaintSmallMenuButton(cell); return;
    case kStyleMenu: PaintMenuButton(cell); return;
    default:
      // An unknown style paints only plain cells, so a menu or modifier cell without a menu style
      // draws nothing.
      if (cell.kind == kCellPlain) PaintFramedTextButton(cell);
      return;
  }
}

void CMenuCellPainter::PaintBitmapButton(const CMenuCell& cell) const {
  // An enabled cell shows bitmaps[0], a disabled one bitmaps[1]; a resource that does not load
  // leaves the cell unpainted.
  BlitResourceBitmap(hdc_, cell.enabled ? cell.bitmaps[0] : cell.bitmaps[1], cell);
}

void CMenuCellPainter::PaintFramedTextButton(const CMenuCell& cell) const {
  Rectangle(hdc_, cell.left, cell.top, cell.left + cell.width, cell.top + cell.height);
  // Frame and text use the context's current pen, brush, font and colours; the text keeps 3 pixels
  // from the frame in high resolution, 1 otherwise.
  DrawLineInArea(hdc_, Text(cell.text, 80), Shrunk(cell.Rect(), look_.highRes ? 3 : 1));
}

void CMenuCellPainter::PaintTableButton(const CMenuCell& cell) const {
  // No table list, no order at the slot, or state 0 all show the empty-slot bitmap; states other
  // than 0, 1 and 2 draw nothing, and states 1 and 2 index bitmaps directly.
  const CTableOrder* order = look_.tables ? look_.tables->At(cell.tableSlot) : nullptr;
  if (!order || order->state == 0) {
    BlitResourceBitmap(hdc_, cell.bitmaps[0], cell);
    return;
  }
  if (order->state != 1 && order->state != 2) return;
  BlitResourceBitmap(hdc_, cell.bitmaps[order->state], cell);
  // The owner's colours come back afterwards: the next cell may be a framed button drawn in them.
  const int saved = SaveDC(hdc_);
  DrawTableName(*order, cell);
  RestoreDC(hdc_, saved);
}

// The name in the button's label plate, in a smaller font when it is too wide for it; a name that does not fit the
// plate even so takes the button's width, and then two lines, so that every table can be told apart.
void CMenuCellPainter::DrawTableName(const CTableOrder& order, const CMenuCell& cell) const {
  const bool busy = order.state == 2;
  const COLORREF background = busy ? ordercolours::kTableBusyBackground : ordercolours::kTableBackground;
  // A pre-check table's text colour wins over the busy colour.
  const COLORREF text = order.preCheck ? ordercolours::kTablePrecheckText
                                       : busy ? ordercolours::kTableBusyText : ordercolours::kTableText;
  // The plate is fixed in pixels per layout: in the normal layout a cell at 100, 50 has its plate
  // at {114, 51, 149, 63}.
  const RECT plate = look_.highRes ? RECT{cell.left + 28, cell.top + 2, cell.left + 98, cell.top + 26}
                                   : RECT{cell.left + 14, cell.top + 1, cell.left + 49, cell.top + 13};
  const RECT wide{cell.left + 1, plate.top, cell.left + cell.width - 1, plate.bottom};
  const std::u16string_view name = order.Name();
  CDcTextMeasure measure(hdc_);
  // The bold font starts at 26 in high resolution (14 otherwise) and may shrink to 16 (9).
  const CTableLabelFit label = FitTableLabel(measure, plate, wide, look_.highRes ? 26 : 14,
                                             look_.highRes ? 16 : 9, FW_BOLD, name);
  measure.SelectFont(label.fit.height, FW_BOLD);
  SetBkMode(hdc_, OPAQUE);
  SetBkColor(hdc_, background);
  SetTextColor(hdc_, text);
  RECT area = label.area;
  // When the label stays within the plate, the name is drawn on the bitmap's own plate, at its
  // bottom and centred, over an opaque background.
  if (area.left == plate.left && area.right == plate.right) {
    DrawText(hdc_, name.data(), int(name.size()), &area, DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_NOPREFIX);
    return;
  }
  // Beyond the plate the label is a plate of its own: filled and framed in the text's colour.
  HPEN pen = CreatePen(PS_SOLID, 1, busy ? ordercolours::kTableBusyBackground : ordercolours::kTableText);
  HBRUSH brush = CreateSolidBrush(background);
  HGDIOBJ oldPen = SelectObject(hdc_, pen);
  HGDIOBJ oldBrush = SelectObject(hdc_, brush);
  // The frame is one pixel outside the label; its pen is the busy background for busy tables and
  // the table text colour otherwise.
  Rectangle(hdc_, area.left - 1, area.top - 1, area.right + 1, area.bottom + 1);
  SelectObject(hdc_, oldBrush);
  SelectObject(hdc_, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  if (!label.fit.twoLines) {
    DrawLineInArea(hdc_, label.fit.upper, area);
    return;
  }
  const int middle = area.top + area.Height() / 2;
  DrawLineInArea(hdc_, label.fit.upper, RECT{area.left, area.top, area.right, middle});
  DrawLineInArea(hdc_, label.fit.lower, RECT{area.left, middle, area.right, area.bottom});
}

void CMenuCellPainter::PaintSmallMenuButton(const CMenuCell& cell) const {
  const CMenuItem* item = cell.MenuItem();
  // Cells without a menu record, or without width or height, draw nothing.
  if (!item || cell.width <= 0 || cell.height <= 0) return;
  CMemoryCanvas canvas(hdc_, cell.Rect());
  // The drawing below uses the canvas's local coordinates.
  const RECT local = canvas.Local();
  Rectangle(canvas.dc(), local.left, local.top, local.right, local.bottom);
  const RECT inside = Shrunk(local, 1);
  FillSolid(canvas.dc(), inside, COLORREF(item->bkColor));
  // A picture, when the source gives one, is centred and stands alone, with no name.
  if (HBITMAP picture = look_.pictures ? look_.pictures(item->picture) : nullptr) {
    DrawPictureTransparent(canvas.dc(), picture, (local.right - look_.pictureWidth) / 2,
                           (local.bottom - look_.pictureHeight) / 2, look_.pictureWidth, look_.pictureHeight);
    return;
  }
  const RECT area = Shrunk(local, look_.highRes ? 3 : 1);
  CDcTextMeasure measure(canvas.dc());
  SetTextColor(canvas.dc(), COLORREF(item->fgColor));
  SetBkColor(canvas.dc(), COLORREF(item->bkColor));
  SetBkMode(canvas.dc(), TRANSPARENT);
  int fontHeight = look_.smallTextHeight;
  const std::vector<std::u16string_view> lines =
      FitSmallButtonText(measure, area.Width(), area.Height(), fontHeight,
                         std::min(std::abs(look_.smallTextHeight), SmallestLabelFont()), Text(item->name, 79));
  const int n = int(lines.size());
  for (int i = 0; i < n; ++i) {
    // Each line gets an equal slice of the area: 3 lines in a height of 36 take 0-12, 12-24 and
    // 24-36 from its top; no lines draw nothing.
    const RECT part{area.left, area.top + area.Height() * i / n, area.right, area.top + area.Height() * (i + 1) / n};
    DrawLineInArea(canvas.dc(), lines[std::size_t(i)], part);
  }
}

void CMenuCellPainter::PaintMenuButton(const CMenuCell& cell) const {
  // A cell without width or height draws nothing; otherwise the drawing happens in a memory canvas
  // covering the cell.
  if (cell.width <= 0 || cell.height <= 0) return;
  CMemoryCanvas canvas(hdc_, cell.Rect());
  CMenuButtonDrawing(canvas.dc(), canvas.Local(), cell, look_).Draw();
}
