// The dish pictures of the picture library Glintpack: one small picture per kind of dish of the demo restaurant.
// The menu panel draws them scaled into 32 x 32 (24 x 24) with the colour of the top-left pixel left out, so each
// picture is a round tile on a key colour that appears nowhere else.
#include <cmath>

#include "Catalogue.h"
#include "Glyphs.h"

namespace {

// Every dish picture is a 32 x 32 square. The painters below use pixel coordinates in that square.
constexpr int kSize = 32;
constexpr unsigned kLibraryOffset = 100;  // picture n is the library's bitmap n + 100
// kKey is handed out by DishKeyColour; the opening comment names it as the colour left out around
// the tile.
const Colour kKey = Hex(0xFF00FF);
// One dark outline colour is shared by every dish shape, through FillOutlined and direct strokes.
const Colour kOutline = Hex(0x212121);

// The ellipse is a unit circle under a translate and scale. The matrix is restored before any fill
// or stroke, so the path keeps its ellipse shape but the outline width is not stretched with it.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // A new sub-path stops the circle from being joined by a line to the previous current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

// The fill and the outline use the same path, and the outline is centred on the edge. A 1.4 line
// therefore covers 0.7 px of the shape's border.
void FillOutlined(cairo_t* cr, Colour fill, double line = 1.4) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
}

// The tile: a disc of the kind's colour on the key colour, its edge drawn without smoothing so that no pixel between
// the two colours is left to show as a fringe.
void Tile(Canvas& c, Colour tile) {
  cairo_t* cr = c.cr();
  // Smoothing is off only for the disc.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_new_sub_path(cr);
  // A centre of 16 and radius 15.5 put the disc from 0.5 to 31.5, inside the 32-pixel square.
  cairo_arc(cr, kSize / 2.0, kSize / 2.0, kSize / 2.0 - 0.5, 0, 2 * kPi);
  SetColour(cr, tile);
  cairo_fill(cr);
  // Smoothing is turned back on for the dish drawn over the tile. Its edges blend with the tile
  // colour rather than the key colour.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Bowl(cairo_t* cr, Colour soup) {
  // The bowl's rim is the straight line at y 14 from x 5 to 27. Two curves close it, meeting at
  // the bottom point (16, 26).
  cairo_move_to(cr, 5, 14);
  cairo_line_to(cr, 27, 14);
  cairo_curve_to(cr, 27, 22, 22, 26, 16, 26);
  cairo_curve_to(cr, 10, 26, 5, 22, 5, 14);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  // The soup is a flat ellipse on the rim line, 20 wide against a rim 22 wide, so white bowl shows
  // at each end.
  Ellipse(cr, 16, 14, 10, 2.6);
  FillOutlined(cr, soup, 1.0);
}

void Soup(Canvas& c) {
  Tile(c, Hex(0xFFE0B2));
  cairo_t* cr = c.cr();
  Bowl(cr, Hex(0xE65100));
  SetColour(cr, Hex(0x8D6E63));
  cairo_set_line_width(cr, 1.4);
  // Two wavy strokes above the bowl at x 12 and 17 rise from y 10 to 4.
  for (double x : {12.0, 17.0}) {
    cairo_move_to(cr, x, 10);
    cairo_curve_to(cr, x - 2, 8, x + 2, 6, x, 4);
    cairo_stroke(cr);
  }
}

void Salad(Canvas& c) {
  Tile(c, Hex(0xDCEDC8));
  cairo_t* cr = c.cr();
  Bowl(cr, Hex(0x7CB342));
  // The three leaves are drawn left to right, each over the one before. The red piece comes last
  // so it sits on top.
  for (auto [x, y, col] : {std::tuple{11.0, 11.0, 0x43A047u}, {17.0, 9.5, 0x2E7D32u}, {21.0, 11.5, 0x66BB6Au}}) {
    Ellipse(cr, x, y, 4, 2.6);
    FillOutlined(cr, Hex(col), 0.8);
  }
  Ellipse(cr, 15, 12, 1.8, 1.8);
  FillOutlined(cr, Hex(0xE53935), 0.6);
}

void Steak(Canvas& c) {
  Tile(c, Hex(0xD7CCC8));
  cairo_t* cr = c.cr();
  // The plate comes first, then the meat over it, then three grill lines over the meat.
  Ellipse(cr, 16, 17, 12, 8);
  FillOutlined(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 8, 16);
  cairo_curve_to(cr, 8, 10, 18, 9, 22, 12);
  cairo_curve_to(cr, 26, 15, 22, 22, 16, 21);
  cairo_curve_to(cr, 11, 21, 8, 20, 8, 16);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0x8D3B1F));
  SetColour(cr, Hex(0x4E1A0A));
  cairo_set_line_width(cr, 1.2);
  for (double x : {12.0, 16.0, 20.0}) {
    cairo_move_to(cr, x - 2, 19);
    cairo_line_to(cr, x + 2, 12);
    cairo_stroke(cr);
  }
}

void Poultry(Canvas& c) {
  Tile(c, Hex(0xFFECB3));
  cairo_t* cr = c.cr();
  // The round meat is drawn first. The bone is then laid over its lower right.
  Ellipse(cr, 13, 14, 8, 7);
  FillOutlined(cr, Hex(0xD9822B));
  cairo_move_to(cr, 18, 18);
  cairo_line_to(cr, 24, 24);
  SetColour(cr, kOutline);
  // The bone is stroked twice along one line, first 3.6 wide in the outline colour, then 2 wide in
  // white. This leaves (3.6 − 2) / 2 = 0.8 px of dark border on each side.
  cairo_set_line_width(cr, 3.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_move_to(cr, 18, 18);
  cairo_line_to(cr, 24, 24);
  SetColour(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void Fish(Canvas& c) {
  Tile(c, Hex(0xB3E5FC));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 4, 16);
  cairo_curve_to(cr, 9, 8, 19, 8, 23, 16);
  cairo_curve_to(cr, 19, 24, 9, 24, 4, 16);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0x0277BD));
  // The tail triangle starts at x 22, inside the body, so no gap shows where they meet.
  cairo_move_to(cr, 22, 16);
  cairo_line_to(cr, 29, 10);
  cairo_line_to(cr, 29, 22);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0x0277BD));
  // The eye is a white dot with no outline.
  Ellipse(cr, 9, 15, 1.4, 1.4);
  SetColour(cr, Hex(0xFFFFFF));
  cairo_fill(cr);
}

void Vegetarian(Canvas& c) {
  Tile(c, Hex(0xC8E6C9));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 7, 25);
  cairo_curve_to(cr, 6, 12, 14, 5, 26, 6);
  cairo_curve_to(cr, 27, 18, 20, 26, 7, 25);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0x43A047));
  SetColour(cr, Hex(0x1B5E20));
  cairo_set_line_width(cr, 1.3);
  cairo_move_to(cr, 8, 24);
  cairo_curve_to(cr, 13, 18, 17, 14, 23, 9);
  cairo_stroke(cr);
}

void Pizza(Canvas& c) {
  Tile(c, Hex(0xFFF3E0));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 16, 28);
  cairo_line_to(cr, 5, 7);
  cairo_curve_to(cr, 12, 3, 20, 3, 27, 7);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFCA28));
  // The crust arc is traced again and stroked 3 wide in brown, over the outline the slice already
  // has.
  cairo_move_to(cr, 5, 7);
  cairo_curve_to(cr, 12, 3, 20, 3, 27, 7);
  SetColour(cr, Hex(0xA1662F));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // Three round toppings are drawn on the slice, inside its edges.
  for (auto [x, y] : {std::pair{12.0, 10.0}, {19.0, 11.0}, {15.0, 17.0}}) {
    Ellipse(cr, x, y, 2.2, 2.2);
    FillOutlined(cr, Hex(0xD32F2F), 0.6);
  }
}

void Pasta(Canvas& c) {
  Tile(c, Hex(0xFFF8E1));
  cairo_t* cr = c.cr();
  Ellipse(cr, 16, 19, 12, 6);
  FillOutlined(cr, Hex(0xFFFFFF));
  SetColour(cr, Hex(0xF9A825));
  cairo_set_line_width(cr, 1.6);
  // Each of the four strands starts 2 further right and ends 1 further left. Strand 0 runs from x
  // 8 to 23, and strand 3 from 14 to 20.
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, 8 + i * 2, 19);
    cairo_curve_to(cr, 10 + i * 3, 11, 18 + i, 12, 23 - i, 19);
    cairo_stroke(cr);
  }
  // The red topping is drawn last, over the strands.
  Ellipse(cr, 16, 14, 3, 2);
  FillOutlined(cr, Hex(0xC62828), 0.6);
}

void Dessert(Canvas& c) {
  Tile(c, Hex(0xF8BBD0));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 6, 24);
  cairo_line_to(cr, 26, 24);
  cairo_line_to(cr, 26, 14);
  cairo_line_to(cr, 6, 10);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFF3E0));
  // The brown band follows the cake's sloped top, 3 units deep, between the top edge and y 13 to
  // 17.
  cairo_move_to(cr, 6, 10);
  cairo_line_to(cr, 26, 14);
  cairo_line_to(cr, 26, 17);
  cairo_line_to(cr, 6, 13);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0x6D4C41), 0.8);
  Ellipse(cr, 12, 8, 2.6, 2.6);
  FillOutlined(cr, Hex(0xD81B60), 0.8);
}

void Starter(Canvas& c) {
  Tile(c, Hex(0xFFE0B2));
  cairo_t* cr = c.cr();
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 1.4);
  // The skewer runs along x + y = 32. The three pieces at (10, 22), (15, 17) and (20, 12) all lie
  // on it and are drawn after it, so they cover it.
  cairo_move_to(cr, 5, 27);
  cairo_line_to(cr, 27, 5);
  cairo_stroke(cr);
  for (auto [x, y, col] : {std::tuple{10.0, 22.0, 0xE53935u}, {15.0, 17.0, 0xFBC02Du}, {20.0, 12.0, 0x43A047u}}) {
    Ellipse(cr, x, y, 3.4, 3.4);
    FillOutlined(cr, Hex(col), 1.0);
  }
}

void Breakfast(Canvas& c) {
  Tile(c, Hex(0xFFF9C4));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 6, 17);
  cairo_curve_to(cr, 5, 9, 14, 6, 19, 9);
  cairo_curve_to(cr, 27, 9, 28, 20, 21, 24);
  cairo_curve_to(cr, 14, 27, 7, 24, 6, 17);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  // The yolk is centred at (16, 16), on the white drawn just before it.
  Ellipse(cr, 16, 16, 4.6, 4.6);
  FillOutlined(cr, Hex(0xFFB300), 1.0);
}

void Side(Canvas& c) {
  Tile(c, Hex(0xFFECB3));
  cairo_t* cr = c.cr();
  for (int i = 0; i < 5; ++i) {
    // Five sticks are 3 apart; odd ones start 2 lower (y 7 instead of 5). The red carton drawn
    // next covers them from y 14 down.
    cairo_rectangle(cr, 9 + i * 3, 5 + (i % 2) * 2, 2.4, 13);
    FillOutlined(cr, Hex(0xFFD54F), 0.6);
  }
  cairo_move_to(cr, 7, 14);
  cairo_line_to(cr, 25, 14);
  cairo_line_to(cr, 23, 27);
  cairo_line_to(cr, 9, 27);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xD32F2F));
}

void Bread(Canvas& c) {
  Tile(c, Hex(0xFFE0B2));
  cairo_t* cr = c.cr();
  Ellipse(cr, 16, 17, 12, 8);
  FillOutlined(cr, Hex(0xC98B3C));
  SetColour(cr, Hex(0x7A4E1C));
  cairo_set_line_width(cr, 1.2);
  // The three scores are the same slanted strokes as on the steak, spread 5 apart across the loaf.
  for (double x : {11.0, 16.0, 21.0}) {
    cairo_move_to(cr, x - 2, 21);
    cairo_line_to(cr, x + 2, 13);
    cairo_stroke(cr);
  }
}

void Kids(Canvas& c) {
  Tile(c, Hex(0xE1BEE7));
  cairo_t* cr = c.cr();
  // The cone is drawn first and the scoop after it, so the scoop covers the cone's top edge.
  cairo_move_to(cr, 11, 15);
  cairo_line_to(cr, 21, 15);
  cairo_line_to(cr, 16, 28);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xE0A960));
  Ellipse(cr, 16, 11, 6, 6);
  FillOutlined(cr, Hex(0xF48FB1));
}

void Lunch(Canvas& c) {
  Tile(c, Hex(0xCFD8DC));
  cairo_t* cr = c.cr();
  // The tray comes first, then a round plate on the left and two boxes on the right, each drawn
  // over the tray.
  RoundedRect(cr, 4, 8, 24, 17, 3);
  FillOutlined(cr, Hex(0x90A4AE));
  Ellipse(cr, 11, 16, 4.5, 4.5);
  FillOutlined(cr, Hex(0xFFFFFF), 1.0);
  cairo_rectangle(cr, 18, 11, 7, 5);
  FillOutlined(cr, Hex(0x7CB342), 0.8);
  cairo_rectangle(cr, 18, 18, 7, 4);
  FillOutlined(cr, Hex(0xFFCA28), 0.8);
}

void Seasonal(Canvas& c) {
  Tile(c, Hex(0xFFCCBC));
  cairo_t* cr = c.cr();
  Ellipse(cr, 16, 18, 10, 8);
  FillOutlined(cr, Hex(0xEF6C00));
  SetColour(cr, Hex(0xBF360C));
  cairo_set_line_width(cr, 1);
  // A single vertical line marks the middle of the body. The stem is added above it at the top.
  cairo_move_to(cr, 16, 10);
  cairo_line_to(cr, 16, 26);
  cairo_stroke(cr);
  cairo_rectangle(cr, 15, 5, 2.4, 5);
  FillOutlined(cr, Hex(0x558B2F), 0.6);
}

void Cup(Canvas& c, Colour drink) {
  cairo_t* cr = c.cr();
  cairo_new_sub_path(cr);
  // The handle is the right half of a circle. It is stroked before the body so the body covers its
  // inner end.
  cairo_arc(cr, 22, 16, 4, -kPi / 2, kPi / 2);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_move_to(cr, 6, 10);
  cairo_line_to(cr, 22, 10);
  cairo_line_to(cr, 20, 24);
  cairo_line_to(cr, 8, 24);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  // The drink is a flat ellipse at the rim, filled with no outline.
  Ellipse(cr, 14, 11, 7, 1.6);
  SetColour(cr, drink);
  cairo_fill(cr);
  // The saucer is drawn last, over the cup's bottom edge.
  Ellipse(cr, 14, 26, 11, 2);
  FillOutlined(cr, Hex(0xFFFFFF), 1.0);
}

void Coffee(Canvas& c) {
  Tile(c, Hex(0xD7CCC8));
  // Coffee and tea share Cup; only the tile and drink colours differ.
  Cup(c, Hex(0x5D4037));
}

void Tea(Canvas& c) {
  Tile(c, Hex(0xDCEDC8));
  Cup(c, Hex(0xC0892B));
}

void SoftDrink(Canvas& c) {
  Tile(c, Hex(0xB2EBF2));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 9, 6);
  cairo_line_to(cr, 23, 6);
  cairo_line_to(cr, 21, 28);
  cairo_line_to(cr, 11, 28);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  // The drink is a shape inside the glass, starting at y 12, filled with no outline so the glass
  // outline stays visible around it.
  cairo_move_to(cr, 9.6, 12);
  cairo_line_to(cr, 22.4, 12);
  cairo_line_to(cr, 21, 27);
  cairo_line_to(cr, 11, 27);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xFB8C00));
  cairo_fill(cr);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 1.4);
  // The straw is stroked last, so it crosses over both the glass and the drink.
  cairo_move_to(cr, 18, 3);
  cairo_line_to(cr, 16, 18);
  cairo_stroke(cr);
}

void Beer(Canvas& c) {
  Tile(c, Hex(0xFFF59D));
  cairo_t* cr = c.cr();
  cairo_rectangle(cr, 8, 8, 13, 19);
  FillOutlined(cr, Hex(0xFFB300));
  // The foam ellipse is drawn on the mug's top edge, after the mug, so it covers that edge.
  Ellipse(cr, 14.5, 8, 7, 3);
  FillOutlined(cr, Hex(0xFFFFFF), 1.0);
  // The handle is a rectangle that is only stroked, beside the mug's right side.
  cairo_rectangle(cr, 21, 12, 4, 10);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
}

void Wine(Canvas& c) {
  Tile(c, Hex(0xF8BBD0));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 9, 5);
  cairo_line_to(cr, 23, 5);
  cairo_curve_to(cr, 23, 14, 19, 17, 16, 17);
  cairo_curve_to(cr, 13, 17, 9, 14, 9, 5);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 9.5, 9);
  cairo_line_to(cr, 22.5, 9);
  cairo_curve_to(cr, 22, 14, 19, 16, 16, 16);
  cairo_curve_to(cr, 13, 16, 10, 14, 9.5, 9);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xAD1457));
  cairo_fill(cr);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, 1.6);
  // The stem and foot are two separate lines in one path, stroked once.
  cairo_move_to(cr, 16, 17);
  cairo_line_to(cr, 16, 26);
  cairo_move_to(cr, 11, 27);
  cairo_line_to(cr, 21, 27);
  cairo_stroke(cr);
}

void Spirits(Canvas& c) {
  Tile(c, Hex(0xCFD8DC));
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 9, 11);
  cairo_line_to(cr, 23, 11);
  cairo_line_to(cr, 22, 26);
  cairo_line_to(cr, 10, 26);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFFFFF));
  // The liquid fills the lower part of the glass with no outline. The ice cube is drawn over it,
  // overlapping its top edge.
  cairo_rectangle(cr, 10.5, 17, 11, 8.4);
  SetColour(cr, Hex(0xB26A00));
  cairo_fill(cr);
  RoundedRect(cr, 12, 14, 5, 5, 1);
  FillOutlined(cr, Hex(0xE1F5FE), 0.8);
}

Art Picture(unsigned number, std::string role, void (*paint)(Canvas&)) {
  // The identifier is the library offset plus the number, so picture 17 becomes 117. The paint
  // function pointer is copied into the lambda.
  return Art{kLibraryOffset + number, kSize, kSize, std::move(role), [=](Canvas& c) { paint(c); }};
}

}  // namespace

// This hands the key colour to code outside this file.
Colour DishKeyColour() { return kKey; }

std::vector<Art> DishPictures() {
  // There are 22 pictures numbered 1 to 22, giving identifiers 101 to 122 in order.
  return {
      Picture(1, "soups", Soup),           Picture(2, "salads", Salad),
      Picture(3, "starters", Starter),     Picture(4, "pizza", Pizza),
      Picture(5, "pasta", Pasta),          Picture(6, "desserts", Dessert),
      Picture(7, "breakfast", Breakfast),  Picture(8, "sides", Side),
      Picture(9, "bakery", Bread),         Picture(10, "meat", Steak),
      Picture(11, "poultry", Poultry),     Picture(12, "fish and seafood", Fish),
      Picture(13, "vegetarian", Vegetarian), Picture(14, "kids menu", Kids),
      Picture(15, "business lunch", Lunch), Picture(16, "seasonal", Seasonal),
      Picture(17, "coffee", Coffee),       Picture(18, "tea", Tea),
      Picture(19, "soft drinks", SoftDrink), Picture(20, "beer", Beer),
      Picture(21, "wine", Wine),           Picture(22, "spirits", Spirits),
  };
}
