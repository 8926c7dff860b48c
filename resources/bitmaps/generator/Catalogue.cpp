// The program's bitmap resources: buttons of the screens and dialogs, keys of the number pad and the keyboard,
// table cells, the start window's logo. One colour per kind of action: green confirms or adds, red cancels, closes
// or removes, blue moves, slate switches a mode or opens a tool, amber is money, teal talks to the server.
#include "Catalogue.h"

#include <cctype>

#include "Glyphs.h"
#include "client/controls/KeyboardLayout.h"

namespace {

const Colour kGo = Hex(0x1B8A3A);
const Colour kStop = Hex(0xC62828);
const Colour kMove = Hex(0x1565C0);
const Colour kTool = Hex(0x37474F);
const Colour kMoney = Hex(0xF9A825);
const Colour kServer = Hex(0x00838F);
// Disabled faces use kOff with kOffInk symbols instead of their action colour, so every disabled
// button looks the same.
const Colour kOff = Hex(0xBDBDBD);
const Colour kOffInk = Hex(0xF2F2F2);
const Colour kWhite = Hex(0xFFFFFF);
const Colour kBlack = Hex(0x000000);
const Colour kKeyFace = Hex(0xFAFAFA);
const Colour kKeyEdge = Hex(0x263238);
const Colour kModeOn = Hex(0xFFB300);

// Each channel is scaled toward black. With f = 0.7, the 138/255 green of kGo becomes about 97/255
// for a pressed face; Face uses 0.6 for outlines.
Colour Darker(Colour c, double f = 0.7) { return Colour{c.r * f, c.g * f, c.b * f}; }

enum class Look { Normal, Pressed, Disabled };

// A rounded face filling the picture on the screen's white, with the symbol centred in white (black on amber).
void Face(Canvas& c, Colour face, GlyphFn glyph, Look look = Look::Normal, double glyphShare = 0.64) {
  cairo_t* cr = c.cr();
  const double w = c.width();
  const double h = c.height();
  // The margin is 1/24 of the shorter side but never under 1 px; a 68 x 68 key gets 2.83 and a 16
  // x 19 bar gets 1. It sets the inset, the outline width and the pressed offset.
  const double margin = std::max(1.0, std::min(w, h) / 24);
  Colour fill = face;
  // Ink turns black only on faces with red above 0.9 and green above 0.6. Amber kMoney (0.98,
  // 0.66) and kModeOn (1.0, 0.70) qualify; the other action colours do not.
  Colour ink = (face.r > 0.9 && face.g > 0.6) ? kBlack : kWhite;
  if (look == Look::Pressed) fill = Darker(face);
  // Disabled is tested after Pressed and replaces both fill and ink.
  if (look == Look::Disabled) {
    fill = kOff;
    ink = kOffInk;
  }
  RoundedRect(cr, margin, margin, w - 2 * margin, h - 2 * margin, std::min(w, h) / 6);
  SetColour(cr, fill);
  // fill_preserve keeps the rounded path for the outline. The outline is centred on the path edge,
  // so half its width falls into the margin, which is exactly that wide.
  cairo_fill_preserve(cr);
  SetColour(cr, Darker(fill, 0.6));
  cairo_set_line_width(cr, margin);
  cairo_stroke(cr);
  // A pressed picture moves its symbol down and right by one margin while the face stays put. This
  // gives the look of a pressed button.
  const double shift = look == Look::Pressed ? margin : 0;
  // The symbol's size is glyphShare of the shorter side, 0.64 by default. For example, 68 x 68
  // gives 43.5 px.
  glyph(cr, w / 2 + shift, h / 2 + shift, std::min(w, h) * glyphShare, ink);
}

// The lambda copies face, glyph and look, so the painter still works after this function returns.
// The role is moved into the Art.
Art Button(unsigned id, int w, int h, std::string role, Colour face, GlyphFn glyph, Look look = Look::Normal) {
  return Art{id, w, h, std::move(role), [=](Canvas& c) { Face(c, face, glyph, look); }};
}

// A key with a text on it: light face and dark text; pressed, the colours swap.
void TextKey(Canvas& c, const std::string& text, bool pressed, double share = 0.5) {
  cairo_t* cr = c.cr();
  const double w = c.width();
  const double h = c.height();
  // The margin and rounded face match Face, so text keys and symbol keys line up side by side.
  const double margin = std::max(1.0, std::min(w, h) / 24);
  RoundedRect(cr, margin, margin, w - 2 * margin, h - 2 * margin, std::min(w, h) / 6);
  SetColour(cr, pressed ? kKeyEdge : kKeyFace);
  cairo_fill_preserve(cr);
  SetColour(cr, kKeyEdge);
  cairo_set_line_width(cr, margin);
  cairo_stroke(cr);
  // The text is half the key's height. Its width is held inside the outline with two margins to
  // spare on each side, and CentredText shrinks it if it is wider.
  CentredText(cr, text, w / 2, h / 2, h * share, pressed ? kWhite : kBlack, w - 4 * margin);
}

// Text keys are captured by value, like Button, so the painter keeps its own copy of the text.
Art Key(unsigned id, int w, int h, std::string role, std::string text, bool pressed) {
  return Art{id, w, h, std::move(role), [=](Canvas& c) { TextKey(c, text, pressed); }};
}

// Table cell of the main screen: the plate at the top carries the table's name (drawn by the screen), the table and
// its chairs below show the slot's state.
enum class TableState { Empty, Changed, Served };

void TableCell(Canvas& c, TableState state) {
  cairo_t* cr = c.cr();
  const double k = c.width() / 126.0;  // drawn for the high-resolution cell, scaled for the normal one
  // Every coordinate below is in a 126-unit-wide frame: k is 1 for 126 x 96 and 0.5 for 63 x 48.
  // Both axes use the same k, because 48/96 equals 63/126.
  cairo_scale(cr, k, k);
  // Empty tables are light grey, changed ones white, and served ones red.
  const Colour table = state == TableState::Empty ? Hex(0xE6E6E6) : state == TableState::Changed ? kWhite : kStop;
  const Colour edge = state == TableState::Empty ? Hex(0x9E9E9E) : kBlack;
  const double line = 3;
  // Chairs.
  SetColour(cr, state == TableState::Empty ? Hex(0xD0D0D0) : Hex(0x546E7A));
  // Two chairs sit above the table top and two below, then one at each end, all in one colour. The
  // colour is pale for an empty slot.
  for (double x : {34.0, 74.0}) {
    RoundedRect(cr, x, 31, 18, 9, 3);
    cairo_fill(cr);
    RoundedRect(cr, x, 86, 18, 9, 3);
    cairo_fill(cr);
  }
  RoundedRect(cr, 7, 50, 9, 24, 3);
  cairo_fill(cr);
  RoundedRect(cr, 110, 50, 9, 24, 3);
  cairo_fill(cr);
  // Table top.
  RoundedRect(cr, 20, 41, 86, 43, 8);
  SetColour(cr, table);
  cairo_fill_preserve(cr);
  SetColour(cr, edge);
  cairo_set_line_width(cr, line);
  // Only the empty table's outline is dashed, 6 on and 4 off.
  if (state == TableState::Empty) {
    const double dash[] = {6, 4};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_stroke(cr);
  // The dash is cleared after the stroke. Without this, the glyph strokes and the plate outline
  // drawn later would come out dashed as well.
  cairo_set_dash(cr, nullptr, 0, 0);
  if (state == TableState::Changed) {
    // Changed here, not yet sent: a pencil on the table.
    GlyphPencil(cr, 63, 62, 30, kBlack);
  }
  if (state == TableState::Served) GlyphCheck(cr, 63, 62, 28, kWhite);
  // The name plate (28, 2) to (98, 26): white or red under the name the screen writes there.
  if (state == TableState::Empty) return;
  RoundedRect(cr, 27, 1, 72, 26, 4);
  SetColour(cr, state == TableState::Changed ? kWhite : kStop);
  cairo_fill_preserve(cr);
  SetColour(cr, kBlack);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

Art Table(unsigned id, int w, int h, std::string role, TableState state) {
  return Art{id, w, h, std::move(role), [=](Canvas& c) { TableCell(c, state); }};
}

void Logo(Canvas& c) {
  cairo_t* cr = c.cr();
  const double w = c.width();
  const double h = c.height();
  // A plate with fork and knife, and the program's name beside it.
  const double r = h * 0.36;
  const double px = r + h * 0.08;
  const double py = h / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, px, py, r, 0, 2 * kPi);
  SetColour(cr, kTool);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  // A white ring at 0.72 of the radius is stroked inside the dark plate.
  cairo_arc(cr, px, py, r * 0.72, 0, 2 * kPi);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, r * 0.08);
  cairo_stroke(cr);
  // A fork (three tines over a handle) and a knife (a blade rounded at its back) on the plate.
  SetColour(cr, kWhite);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, r * 0.07);
  const double fx = px - r * 0.24;
  // The three tines are 0.12r apart. They are added to one path and stroked together with round
  // caps.
  for (double dx : {-0.12, 0.0, 0.12}) {
    cairo_move_to(cr, fx + dx * r, py - r * 0.5);
    cairo_line_to(cr, fx + dx * r, py - r * 0.22);
  }
  cairo_stroke(cr);
  cairo_move_to(cr, fx - r * 0.12, py - r * 0.22);
  // This curve joins the feet of the outer tines into a U. The handle then runs down from just
  // below it.
  cairo_curve_to(cr, fx - r * 0.12, py - r * 0.08, fx + r * 0.12, py - r * 0.08, fx + r * 0.12, py - r * 0.22);
  cairo_stroke(cr);
  cairo_set_line_width(cr, r * 0.1);
  cairo_move_to(cr, fx, py - r * 0.12);
  cairo_line_to(cr, fx, py + r * 0.52);
  cairo_stroke(cr);
  const double kx = px + r * 0.24;
  // The knife is one closed shape, filled: a straight back, a curved blade edge that comes back
  // in, and a straight lower edge.
  cairo_move_to(cr, kx - r * 0.05, py + r * 0.52);
  cairo_line_to(cr, kx - r * 0.05, py - r * 0.5);
  cairo_curve_to(cr, kx + r * 0.16, py - r * 0.36, kx + r * 0.16, py - r * 0.02, kx + r * 0.05, py + r * 0.04);
  cairo_line_to(cr, kx + r * 0.05, py + r * 0.52);
  cairo_close_path(cr);
  cairo_fill(cr);
  // For 360 x 180, the text starts at 158.4. It is centred at x 259.2 and 0.26h (46.8 px) high,
  // and may be at most 197.6 wide.
  const double textLeft = px + r + h * 0.08;
  CentredText(cr, "FerranoQL7", (textLeft + w) / 2, h * 0.42, h * 0.26, kTool, w - textLeft - 4);
  SetColour(cr, kGo);
  // A green bar under the name runs from textLeft to 0.08h short of the right edge.
  cairo_rectangle(cr, textLeft, h * 0.68, w - textLeft - h * 0.08, h * 0.06);
  cairo_fill(cr);
}

void TablesEmblem(Canvas& c) {
  cairo_t* cr = c.cr();
  const double h = c.height();
  // The count of squares is truncated: 200 / (24 × 1.3) = 6.41 gives 6 squares, 33.3 apart. The
  // 100 x 12 emblem also gets 6.
  const int count = int(c.width() / (h * 1.3));
  const double step = c.width() / count;
  for (int i = 0; i < count; ++i) {
    RoundedRect(cr, i * step + step * 0.2, h * 0.2, step * 0.6, h * 0.6, h * 0.12);
    // Squares with index 1 and 4 (i % 3 == 1) are red; the rest are dark.
    SetColour(cr, i % 3 == 1 ? kStop : kTool);
    cairo_fill(cr);
  }
}

// Both layouts of one button: (high resolution, normal) identifiers and sizes.
struct Pair {
  unsigned hr;
  unsigned nr;
};

constexpr int kBarW = 34, kBarH = 38, kBarWn = 16, kBarHn = 19;        // button bars of the order and seat dialogs
constexpr int kPadW = 68, kPadH = 68, kPadWn = 34, kPadHn = 27;        // number pad keys, OK and Cancel
constexpr int kCornerHr = 40, kCornerNr = 20;                          // top corner buttons
constexpr int kRowW = 64, kRowH = 56, kRowWn = 32, kRowHn = 28;        // main screen's bottom row

// Both pictures share role, colour, symbol and look; only the identifier and size differ. The
// high-resolution one is appended first.
void AddBoth(std::vector<Art>& out, Pair ids, int w, int h, int wn, int hn, const std::string& role, Colour face,
             GlyphFn glyph, Look look = Look::Normal) {
  out.push_back(Button(ids.hr, w, h, role, face, glyph, look));
  out.push_back(Button(ids.nr, wn, hn, role, face, glyph, look));
}

void AddBar(std::vector<Art>& out, Pair ids, const std::string& role, Colour face, GlyphFn glyph,
            Look look = Look::Normal) {
  // The bar sizes are fixed, so callers give only identifiers and looks.
  AddBoth(out, ids, kBarW, kBarH, kBarWn, kBarHn, role, face, glyph, look);
}

void AddKeyboard(std::vector<Art>& out) {
  for (const auto& row : KeyboardRows()) {
    for (const KeyboardKeyDef& key : row) {
      for (int layout = 0; layout < 2; ++layout) {
        // Layout 0 is high resolution and doubles the key's width and height. Index 0 holds the
        // pressed picture and 1 the normal one; 2 and 3 hold the shifted pressed and shifted
        // pictures, and a zero there means none is made.
        const unsigned* ids = layout == 0 ? key.highResLayout : key.normalLayout;
        const int w = key.width * (layout == 0 ? 2 : 1);
        const int h = key.height * (layout == 0 ? 2 : 1);
        // A key is named by its normal character when it is above space, otherwise "space".
        // Command codes 100 to 103 and mode keys 1 and 2 then replace that name.
        std::string name = key.normal > u' ' ? std::string(1, char(key.normal)) : "space";
        if (key.command == 100) name = "caret left";
        if (key.command == 101) name = "caret right";
        if (key.command == 102) name = "backspace";
        if (key.command == 103) name = "enter";
        if (key.modeKey == 1) name = "shift";
        if (key.modeKey == 2) name = "caps lock";
        const std::string role = "keyboard key " + name;
        // Character keys draw their character as text, the lower form from normal and the upper
        // from shifted. They skip the symbol faces below.
        if (key.normal > u' ') {
          const std::string lower(1, char(key.normal));
          const std::string upper(1, char(key.shifted));
          out.push_back(Key(ids[0], w, h, role + " pressed", lower, true));
          out.push_back(Key(ids[1], w, h, role, lower, false));
          if (ids[2]) out.push_back(Key(ids[2], w, h, role + " shifted, pressed", upper, true));
          if (ids[3]) out.push_back(Key(ids[3], w, h, role + " shifted", upper, false));
          continue;
        }
        // These are the defaults for a key with no command or mode. The checks below run in order,
        // so a mode key's values win over a command's.
        GlyphFn glyph = GlyphSpace;
        Colour face = kKeyEdge;
        if (key.command == 100) glyph = GlyphTriangleLeft, face = kMove;
        if (key.command == 101) glyph = GlyphTriangleRight, face = kMove;
        if (key.command == 102) glyph = GlyphBackspace, face = kMove;
        if (key.command == 103) glyph = GlyphEnter, face = kGo;
        if (key.modeKey == 1) glyph = GlyphShift, face = kTool;
        if (key.modeKey == 2) glyph = GlyphCaps, face = kTool;
        // The space bar uses blank text keys. Only the normal picture adds the space symbol,
        // placed slightly above centre at 0.48 of the height.
        if (key.normal == u' ') {
          out.push_back(Art{ids[0], w, h, role + " pressed", [=](Canvas& c) { TextKey(c, "", true); }});
          out.push_back(Art{ids[1], w, h, role, [=](Canvas& c) {
                              TextKey(c, "", false);
                              GlyphSpace(c.cr(), c.width() / 2.0, c.height() * 0.48, c.height() * 0.7, kBlack);
                            }});
          continue;
        }
        // Shift and caps show their pressed picture while their mode is on: amber, the mode colour.
        const Colour pressedFace = key.modeKey ? kModeOn : face;
        // Mode keys keep the Normal look on amber, so their symbol does not shift. Other keys get
        // the darker, offset Pressed look.
        out.push_back(Art{ids[0], w, h, role + " pressed",
                          [=](Canvas& c) { Face(c, pressedFace, glyph, key.modeKey ? Look::Normal : Look::Pressed); }});
        out.push_back(Button(ids[1], w, h, role, face, glyph));
      }
    }
  }
}

void AddNumberPad(std::vector<Art>& out) {
  const char* digits = "0123456789";
  // Keys "0" to "9": 208 + 2k (high resolution) and 209 + 2k (normal).
  for (unsigned k = 0; k < 10; ++k) {
    const std::string text(1, digits[k]);
    // Key k gets 208 + 2k and 209 + 2k. For example, "3" is 214 at 68 x 68 and 215 at 34 x 27.
    out.push_back(Key(208 + 2 * k, kPadW, kPadH, "number pad key " + text, text, false));
    out.push_back(Key(209 + 2 * k, kPadWn, kPadHn, "number pad key " + text, text, false));
  }
  out.push_back(Key(206, kPadW, kPadH, "number pad key .", ".", false));
  out.push_back(Key(207, kPadWn, kPadHn, "number pad key .", ".", false));
  AddBoth(out, {228, 230}, kPadW, kPadH, kPadWn, kPadHn, "OK", kGo, GlyphCheck);
  AddBoth(out, {204, 205}, kPadW, kPadH, kPadWn, kPadHn, "Cancel", kStop, GlyphCross);
  // One pair of pictures serves both backspace and back, as its role says.
  AddBoth(out, {203, 202}, kPadW, kPadH, kPadWn, kPadHn, "backspace; back (seat dialog close)", kMove,
          GlyphBackspace);
}

void AddStartAndMain(std::vector<Art>& out) {
  // The logo and emblem are sized directly. The normal logo is half of the 360 x 180 one, and the
  // emblem is 200 x 24 or 100 x 12.
  out.push_back(Art{301, 360, 180, "start window logo", Logo});
  out.push_back(Art{300, 180, 90, "start window logo", Logo});
  AddBoth(out, {306, 310}, 180, 100, 90, 50, "log in", kGo, GlyphLogIn);
  AddBoth(out, {305, 304}, 180, 100, 90, 50, "settings", kTool, GlyphGear);
  AddBoth(out, {303, 302}, kCornerHr, kCornerHr, kCornerNr, kCornerNr, "exit the program", kStop, GlyphPower);
  AddBoth(out, {241, 240}, kCornerHr, kCornerHr, kCornerNr, kCornerNr, "log off", kStop, GlyphLogOff);
  AddBoth(out, {317, 318}, kRowW, kRowH, kRowWn, kRowHn, "synchronise", kServer, GlyphSync);
  out.push_back(Art{319, 200, 24, "main screen emblem", TablesEmblem});
  out.push_back(Art{320, 100, 12, "main screen emblem", TablesEmblem});
  AddBoth(out, {321, 384}, kRowW, kRowH, kRowWn, kRowHn, "show the hall plan", kTool, GlyphPlan);
  AddBoth(out, {322, 385}, kRowW, kRowH, kRowWn, kRowHn, "show the table list", kTool, GlyphTableGrid);
  AddBoth(out, {323, 386}, kRowW, kRowH, kRowWn, kRowHn, "scroll the plan down", kMove, GlyphArrowDown);
  AddBoth(out, {324, 387}, kRowW, kRowH, kRowWn, kRowHn, "scroll the plan up", kMove, GlyphArrowUp);
  AddBoth(out, {325, 388}, kRowW, kRowH, kRowWn, kRowHn, "scroll the plan right", kMove, GlyphArrowRight);
  AddBoth(out, {326, 389}, kRowW, kRowH, kRowWn, kRowHn, "scroll the plan left", kMove, GlyphArrowLeft);
  AddBoth(out, {327, 390}, kRowW, kRowH, kRowWn, kRowHn, "next hall plan", kMove, GlyphNextPlan);
  out.push_back(Table(311, 126, 96, "table cell: empty slot", TableState::Empty));
  out.push_back(Table(312, 63, 48, "table cell: empty slot", TableState::Empty));
  out.push_back(Table(313, 126, 96, "table cell: changed here", TableState::Changed));
  out.push_back(Table(314, 63, 48, "table cell: changed here", TableState::Changed));
  out.push_back(Table(315, 126, 96, "table cell: as the server holds it", TableState::Served));
  out.push_back(Table(316, 63, 48, "table cell: as the server holds it", TableState::Served));
}

void AddOrderBars(std::vector<Art>& out) {
  AddBar(out, {328, 353}, "save the order", kGo, GlyphSave);
  AddBar(out, {395, 396}, "pay", kMoney, GlyphPay);
  AddBar(out, {416, 417}, "bill; courses page of the seat dialog", kMoney, GlyphBill);
  AddBar(out, {336, 361}, "plus one; enlarge the list", kGo, GlyphPlus);
  AddBar(out, {337, 362}, "minus one; shrink the list; zoom out", kStop, GlyphMinus);
  AddBar(out, {340, 365}, "change calculator or print", kTool, GlyphCalculator);
  AddBar(out, {352, 377}, "close the order", kStop, GlyphCross);
  AddBar(out, {341, 366}, "to the first line or page", kMove, GlyphToFirst);
  AddBar(out, {342, 367}, "one line or page up", kMove, GlyphArrowUp);
  AddBar(out, {343, 368}, "one line or page down", kMove, GlyphArrowDown);
  AddBar(out, {344, 369}, "to the last line or page", kMove, GlyphToLast);
  // This button has only a normal-size picture, so it is added with Button rather than AddBar.
  out.push_back(Button(371, kBarWn, kBarHn, "to the last line (seat dialog)", kMove, GlyphToLast));
  AddBar(out, {329, 354}, "menu root; current seat page", kTool, GlyphHome);
  AddBar(out, {330, 355}, "modifiers", kTool, GlyphModifiers);
  AddBar(out, {331, 356}, "modifiers (disabled)", kTool, GlyphModifiers, Look::Disabled);
  AddBar(out, {334, 359}, "delete the line", kStop, GlyphTrash);
  AddBar(out, {335, 360}, "quantity; add and close seats page", kTool, GlyphQuantity);
  AddBar(out, {338, 363}, "dish by code; zoom in", kTool, GlyphMagnifier);
  AddBar(out, {345, 370}, "back one menu level", kMove, GlyphBack);
  AddBar(out, {351, 376}, "back one menu level (disabled)", kMove, GlyphBack, Look::Disabled);
  AddBar(out, {347, 372}, "menu page back", kMove, GlyphTriangleLeft);
  AddBar(out, {349, 374}, "menu page back (disabled)", kMove, GlyphTriangleLeft, Look::Disabled);
  AddBar(out, {348, 373}, "menu page forward", kMove, GlyphTriangleRight);
  AddBar(out, {350, 375}, "menu page forward (disabled)", kMove, GlyphTriangleRight, Look::Disabled);
  AddBar(out, {379, 382}, "seats", kTool, GlyphPerson);
  AddBar(out, {2032, 2031}, "allocation of seats page", kTool, GlyphSeatList);
  // This is a single 20 x 20 picture with no pair.
  out.push_back(Button(392, 20, 20, "remove a course separator", kStop, GlyphRemoveCourse));
}

void AddSeatDialog(std::vector<Art>& out) {
  // Skin buttons: pressed and normal pictures, both layouts.
  out.push_back(Button(2003, kPadW, kPadH, "add a seat", kGo, GlyphPersonPlus));
  // These skin buttons have a separate identifier for each pressed and normal picture at both
  // sizes. They are added one by one instead of through AddBoth.
  out.push_back(Button(2002, kPadW, kPadH, "add a seat, pressed", kGo, GlyphPersonPlus, Look::Pressed));
  out.push_back(Button(2001, kPadWn, kPadHn, "add a seat", kGo, GlyphPersonPlus));
  out.push_back(Button(2000, kPadWn, kPadHn, "add a seat, pressed", kGo, GlyphPersonPlus, Look::Pressed));
  out.push_back(Button(2017, kPadW, kPadH, "close a seat", kStop, GlyphPersonCross));
  out.push_back(Button(2016, kPadW, kPadH, "close a seat, pressed", kStop, GlyphPersonCross, Look::Pressed));
  out.push_back(Button(2015, kPadWn, kPadHn, "close a seat", kStop, GlyphPersonCross));
  out.push_back(Button(2014, kPadWn, kPadHn, "close a seat, pressed", kStop, GlyphPersonCross, Look::Pressed));
  // Stretched to the square their owner gives them (40 or 20).
  out.push_back(Button(2010, 40, 40, "clear the field", kStop, GlyphClearField));
  out.push_back(Button(2011, 40, 40, "clear the field, pressed", kStop, GlyphClearField, Look::Pressed));
  out.push_back(Button(2012, 40, 40, "keyboard", kTool, GlyphKeyboard));
  out.push_back(Button(2013, 40, 40, "keyboard, pressed", kTool, GlyphKeyboard, Look::Pressed));
  out.push_back(Button(2020, kPadW, kPadH, "rename a seat label", kTool, GlyphPencil));
  out.push_back(Button(2019, kPadWn, kPadHn, "rename a seat label", kTool, GlyphPencil));
}

}  // namespace

// The list follows the order of these calls; the keyboard comes last.
std::vector<Art> ProgramBitmaps() {
  std::vector<Art> out;
  AddStartAndMain(out);
  AddNumberPad(out);
  AddOrderBars(out);
  AddSeatDialog(out);
  AddKeyboard(out);
  return out;
}
