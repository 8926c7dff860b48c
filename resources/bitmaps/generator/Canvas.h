// Drawing surfaces of the bitmap generator: a Cairo image per picture, the shapes every picture shares (faces of
// buttons, keys, text glyphs) and the writer of the 8-bit bitmap files the client loads.
#pragma once

#include <cairo.h>

#include <string>

inline constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Hex(unsigned rgb);

// One picture being drawn; the surface is RGB (no alpha) and starts filled with the background.
class Canvas {
 public:
  Canvas(int width, int height, Colour background);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Writes the picture as an 8-bit (up to 256 colours, the most frequent kept) bottom-up bitmap file.
  bool WriteBmp(const std::string& path) const;

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void SetColour(cairo_t* cr, Colour c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
// A text centred on (cx, cy) at a pixel height, bold sans-serif; shrinks to fit maxWidth when given.
void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double height, Colour colour,
                 double maxWidth = 0);
