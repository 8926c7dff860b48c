// Inside the drawing layer: graphic objects, device contexts and the text engine they share. Not for programs.
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Core.h"
#include "platform/gui/Gdi.h"

namespace gui::core {

struct GdiObject {
  UINT type = 0;
  bool stock = false;
  int selected = 0;  // device contexts that hold it
  bool deletePending = false;
  virtual ~GdiObject() = default;
};

struct PenObject : GdiObject {
  LOGPEN pen;
};

struct BrushObject : GdiObject {
  LOGBRUSH brush;
  int sysColour = -1;  // system colour brushes follow the colour table
};

struct FontMetrics {
  int em = 0;
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

struct FontObject : GdiObject {
  LOGFONT logFont;
  PangoFontDescription* desc = nullptr;
  FontMetrics metrics;
  ~FontObject() override;
};

struct BitmapObject : GdiObject {
  cairo_surface_t* surface = nullptr;  // RGB24
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  ~BitmapObject() override;
};

struct RegionObject : GdiObject {
  cairo_region_t* region = nullptr;
  ~RegionObject() override;
};

struct DcState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  COLORREF textColour;
  COLORREF bkColour;
  int bkMode;
  UINT textAlign;
  int polyFill;
  POINT viewport;
  POINT pos;
  cairo_region_t* clip;
};

struct DeviceContext {
  enum class Kind { Window, Paint, Memory, Screen };
  Kind kind = Kind::Memory;
  HDC handle = nullptr;
  HWND hwnd = nullptr;
  cairo_surface_t* target = nullptr;  // a reference
  POINT origin;                       // where logical 0,0 lies on the target
  POINT viewport;
  cairo_region_t* visible = nullptr;  // target coordinates; null: the whole target
  cairo_region_t* clip = nullptr;     // the program's clip, target coordinates; null: none
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT pos;
  cairo_t* cr = nullptr;
  std::vector<DcState> saved;
  ~DeviceContext();
};

GdiObject* FindObject(HGDIOBJ object);
template <class T>
T* FindObjectAs(HGDIOBJ object, UINT type) {
  GdiObject* o = FindObject(object);
  return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
DeviceContext* FindDC(HDC hdc);
// A device context on a window's part of its top-level surface; restrict (client coordinates) narrows the clip.
HDC NewWindowDC(Window* w, bool client, const cairo_region_t* restrict);
void FreeDC(HDC hdc);
cairo_t* Context(DeviceContext* dc);  // clipped, in logical coordinates
void InvalidateContext(DeviceContext* dc);
void Touch(DeviceContext* dc);        // the target changed: the screen shows it at the next present

void SetSource(cairo_t* cr, COLORREF colour);
COLORREF BrushColour(const BrushObject* brush);
cairo_surface_t* NewImage(int width, int height);  // RGB24, filled white
COLORREF ReadPixel(cairo_surface_t* image, int x, int y);
HBITMAP WrapSurface(cairo_surface_t* surface, int bitsPerPixel);  // takes ownership

// Text.
FontObject* ResolveFont(HFONT font);  // the default font when null or not a font
FontMetrics MetricsFor(const LOGFONT& lf, PangoFontDescription** descOut);
struct TextSize {
  int width = 0;
  int height = 0;
};
TextSize MeasureText(FontObject* font, std::u16string_view text);
// Draws one line with its cell's top-left corner at x, top.
void DrawTextRun(cairo_t* cr, FontObject* font, std::u16string_view text, double x, double top, COLORREF colour);
// Right edge of each character of a one-line text, from its start.
std::vector<int> CharacterEdges(FontObject* font, std::u16string_view text);
// The system's caption and control font at a size and weight (owned by the system, never deleted).
HFONT SystemFont(int height, int weight);
// The pixel height of the system's own texts (message boxes, menus) on this screen.
int SystemFontHeight();
HGDIOBJ Stock(int index);
HBRUSH SysBrush(int index);

// Shared drawing for the frame and controls.
void FillRectColour(cairo_t* cr, const RECT& r, COLORREF colour);
void FrameRectColour(cairo_t* cr, const RECT& r, COLORREF colour);
void DrawEdgeColours(cairo_t* cr, RECT r, bool sunken, bool thick);

}  // namespace gui::core
