// Drawing the demo halls.
#include "sim/pos/hallpics/DemoHalls.h"

#include <algorithm>
#include <cmath>

#include "sim/poswire/Lzw.h"

namespace demohalls {

namespace {

// Text for an XML attribute value.
std::string XmlEscape(const std::string& text) {
  // Escapes all five XML special characters, so names containing quotes or ampersands stay inside
  // the double-quoted attributes built below.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Appends the low `bytes` bytes of value, least significant first, as the bitmap headers require.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The palette of the drawings.
constexpr TColour kWall{70, 66, 62};
constexpr TColour kWindow{170, 214, 240};
constexpr TColour kWindowBar{235, 245, 250};
constexpr TColour kTable{150, 98, 52};
constexpr TColour kTableEdge{96, 58, 26};
constexpr TColour kChair{60, 60, 64};
constexpr TColour kCounter{110, 70, 40};
constexpr TColour kCounterTop{180, 130, 80};
constexpr TColour kLeaf{62, 140, 60};
constexpr TColour kLeafLight{110, 180, 90};
constexpr TColour kPot{170, 100, 60};
constexpr TColour kParasol{235, 230, 215};
constexpr TColour kParasolRib{205, 195, 170};

// Each channel gets delta added and is clamped to 0..255, so a channel of 20 shaded by -40 becomes
// 0 instead of wrapping.
TColour Shade(TColour c, int delta) {
  auto channel = [delta](uint8_t v) { return static_cast<uint8_t>(std::clamp(int{v} + delta, 0, 255)); };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

// An RGB raster, top row first, three bytes per pixel, starting all white (every byte 255). Take
// moves the picture out of the canvas.
class TCanvas {
 public:
  explicit TCanvas(int32_t width, int32_t height) {
    m_image.width = width;
    m_image.height = height;
    m_image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 255);
  }

  void Pixel(int32_t x, int32_t y, TColour c) {
    // Pixels outside the picture are dropped, so shapes may run past the edges.
    if (x < 0 || y < 0 || x >= m_image.width || y >= m_image.height) return;
    uint8_t* p = m_image.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_image.width) +
                                          static_cast<std::size_t>(x)) * 3;
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  // Fill, Frame and Disc all draw through Pixel, so they clip alike; a zero or negative width or
  // height draws nothing.
  void Fill(const TRect& r, TColour c) {
    for (int32_t y = r.top; y < r.top + r.height; ++y)
      for (int32_t x = r.left; x < r.left + r.width; ++x) Pixel(x, y, c);
  }
  // The four bands lie inside r, so a frame never grows the rectangle; the corners are painted
  // twice.
  void Frame(const TRect& r, int32_t thickness, TColour c) {
    Fill({r.left, r.top, r.width, thickness}, c);
    Fill({r.left, r.top + r.height - thickness, r.width, thickness}, c);
    Fill({r.left, r.top, thickness, r.height}, c);
    Fill({r.left + r.width - thickness, r.top, thickness, r.height}, c);
  }
  // A pixel is painted when its centre (x+0.5, y+0.5) lies within radius of (cx, cy); the loop
  // bounds reach one further to cover truncation at the edges.
  void Disc(double cx, double cy, double radius, TColour c) {
    for (int32_t y = static_cast<int32_t>(cy - radius); y <= static_cast<int32_t>(cy + radius) + 1; ++y)
      for (int32_t x = static_cast<int32_t>(cx - radius); x <= static_cast<int32_t>(cx + radius) + 1; ++x)
        if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius) Pixel(x, y, c);
  }

  TPicture Take() { return std::move(m_image); }

 private:
  TPicture m_image;
};

// Every pixel of the hall gets its colour from a pattern of x and y, covering the canvas's white
// start.
void DrawFloor(TCanvas& canvas, const TDemoHall& hall) {
  const TColour base = hall.floorColour;
  for (int32_t y = 0; y < hall.height; ++y) {
    for (int32_t x = 0; x < hall.width; ++x) {
      TColour c = base;
      switch (hall.floor) {
        case TFloor::Tiles:
          // Square tiles in two shades, with thin grout lines.
          c = ((x / 30 + y / 30) % 2 == 0) ? base : Shade(base, -14);
          if (x % 30 == 0 || y % 30 == 0) c = Shade(base, -40);
          break;
        case TFloor::Deck: {
          // Planks of 14 pixels, their joints staggered from plank to plank.
          const int32_t plank = y / 14;
          // The plank shades cycle through -8, 0 and +8.
          c = Shade(base, (plank % 3) * 8 - 8);
          // Joints fall every 120 pixels, shifted by 57 per plank, so plank 1 has a joint at x=63.
          if (y % 14 == 0 || (x + plank * 57) % 120 == 0) c = Shade(base, -45);
          break;
        }
        case TFloor::Stone: {
          // Flags of 40 by 26 pixels, every other row shifted by half a flag.
          const int32_t row = y / 26;
          const int32_t shifted = x + (row % 2) * 20;
          // The flag shade is 0, 6 or 12, set by flag column and row. In row 1, x=20 shifts to 40
          // and lands on a joint.
          c = Shade(base, ((shifted / 40 + row) % 3) * 6);
          if (y % 26 == 0 || shifted % 40 == 0) c = Shade(base, -30);
          break;
        }
      }
      canvas.Pixel(x, y, c);
    }
  }
}

// Each shape paints over the last: chairs first, then a shadow offset down and right, the edge,
// the top and a highlight.
void DrawTable(TCanvas& canvas, const TDemoTable& t) {
  const double cx = t.left + t.width / 2.0;
  const double cy = t.top + t.height / 2.0;
  const double chairRadius = 7;
  // Chairs first, so the table overlaps them: around a round table, beside a square one.
  for (int i = 0; i < t.chairs; ++i) {
    // The first chair sits straight above the centre because of the quarter-turn offset. Chairs
    // then go round evenly, clockwise on screen: four chairs sit top, right, bottom and left.
    const double angle = 2 * M_PI * i / t.chairs - M_PI / 2;
    // The distance is half the longer side plus the chair radius, less 2, so chairs tuck slightly
    // under the table. For a 40-wide round table it is 20+7-2 = 25.
    const double distance = std::max(t.width, t.height) / 2.0 + chairRadius - 2;
    canvas.Disc(cx + distance * std::cos(angle), cy + distance * std::sin(angle), chairRadius, kChair);
  }
  if (t.round) {
    // Round tables take their radius from the width; Table makes the width and height equal for
    // them.
    canvas.Disc(cx + 2, cy + 3, t.width / 2.0, Shade(kTableEdge, -30));
    canvas.Disc(cx, cy, t.width / 2.0, kTableEdge);
    canvas.Disc(cx, cy, t.width / 2.0 - 3, kTable);
    canvas.Disc(cx - t.width / 8.0, cy - t.height / 8.0, t.width / 6.0, Shade(kTable, 18));
    return;
  }
  // A square table gets a shadow offset by 3, an edge, a top inset by 3 and a highlight strip a
  // third of the width wide.
  canvas.Fill({t.left + 3, t.top + 3, t.width, t.height}, Shade(kTableEdge, -30));
  canvas.Fill({t.left, t.top, t.width, t.height}, kTableEdge);
  canvas.Fill({t.left + 3, t.top + 3, t.width - 6, t.height - 6}, kTable);
  canvas.Fill({t.left + 6, t.top + 6, t.width / 3, 3}, Shade(kTable, 18));
}

void DrawPlant(TCanvas& canvas, const TRect& r) {
  const double cx = r.left + r.width / 2.0;
  const double cy = r.top + r.height / 2.0;
  // The radius comes from the smaller side, so a non-square rectangle gives a circle centred in
  // it.
  const double radius = std::min(r.width, r.height) / 2.0;
  canvas.Disc(cx, cy, radius, kPot);
  canvas.Disc(cx, cy, radius - 3, kLeaf);
  // Five lighter leaf discs sit evenly around the centre, at 1/2.5 of the radius from it.
  for (int i = 0; i < 5; ++i) {
    const double angle = 2 * M_PI * i / 5;
    canvas.Disc(cx + radius / 2.5 * std::cos(angle), cy + radius / 2.5 * std::sin(angle), radius / 3, kLeafLight);
  }
}

void DrawParasol(TCanvas& canvas, const TRect& r) {
  const double cx = r.left + r.width / 2.0;
  const double cy = r.top + r.height / 2.0;
  const double radius = std::min(r.width, r.height) / 2.0;
  // The shadow is offset by (4,5). Each of the eight ribs is drawn in half-pixel steps from the
  // centre to the rim.
  canvas.Disc(cx + 4, cy + 5, radius, Shade(kParasolRib, -60));
  canvas.Disc(cx, cy, radius, kParasol);
  for (int i = 0; i < 8; ++i) {
    const double angle = 2 * M_PI * i / 8;
    for (double d = 0; d < radius; d += 0.5)
      canvas.Pixel(static_cast<int32_t>(cx + d * std::cos(angle)), static_cast<int32_t>(cy + d * std::sin(angle)),
                   kParasolRib);
  }
}

void DrawCounter(TCanvas& canvas, const TRect& r) {
  canvas.Fill({r.left + 3, r.top + 4, r.width, r.height}, Shade(kCounter, -40));
  canvas.Fill(r, kCounter);
  canvas.Fill({r.left + 4, r.top + 4, r.width - 8, r.height - 8}, kCounterTop);
}

void DrawWindow(TCanvas& canvas, const TRect& r) {
  canvas.Fill(r, kWindow);
  canvas.Frame(r, 1, kWindowBar);
  // The frame is drawn first, then bars every 20 pixels, stopping short of the last 4 pixels on
  // the right.
  for (int32_t x = r.left + 20; x < r.left + r.width - 4; x += 20) canvas.Fill({x, r.top, 2, r.height}, kWindowBar);
}

// Only round tables get a size here (40 by 40); a square table keeps the size a default TDemoTable
// has.
TDemoTable Table(int32_t ident, std::string code, std::string name, int32_t left, int32_t top, bool round,
                 int chairs = 4) {
  TDemoTable t;
  t.ident = ident;
  t.code = std::move(code);
  t.name = std::move(name);
  t.left = left;
  t.top = top;
  t.round = round;
  t.chairs = chairs;
  if (round) t.width = t.height = 40;
  return t;
}

// The table belongs to the hall but has no position. It is not drawn or put on the Layer, yet it
// still appears in RIChildItems and in the table items.
TDemoTable Unplaced(int32_t ident, std::string code, std::string name, int32_t useKind = 0) {
  TDemoTable t;
  t.ident = ident;
  t.code = std::move(code);
  t.name = std::move(name);
  t.placed = false;
  t.useKind = useKind;
  return t;
}

}  // namespace

// Builds three fixed halls. Each table's code is its ident less 3000, and no ident repeats across
// the halls.
std::vector<TDemoHall> DemoHalls() {
  std::vector<TDemoHall> halls;

  TDemoHall main;
  main.ident = 7001;
  main.code = "1";
  main.name = "Main hall";
  main.file = "halls/main_hall.b64";
  main.floor = TFloor::Tiles;
  main.floorColour = {226, 214, 190};
  // Walls are left, top, width, height rectangles: top, both sides, and a bottom wall split by a
  // gap from x 190 to 290.
  main.walls = {{0, 0, 480, 12}, {0, 0, 12, 360}, {468, 0, 12, 360}, {0, 348, 190, 12}, {290, 348, 190, 12}};
  main.windows = {{50, 3, 100, 6}, {190, 3, 100, 6}, {330, 3, 100, 6}};
  main.counters = {{392, 262, 64, 72}};
  main.plants = {{18, 18, 28, 28}, {434, 18, 28, 28}, {18, 314, 28, 28}};
  for (int i = 0; i < 4; ++i) {
    const std::string code = std::to_string(i + 1);
    // Square tables stand at left 60, 155, 250 and 345, all at top 70.
    main.tables.push_back(Table(3001 + i, code, "Table " + code, 60 + i * 95, 70, false));
  }
  for (int i = 0; i < 4; ++i) {
    const std::string code = std::to_string(i + 5);
    // Round tables sit two pixels right of the square row, at top 180.
    main.tables.push_back(Table(3005 + i, code, "Table " + code, 62 + i * 95, 180, true));
  }
  main.tables.push_back(Unplaced(3032, "32", "Staff table", 2));
  halls.push_back(main);

  TDemoHall terrace;
  terrace.ident = 7002;
  terrace.code = "2";
  terrace.name = "Terrace";
  terrace.file = "halls/terrace.b64";
  terrace.floor = TFloor::Deck;
  terrace.floorColour = {186, 140, 96};
  terrace.walls = {{0, 0, 480, 5}, {0, 0, 5, 340}, {475, 0, 5, 340}, {0, 340, 200, 20}, {280, 340, 200, 20}};
  terrace.windows = {{30, 346, 140, 8}, {310, 346, 140, 8}};
  terrace.plants = {{12, 12, 30, 30}, {438, 12, 30, 30}, {12, 296, 30, 30}, {438, 296, 30, 30}};
  for (int i = 0; i < 6; ++i) {
    // Tables stand in two rows of three, 140 apart across and 150 down. Each parasol is 80 by 80
    // and starts 20 up and left of its 40-pixel table, so they share a centre.
    const int32_t left = 70 + (i % 3) * 140;
    const int32_t top = 60 + (i / 3) * 150;
    terrace.parasols.push_back({left - 20, top - 20, 80, 80});
    const std::string code = std::to_string(i + 11);
    terrace.tables.push_back(Table(3011 + i, code, "Terrace " + code, left, top, true));
  }
  halls.push_back(terrace);

  TDemoHall bar;
  bar.ident = 7003;
  bar.code = "3";
  bar.name = "Бар";
  bar.file = "halls/bar.b64";
  bar.floor = TFloor::Stone;
  bar.floorColour = {120, 112, 104};
  bar.walls = {{0, 0, 480, 12}, {0, 0, 12, 360}, {468, 0, 12, 360}, {0, 348, 300, 12}, {400, 348, 80, 12}};
  bar.counters = {{40, 24, 400, 44}};
  bar.plants = {{424, 300, 36, 36}};
  for (int i = 0; i < 3; ++i) {
    const std::string code = std::to_string(i + 21);
    // Each of these round bar tables gets two chairs.
    bar.tables.push_back(Table(3021 + i, code, "Бар " + code, 70 + i * 140, 150, true, 2));
  }
  bar.tables.push_back(Table(3024, "24", "Бар 24", 60, 260, false, 4));
  bar.tables.push_back(Unplaced(3025, "25", "Стойка"));
  halls.push_back(bar);

  return halls;
}

// The order of drawing decides what overlaps: floor, parasols, counters, stools, tables and
// plants, then walls and windows on top.
TPicture DrawHall(const TDemoHall& hall) {
  TCanvas canvas(hall.width, hall.height);
  DrawFloor(canvas, hall);
  for (const TRect& p : hall.parasols) DrawParasol(canvas, p);
  for (const TRect& c : hall.counters) DrawCounter(canvas, c);
  // Stools along a bar counter.
  if (hall.floor == TFloor::Stone)
    for (const TRect& c : hall.counters)
      for (int32_t x = c.left + 24; x < c.left + c.width - 10; x += 44) canvas.Disc(x, c.top + c.height + 14, 8, kChair);
  for (const TDemoTable& t : hall.tables)
    if (t.placed) DrawTable(canvas, t);
  for (const TRect& p : hall.plants) DrawPlant(canvas, p);
  for (const TRect& w : hall.walls) canvas.Fill(w, kWall);
  for (const TRect& w : hall.windows) DrawWindow(canvas, w);
  return canvas.Take();
}

// The output is a 24-bit uncompressed BMP: a 14-byte file header and a 40-byte info header, then
// rows bottom-up in BGR order.
std::vector<uint8_t> BitmapFile(const TPicture& picture) {
  constexpr uint32_t kHeaders = 14 + 40;
  constexpr uint32_t kDotsPerMetre = 2835;  // 72 dots per inch
  // Each row is padded to a multiple of 4 bytes: width 482 needs 1446 bytes, rounded up to 1448;
  // width 480 gives 1440, already aligned.
  const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
  const auto bitsSize = static_cast<uint32_t>(rowBytes * static_cast<std::size_t>(picture.height));
  std::vector<uint8_t> out{'B', 'M'};
  PutLe(out, kHeaders + bitsSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, kHeaders, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(picture.width), 4);
  // A positive height marks bottom-up rows, which matches the loop below.
  PutLe(out, static_cast<uint32_t>(picture.height), 4);
  PutLe(out, 1, 2);   // planes
  PutLe(out, 24, 2);  // bits per pixel
  PutLe(out, 0, 4);   // uncompressed
  PutLe(out, bitsSize, 4);
  PutLe(out, kDotsPerMetre, 4);
  PutLe(out, kDotsPerMetre, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    const uint8_t* rgb = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) * 3;
    for (int32_t x = 0; x < picture.width; ++x, rgb += 3) out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
    // The resize adds zero padding up to rowBytes.
    out.resize(start + rowBytes, 0);
  }
  return out;
}

// The bitmap is LZW-packed, then base64-encoded with '=' padding.
std::string PictureText(const std::vector<uint8_t>& bitmap) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::vector<uint8_t> packed = poswire::LzwPack(bitmap);
  std::string text;
  for (std::size_t i = 0; i < packed.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, packed.size() - i);
    uint32_t group = static_cast<uint32_t>(packed[i]) << 16;
    if (n > 1) group |= static_cast<uint32_t>(packed[i + 1]) << 8;
    if (n > 2) group |= packed[i + 2];
    // Six-bit slices are taken from the top of the 24-bit group. A group of n bytes yields n+1
    // data characters, so a final single byte gives two characters and "==".
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

// For each hall, placed tables go on the Layer with their position and ImageIndex 1 for round or 0
// for square. Every table is listed under RIChildItems, and the picture is named by the hall's
// file.
std::string HallPlansSection(const std::vector<TDemoHall>& halls) {
  std::string xml = "  <HallPlans>\n";
  for (const TDemoHall& hall : halls) {
    xml += "    <Item Ident=\"" + std::to_string(hall.ident) + "\" Code=\"" + hall.code + "\" Name=\"" +
           XmlEscape(hall.name) + "\" Status=\"3\" ActiveHierarchy=\"1\">\n      <Items><Layer>\n";
    for (const TDemoTable& t : hall.tables) {
      if (!t.placed) continue;
      xml += "        <Item Ident=\"" + std::to_string(t.ident) + "\" Left=\"" + std::to_string(t.left) + "\" Top=\"" +
             std::to_string(t.top) + "\" ImageIndex=\"" + (t.round ? "1" : "0") + "\" Text=\"" + XmlEscape(t.code) +
             "\"/>\n";
    }
    xml += "      </Layer></Items>\n      <RIChildItems>\n";
    for (const TDemoTable& t : hall.tables)
      xml += "        <Item Ident=\"" + std::to_string(t.ident) + "\" Code=\"" + XmlEscape(t.code) + "\" Name=\"" +
             XmlEscape(t.name) + "\"/>\n";
    xml += "      </RIChildItems>\n      <Blob Name=\"ServImg\" File=\"" + hall.file + "\"/>\n    </Item>\n";
  }
  return xml + "  </HallPlans>\n";
}

// Lists items for every table of every hall, placed or not, with its use kind. Each is written
// with Status 3, which SimActive counts as active.
std::string TableItems(const std::vector<TDemoHall>& halls) {
  std::string xml;
  for (const TDemoHall& hall : halls)
    for (const TDemoTable& t : hall.tables)
      xml += "    <Item Ident=\"" + std::to_string(t.ident) + "\" Code=\"" + XmlEscape(t.code) + "\" Name=\"" +
             XmlEscape(t.name) + "\" TableUseKind=\"" + std::to_string(t.useKind) + "\" Status=\"3\"/>\n";
  return xml;
}

}  // namespace demohalls
