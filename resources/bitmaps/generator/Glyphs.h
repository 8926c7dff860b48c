// The symbols on the client's buttons, each drawn in the current colour into a square box centred on (cx, cy) of
// side s: heavy strokes and solid shapes that read at a glance on a small screen.
#pragma once

#include <cairo.h>

#include "Canvas.h"

using GlyphFn = void (*)(cairo_t* cr, double cx, double cy, double s, Colour ink);

// Every function here matches GlyphFn: cr is the target, (cx, cy) is the centre of the square box
// of side s, and ink is the colour the glyph sets before drawing. Sizes scale with s. Most of them
// do not save and restore cr, so line width, caps and joins stay as the glyph left them, and
// GlyphCalculator leaves the source black.
void GlyphCheck(cairo_t*, double, double, double, Colour);
void GlyphCross(cairo_t*, double, double, double, Colour);
void GlyphPlus(cairo_t*, double, double, double, Colour);
void GlyphMinus(cairo_t*, double, double, double, Colour);
// The four arrows are one filled shape turned by 0, 1, 2 and 3 quarter turns: up, right, down,
// left.
void GlyphArrowUp(cairo_t*, double, double, double, Colour);
void GlyphArrowDown(cairo_t*, double, double, double, Colour);
void GlyphArrowLeft(cairo_t*, double, double, double, Colour);
void GlyphArrowRight(cairo_t*, double, double, double, Colour);
// Each is a bar at one edge with an arrow pointing toward it.
void GlyphToFirst(cairo_t*, double, double, double, Colour);
void GlyphToLast(cairo_t*, double, double, double, Colour);
void GlyphTriangleLeft(cairo_t*, double, double, double, Colour);
void GlyphTriangleRight(cairo_t*, double, double, double, Colour);
void GlyphBack(cairo_t*, double, double, double, Colour);
void GlyphBackspace(cairo_t*, double, double, double, Colour);
void GlyphMagnifier(cairo_t*, double, double, double, Colour);
void GlyphSync(cairo_t*, double, double, double, Colour);
void GlyphPower(cairo_t*, double, double, double, Colour);
void GlyphLogOff(cairo_t*, double, double, double, Colour);
void GlyphLogIn(cairo_t*, double, double, double, Colour);
void GlyphGear(cairo_t*, double, double, double, Colour);
void GlyphSave(cairo_t*, double, double, double, Colour);
void GlyphPay(cairo_t*, double, double, double, Colour);
void GlyphBill(cairo_t*, double, double, double, Colour);
void GlyphCalculator(cairo_t*, double, double, double, Colour);
void GlyphTrash(cairo_t*, double, double, double, Colour);
void GlyphHome(cairo_t*, double, double, double, Colour);
void GlyphModifiers(cairo_t*, double, double, double, Colour);
void GlyphQuantity(cairo_t*, double, double, double, Colour);
void GlyphPerson(cairo_t*, double, double, double, Colour);
void GlyphPersonPlus(cairo_t*, double, double, double, Colour);
void GlyphPersonCross(cairo_t*, double, double, double, Colour);
void GlyphSeatList(cairo_t*, double, double, double, Colour);
void GlyphCourses(cairo_t*, double, double, double, Colour);
void GlyphKeyboard(cairo_t*, double, double, double, Colour);
void GlyphPencil(cairo_t*, double, double, double, Colour);
void GlyphPlan(cairo_t*, double, double, double, Colour);
void GlyphTableGrid(cairo_t*, double, double, double, Colour);
void GlyphNextPlan(cairo_t*, double, double, double, Colour);
void GlyphCaps(cairo_t*, double, double, double, Colour);
void GlyphShift(cairo_t*, double, double, double, Colour);
void GlyphEnter(cairo_t*, double, double, double, Colour);
void GlyphSpace(cairo_t*, double, double, double, Colour);
void GlyphClearField(cairo_t*, double, double, double, Colour);
void GlyphRemoveCourse(cairo_t*, double, double, double, Colour);
