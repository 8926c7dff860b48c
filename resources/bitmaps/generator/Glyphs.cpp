// The button symbols.
#include "Glyphs.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using Pt = std::pair<double, double>;

// Points given in a unit box (0..1 both ways) around the glyph's box.
void Polygon(cairo_t* cr, double cx, double cy, double s, std::initializer_list<Pt> points) {
  // Each unit point maps to cx + (u - 0.5) * s and cy + (v - 0.5) * s, so (0.5, 0.5) is the centre
  // and 0 and 1 are the box edges; with cx = 100 and s = 40, u = 0.08 gives x = 83.2. The first
  // point opens the sub-path and close_path joins the last back to it. Only the path is built; the
  // caller fills or strokes it.
  bool first = true;
  for (const auto& [u, v] : points) {
    const double x = cx + (u - 0.5) * s;
    const double y = cy + (v - 0.5) * s;
    if (first) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

// The width scales with the box but never drops below 1.5 pixels: s = 20 at weight 0.14 gives 2.8,
// while s = 8 gives 1.12 and so 1.5. Width, round caps and round joins are set on cr without save
// and restore, so they stay set for whatever is drawn next on the same context.
void Stroke(cairo_t* cr, double s, double weight = 0.14) {
  cairo_set_line_width(cr, std::max(1.5, s * weight));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Both ends use the same unit-box mapping as Polygon, and the stroke consumes the path, so each
// call draws one separate segment.
void Line(cairo_t* cr, double cx, double cy, double s, Pt a, Pt b, double weight = 0.14) {
  cairo_move_to(cr, cx + (a.first - 0.5) * s, cy + (a.second - 0.5) * s);
  cairo_line_to(cr, cx + (b.first - 0.5) * s, cy + (b.second - 0.5) * s);
  Stroke(cr, s, weight);
}

// (u, v) is the top-left corner in the unit box, and w, h and radius are fractions of s converted
// to pixels before they are handed to RoundedRect.
void Box(cairo_t* cr, double cx, double cy, double s, double u, double v, double w, double h, double radius = 0) {
  RoundedRect(cr, cx + (u - 0.5) * s, cy + (v - 0.5) * s, w * s, h * s, radius * s);
}

// new_sub_path keeps cairo_arc from joining the circle to any current point with a straight line.
// The centre (u, v) and radius r are unit-box values; the caller fills.
void Disc(cairo_t* cr, double cx, double cy, double s, double u, double v, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + (u - 0.5) * s, cy + (v - 0.5) * s, r * s, 0, 2 * kPi);
}

// Seven points: the tip at the top centre, the head across 0.08 to 0.92 at v = 0.52, and the shaft
// from 0.34 to 0.66 down to v = 0.92. Path only.
void UpArrowShape(cairo_t* cr, double cx, double cy, double s) {
  Polygon(cr, cx, cy, s, {{0.5, 0.08}, {0.92, 0.52}, {0.66, 0.52}, {0.66, 0.92}, {0.34, 0.92}, {0.34, 0.52},
                          {0.08, 0.52}});
}

// The arrow shape turned by a quarter turn per step.
void RotatedArrow(cairo_t* cr, double cx, double cy, double s, int quarterTurns) {
  // save and restore confine the translate and rotate to this arrow, so the caller's transform is
  // unchanged. The shape is built at the origin so that it turns about the glyph centre. Cairo's y
  // axis points down, so a positive angle turns clockwise: 1 points right, 2 down and 3 left.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, quarterTurns * kPi / 2);
  UpArrowShape(cr, 0, 0, s);
  cairo_fill(cr);
  cairo_restore(cr);
}

void PersonShape(cairo_t* cr, double cx, double cy, double s) {
  Disc(cr, cx, cy, s, 0.5, 0.27, 0.18);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy + 0.42 * s, 0.36 * s, kPi, 2 * kPi);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

// A short leg goes down to the right, then a long leg rises to the upper right, stroked heavier
// than the default at 0.18.
void GlyphCheck(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  cairo_move_to(cr, cx - 0.36 * s, cy + 0.02 * s);
  cairo_line_to(cr, cx - 0.1 * s, cy + 0.28 * s);
  cairo_line_to(cr, cx + 0.38 * s, cy - 0.26 * s);
  Stroke(cr, s, 0.18);
}

// Two diagonals inset by 0.18 from the corners. Each Line call strokes on its own, so the crossing
// is drawn twice in the same colour.
void GlyphCross(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Line(cr, cx, cy, s, {0.18, 0.18}, {0.82, 0.82}, 0.18);
  Line(cr, cx, cy, s, {0.82, 0.18}, {0.18, 0.82}, 0.18);
}

void GlyphPlus(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Line(cr, cx, cy, s, {0.5, 0.12}, {0.5, 0.88}, 0.2);
  Line(cr, cx, cy, s, {0.12, 0.5}, {0.88, 0.5}, 0.2);
}

// This is the same horizontal bar as GlyphPlus, so the two glyphs match.
void GlyphMinus(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Line(cr, cx, cy, s, {0.12, 0.5}, {0.88, 0.5}, 0.2);
}

// The four arrow glyphs differ only in the quarter-turn count handed to RotatedArrow.
void GlyphArrowUp(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  RotatedArrow(cr, cx, cy, s, 0);
}

void GlyphArrowRight(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  RotatedArrow(cr, cx, cy, s, 1);
}

void GlyphArrowDown(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  RotatedArrow(cr, cx, cy, s, 2);
}

void GlyphArrowLeft(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  RotatedArrow(cr, cx, cy, s, 3);
}

// The bar spans v 0.04 to 0.18, which is y from cy - 0.46 s to cy - 0.32 s. The arrow, scaled by
// 0.8 and lowered 0.12 s, has its tip at cy - 0.216 s and its tail at cy + 0.456 s. That leaves a
// gap of about 0.1 s under the bar and keeps the tail inside the box.
void GlyphToFirst(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.1, 0.04, 0.8, 0.14);
  cairo_fill(cr);
  RotatedArrow(cr, cx, cy + 0.12 * s, s * 0.8, 0);
}

// This mirrors GlyphToFirst: the bar is at the bottom and the arrow is turned two quarter turns
// and raised 0.12 s instead of lowered.
void GlyphToLast(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.1, 0.82, 0.8, 0.14);
  cairo_fill(cr);
  RotatedArrow(cr, cx, cy - 0.12 * s, s * 0.8, 2);
}

void GlyphTriangleLeft(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Polygon(cr, cx, cy, s, {{0.78, 0.1}, {0.78, 0.9}, {0.18, 0.5}});
  cairo_fill(cr);
}

// Mapping u to 1 - u turns GlyphTriangleLeft's points into these, so the two triangles are mirror
// images about the vertical centre line.
void GlyphTriangleRight(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Polygon(cr, cx, cy, s, {{0.22, 0.1}, {0.22, 0.9}, {0.82, 0.5}});
  cairo_fill(cr);
}

void GlyphBack(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A U-turn: up one level.
  cairo_move_to(cr, cx + 0.3 * s, cy + 0.36 * s);
  cairo_line_to(cr, cx + 0.3 * s, cy - 0.02 * s);
  // arc_negative from 0 to π runs through -π/2, which is the top because y points down, so the
  // arch bulges upward. With its centre 0.05 s right of cx and radius 0.25 s, its ends land at x =
  // cx + 0.3 s and x = cx - 0.2 s, meeting both straight legs.
  cairo_arc_negative(cr, cx + 0.05 * s, cy - 0.02 * s, 0.25 * s, 0, kPi);
  cairo_line_to(cr, cx - 0.2 * s, cy + 0.1 * s);
  Stroke(cr, s, 0.16);
  // The head is centred at u = 0.3, that is x = cx - 0.2 s, under the left leg. Its top at cy +
  // 0.05 s overlaps the stroke's end at cy + 0.1 s, so no gap shows between them.
  Polygon(cr, cx, cy, s, {{0.08, 0.55}, {0.52, 0.55}, {0.3, 0.88}});
  cairo_fill(cr);
}

void GlyphBackspace(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Polygon(cr, cx, cy, s, {{0.02, 0.5}, {0.3, 0.16}, {0.96, 0.16}, {0.96, 0.84}, {0.3, 0.84}});
  // The width is set directly, with a 1.2-pixel floor instead of Stroke's 1.5, and no cap is set
  // here; the outline is closed, so only the joins show.
  cairo_set_line_width(cr, std::max(1.2, s * 0.09));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  Line(cr, cx, cy, s, {0.46, 0.34}, {0.78, 0.66}, 0.1);
  Line(cr, cx, cy, s, {0.78, 0.34}, {0.46, 0.66}, 0.1);
}

// The lens is centred 0.08 s up and left with radius 0.26 s. Its rim on the diagonal lies about
// 0.104 s from the centre, and the handle starts at 0.12 s, so the round cap and the stroke widths
// close the small gap.
void GlyphMagnifier(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - 0.08 * s, cy - 0.08 * s, 0.26 * s, 0, 2 * kPi);
  Stroke(cr, s, 0.13);
  Line(cr, cx, cy, s, {0.62, 0.62}, {0.88, 0.88}, 0.2);
}

void GlyphSync(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  const double r = 0.3 * s;
  // Each half is an arc of π - 0.7 radians, starting at 0.35 and at π + 0.35, which leaves a
  // 0.7-radian gap between the two halves where the arrowheads sit.
  for (int half = 0; half < 2; ++half) {
    const double start = half * kPi + 0.35;
    const double end = start + kPi - 0.7;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, start, end);
    Stroke(cr, s, 0.12);
    const double ex = cx + r * std::cos(end);
    const double ey = cy + r * std::sin(end);
    const double tx = -std::sin(end);  // the direction of travel at the arc's end
    const double ty = std::cos(end);
    // The tangent (tx, ty) follows increasing angle, the direction cairo_arc draws. The tip lies h
    // ahead of the arc's end, and the two base corners lie 0.9 h to either side of that end along
    // the normal (-ty, tx). With s = 40, h is 6.8 pixels.
    const double h = 0.17 * s;
    cairo_move_to(cr, ex + tx * h, ey + ty * h);
    cairo_line_to(cr, ex - ty * h * 0.9, ey + tx * h * 0.9);
    cairo_line_to(cr, ex + ty * h * 0.9, ey - tx * h * 0.9);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

void GlyphPower(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  cairo_new_sub_path(cr);
  // -π/2 is the top of the circle, so starting 0.6 after it and ending 0.6 before 3π/2 leaves a
  // 1.2-radian opening at the top for the bar. The circle sits 0.04 s below centre.
  cairo_arc(cr, cx, cy + 0.04 * s, 0.32 * s, -kPi / 2 + 0.6, 3 * kPi / 2 - 0.6);
  Stroke(cr, s, 0.13);
  // The bar runs from y = cy - 0.4 s down to cy - 0.02 s, through the ring's opening.
  Line(cr, cx, cy, s, {0.5, 0.1}, {0.5, 0.48}, 0.14);
}

void GlyphLogOff(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // An open door frame and an arrow leaving it.
  cairo_move_to(cr, cx - 0.05 * s, cy - 0.38 * s);
  cairo_line_to(cr, cx - 0.38 * s, cy - 0.38 * s);
  cairo_line_to(cr, cx - 0.38 * s, cy + 0.38 * s);
  cairo_line_to(cr, cx - 0.05 * s, cy + 0.38 * s);
  Stroke(cr, s, 0.11);
  // The arrow runs from u = 0.3 to its tip at 0.96, starting inside the frame, which opens to the
  // right at x = cx - 0.05 s, and reaching out past it.
  Polygon(cr, cx, cy, s, {{0.3, 0.42}, {0.62, 0.42}, {0.62, 0.24}, {0.96, 0.5}, {0.62, 0.76}, {0.62, 0.58},
                          {0.3, 0.58}});
  cairo_fill(cr);
}

void GlyphLogIn(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // The frame is mirrored to the right side. The arrow still points right, from u = 0.04 to its
  // tip at 0.72 (x = cx + 0.22 s), so it ends inside the frame whose wall is at cx + 0.38 s.
  cairo_move_to(cr, cx + 0.05 * s, cy - 0.38 * s);
  cairo_line_to(cr, cx + 0.38 * s, cy - 0.38 * s);
  cairo_line_to(cr, cx + 0.38 * s, cy + 0.38 * s);
  cairo_line_to(cr, cx + 0.05 * s, cy + 0.38 * s);
  Stroke(cr, s, 0.11);
  Polygon(cr, cx, cy, s, {{0.04, 0.42}, {0.38, 0.42}, {0.38, 0.24}, {0.72, 0.5}, {0.38, 0.76}, {0.38, 0.58},
                          {0.04, 0.58}});
  cairo_fill(cr);
}

void GlyphGear(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  const int teeth = 8;
  // Sixteen steps alternate between the outer radius 0.46 s and the inner radius 0.34 s. Each step
  // spans π / 8 centred on i π / 8 and contributes two points, so each tooth and each gap gets a
  // flat edge. On i = 0 the move_to starts the path at the first corner, at -π / 16.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a = i * kPi / teeth;
    const double r = (i % 2 == 0) ? 0.46 * s : 0.34 * s;
    const double a0 = a - kPi / teeth / 2;
    const double a1 = a + kPi / teeth / 2;
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
    cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
    cairo_line_to(cr, cx + r * std::cos(a1), cy + r * std::sin(a1));
  }
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, cx, cy, 0.14 * s, 2 * kPi, 0);
  // Under even-odd filling the inner circle stays unfilled whatever direction it runs. The rule is
  // then set back to cairo's default winding rule so later fills on this context are not drawn
  // even-odd.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void GlyphSave(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A tray with an arrow dropping into it.
  Polygon(cr, cx, cy, s, {{0.38, 0.06}, {0.62, 0.06}, {0.62, 0.38}, {0.82, 0.38}, {0.5, 0.7}, {0.18, 0.38},
                          {0.38, 0.38}});
  cairo_fill(cr);
  cairo_move_to(cr, cx - 0.42 * s, cy + 0.14 * s);
  cairo_line_to(cr, cx - 0.42 * s, cy + 0.42 * s);
  cairo_line_to(cr, cx + 0.42 * s, cy + 0.42 * s);
  cairo_line_to(cr, cx + 0.42 * s, cy + 0.14 * s);
  Stroke(cr, s, 0.12);
}

void GlyphPay(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A banknote over a coin.
  Box(cr, cx, cy, s, 0.04, 0.16, 0.78, 0.48, 0.05);
  cairo_set_line_width(cr, std::max(1.2, s * 0.09));
  cairo_stroke(cr);
  Disc(cr, cx, cy, s, 0.43, 0.4, 0.11);
  cairo_fill(cr);
  Disc(cr, cx, cy, s, 0.72, 0.7, 0.22);
  cairo_fill(cr);
}

void GlyphBill(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // The bottom edge steps between v = 0.96 and 0.88 every 0.1 across the width, giving a torn
  // zigzag.
  Polygon(cr, cx, cy, s, {{0.2, 0.04}, {0.8, 0.04}, {0.8, 0.96}, {0.7, 0.88}, {0.6, 0.96}, {0.5, 0.88},
                          {0.4, 0.96}, {0.3, 0.88}, {0.2, 0.96}});
  cairo_set_line_width(cr, std::max(1.2, s * 0.08));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // The three lines sit at v = 0.24, 0.43 and 0.62.
  for (int i = 0; i < 3; ++i) Line(cr, cx, cy, s, {0.34, 0.24 + i * 0.19}, {0.66, 0.24 + i * 0.19}, 0.08);
}

void GlyphCalculator(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.16, 0.04, 0.68, 0.92, 0.08);
  cairo_fill(cr);
  // The display and keys are drawn in black whatever the ink, and the source stays black when the
  // function returns.
  cairo_set_source_rgb(cr, 0, 0, 0);
  Box(cr, cx, cy, s, 0.26, 0.12, 0.48, 0.2);
  cairo_fill(cr);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Keys are 0.12 by 0.11 on a pitch of 0.17. The last column ends at u = 0.72 and the last
      // row at v = 0.87, both inside the body's edges at 0.84 and 0.96.
      Box(cr, cx, cy, s, 0.26 + col * 0.17, 0.42 + row * 0.17, 0.12, 0.11);
      cairo_fill(cr);
    }
  }
}

void GlyphTrash(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.12, 0.14, 0.76, 0.12, 0.03);
  cairo_fill(cr);
  Box(cr, cx, cy, s, 0.38, 0.04, 0.24, 0.12, 0.03);
  cairo_fill(cr);
  Polygon(cr, cx, cy, s, {{0.2, 0.3}, {0.8, 0.3}, {0.74, 0.96}, {0.26, 0.96}});
  cairo_fill(cr);
}

void GlyphHome(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // The door is a notch in the one outline, from u 0.4 to 0.6 up to v 0.66, so no fill rule is
  // needed to leave it open.
  Polygon(cr, cx, cy, s, {{0.5, 0.06}, {0.95, 0.48}, {0.82, 0.48}, {0.82, 0.94}, {0.6, 0.94}, {0.6, 0.66},
                          {0.4, 0.66}, {0.4, 0.94}, {0.18, 0.94}, {0.18, 0.48}, {0.05, 0.48}});
  cairo_fill(cr);
}

void GlyphModifiers(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A dish line with its modifiers hanging under it.
  Box(cr, cx, cy, s, 0.06, 0.08, 0.88, 0.2, 0.04);
  cairo_fill(cr);
  for (int i = 0; i < 2; ++i) {
    Disc(cr, cx, cy, s, 0.3, 0.5 + i * 0.3, 0.08);
    cairo_fill(cr);
    // Each bar spans v from 0.44 + 0.3 i to 0.56 + 0.3 i, so it is centred on the height of the
    // disc beside it.
    Box(cr, cx, cy, s, 0.44, 0.44 + i * 0.3, 0.5, 0.12, 0.03);
    cairo_fill(cr);
  }
}

void GlyphQuantity(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  // The glyph is the text drawn by CentredText, which receives ink itself, so no SetColour call
  // comes first.
  CentredText(cr, "1.5", cx, cy, s * 0.62, ink, s * 0.98);
}

void GlyphPerson(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  PersonShape(cr, cx, cy, s * 0.95);
}

void GlyphPersonPlus(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // The badge is centred at (cx + 0.3 s, cy - 0.26 s) at 0.4 of the size, so its arms reach about
  // 0.45 s to the right of cx. GlyphPlus sets the same ink again.
  PersonShape(cr, cx - 0.14 * s, cy, s * 0.8);
  GlyphPlus(cr, cx + 0.3 * s, cy - 0.26 * s, s * 0.4, ink);
}

void GlyphPersonCross(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  PersonShape(cr, cx - 0.14 * s, cy, s * 0.8);
  GlyphCross(cr, cx + 0.3 * s, cy - 0.26 * s, s * 0.4, ink);
}

void GlyphSeatList(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  PersonShape(cr, cx - 0.22 * s, cy + 0.04 * s, s * 0.55);
  for (int i = 0; i < 3; ++i) {
    // The three bars are on a pitch of 0.24 from v = 0.2, to the right of the shrunken person.
    Box(cr, cx, cy, s, 0.5, 0.2 + i * 0.24, 0.44, 0.12, 0.03);
    cairo_fill(cr);
  }
}

void GlyphCourses(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // Courses: dishes in rows, parted by separators.
  for (int i = 0; i < 3; ++i) {
    // The separator bars start at v = 0.08, 0.39 and 0.70.
    Box(cr, cx, cy, s, 0.06, 0.08 + i * 0.31, 0.88, 0.1, 0.03);
    cairo_fill(cr);
  }
  for (int i = 0; i < 2; ++i) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy + (-0.24 + i * 0.31) * s);
    // Path coordinates are fixed when each point is added, so the arc keeps the 0.35 vertical
    // squash after restore: an ellipse 0.52 s wide and about 0.18 s tall, centred 0.24 s above cy
    // for i = 0 and 0.07 s below for i = 1.
    cairo_scale(cr, 1.0, 0.35);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 0.26 * s, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
  }
}

void GlyphKeyboard(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.04, 0.22, 0.92, 0.56, 0.08);
  cairo_set_line_width(cr, std::max(1.2, s * 0.07));
  cairo_stroke(cr);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 5; ++col) {
      // The five keys per row are on a pitch of 0.155, so the last ends at u = 0.85, inside the
      // frame's 0.96.
      Box(cr, cx, cy, s, 0.13 + col * 0.155, 0.32 + row * 0.14, 0.1, 0.09);
      cairo_fill(cr);
    }
  }
  Box(cr, cx, cy, s, 0.25, 0.6, 0.5, 0.09);
  cairo_fill(cr);
}

void GlyphPencil(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A slanted body with a flat end at the top right, tapering to the point at the lower left.
  Polygon(cr, cx, cy, s, {{0.66, 0.08}, {0.92, 0.34}, {0.36, 0.9}, {0.08, 0.92}, {0.1, 0.64}});
  cairo_fill(cr);
}

void GlyphPlan(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // A floor plan: a room outline with round and square tables.
  Box(cr, cx, cy, s, 0.05, 0.1, 0.9, 0.8, 0.04);
  cairo_set_line_width(cr, std::max(1.2, s * 0.08));
  cairo_stroke(cr);
  Disc(cr, cx, cy, s, 0.3, 0.34, 0.11);
  cairo_fill(cr);
  Disc(cr, cx, cy, s, 0.7, 0.34, 0.11);
  cairo_fill(cr);
  Box(cr, cx, cy, s, 0.2, 0.58, 0.2, 0.18);
  cairo_fill(cr);
  Box(cr, cx, cy, s, 0.6, 0.58, 0.2, 0.18);
  cairo_fill(cr);
}

void GlyphTableGrid(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Squares of 0.26 on a pitch of 0.31 leave gaps of 0.05 and fill u and v from 0.06 to 0.94.
      Box(cr, cx, cy, s, 0.06 + col * 0.31, 0.06 + row * 0.31, 0.26, 0.26, 0.04);
      cairo_fill(cr);
    }
  }
}

void GlyphNextPlan(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  // At 0.7 scale and moved 0.14 s left, the plan's right edge reaches u of about 0.675, clear of
  // the triangle that starts at 0.76.
  GlyphPlan(cr, cx - 0.14 * s, cy, s * 0.7, ink);
  SetColour(cr, ink);
  Polygon(cr, cx, cy, s, {{0.76, 0.26}, {0.98, 0.5}, {0.76, 0.74}});
  cairo_fill(cr);
}

void GlyphCaps(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // At 0.8 scale and raised 0.1 s, the arrow's tail ends at v of about 0.736, above the bar that
  // starts at 0.82.
  UpArrowShape(cr, cx, cy - 0.1 * s, s * 0.8);
  cairo_fill(cr);
  Box(cr, cx, cy, s, 0.3, 0.82, 0.4, 0.12);
  cairo_fill(cr);
}

void GlyphShift(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // This is the full-size arrow outline from UpArrowShape, stroked instead of filled, which sets
  // it apart from GlyphCaps.
  UpArrowShape(cr, cx, cy, s);
  cairo_set_line_width(cr, std::max(1.2, s * 0.09));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void GlyphEnter(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  cairo_move_to(cr, cx + 0.38 * s, cy - 0.34 * s);
  cairo_line_to(cr, cx + 0.38 * s, cy + 0.1 * s);
  cairo_line_to(cr, cx - 0.12 * s, cy + 0.1 * s);
  Stroke(cr, s, 0.14);
  // The tip, at unit (0.04, 0.6), is (cx - 0.46 s, cy + 0.1 s), level with the stroke. The base at
  // x = cx - 0.1 s covers the stroke's end at cx - 0.12 s.
  Polygon(cr, cx, cy, s, {{0.04, 0.6}, {0.4, 0.34}, {0.4, 0.86}});
  cairo_fill(cr);
}

void GlyphSpace(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  // An open bracket: short ticks at both ends, rising from a baseline 0.18 s below centre.
  cairo_move_to(cr, cx - 0.45 * s, cy - 0.05 * s);
  cairo_line_to(cr, cx - 0.45 * s, cy + 0.18 * s);
  cairo_line_to(cr, cx + 0.45 * s, cy + 0.18 * s);
  cairo_line_to(cr, cx + 0.45 * s, cy - 0.05 * s);
  Stroke(cr, s, 0.1);
}

void GlyphClearField(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, 0.4 * s, 0, 2 * kPi);
  cairo_set_line_width(cr, std::max(1.2, s * 0.1));
  cairo_stroke(cr);
  // The cross spans 0.34 to 0.66, well inside the ring of radius 0.4 s.
  Line(cr, cx, cy, s, {0.34, 0.34}, {0.66, 0.66}, 0.12);
  Line(cr, cx, cy, s, {0.66, 0.34}, {0.34, 0.66}, 0.12);
}

void GlyphRemoveCourse(cairo_t* cr, double cx, double cy, double s, Colour ink) {
  SetColour(cr, ink);
  Box(cr, cx, cy, s, 0.06, 0.14, 0.88, 0.1, 0.03);
  cairo_fill(cr);
  Box(cr, cx, cy, s, 0.06, 0.76, 0.88, 0.1, 0.03);
  cairo_fill(cr);
  // A heavy middle bar between a top and a bottom separator, with the dish area struck out.
  Line(cr, cx, cy, s, {0.2, 0.5}, {0.8, 0.5}, 0.18);
}
