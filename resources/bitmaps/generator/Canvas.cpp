// Canvases, shared shapes and the bitmap file writer of the generator.
#include "Canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

// Each channel is cut from its byte of 0xRRGGBB and scaled to 0..1. For example, 0x1B8A3A gives r
// = 27/255 ≈ 0.106, g = 138/255 ≈ 0.541 and b = 58/255 ≈ 0.227.
Colour Hex(unsigned rgb) { return Colour{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0}; }

// The surface and then the context are made in the initializer list, so the body can already paint
// with the context. The fields are declared in this same order.
Canvas::Canvas(int width, int height, Colour background)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      cr_(cairo_create(surface_)) {
  // The whole surface is painted with the background before any drawing. Every pixel a painter
  // leaves untouched keeps this colour, and WriteBmp counts it like any other colour.
  SetColour(cr_, background);
  cairo_paint(cr_);
}

// The context goes before the surface it draws on. Copying is deleted, so each pair is released
// once.
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // Clamping the radius to half the shorter side keeps the corner arcs from overlapping. A 20 x 10
  // rectangle asked for radius 8 gets radius 5, so its short sides become half-circles.
  radius = std::min({radius, w / 2, h / 2});
  // A new sub-path keeps the first arc from being joined by a line to whatever point the context
  // was left at.
  cairo_new_sub_path(cr);
  // The corners run clockwise from top-right, each a quarter turn. Cairo joins the end of one arc
  // to the start of the next with a straight line, and those lines form the sides.
  cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double height, Colour colour,
                 double maxWidth) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans Bold");
  // Capitals and digits stand about 0.72 of the font size high: the font is sized so they are `height` high, and
  // every text sits on the same baseline, so lower-case letters keep their place beside capitals.
  double size = height / 0.72;
  PangoRectangle ink;
  PangoRectangle logical;
  // Each round that is still too wide shrinks the size by a tenth. The twelfth measurement is at
  // 0.9^11 ≈ 0.31 of the first size, and the text is drawn whatever its width then.
  for (int round = 0; round < 12; ++round) {
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // A maxWidth of zero or below turns fitting off. The width tested is the ink extent, the
    // pixels actually marked, not the advance width of the layout.
    if (maxWidth <= 0 || ink.width <= maxWidth) break;
    size *= 0.9;
  }
  // The baseline comes in Pango units and is turned into pixels to match the pixel extents above.
  const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  cairo_save(cr);
  SetColour(cr, colour);
  // Subtracting ink.x removes the side bearing, so the inked pixels are centred on cx rather than
  // the layout box. The baseline lands half a capital height below cy: a height of 20 gives size ≈
  // 27.8, and the baseline sits 10 px below cy.
  cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy + size * 0.72 / 2 - baseline);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
}

namespace {

// On an RGB24 surface each pixel is one native 32-bit word with an unused top byte. Masking gives
// 0xRRGGBB, the form Hex reads. The surface must be flushed before this read.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}

// This is the squared distance in RGB, with no root because the values are only compared. The
// largest value, 3 × 255² = 195075, fits an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int db = int(a & 0xFF) - int(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The 256 most frequent colours; the others go to their nearest kept colour.
std::vector<std::uint32_t> Palette(const std::map<std::uint32_t, int>& counts) {
  std::vector<std::pair<int, std::uint32_t>> byCount;
  for (const auto& [colour, count] : counts) byCount.emplace_back(count, colour);
  // Colours are ordered by count, highest first. Equal counts are ordered by colour value, so the
  // palette is the same on every run.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::uint32_t> palette;
  // With 256 or fewer distinct colours, every colour is kept and the palette is only as long as
  // that count.
  for (std::size_t i = 0; i < byCount.size() && i < 256; ++i) palette.push_back(byCount[i].second);
  return palette;
}

// Values are written low byte first, the order the bitmap headers use. Put32 is built from two
// Put16 calls in that order.
void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

bool Canvas::WriteBmp(const std::string& path) const {
  // Flushing makes any drawing still pending reach the pixel data before it is read directly.
  cairo_surface_flush(surface_);
  std::map<std::uint32_t, int> counts;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) ++counts[PixelAt(surface_, x, y)];
  }
  const std::vector<std::uint32_t> palette = Palette(counts);
  std::map<std::uint32_t, unsigned char> index;
  // Every distinct colour maps to its nearest palette entry. A kept colour maps to itself at
  // distance 0, because palette entries are distinct and the strict < keeps the first minimum.
  for (const auto& [colour, count] : counts) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < palette.size(); ++i) {
      if (Distance(colour, palette[i]) < Distance(colour, palette[best])) best = i;
    }
    index[colour] = static_cast<unsigned char>(best);
  }
  // Each row of one-byte pixels is padded to a multiple of 4 bytes: width 63 becomes 64, and 126
  // becomes 128.
  const unsigned stride = (unsigned(width_) + 3) & ~3u;
  const unsigned paletteBytes = unsigned(palette.size()) * 4;
  // The 14-byte file header and the 40-byte info header come before the palette, which takes 4
  // bytes per entry. With 256 entries, the pixels start at byte 1078.
  const unsigned offset = 14 + 40 + paletteBytes;
  const unsigned imageBytes = stride * unsigned(height_);
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  // This is the file header: the total size, a reserved zero word, and the offset of the pixels.
  Put32(out, offset + imageBytes);
  Put32(out, 0);
  Put32(out, offset);
  // This is the info header: its own size, the width, and the height. A positive height means the
  // rows are stored bottom-up.
  Put32(out, 40);
  Put32(out, unsigned(width_));
  Put32(out, unsigned(height_));
  // One plane, 8 bits per pixel, and compression 0 (none), followed by the size of the pixel data
  // and the two resolution fields.
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  // The colours-used field holds the real palette length, so a reader takes a palette shorter than
  // 256. The zero after it is the important-colours field.
  Put32(out, unsigned(palette.size()));
  Put32(out, 0);
  // Palette entries are stored blue, green, red, then a zero byte.
  for (std::uint32_t c : palette) {
    out.push_back(c & 0xFF);
    out.push_back((c >> 8) & 0xFF);
    out.push_back((c >> 16) & 0xFF);
    out.push_back(0);
  }
  // Rows are written from the bottom of the picture up, to match the positive height in the
  // header.
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) out.push_back(index[PixelAt(surface_, x, y)]);
    for (unsigned pad = unsigned(width_); pad < stride; ++pad) out.push_back(0);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // The stream is false if opening or writing failed, so the caller learns of either failure.
  return bool(file);
}
