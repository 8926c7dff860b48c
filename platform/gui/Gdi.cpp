// Graphic objects and device contexts over Cairo: pens, brushes, bitmaps, regions, shapes, blits and pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/gui/Dib.h"
#include "platform/gui/GdiCore.h"

namespace gui::core {

namespace {

// All drawing-layer state. Objects and device contexts are kept in separate maps keyed by handle
// value. The stock table and system-colour brushes are built once by EnsureStock, and system fonts
// are cached by height and weight. No locking happens here; the public entry points take Mutex()
// before they touch it.
struct GdiTables {
  std::unordered_map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
  std::unordered_map<std::uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  std::unordered_map<int, HGDIOBJ> stock;
  std::vector<HBRUSH> sysBrushes;
  std::map<std::pair<int, int>, HFONT> systemFonts;
  // The 1x1 bitmap every new memory context starts with selected.
  HBITMAP defaultBitmap = nullptr;
  // A 1x1 surface that screen contexts from GetDC(null) draw into.
  cairo_surface_t* scratch = nullptr;
  // Objects created through the public calls and not yet erased. Stock objects are not counted.
  int liveCount = 0;
};

GdiTables& G() {
  static GdiTables tables;
  return tables;
}

// Takes ownership of the object. Only non-stock objects raise liveCount, which matches the
// decrements in ReleaseSelection and DeleteObject.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  auto handle = NewHandleValue();
  if (!object->stock) G().liveCount++;
  G().objects[handle] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(handle);
}

// A sysColour of 0 or more makes the brush a system-colour brush. BrushColour then reads
// GetSysColor at each use, so the brush follows colour changes.
HGDIOBJ MakeStockBrush(COLORREF colour, UINT style, int sysColour = -1) {
  auto b = std::make_unique<BrushObject>();
  b->type = OBJ_BRUSH;
  b->stock = true;
  b->brush.lbStyle = style;
  b->brush.lbColor = colour;
  b->sysColour = sysColour;
  return AddObject(std::move(b));
}

HGDIOBJ MakeStockPen(COLORREF colour, int style) {
  auto p = std::make_unique<PenObject>();
  p->type = OBJ_PEN;
  p->stock = true;
  p->pen.lopnStyle = UINT(style);
  p->pen.lopnWidth.x = 1;
  p->pen.lopnColor = colour;
  return AddObject(std::move(p));
}

HGDIOBJ MakeStockFont(int height, int weight) {
  auto f = std::make_unique<FontObject>();
  f->type = OBJ_FONT;
  f->stock = true;
  f->logFont.lfHeight = height;
  f->logFont.lfWeight = weight;
  const char16_t face[] = u"Arial";
  std::copy(std::begin(face), std::end(face), f->logFont.lfFaceName);
  f->metrics = MetricsFor(f->logFont, &f->desc);
  return AddObject(std::move(f));
}

// Builds the stock set the first time it is needed. A non-empty stock table means it is already
// built. ResetGdi clears that table, so the set is built again on the next lookup.
void EnsureStock() {
  auto& g = G();
  if (!g.stock.empty()) return;
  g.stock[WHITE_BRUSH] = MakeStockBrush(RGB(255, 255, 255), BS_SOLID);
  g.stock[LTGRAY_BRUSH] = MakeStockBrush(RGB(192, 192, 192), BS_SOLID);
  g.stock[GRAY_BRUSH] = MakeStockBrush(RGB(128, 128, 128), BS_SOLID);
  g.stock[DKGRAY_BRUSH] = MakeStockBrush(RGB(64, 64, 64), BS_SOLID);
  g.stock[BLACK_BRUSH] = MakeStockBrush(RGB(0, 0, 0), BS_SOLID);
  g.stock[NULL_BRUSH] = MakeStockBrush(0, BS_NULL);
  g.stock[WHITE_PEN] = MakeStockPen(RGB(255, 255, 255), PS_SOLID);
  g.stock[BLACK_PEN] = MakeStockPen(RGB(0, 0, 0), PS_SOLID);
  g.stock[NULL_PEN] = MakeStockPen(0, PS_NULL);
  g.stock[SYSTEM_FONT] = MakeStockFont(-12, FW_NORMAL);
  // A separate object from SYSTEM_FONT, with the same settings.
  g.stock[DEFAULT_GUI_FONT] = MakeStockFont(-12, FW_NORMAL);
  for (int i = 0; i < COLOR_COUNT; ++i) {
    // One brush per system colour index, in index order, so SysBrush(i) is the brush for colour i.
    g.sysBrushes.push_back(static_cast<HBRUSH>(MakeStockBrush(0, BS_SOLID, i)));
  }
  auto bmp = std::make_unique<BitmapObject>();
  bmp->type = OBJ_BITMAP;
  bmp->stock = true;
  bmp->surface = NewImage(1, 1);
  bmp->width = bmp->height = 1;
  bmp->bitsPerPixel = 1;
  g.defaultBitmap = static_cast<HBITMAP>(AddObject(std::move(bmp)));
  g.scratch = NewImage(1, 1);
}

// Undoes one selection. An object whose deletion was put off by DeleteObject is erased once its
// last selection goes. Stock objects never get deletePending, so they are never erased here.
void ReleaseSelection(HGDIOBJ handle) {
  GdiObject* o = FindObject(handle);
  if (!o) return;
  if (o->selected > 0) o->selected--;
  if (o->selected == 0 && o->deletePending) {
    G().liveCount--;
    G().objects.erase(reinterpret_cast<std::uintptr_t>(handle));
  }
}

void Select(HGDIOBJ handle) {
  if (GdiObject* o = FindObject(handle)) o->selected++;
}

// The region a context may draw in, target coordinates; null: everything.
cairo_region_t* EffectiveClip(DeviceContext* dc) {
  // Both regions are in target coordinates. The caller owns the returned copy and must destroy it.
  if (!dc->visible && !dc->clip) return nullptr;
  cairo_region_t* r = dc->visible ? cairo_region_copy(dc->visible) : nullptr;
  if (dc->clip) {
    if (r) {
      cairo_region_intersect(r, dc->clip);
    } else {
      r = cairo_region_copy(dc->clip);
    }
  }
  return r;
}

cairo_region_t* WholeTarget(DeviceContext* dc) {
  cairo_rectangle_int_t all{0, 0, cairo_image_surface_get_width(dc->target),
                            cairo_image_surface_get_height(dc->target)};
  return cairo_region_create_rectangle(&all);
}

int RegionKind(const cairo_region_t* r) {
  if (!r || cairo_region_is_empty(r)) return NULLREGION;
  return cairo_region_num_rectangles(r) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// PS_DASH is 6 on and 2 off, and PS_DOT is 1 on and 1 off. Every other style strokes solid.
void SetDash(cairo_t* cr, int style) {
  if (style == PS_DASH) {
    double d[] = {6, 2};
    cairo_set_dash(cr, d, 2, 0);
  } else if (style == PS_DOT) {
    double d[] = {1, 1};
    cairo_set_dash(cr, d, 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

PenObject* CurrentPen(DeviceContext* dc) { return FindObjectAs<PenObject>(dc->pen, OBJ_PEN); }
BrushObject* CurrentBrush(DeviceContext* dc) { return FindObjectAs<BrushObject>(dc->brush, OBJ_BRUSH); }

bool PenDraws(PenObject* pen) { return pen && pen->pen.lopnStyle != PS_NULL; }
bool BrushFills(BrushObject* brush) { return brush && brush->brush.lbStyle != BS_NULL; }
// A width of 0 or less draws as 1 pixel.
int PenWidth(PenObject* pen) { return std::max<int>(1, pen->pen.lopnWidth.x); }

// Strokes the current path with the pen; single-pixel pens stay on pixel centres.
void StrokeWithPen(cairo_t* cr, PenObject* pen) {
  SetSource(cr, pen->pen.lopnColor);
  cairo_set_line_width(cr, PenWidth(pen));
  SetDash(cr, int(pen->pen.lopnStyle));
  // Wide pens get round caps and joins. One-pixel pens use butt caps, so a segment covers exactly
  // the pixels SegmentPath chose.
  if (PenWidth(pen) > 1) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  cairo_stroke(cr);
}

// A closed shape: its inside with the brush, then its outline with the pen; path() lays the shape's path anew.
template <class Path>
void FillThenOutline(DeviceContext* dc, cairo_t* cr, Path path) {
  BrushObject* brush = CurrentBrush(dc);
  PenObject* pen = CurrentPen(dc);
  if (BrushFills(brush)) {
    path();
    cairo_set_fill_rule(cr, dc->polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    SetSource(cr, BrushColour(brush));
    cairo_fill(cr);
  }
  if (PenDraws(pen)) {
    path();
    StrokeWithPen(cr, pen);
  }
  Touch(dc);
}

// One pen segment that leaves out its last point, as the system's lines do.
void SegmentPath(cairo_t* cr, int x0, int y0, int x1, int y1, int width) {
  // Wide pens run centre to centre with both end points included.
  if (width > 1) {
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    return;
  }
  if (y0 == y1) {
    // The butt-capped stroke covers pixels from a up to b minus one. For example, (0,5) to (10,5)
    // covers x 0 to 9, and (10,5) to (0,5) starts at 11 and covers x 10 down to 1. Either way the
    // end pixel is left out.
    double a = x1 >= x0 ? x0 : x0 + 1;
    double b = x1 >= x0 ? x1 : x1 + 1;
    cairo_move_to(cr, a, y0 + 0.5);
    cairo_line_to(cr, b, y0 + 0.5);
  } else if (x0 == x1) {
    double a = y1 >= y0 ? y0 : y0 + 1;
    double b = y1 >= y0 ? y1 : y1 + 1;
    cairo_move_to(cr, x0 + 0.5, a);
    cairo_line_to(cr, x0 + 0.5, b);
  } else {
    double dx = x1 - x0;
    double dy = y1 - y0;
    // A diagonal ends one step short along its longer axis. For example, (0,0) to (4,2) ends at
    // (3.5, 2.0) instead of (4.5, 2.5).
    double len = std::max(std::fabs(dx), std::fabs(dy));
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5 - dx / len, y1 + 0.5 - dy / len);
  }
}

// The part of a context's target a copy may write, with the source point that maps to its corner.
struct BlitTarget {
  cairo_t* cr;
  RECT dest;  // logical coordinates
};

// Turns the source context's logical point into target coordinates in place and answers the
// surface to read.
cairo_surface_t* SourceSurface(DeviceContext* src, int& sx, int& sy) {
  sx += src->origin.x + src->viewport.x;
  sy += src->origin.y + src->viewport.y;
  return src->target;
}

// Applies a raster operation pixel by pixel where Cairo has no operator for it.
void RasterBlit(DeviceContext* dest, int x, int y, int w, int h, cairo_surface_t* src, int sx, int sy, DWORD rop) {
  // Pending Cairo drawing is flushed before the raw data is read. mark_dirty afterwards tells
  // Cairo the data changed behind its back.
  cairo_surface_flush(dest->target);
  cairo_surface_flush(src);
  int dw = cairo_image_surface_get_width(dest->target);
  int dh = cairo_image_surface_get_height(dest->target);
  int sw = cairo_image_surface_get_width(src);
  int sh = cairo_image_surface_get_height(src);
  int dstride = cairo_image_surface_get_stride(dest->target);
  int sstride = cairo_image_surface_get_stride(src);
  unsigned char* dd = cairo_image_surface_get_data(dest->target);
  const unsigned char* sd = cairo_image_surface_get_data(src);
  cairo_region_t* clip = EffectiveClip(dest);
  int ox = dest->origin.x + dest->viewport.x;
  int oy = dest->origin.y + dest->viewport.y;
  for (int j = 0; j < h; ++j) {
    int ty = y + j + oy;
    int syy = sy + j;
    if (ty < 0 || ty >= dh || syy < 0 || syy >= sh) continue;
    for (int i = 0; i < w; ++i) {
      int tx = x + i + ox;
      int sxx = sx + i;
      if (tx < 0 || tx >= dw || sxx < 0 || sxx >= sw) continue;
      if (clip && !cairo_region_contains_point(clip, tx, ty)) continue;
      std::uint32_t* dp = reinterpret_cast<std::uint32_t*>(dd + ty * dstride) + tx;
      std::uint32_t s = *(reinterpret_cast<const std::uint32_t*>(sd + syy * sstride) + sxx) & 0xFFFFFF;
      std::uint32_t d = *dp & 0xFFFFFF;
      std::uint32_t r = s;
      switch (rop) {
        case SRCAND: r = s & d; break;
        case SRCPAINT: r = s | d; break;
        case SRCINVERT: r = s ^ d; break;
        case NOTSRCCOPY: r = ~s; break;
        default: break;
      }
      *dp = 0xFF000000u | (r & 0xFFFFFF);
    }
  }
  if (clip) cairo_region_destroy(clip);
  cairo_surface_mark_dirty(dest->target);
}

}  // namespace

FontObject::~FontObject() {
  if (desc) pango_font_description_free(desc);
}

BitmapObject::~BitmapObject() {
  if (surface) cairo_surface_destroy(surface);
}

RegionObject::~RegionObject() {
  if (region) cairo_region_destroy(region);
}

// Releases the context's own references to its Cairo context, regions and target. Each saved state
// owns its clip copy, so those are released too.
DeviceContext::~DeviceContext() {
  if (cr) cairo_destroy(cr);
  if (visible) cairo_region_destroy(visible);
  if (clip) cairo_region_destroy(clip);
  for (auto& s : saved) {
    if (s.clip) cairo_region_destroy(s.clip);
  }
  if (target) cairo_surface_destroy(target);
}

// Builds the stock set first, so stock handles are found even before any GetStockObject call.
// Answers null for a handle that is not, or no longer, in the table.
GdiObject* FindObject(HGDIOBJ object) {
  EnsureStock();
  auto it = G().objects.find(reinterpret_cast<std::uintptr_t>(object));
  return it == G().objects.end() ? nullptr : it->second.get();
}

DeviceContext* FindDC(HDC hdc) {
  auto it = G().dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  return it == G().dcs.end() ? nullptr : it->second.get();
}

// Sizes below 1 are raised to 1. The new image is painted white.
cairo_surface_t* NewImage(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

COLORREF ReadPixel(cairo_surface_t* image, int x, int y) {
  if (!image) return CLR_INVALID;
  cairo_surface_flush(image);
  int w = cairo_image_surface_get_width(image);
  int h = cairo_image_surface_get_height(image);
  if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
  const unsigned char* data = cairo_image_surface_get_data(image);
  // RGB24 keeps each pixel in a 32-bit word with red in bits 16 to 23. This rebuilds COLORREF
  // order, so 0x00FF8000 becomes RGB(255,128,0).
  std::uint32_t p = *(reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(image)) + x);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The bitmap takes over the surface reference, and ~BitmapObject destroys it. The size is read
// from the surface.
HBITMAP WrapSurface(cairo_surface_t* surface, int bitsPerPixel) {
  auto b = std::make_unique<BitmapObject>();
  b->type = OBJ_BITMAP;
  b->surface = surface;
  b->width = cairo_image_surface_get_width(surface);
  b->height = cairo_image_surface_get_height(surface);
  b->bitsPerPixel = bitsPerPixel;
  return static_cast<HBITMAP>(AddObject(std::move(b)));
}

void SetSource(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

COLORREF BrushColour(const BrushObject* brush) {
  return brush->sysColour >= 0 ? GetSysColor(brush->sysColour) : brush->brush.lbColor;
}

// A window context draws into its top-level window's shared surface, shifted by the window's
// offset in it. The offset is to the client area or to the whole window. Drawing is limited to the
// window's visible region. restrict is given in the window's own coordinates, so it is moved by
// the origin before being intersected.
HDC NewWindowDC(Window* w, bool client, const cairo_region_t* restrict) {
  EnsureStock();
  Window* top = TopLevelOf(w);
  EnsureSurface(top);
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Window;
  dc->hwnd = w->handle;
  dc->target = cairo_surface_reference(top->surface->image);
  dc->origin = client ? ClientOriginInTop(w) : WindowOriginInTop(w);
  dc->visible = VisibleRegion(w, client);
  if (restrict) {
    cairo_region_t* r = cairo_region_copy(restrict);
    cairo_region_translate(r, dc->origin.x, dc->origin.y);
    cairo_region_intersect(dc->visible, r);
    cairo_region_destroy(r);
  }
  dc->pen = static_cast<HPEN>(G().stock[BLACK_PEN]);
  dc->brush = static_cast<HBRUSH>(G().stock[WHITE_BRUSH]);
  dc->font = static_cast<HFONT>(G().stock[SYSTEM_FONT]);
  auto handle = NewHandleValue();
  dc->handle = reinterpret_cast<HDC>(handle);
  G().dcs[handle] = std::move(dc);
  return reinterpret_cast<HDC>(handle);
}

// The selection counts of the objects in use are given back, which completes any deletion put off
// while they were selected. Erasing the map entry then runs the context's destructor.
void FreeDC(HDC hdc) {
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return;
  ReleaseSelection(dc->pen);
  ReleaseSelection(dc->brush);
  ReleaseSelection(dc->font);
  if (dc->bitmap) ReleaseSelection(dc->bitmap);
  G().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
}

// The Cairo context is made on first use and kept. It carries the effective clip and the
// origin+viewport translation, so anything that changes the target, clip or viewport must call
// InvalidateContext for the next call to rebuild it.
cairo_t* Context(DeviceContext* dc) {
  if (dc->cr) return dc->cr;
  dc->cr = cairo_create(dc->target);
  if (cairo_region_t* clip = EffectiveClip(dc)) {
    int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(clip, i, &r);
      cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
    }
    // A clip region with no rectangles gets a zero-sized one, so the clip still covers nothing.
    if (n == 0) cairo_rectangle(dc->cr, 0, 0, 0, 0);
    cairo_clip(dc->cr);
    cairo_region_destroy(clip);
  }
  cairo_translate(dc->cr, dc->origin.x + dc->viewport.x, dc->origin.y + dc->viewport.y);
  // Antialiasing is off so that shapes fill whole pixels.
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  return dc->cr;
}

void InvalidateContext(DeviceContext* dc) {
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = nullptr;
}

// Sets the dirty flag of the top-level surface, but only for window and paint contexts. Drawing
// into memory or screen contexts leaves it alone.
void Touch(DeviceContext* dc) {
  if (dc->kind != DeviceContext::Kind::Window && dc->kind != DeviceContext::Kind::Paint) return;
  if (Window* w = Find(dc->hwnd)) {
    Window* top = TopLevelOf(w);
    if (top->surface) top->surface->dirty = true;
  }
}

void FillRectColour(cairo_t* cr, const RECT& r, COLORREF colour) {
  // An empty or inverted rectangle draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  SetSource(cr, colour);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_fill(cr);
}

// Four one-pixel bands, all inside r.
void FrameRectColour(cairo_t* cr, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRectColour(cr, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  FillRectColour(cr, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillRectColour(cr, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  FillRectColour(cr, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// A sunken edge has shadow at the top-left and highlight at the bottom-right. A thick edge adds an
// inner ring one pixel in. A raised edge puts the dark shadow at the bottom-right; when thick, its
// outer ring uses the face colour and the inner ring highlight and shadow.
void DrawEdgeColours(cairo_t* cr, RECT r, bool sunken, bool thick) {
  COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF face = GetSysColor(COLOR_3DLIGHT);
  auto bevel = [&](RECT b, COLORREF topLeft, COLORREF bottomRight) {
    FillRectColour(cr, RECT{b.left, b.top, b.right, b.top + 1}, topLeft);
    FillRectColour(cr, RECT{b.left, b.top, b.left + 1, b.bottom}, topLeft);
    FillRectColour(cr, RECT{b.left, b.bottom - 1, b.right, b.bottom}, bottomRight);
    FillRectColour(cr, RECT{b.right - 1, b.top, b.right, b.bottom}, bottomRight);
  };
  if (sunken) {
    bevel(r, shadow, light);
    if (thick) bevel(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dark, face);
  } else {
    bevel(r, thick ? face : light, dark);
    if (thick) bevel(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, light, shadow);
  }
}

// Throws away every context, object and cache. After this all earlier handles are unknown, and the
// next lookup builds a fresh stock set.
void ResetGdi() {
  auto& g = G();
  g.dcs.clear();
  g.objects.clear();
  g.stock.clear();
  g.sysBrushes.clear();
  g.systemFonts.clear();
  g.defaultBitmap = nullptr;
  if (g.scratch) cairo_surface_destroy(g.scratch);
  g.scratch = nullptr;
  g.liveCount = 0;
}

HBRUSH SysBrush(int index) {
  EnsureStock();
  // Indices outside the system-colour range answer null.
  if (index < 0 || index >= int(G().sysBrushes.size())) return nullptr;
  return G().sysBrushes[std::size_t(index)];
}

HGDIOBJ Stock(int index) {
  EnsureStock();
  auto it = G().stock.find(index);
  return it == G().stock.end() ? nullptr : it->second;
}

// A null, unknown or non-font handle falls back to the stock system font.
FontObject* ResolveFont(HFONT font) {
  if (auto* f = FindObjectAs<FontObject>(font, OBJ_FONT)) return f;
  return static_cast<FontObject*>(FindObject(Stock(SYSTEM_FONT)));
}

// Fonts are made once per height and weight pair and kept. They are stock, so DeleteObject never
// removes them.
HFONT SystemFont(int height, int weight) {
  EnsureStock();
  auto key = std::make_pair(height, weight);
  auto it = G().systemFonts.find(key);
  if (it != G().systemFonts.end()) return it->second;
  HFONT f = static_cast<HFONT>(MakeStockFont(height, weight));
  G().systemFonts[key] = f;
  return f;
}

}  // namespace gui::core

namespace gui {

using namespace core;

namespace {

// Brushes may be given as a system colour number plus one, as class records do.
bool BrushFill(HBRUSH handle, COLORREF* colour) {
  // Handle values from 1 to COLOR_COUNT are not table handles but colour index plus one. For
  // example, a value of 6 fills with GetSysColor(5).
  auto small = reinterpret_cast<std::uintptr_t>(handle);
  if (small > 0 && small <= std::uintptr_t(COLOR_COUNT)) {
    *colour = GetSysColor(int(small) - 1);
    return true;
  }
  BrushObject* b = FindObjectAs<BrushObject>(handle, OBJ_BRUSH);
  // An unknown handle or a null-style brush answers false, and callers then succeed without
  // drawing.
  if (!BrushFills(b)) return false;
  *colour = BrushColour(b);
  return true;
}

// Locked wrapper the public create calls use to register a new object.
template <class T>
HGDIOBJ AddNew(std::unique_ptr<T> o) {
  Lock lock(Mutex());
  return AddObject(std::move(o));
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
  Lock lock(Mutex());
  return Stock(index);
}

HBRUSH GetSysColorBrush(int index) {
  Lock lock(Mutex());
  return SysBrush(index);
}

// The new object replaces the context's current one of its type, and the old one is answered.
// Bitmaps can only be selected into memory contexts. A bitmap retargets the context, drops the
// clip and discards the cached Cairo context. A region is not kept; it goes to SelectClipRgn,
// whose region kind comes back in place of a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  GdiObject* o = FindObject(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case OBJ_PEN:
      old = dc->pen;
      dc->pen = static_cast<HPEN>(object);
      break;
    case OBJ_BRUSH:
      old = dc->brush;
      dc->brush = static_cast<HBRUSH>(object);
      break;
    case OBJ_FONT:
      old = dc->font;
      dc->font = static_cast<HFONT>(object);
      break;
    case OBJ_BITMAP: {
      if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
      old = dc->bitmap;
      dc->bitmap = static_cast<HBITMAP>(object);
      cairo_surface_destroy(dc->target);
      dc->target = cairo_surface_reference(static_cast<BitmapObject*>(o)->surface);
      if (dc->clip) cairo_region_destroy(dc->clip);
      dc->clip = nullptr;
      InvalidateContext(dc);
      break;
    }
    case OBJ_REGION:
      return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default:
      return nullptr;
  }
  // The new object's count is raised before the old one's is dropped. Selecting the object already
  // in use, with its deletion pending, therefore cannot erase it in between.
  Select(object);
  ReleaseSelection(old);
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  Lock lock(Mutex());
  GdiObject* o = FindObject(object);
  if (!o) return 0;
  // Stock objects are never deleted, but the call still reports success.
  if (o->stock) return 1;
  // A selected object is only marked. The last ReleaseSelection erases it.
  if (o->selected > 0) {
    o->deletePending = true;
    return 1;
  }
  G().liveCount--;
  G().objects.erase(reinterpret_cast<std::uintptr_t>(object));
  return 1;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_BITMAP: return dc->bitmap ? static_cast<HGDIOBJ>(dc->bitmap) : nullptr;
    default: return nullptr;
  }
}

UINT GetObjectType(HGDIOBJ object) {
  Lock lock(Mutex());
  // The object table is checked first, then the contexts.
  if (GdiObject* o = FindObject(object)) return o->type;
  if (DeviceContext* dc = FindDC(reinterpret_cast<HDC>(object))) {
    return dc->kind == DeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  Lock lock(Mutex());
  GdiObject* o = FindObject(object);
  if (!o) return 0;
  // With a null out, the answer is the size needed. A buffer smaller than the structure gets 0 and
  // nothing is written.
  auto copy = [&](const auto& value) {
    if (!out) return int(sizeof(value));
    if (size < int(sizeof(value))) return 0;
    std::memcpy(out, &value, sizeof(value));
    return int(sizeof(value));
  };
  switch (o->type) {
    case OBJ_BITMAP: {
      auto* b = static_cast<BitmapObject*>(o);
      BITMAP bm;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmBitsPixel = WORD(b->bitsPerPixel);
      // Row bytes are rounded up to a 16-bit boundary. Width 10 at 1 bit gives 2, and width 5 at
      // 24 bits gives 16.
      bm.bmWidthBytes = ((b->width * b->bitsPerPixel + 15) / 16) * 2;
      return copy(bm);
    }
    case OBJ_FONT: return copy(static_cast<FontObject*>(o)->logFont);
    case OBJ_PEN: return copy(static_cast<PenObject*>(o)->pen);
    case OBJ_BRUSH: {
      LOGBRUSH lb = static_cast<BrushObject*>(o)->brush;
      // System-colour brushes report the colour they currently paint with.
      lb.lbColor = BrushColour(static_cast<BrushObject*>(o));
      return copy(lb);
    }
    default: return 0;
  }
}

int LiveGdiObjectCount() {
  Lock lock(Mutex());
  return G().liveCount;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  auto p = std::make_unique<PenObject>();
  p->type = OBJ_PEN;
  p->pen.lopnStyle = UINT(style);
  // The width is stored as given. PenWidth raises it to 1 when drawing.
  p->pen.lopnWidth.x = width;
  p->pen.lopnColor = colour;
  return static_cast<HPEN>(AddNew(std::move(p)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto b = std::make_unique<BrushObject>();
  b->type = OBJ_BRUSH;
  b->brush.lbStyle = BS_SOLID;
  b->brush.lbColor = colour;
  return static_cast<HBRUSH>(AddNew(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  auto b = std::make_unique<BrushObject>();
  b->type = OBJ_BRUSH;
  b->brush = *brush;
  return static_cast<HBRUSH>(AddNew(std::move(b)));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto f = std::make_unique<FontObject>();
  f->type = OBJ_FONT;
  f->logFont = *font;
  {
    Lock lock(Mutex());
    // The block closes the lock before AddNew takes it again.
    f->metrics = MetricsFor(f->logFont, &f->desc);
  }
  return static_cast<HFONT>(AddNew(std::move(f)));
}

HFONT CreateArialFont(int height, int weight, bool italic, bool underline) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  const char16_t face[] = u"Arial";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // A new bitmap is black, as the system's are in practice.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  Lock lock(Mutex());
  return WrapSurface(s, ScreenBitsPerPixel());
}

// Two bit depths are read: 1-bit rows are padded to 16 bits with the most significant bit first,
// and a set bit becomes white. 32-bit rows are copied as they stand, width*4 bytes each. Bits in
// any other depth are not read, and the new image stays as Cairo created it.
HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (bits) {
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    const auto* in = static_cast<const unsigned char*>(bits);
    if (bitsPerPixel == 1) {
      // Width 20 gives (35/16)*2 = 4 bytes per row.
      int rowBytes = ((width + 15) / 16) * 2;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          bool set = (in[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
          reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
        }
      }
    } else if (bitsPerPixel == 32) {
      for (int y = 0; y < height; ++y) {
        std::memcpy(data + y * stride, in + y * width * 4, std::size_t(width) * 4);
      }
    }
    // The pixel data was written directly, so Cairo must be told it changed.
    cairo_surface_mark_dirty(s);
  }
  Lock lock(Mutex());
  return WrapSurface(s, int(bitsPerPixel));
}

// bits must hold at least DibImageSize(h) bytes, the length given to DecodeDib. No bit masks are
// passed here.
HBITMAP CreateDIBitmapFromBits(const BITMAPINFO* info, const void* bits) {
  if (!info || !bits) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::size_t size = DibImageSize(h);
  if (size == 0) return nullptr;
  cairo_surface_t* s = DecodeDib(h, info->bmiColors, DibColourCount(h), static_cast<const std::uint8_t*>(bits), size,
                                 nullptr);
  if (!s) return nullptr;
  Lock lock(Mutex());
  return WrapSurface(s, h.biBitCount);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_unique<RegionObject>();
  r->type = OBJ_REGION;
  // The corners are put in order, so (10,10,0,5) becomes x 0, y 5, width 10, height 5.
  cairo_rectangle_int_t rect{std::min(left, right), std::min(top, bottom), std::abs(right - left),
                             std::abs(bottom - top)};
  r->region = cairo_region_create_rectangle(&rect);
  return static_cast<HRGN>(AddNew(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  Lock lock(Mutex());
  auto* d = FindObjectAs<RegionObject>(dest, OBJ_REGION);
  auto* ra = FindObjectAs<RegionObject>(a, OBJ_REGION);
  auto* rb = FindObjectAs<RegionObject>(b, OBJ_REGION);
  // RGN_COPY needs no second region. An unknown mode also just copies a.
  if (!d || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
  // The result is built on a fresh copy and only then replaces dest's region, so a or b may be
  // dest itself.
  cairo_region_t* result = cairo_region_copy(ra->region);
  switch (mode) {
    case RGN_AND: cairo_region_intersect(result, rb->region); break;
    case RGN_OR: cairo_region_union(result, rb->region); break;
    case RGN_XOR: cairo_region_xor(result, rb->region); break;
    case RGN_DIFF: cairo_region_subtract(result, rb->region); break;
    default: break;
  }
  cairo_region_destroy(d->region);
  d->region = result;
  return RegionKind(result);
}

int GetRgnBox(HRGN region, RECT* out) {
  Lock lock(Mutex());
  auto* r = FindObjectAs<RegionObject>(region, OBJ_REGION);
  if (!r || !out) return RGN_ERROR;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(r->region, &e);
  *out = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  return RegionKind(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  Lock lock(Mutex());
  auto* r = FindObjectAs<RegionObject>(region, OBJ_REGION);
  return r && cairo_region_contains_point(r->region, x, y) ? 1 : 0;
}

// The device argument is not read. A memory context starts with the shared 1x1 default bitmap and
// stock pen, brush and font.
HDC CreateCompatibleDC(HDC) {
  Lock lock(Mutex());
  EnsureStock();
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DeviceContext::Kind::Memory;
  dc->bitmap = G().defaultBitmap;
  dc->target = cairo_surface_reference(static_cast<BitmapObject*>(FindObject(dc->bitmap))->surface);
  dc->pen = static_cast<HPEN>(G().stock[BLACK_PEN]);
  dc->brush = static_cast<HBRUSH>(G().stock[WHITE_BRUSH]);
  dc->font = static_cast<HFONT>(G().stock[SYSTEM_FONT]);
  auto handle = NewHandleValue();
  dc->handle = reinterpret_cast<HDC>(handle);
  G().dcs[handle] = std::move(dc);
  return reinterpret_cast<HDC>(handle);
}

BOOL DeleteDC(HDC hdc) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  FreeDC(hdc);
  return 1;
}

HDC GetDC(HWND hwnd) {
  Lock lock(Mutex());
  // A null window gives a screen context that draws into the 1x1 scratch surface.
  if (!hwnd) {
    EnsureStock();
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DeviceContext::Kind::Screen;
    dc->target = cairo_surface_reference(G().scratch);
    dc->pen = static_cast<HPEN>(G().stock[BLACK_PEN]);
    dc->brush = static_cast<HBRUSH>(G().stock[WHITE_BRUSH]);
    dc->font = static_cast<HFONT>(G().stock[SYSTEM_FONT]);
    auto handle = NewHandleValue();
    dc->handle = reinterpret_cast<HDC>(handle);
    G().dcs[handle] = std::move(dc);
    return reinterpret_cast<HDC>(handle);
  }
  Window* w = Find(hwnd);
  return w ? NewWindowDC(w, true, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w ? NewWindowDC(w, false, nullptr) : nullptr;
}

int ReleaseDC(HWND, HDC hdc) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  // Memory contexts are refused here; they are released with DeleteDC.
  if (!dc || dc->kind == DeviceContext::Kind::Memory) return 0;
  FreeDC(hdc);
  return 1;
}

// Saved pen, brush and font get a selection each, so deleting them while saved is put off. The
// clip is copied. The answer is the new depth, starting at 1.
int SaveDC(HDC hdc) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  DcState s{dc->pen,    dc->brush,     dc->font,     dc->textColour, dc->bkColour,
            dc->bkMode, dc->textAlign, dc->polyFill, dc->viewport,   dc->pos,
            dc->clip ? cairo_region_copy(dc->clip) : nullptr};
  Select(dc->pen);
  Select(dc->brush);
  Select(dc->font);
  dc->saved.push_back(s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc || dc->saved.empty()) return 0;
  // A negative value counts back from the newest state, a positive one is a 1-based depth. With 3
  // saved, -1 and 3 both give index 2, and 1 gives index 0. A value of 0 wraps to a huge index and
  // fails.
  std::size_t index = saved < 0 ? dc->saved.size() + std::size_t(saved) : std::size_t(saved) - 1;
  if (index >= dc->saved.size()) return 0;
  // Newer states above the target are thrown away, and their selections and clips are released.
  while (dc->saved.size() > index + 1) {
    DcState& drop = dc->saved.back();
    ReleaseSelection(drop.pen);
    ReleaseSelection(drop.brush);
    ReleaseSelection(drop.font);
    if (drop.clip) cairo_region_destroy(drop.clip);
    dc->saved.pop_back();
  }
  DcState s = dc->saved.back();
  dc->saved.pop_back();
  // The current objects give up their selections. The restored ones keep the counts SaveDC gave
  // them.
  ReleaseSelection(dc->pen);
  ReleaseSelection(dc->brush);
  ReleaseSelection(dc->font);
  dc->pen = s.pen;
  dc->brush = s.brush;
  dc->font = s.font;
  dc->textColour = s.textColour;
  dc->bkColour = s.bkColour;
  dc->bkMode = s.bkMode;
  dc->textAlign = s.textAlign;
  dc->polyFill = s.polyFill;
  dc->viewport = s.viewport;
  dc->pos = s.pos;
  if (dc->clip) cairo_region_destroy(dc->clip);
  dc->clip = s.clip;
  // Clip and viewport may have changed, so the cached Cairo context is rebuilt on the next use.
  InvalidateContext(dc);
  return 1;
}

// Declares lock and dc in the caller's scope and returns fail from the caller for an unknown
// context. The lock is held for the rest of the function.
#define WITH_DC(hdc, fail)           \
  Lock lock(Mutex());                \
  DeviceContext* dc = FindDC(hdc);   \
  if (!dc) return fail

namespace {

template <class T>
T SetAttribute(HDC hdc, T DeviceContext::*field, T value, T fail) {
  WITH_DC(hdc, fail);
  T old = dc->*field;
  dc->*field = value;
  return old;
}

template <class T>
T GetAttribute(HDC hdc, T DeviceContext::*field, T fail) {
  WITH_DC(hdc, fail);
  return dc->*field;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  return SetAttribute(hdc, &DeviceContext::textColour, colour, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc) { return GetAttribute(hdc, &DeviceContext::textColour, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF colour) { return SetAttribute(hdc, &DeviceContext::bkColour, colour, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return GetAttribute(hdc, &DeviceContext::bkColour, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  // A mode other than the two known ones changes nothing and answers the current mode.
  if (mode != TRANSPARENT && mode != OPAQUE) return GetBkMode(hdc);
  return SetAttribute(hdc, &DeviceContext::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) { return GetAttribute(hdc, &DeviceContext::bkMode, 0); }
UINT SetTextAlign(HDC hdc, UINT align) { return SetAttribute(hdc, &DeviceContext::textAlign, align, 0u); }
UINT GetTextAlign(HDC hdc) { return GetAttribute(hdc, &DeviceContext::textAlign, 0u); }
int SetPolyFillMode(HDC hdc, int mode) { return SetAttribute(hdc, &DeviceContext::polyFill, mode, 0); }
int SetStretchBltMode(HDC hdc, int mode) { return SetAttribute(hdc, &DeviceContext::stretchMode, mode, 0); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  WITH_DC(hdc, 0);
  if (old) *old = dc->viewport;
  dc->viewport = POINT{x, y};
  // The viewport is part of the Cairo translation. The clip is stored in target coordinates, so it
  // stays where it is.
  InvalidateContext(dc);
  return 1;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
  WITH_DC(hdc, 0);
  if (out) *out = dc->viewport;
  return 1;
}

namespace {

// Intersects the clip region with, or subtracts from it, a rectangle in logical units; the region's kind after.
int CombineClipRect(HDC hdc, int left, int top, int right, int bottom,
                    cairo_status_t (*combine)(cairo_region_t*, const cairo_rectangle_int_t*)) {
  WITH_DC(hdc, RGN_ERROR);
  int ox = dc->origin.x + dc->viewport.x;
  int oy = dc->origin.y + dc->viewport.y;
  // The rectangle moves from logical to target coordinates. A reversed rectangle becomes empty, so
  // intersecting with it clips everything away.
  cairo_rectangle_int_t r{left + ox, top + oy, std::max(0, right - left), std::max(0, bottom - top)};
  // With no clip yet, the whole target is the starting region.
  if (!dc->clip) dc->clip = WholeTarget(dc);
  combine(dc->clip, &r);
  InvalidateContext(dc);
  cairo_region_t* eff = EffectiveClip(dc);
  // The kind reported is that of the region actually drawn in, the visible part included.
  int kind = RegionKind(eff);
  if (eff) cairo_region_destroy(eff);
  return kind;
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClipRect(hdc, left, top, right, bottom, cairo_region_intersect_rectangle);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClipRect(hdc, left, top, right, bottom, cairo_region_subtract_rectangle);
}

int SelectClipRgn(HDC hdc, HRGN region) {
  WITH_DC(hdc, RGN_ERROR);
  if (dc->clip) cairo_region_destroy(dc->clip);
  dc->clip = nullptr;
  if (auto* r = FindObjectAs<RegionObject>(region, OBJ_REGION)) {
    dc->clip = cairo_region_copy(r->region);
    // The region is taken in the window's own coordinates and moved by the origin only, not the
    // viewport. A copy is kept, so later changes to the region object have no effect.
    cairo_region_translate(dc->clip, dc->origin.x, dc->origin.y);
  }
  InvalidateContext(dc);
  cairo_region_t* eff = EffectiveClip(dc);
  // With no clip and no visible region, drawing is unlimited, which counts as one simple
  // rectangle.
  int kind = eff ? RegionKind(eff) : SIMPLEREGION;
  if (eff) cairo_region_destroy(eff);
  return kind;
}

int GetClipBox(HDC hdc, RECT* out) {
  WITH_DC(hdc, RGN_ERROR);
  cairo_region_t* eff = EffectiveClip(dc);
  if (!eff) eff = WholeTarget(dc);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(eff, &e);
  int kind = RegionKind(eff);
  cairo_region_destroy(eff);
  int ox = dc->origin.x + dc->viewport.x;
  int oy = dc->origin.y + dc->viewport.y;
  // The box is the clip's extents turned back into logical coordinates. With no clip it is the
  // whole target.
  if (out) *out = RECT{e.x - ox, e.y - oy, e.x + e.width - ox, e.y + e.height - oy};
  return kind;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  WITH_DC(hdc, 0);
  if (old) *old = dc->pos;
  dc->pos = POINT{x, y};
  return 1;
}

// Draws from the current position to x,y without the end pixel. The position moves to x,y even
// when the pen draws nothing.
BOOL LineTo(HDC hdc, int x, int y) {
  WITH_DC(hdc, 0);
  PenObject* pen = CurrentPen(dc);
  if (PenDraws(pen)) {
    cairo_t* cr = Context(dc);
    SegmentPath(cr, dc->pos.x, dc->pos.y, x, y, PenWidth(pen));
    StrokeWithPen(cr, pen);
    Touch(dc);
  }
  dc->pos = POINT{x, y};
  return 1;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return 0;
  WITH_DC(hdc, 0);
  PenObject* pen = CurrentPen(dc);
  if (!PenDraws(pen)) return 1;
  cairo_t* cr = Context(dc);
  // All segments go into one path and are stroked once.
  for (int i = 1; i < count; ++i) {
    SegmentPath(cr, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, PenWidth(pen));
  }
  StrokeWithPen(cr, pen);
  Touch(dc);
  return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return 0;
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  FillThenOutline(dc, cr, [&] {
    // The vertices sit on pixel centres. The path is closed back to the first point.
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(cr);
  });
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  WITH_DC(hdc, 0);
  // Corners are put in order first.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  cairo_t* cr = Context(dc);
  BrushObject* brush = CurrentBrush(dc);
  PenObject* pen = CurrentPen(dc);
  bool outline = PenDraws(pen);
  if (BrushFills(brush)) {
    // Without a pen the filled area is one pixel smaller, as the system draws it.
    RECT inside = outline ? RECT{left, top, right, bottom} : RECT{left, top, right - 1, bottom - 1};
    FillRectColour(cr, inside, BrushColour(brush));
  }
  if (outline && right - left >= 1 && bottom - top >= 1) {
    int w = PenWidth(pen);
    // The stroke is inset by half the pen width, so the outline stays inside the rectangle. A
    // 1-pixel pen covers pixels left to right-1.
    double inset = w / 2.0;
    cairo_rectangle(cr, left + inset, top + inset, std::max(0.0, right - left - 2 * inset),
                    std::max(0.0, bottom - top - 2 * inset));
    StrokeWithPen(cr, pen);
  }
  Touch(dc);
  return 1;
}

// width and height are the diameters of the corner ellipses. Each corner is a curve whose control
// points are both at the corner itself.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  double rx = width / 2.0;
  double ry = height / 2.0;
  auto path = [&] {
    double l = left + 0.5, t = top + 0.5, r = right - 0.5, b = bottom - 0.5;
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_move_to(cr, l + rx, t);
    cairo_line_to(cr, r - rx, t);
    cairo_curve_to(cr, r, t, r, t, r, t + ry);
    cairo_line_to(cr, r, b - ry);
    cairo_curve_to(cr, r, b, r, b, r - rx, b);
    cairo_line_to(cr, l + rx, b);
    cairo_curve_to(cr, l, b, l, b, l, b - ry);
    cairo_line_to(cr, l, t + ry);
    cairo_curve_to(cr, l, t, l, t, l + rx, t);
    cairo_close_path(cr);
    cairo_restore(cr);
  };
  FillThenOutline(dc, cr, path);
  return 1;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  auto path = [&] {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, (left + right) / 2.0, (top + bottom) / 2.0);
    // The unit circle is scaled to radii one pixel short of half the box, never below 0.5. For
    // example, (0,0,10,6) gives centre (5,3) and radii 4.5 and 2.5. The path is built under the
    // scale and restored before the fill or stroke, so the pen width is not scaled.
    cairo_scale(cr, std::max(0.5, (right - left - 1) / 2.0), std::max(0.5, (bottom - top - 1) / 2.0));
    cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr);
  };
  FillThenOutline(dc, cr, path);
  return 1;
}

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  WITH_DC(hdc, 0);
  COLORREF colour;
  // A brush that fills nothing still counts as success.
  if (!BrushFill(brush, &colour)) return 1;
  FillRectColour(Context(dc), *r, colour);
  Touch(dc);
  return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  if (!r) return 0;
  WITH_DC(hdc, 0);
  COLORREF colour;
  if (!BrushFill(brush, &colour)) return 1;
  FrameRectColour(Context(dc), *r, colour);
  Touch(dc);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  if (!r) return 0;
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  cairo_save(cr);
  // Difference with white turns each channel into 255 minus itself, so inverting twice gives back
  // the original.
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, r->left, r->top, r->Width(), r->Height());
  cairo_fill(cr);
  cairo_restore(cr);
  Touch(dc);
  return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  if (!r) return 0;
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  cairo_save(cr);
  // A dotted one-pixel outline drawn with difference. Drawing it a second time over the same
  // rectangle removes it.
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1);
  double dash[] = {1, 1};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_rectangle(cr, r->left + 0.5, r->top + 0.5, r->Width() - 1, r->Height() - 1);
  cairo_stroke(cr);
  cairo_restore(cr);
  Touch(dc);
  return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  RECT r{x, y, x + width, y + height};
  if (rop == BLACKNESS) {
    FillRectColour(cr, r, 0);
  } else if (rop == WHITENESS) {
    FillRectColour(cr, r, RGB(255, 255, 255));
  } else if (rop == DSTINVERT) {
    // InvertRect takes the lock itself, so it is released first.
    lock.unlock();
    return InvertRect(hdc, &r);
  } else {
    // PATCOPY and any other operation fill with the current brush, if it fills.
    BrushObject* brush = CurrentBrush(dc);
    if (BrushFills(brush)) FillRectColour(cr, r, BrushColour(brush));
  }
  Touch(dc);
  return 1;
}

BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags) {
  if (!r) return 0;
  WITH_DC(hdc, 0);
  cairo_t* cr = Context(dc);
  // Sunken comes from the outer sunken bit. Either inner bit makes the edge two pixels thick.
  bool sunken = (edge & BDR_SUNKENOUTER) != 0;
  bool thick = (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) != 0;
  if (flags & BF_MIDDLE) {
    FillRectColour(cr, RECT{r->left + 1, r->top + 1, r->right - 1, r->bottom - 1}, GetSysColor(COLOR_BTNFACE));
  }
  DrawEdgeColours(cr, *r, sunken, thick);
  // BF_ADJUST shrinks the caller's rectangle by the border's thickness.
  if (flags & BF_ADJUST) InflateRect(r, thick ? -2 : -1, thick ? -2 : -1);
  Touch(dc);
  return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  // Operations that ignore the source go to PatBlt before the lock is taken, since PatBlt takes
  // it.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT) {
    return PatBlt(dest, x, y, width, height, rop);
  }
  Lock lock(Mutex());
  DeviceContext* d = FindDC(dest);
  DeviceContext* s = FindDC(src);
  if (!d || !s) return 0;
  int sx = srcX;
  int sy = srcY;
  cairo_surface_t* source = SourceSurface(s, sx, sy);
  if (rop != SRCCOPY) {
    RasterBlit(d, x, y, width, height, source, sx, sy, rop);
    Touch(d);
    return 1;
  }
  cairo_surface_t* copy = nullptr;
  // Source and destination share a surface, so the part is first copied into its own image.
  // Without that, overlapping areas could be read after being overwritten.
  if (source == d->target) {
    // Copying within one surface: take the source part out first.
    copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, source, -sx, -sy);
    cairo_paint(c);
    cairo_destroy(c);
    source = copy;
    sx = sy = 0;
  }
  cairo_t* cr = Context(d);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The source is offset so its point (sx,sy) lands on the logical point (x,y). The source
  // operator replaces the destination pixels.
  cairo_set_source_surface(cr, source, x - sx, y - sy);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  if (copy) cairo_surface_destroy(copy);
  Touch(d);
  return 1;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  // Same sizes go through BitBlt, raster operations included.
  if (width == srcWidth && height == srcHeight) return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
  Lock lock(Mutex());
  DeviceContext* d = FindDC(dest);
  DeviceContext* s = FindDC(src);
  if (!d || !s || srcWidth == 0 || srcHeight == 0 || width == 0 || height == 0) return 0;
  int sx = srcX;
  int sy = srcY;
  cairo_surface_t* source = SourceSurface(s, sx, sy);
  // The source part is first copied out at its absolute size from its lower corner. A negative
  // source size then becomes a negative scale that mirrors it.
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::abs(srcWidth), std::abs(srcHeight));
  cairo_t* c = cairo_create(part);
  cairo_set_source_surface(c, source, -std::min(sx, sx + srcWidth), -std::min(sy, sy + srcHeight));
  cairo_paint(c);
  cairo_destroy(c);
  cairo_t* cr = Context(d);
  cairo_save(cr);
  cairo_rectangle(cr, std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / srcWidth, double(height) / srcHeight);
  cairo_set_source_surface(cr, part, srcWidth < 0 ? srcWidth : 0, srcHeight < 0 ? srcHeight : 0);
  // Nearest-pixel sampling, so scaling repeats or drops pixels without smoothing. On this path the
  // pixels are always replaced.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
  Touch(d);
  return 1;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, COLORREF transparent) {
  Lock lock(Mutex());
  DeviceContext* d = FindDC(dest);
  DeviceContext* s = FindDC(src);
  if (!d || !s || srcWidth <= 0 || srcHeight <= 0 || width <= 0 || height <= 0) return 0;
  int sx = srcX;
  int sy = srcY;
  cairo_surface_t* source = SourceSurface(s, sx, sy);
  cairo_surface_flush(source);
  int sw = cairo_image_surface_get_width(source);
  int sh = cairo_image_surface_get_height(source);
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, srcWidth, srcHeight);
  unsigned char* pd = cairo_image_surface_get_data(part);
  int pstride = cairo_image_surface_get_stride(part);
  const unsigned char* sd = cairo_image_surface_get_data(source);
  int sstride = cairo_image_surface_get_stride(source);
  // The key is built in the surface's pixel order, red in bits 16 to 23. RGB(255,0,255) becomes
  // 0xFF00FF.
  std::uint32_t key = (std::uint32_t(GetRValue(transparent)) << 16) | (std::uint32_t(GetGValue(transparent)) << 8) |
                      GetBValue(transparent);
  for (int j = 0; j < srcHeight; ++j) {
    auto* row = reinterpret_cast<std::uint32_t*>(pd + j * pstride);
    for (int i = 0; i < srcWidth; ++i) {
      int px = sx + i;
      int py = sy + j;
      std::uint32_t v = 0;
      if (px >= 0 && py >= 0 && px < sw && py < sh) {
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(sd + py * sstride)[px] & 0xFFFFFF;
        // Pixels matching the key, and pixels outside the source surface, stay fully transparent.
        // The default operator then leaves the destination under them unchanged.
        if (p != key) v = 0xFF000000u | p;
      }
      row[i] = v;
    }
  }
  cairo_surface_mark_dirty(part);
  cairo_t* cr = Context(d);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / srcWidth, double(height) / srcHeight);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
  Touch(d);
  return 1;
}

int StretchDIBits(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
  if (!bits || !info || srcWidth <= 0 || srcHeight <= 0) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::size_t size = DibImageSize(h);
  if (size == 0) return 0;
  // A positive height means rows are stored bottom first and srcY counts from the bottom. Here it
  // becomes a row from the top. For example, 100 rows with srcY 10 and height 20 give rows 70 to
  // 89.
  int rows = std::abs(h.biHeight);
  // The source rectangle, with rows counted from the top of the picture.
  int top = h.biHeight > 0 ? rows - (srcY + srcHeight) : srcY;
  RECT part{srcX, top, srcX + srcWidth, top + srcHeight};
  // With bit fields, the masks are read from where the colour table begins.
  const DWORD* masks = h.biCompression == BI_BITFIELDS ? reinterpret_cast<const DWORD*>(info->bmiColors) : nullptr;
  // Decoding happens before the lock is taken. The image holds only the requested part, so it is
  // drawn from its own origin.
  cairo_surface_t* image = DecodeDib(h, info->bmiColors, DibColourCount(h), static_cast<const std::uint8_t*>(bits),
                                     size, masks, &part);
  if (!image) return 0;
  Lock lock(Mutex());
  DeviceContext* d = FindDC(dest);
  if (!d) {
    cairo_surface_destroy(image);
    return 0;
  }
  cairo_t* cr = Context(d);
  cairo_save(cr);
  cairo_rectangle(cr, std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / srcWidth, double(height) / srcHeight);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  Touch(d);
  (void)rop;
  // Success answers the number of source rows drawn.
  return srcHeight;
}

int SetDIBitsToDevice(HDC dest, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT, UINT scanLines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  // Drawn one to one through StretchDIBits. Success answers the scan-line count given.
  int n = StretchDIBits(dest, x, y, int(width), int(height), srcX, srcY, int(width), int(height), bits, info, usage,
                        SRCCOPY);
  return n ? int(scanLines) : 0;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  WITH_DC(hdc, CLR_INVALID);
  int tx = x + dc->origin.x + dc->viewport.x;
  int ty = y + dc->origin.y + dc->viewport.y;
  cairo_region_t* clip = EffectiveClip(dc);
  // A point outside the effective clip reads as invalid, like a point outside the target.
  bool inside = !clip || cairo_region_contains_point(clip, tx, ty);
  if (clip) cairo_region_destroy(clip);
  if (!inside) return CLR_INVALID;
  return ReadPixel(dc->target, tx, ty);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  WITH_DC(hdc, CLR_INVALID);
  FillRectColour(Context(dc), RECT{x, y, x + 1, y + 1}, colour);
  Touch(dc);
  // The answer is the colour asked for.
  return colour;
}

int GetDeviceCaps(HDC hdc, int index) {
  WITH_DC(hdc, 0);
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return ScreenBitsPerPixel();
    case PLANES: return 1;
    // Depths above 8 bits report -1, and lower depths report 2 to the depth, so 8 bits gives 256.
    case NUMCOLORS: return ScreenBitsPerPixel() > 8 ? -1 : 1 << ScreenBitsPerPixel();
    case RASTERCAPS: return 0x0001 | 0x0800 | 0x0200;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

}  // namespace gui
