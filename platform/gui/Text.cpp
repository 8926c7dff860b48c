// Text with Pango: font metrics in the system's terms, measuring, and DrawText with its alignment flags.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <unordered_map>
#include <tuple>

#include "platform/gui/GdiCore.h"

namespace gui::core {

namespace {

// One engine for the process; every use is under the window system's lock.
struct TextEngine {
  // The engine's context and its one shared layout are made once and never freed. Measure reuses
  // the shared layout for its "W" probe, while LayoutCache makes its own layouts from the same
  // context, so both get the same font options and resolution.
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  // Metric results are cached by face, em size, weight and italic as 0 or 1. Cell ratios leave the
  // size out of their key, because CellRatio always measures at one fixed size.
  std::map<std::tuple<std::string, int, int, int>, FontMetrics> metrics;
  std::map<std::tuple<std::string, int, int>, double> cellRatio;

  TextEngine() {
    map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(map);
    // The options are set on the context before the shared layout is made from it, so every layout
    // made from this context is hinted and antialiased alike.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    layout = pango_layout_new(context);
  }
};

TextEngine& Engine() {
  static TextEngine* engine = new TextEngine;  // lives as long as the process; Pango keeps its caches in it
  return *engine;
}

// The face name is copied up to its first zero, or to the end of the array if no zero is found. An
// empty name falls back to Arial.
std::string FaceOf(const LOGFONT& lf) {
  std::u16string face;
  for (WCHAR c : lf.lfFaceName) {
    if (!c) break;
    face.push_back(c);
  }
  return face.empty() ? std::string("Arial") : WideToUtf8(face);
}

PangoFontDescription* Describe(const std::string& face, int em, int weight, bool italic) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, face.c_str());
  // A weight of 0 means the default, 400, and the result is clamped to 100..1000. The em is at
  // least 1 and is set as an absolute size in Pango units, so an em of 12 becomes 12 *
  // PANGO_SCALE.
  pango_font_description_set_weight(d, PangoWeight(std::clamp(weight ? weight : 400, 100, 1000)));
  pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, double(std::max(em, 1)) * PANGO_SCALE);
  return d;
}

// Ascent and descent are rounded up to whole pixels, and height is their sum. Internal leading is
// what the height exceeds the em by: ascent 11, descent 3 and em 12 give height 14 and internal
// leading 2. External leading is the font's line height beyond that, floored at 0.
FontMetrics Measure(const std::string& face, int em, int weight, bool italic) {
  auto key = std::make_tuple(face, em, weight, int(italic));
  auto& cache = Engine().metrics;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  PangoFontDescription* d = Describe(face, em, weight, italic);
  PangoFontMetrics* m = pango_context_get_metrics(Engine().context, d, nullptr);
  FontMetrics f;
  f.em = em;
  f.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
  f.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
  f.height = f.ascent + f.descent;
  f.internalLeading = std::max(0, f.height - em);
  f.externalLeading = std::max(0, PANGO_PIXELS(pango_font_metrics_get_height(m)) - f.height);
  f.aveCharWidth = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)));
  pango_font_metrics_unref(m);
  PangoLayout* layout = Engine().layout;
  pango_layout_set_font_description(layout, d);
  // The shared layout may still carry attributes or a width from an earlier use, so both are reset
  // before the probe text is measured.
  pango_layout_set_attributes(layout, nullptr);
  pango_layout_set_width(layout, -1);
  pango_layout_set_text(layout, "W", -1);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // The widest character is taken to be the logical width of a laid-out "W", not a value from the
  // font's own metrics.
  f.maxCharWidth = logical.width;
  pango_font_description_free(d);
  cache[key] = f;
  return f;
}

// Cell height over character height of a face, to honour heights given as cell heights.
double CellRatio(const std::string& face, int weight, bool italic) {
  // The face is measured at em 1000, and its height is divided by 1000. For example, a height of
  // 1150 gives a ratio of 1.15. The floor of 0.5 limits the em that MetricsFor derives to at most
  // twice the cell height.
  auto key = std::make_tuple(face, weight, int(italic));
  auto& cache = Engine().cellRatio;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FontMetrics big = Measure(face, 1000, weight, italic);
  double ratio = std::max(0.5, double(big.height) / 1000.0);
  cache[key] = ratio;
  return ratio;
}

// Shaping a text is most of what drawing it costs, and screens draw the same texts again and again: the laid-out
// texts of the most recent uses are kept, by font and text.
class LayoutCache {
 public:
  // This is a least-recently-used cache. A hit splices its entry to the front, which keeps the
  // index's list iterators valid. A miss builds a new layout and puts it at the front. Past 1024
  // entries the oldest one is unreferenced and dropped. Returned layouts belong to the cache, so
  // callers must not release them.
  PangoLayout* Get(FontObject* font, std::u16string_view text) {
    std::string key = Key(font, text);
    auto it = index_.find(key);
    if (it != index_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return it->second->layout;
    }
    PangoLayout* layout = pango_layout_new(Engine().context);
    pango_layout_set_font_description(layout, font->desc);
    pango_layout_set_width(layout, -1);
    std::string utf8 = WideToUtf8(text);
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    // Underline and strikeout apply to the whole text as layout attributes. The list is
    // unreferenced once it is set, because the layout holds its own reference.
    if (font->logFont.lfUnderline || font->logFont.lfStrikeOut) {
      PangoAttrList* attrs = pango_attr_list_new();
      if (font->logFont.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (font->logFont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
      pango_layout_set_attributes(layout, attrs);
      pango_attr_list_unref(attrs);
    }
    order_.push_front(Entry{key, layout});
    index_[key] = order_.begin();
    if (order_.size() > kCapacity) {
      g_object_unref(order_.back().layout);
      index_.erase(order_.back().key);
      order_.pop_back();
    }
    return layout;
  }

 private:
  static constexpr std::size_t kCapacity = 1024;
  struct Entry {
    std::string key;
    PangoLayout* layout;
  };
  // The key joins the face, the em, the weight and one digit packing italic (1), underline (2) and
  // strikeout (4), separated by 0x1f, with the UTF-8 text at the end. Italic with underline gives
  // '3'. The em comes from the resolved metrics, so fonts whose LOGFONT heights resolve to the
  // same em share entries.
  static std::string Key(FontObject* font, std::u16string_view text) {
    const LOGFONT& lf = font->logFont;
    std::string key = FaceOf(lf) + '\x1f' + std::to_string(font->metrics.em) + '\x1f' + std::to_string(lf.lfWeight) +
                      char('0' + (lf.lfItalic ? 1 : 0) + (lf.lfUnderline ? 2 : 0) + (lf.lfStrikeOut ? 4 : 0)) + '\x1f';
    key += WideToUtf8(text);
    return key;
  }
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

PangoLayout* LayoutOf(FontObject* font, std::u16string_view text) {
  static LayoutCache* cache = new LayoutCache;  // lives as long as the text engine
  return cache->Get(font, text);
}

// An ampersand is dropped and the character after it is kept as it is, so "&&" becomes "&" and
// "&File" becomes "File". An ampersand at the very end is dropped.
std::u16string RemovePrefixes(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size()) {
        out.push_back(text[i + 1]);
        ++i;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// A tab pads with spaces to the next multiple of 8 output units, always adding at least one space.
// "ab\t" becomes "ab" followed by 6 spaces, and a tab at column 8 adds 8 spaces.
std::u16string ExpandTabs(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\t') {
      do {
        out.push_back(u' ');
      } while (out.size() % 8);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int WidthOf(FontObject* font, std::u16string_view text) { return MeasureText(font, text).width; }

// The longest beginning of the line that fits with "..." after it.
std::u16string EndEllipsis(FontObject* font, std::u16string_view line, int width) {
  if (WidthOf(font, line) <= width) return std::u16string(line);
  const std::u16string dots = u"...";
  std::size_t lo = 0;
  std::size_t hi = line.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    std::u16string candidate(line.substr(0, mid));
    candidate += dots;
    if (WidthOf(font, candidate) <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  std::u16string out(line.substr(0, lo));
  return out + dots;
}

// Words are split at spaces, and runs of spaces collapse to one space between words; leading
// spaces yield an empty first word. Lines are filled greedily. An empty paragraph still yields one
// empty line.
std::vector<std::u16string> WrapParagraph(FontObject* font, std::u16string_view para, int width) {
  std::vector<std::u16string> lines;
  std::u16string current;
  std::size_t i = 0;
  while (i < para.size()) {
    std::size_t end = i;
    while (end < para.size() && para[end] != u' ') ++end;
    std::size_t next = end;
    while (next < para.size() && para[next] == u' ') ++next;
    std::u16string word(para.substr(i, end - i));
    std::u16string candidate = current.empty() ? word : current + u" " + word;
    if (!current.empty() && WidthOf(font, candidate) > width) {
      lines.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    // A word wider than the line (a file name, a long code) is broken where the line ends, as the system does,
    // rather than cut off at the rectangle's edge.
    while (current.size() > 1 && WidthOf(font, current) > width) {
      // This finds the longest prefix, at least one unit long, that fits. A single unit wider than
      // the line goes on a line of its own. The remainder stays in current, so the next words may
      // join it.
      std::size_t fits = 1;
      while (fits + 1 < current.size() && WidthOf(font, current.substr(0, fits + 1)) <= width) ++fits;
      lines.push_back(current.substr(0, fits));
      current.erase(0, fits);
    }
    i = next;
  }
  lines.push_back(current);
  return lines;
}

}  // namespace

FontMetrics MetricsFor(const LOGFONT& lf, PangoFontDescription** descOut) {
  std::string face = FaceOf(lf);
  int weight = lf.lfWeight ? int(lf.lfWeight) : 400;
  bool italic = lf.lfItalic != 0;
  int em;
  // A negative height is the character height, used as the em directly. A positive height is the
  // cell height, which is divided by the face's ratio: 23 with a ratio of 1.15 gives an em of 20.
  // Zero picks 12.
  if (lf.lfHeight < 0) {
    em = -lf.lfHeight;
  } else if (lf.lfHeight > 0) {
    em = std::max(1, int(std::lround(lf.lfHeight / CellRatio(face, weight, italic))));
  } else {
    em = 12;
  }
  if (descOut) *descOut = Describe(face, em, weight, italic);
  return Measure(face, em, weight, italic);
}

TextSize MeasureText(FontObject* font, std::u16string_view text) {
  TextSize size;
  // The height is always the font's line height, even for empty text. Empty text returns width 0
  // without making a layout.
  size.height = font->metrics.height;
  if (text.empty()) return size;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(LayoutOf(font, text), nullptr, &logical);
  size.width = logical.width;
  return size;
}

void DrawTextRun(cairo_t* cr, FontObject* font, std::u16string_view text, double x, double top, COLORREF colour) {
  if (text.empty()) return;
  PangoLayout* layout = LayoutOf(font, text);
  // The layout's first baseline is placed at top + ascent, so runs from different layouts line up
  // on the font's own ascent. Save and restore keep the colour source from leaking into the
  // caller's context.
  double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  cairo_save(cr);
  SetSource(cr, colour);
  cairo_move_to(cr, x, top + font->metrics.ascent - baseline);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

// Cumulative widths after each character of the text.
std::vector<int> CharacterEdges(FontObject* font, std::u16string_view text) {
  std::vector<int> edges(text.size(), 0);
  if (text.empty()) return edges;
  PangoLayout* layout = LayoutOf(font, text);
  std::string utf8 = WideToUtf8(text);
  // Each UTF-16 unit is mapped to its UTF-8 byte offset, counting lengths as follows: below 0x80
  // is 1 byte, below 0x800 is 2, a high surrogate with a unit after it is 4 for the pair, and
  // anything else is 3. Both units of a pair get the pair's first offset.
  std::vector<int> byteOfUnit(text.size() + 1, 0);
  int bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    byteOfUnit[i] = bytes;
    char32_t c = text[i];
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size();
    int len = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    if (pair) byteOfUnit[++i] = bytes;
    bytes += len;
  }
  byteOfUnit[text.size()] = bytes;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // Edge i is the x where the unit after i starts. The last edge is the full logical width
  // instead.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 1 == text.size()) {
      edges[i] = logical.width;
      break;
    }
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, byteOfUnit[i + 1], &pos);
    edges[i] = PANGO_PIXELS(pos.x);
  }
  return edges;
}

}  // namespace gui::core

namespace gui {

using namespace core;

int DrawText(HDC hdc, LPCWSTR text, int count, RECT* r, UINT format) {
  if (!text || !r) return 0;
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  FontObject* font = ResolveFont(dc->font);
  // A negative count means the text ends at its first zero.
  std::u16string str = count < 0 ? std::u16string(text) : std::u16string(text, std::size_t(count));
  // Prefixes are removed before tabs are expanded, so an ampersand before a tab keeps the tab as a
  // plain character, which then expands.
  if (!(format & DT_NOPREFIX)) str = RemovePrefixes(str);
  if (format & DT_EXPANDTABS) str = ExpandTabs(str);
  int width = r->Width();
  std::vector<std::u16string> lines;
  // A single line turns CR and LF into spaces. Otherwise the text is split at each LF and a CR
  // before it is stripped, so "a\r\nb" becomes "a" and "b", and a trailing LF adds an empty last
  // line.
  if (format & DT_SINGLELINE) {
    std::replace(str.begin(), str.end(), u'\r', u' ');
    std::replace(str.begin(), str.end(), u'\n', u' ');
    lines.push_back(str);
  } else {
    std::size_t start = 0;
    while (true) {
      std::size_t nl = str.find(u'\n', start);
      std::u16string para = str.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
      if (!para.empty() && para.back() == u'\r') para.pop_back();
      if (format & DT_WORDBREAK) {
        for (auto& l : WrapParagraph(font, para, width)) lines.push_back(l);
      } else {
        lines.push_back(para);
      }
      if (nl == std::u16string::npos) break;
      start = nl + 1;
    }
  }
  // All three ellipsis styles cut the line at its end.
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (auto& l : lines) l = EndEllipsis(font, l, width);
  }
  int lineHeight = font->metrics.height;
  int total = lineHeight * int(lines.size());
  int y = r->top;
  // Vertical placement applies only to single lines. With a rectangle 30 high and a line height of
  // 14, centring puts y at top + 8.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = r->top + (r->Height() - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = r->bottom - lineHeight;
    }
  }
  // With DT_CALCRECT nothing is drawn. The rectangle's right and bottom are set from its left and
  // top to fit the widest line and all lines, and the total height is returned.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, WidthOf(font, l));
    r->right = r->left + widest;
    r->bottom = r->top + total;
    return total;
  }
  cairo_t* cr = Context(dc);
  cairo_save(cr);
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cr, r->left, r->top, r->Width(), r->Height());
    cairo_clip(cr);
  }
  int lineY = y;
  for (auto& l : lines) {
    int lw = WidthOf(font, l);
    int x = r->left;
    if (format & DT_CENTER) {
      // With a width of 100 and a line of 40, centring gives x = left + 30. A line wider than the
      // rectangle starts left of it.
      x = r->left + (width - lw) / 2;
    } else if (format & DT_RIGHT) {
      x = r->right - lw;
    }
    // An opaque background is filled only behind each line's own text, not across the whole
    // rectangle.
    if (dc->bkMode == OPAQUE && lw > 0) FillRectColour(cr, RECT{x, lineY, x + lw, lineY + lineHeight}, dc->bkColour);
    DrawTextRun(cr, font, l, x, lineY, dc->textColour);
    lineY += lineHeight;
  }
  cairo_restore(cr);
  Touch(dc);
  // Here the result is the distance from the rectangle's top to the text's bottom. A centred line
  // offset by 8 with a total of 14 returns 22.
  if (format & (DT_VCENTER | DT_BOTTOM)) return y - r->top + total;
  return total;
}

int DrawTextUtf8(HDC hdc, std::string_view text, RECT* r, UINT format) {
  std::u16string wide = Utf8ToWide(text);
  return DrawText(hdc, wide.c_str(), int(wide.size()), r, format);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR text, UINT count, const int*) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  FontObject* font = ResolveFont(dc->font);
  cairo_t* cr = Context(dc);
  // ETO_OPAQUE fills the given rectangle before any text is drawn. The opaque-mode fill further
  // down is then skipped, so the background is not filled twice.
  if ((options & ETO_OPAQUE) && r) FillRectColour(cr, *r, dc->bkColour);
  std::u16string_view str = text ? std::u16string_view(text, count) : std::u16string_view();
  // With update-current-position, the stored position replaces the x and y passed in. After
  // drawing, x advances by the text width; y is left unchanged.
  if (dc->textAlign & TA_UPDATECP) {
    x = dc->pos.x;
    y = dc->pos.y;
  }
  TextSize size = MeasureText(font, str);
  // Only the horizontal alignment bits are compared. Centre moves x left by half the width, and
  // right moves it left by the full width.
  UINT horizontal = dc->textAlign & 6;
  if (horizontal == TA_CENTER) {
    x -= size.width / 2;
  } else if (horizontal == TA_RIGHT) {
    x -= size.width;
  }
  // DrawTextRun expects the text's top. Baseline alignment therefore lifts y by the ascent, and
  // bottom alignment lifts it by the full height.
  if ((dc->textAlign & TA_BASELINE) == TA_BASELINE) {
    y -= font->metrics.ascent;
  } else if (dc->textAlign & TA_BOTTOM) {
    y -= font->metrics.height;
  }
  cairo_save(cr);
  if ((options & ETO_CLIPPED) && r) {
    cairo_rectangle(cr, r->left, r->top, r->Width(), r->Height());
    cairo_clip(cr);
  }
  if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE) && size.width > 0) {
    FillRectColour(cr, RECT{x, y, x + size.width, y + size.height}, dc->bkColour);
  }
  DrawTextRun(cr, font, str, x, y, dc->textColour);
  cairo_restore(cr);
  if (dc->textAlign & TA_UPDATECP) dc->pos.x += size.width;
  Touch(dc);
  return 1;
}

BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (!text) return 0;
  // A negative count is replaced by the length up to the first zero.
  UINT n = count < 0 ? UINT(WideLength(text)) : UINT(count);
  return ExtTextOut(hdc, x, y, 0, nullptr, text, n, nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, SIZE* out) {
  if (!out) return 0;
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  // A negative count measures empty text. The height is still reported as the font's height.
  std::u16string_view str = text ? std::u16string_view(text, std::size_t(std::max(count, 0))) : std::u16string_view();
  TextSize size = MeasureText(ResolveFont(dc->font), str);
  out->cx = size.width;
  out->cy = size.height;
  return 1;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* out) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  FontObject* font = ResolveFont(dc->font);
  std::u16string_view str = text ? std::u16string_view(text, std::size_t(std::max(count, 0))) : std::u16string_view();
  std::vector<int> edges = CharacterEdges(font, str);
  // Fit counts the units up to the last edge within maxExtent: edges 7, 14 and 21 with a maximum
  // of 15 give 2. When dx is given, it receives one edge per unit.
  int fits = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (dx) dx[i] = edges[i];
    if (edges[i] <= maxExtent) fits = int(i) + 1;
  }
  if (fit) *fit = fits;
  if (out) {
    out->cx = edges.empty() ? 0 : edges.back();
    out->cy = font->metrics.height;
  }
  return 1;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
  if (!out) return 0;
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  FontObject* font = ResolveFont(dc->font);
  const FontMetrics& m = font->metrics;
  out->tmHeight = m.height;
  out->tmAscent = m.ascent;
  out->tmDescent = m.descent;
  out->tmInternalLeading = m.internalLeading;
  out->tmExternalLeading = m.externalLeading;
  out->tmAveCharWidth = m.aveCharWidth;
  out->tmMaxCharWidth = m.maxCharWidth;
  // A weight of 0 in the LOGFONT is reported as FW_NORMAL.
  out->tmWeight = font->logFont.lfWeight ? font->logFont.lfWeight : FW_NORMAL;
  out->tmItalic = font->logFont.lfItalic;
  out->tmUnderlined = font->logFont.lfUnderline;
  out->tmStruckOut = font->logFont.lfStrikeOut;
  return 1;
}

int GetTextFace(HDC hdc, int size, LPWSTR out) {
  Lock lock(Mutex());
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !out || size <= 0) return 0;
  FontObject* font = ResolveFont(dc->font);
  int n = 0;
  // At most size - 1 and at most 31 units are copied. The output always ends with a zero, and the
  // count returned leaves that zero out.
  while (n < size - 1 && n < 31 && font->logFont.lfFaceName[n]) {
    out[n] = font->logFont.lfFaceName[n];
    ++n;
  }
  out[n] = 0;
  return n;
}

}  // namespace gui
