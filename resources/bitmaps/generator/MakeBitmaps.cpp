// Draws the client's bitmaps: the program's resources into <out>/<id>.bmp and the dish pictures of the picture
// library into <out>/Glintpack/<id>.bmp; with a sheet argument, also one PNG showing them all to look at.
//   make_bitmaps <out folder> [sheet.png]
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Catalogue.h"

Colour DishKeyColour();

namespace {

struct Drawn {
  const Art* art;
  cairo_surface_t* image;
};

std::vector<Drawn> DrawAll(const std::vector<Art>& arts, Colour background, const std::string& folder, bool* ok) {
  std::vector<Drawn> drawn;
  for (const Art& art : arts) {
    Canvas canvas(art.width, art.height, background);
    art.paint(canvas);
    if (!canvas.WriteBmp(folder + "/" + std::to_string(art.id) + ".bmp")) {
      std::fprintf(stderr, "cannot write %u.bmp into %s\n", art.id, folder.c_str());
      *ok = false;
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, art.width, art.height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, canvas.surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    drawn.push_back({&art, copy});
  }
  return drawn;
}

// All pictures in rows on grey, each with its identifier under it.
void WriteSheet(const std::vector<Drawn>& drawn, const std::string& path) {
  const int width = 1400;
  int x = 8, y = 8, rowHeight = 0;
  std::vector<std::pair<int, int>> places;
  for (const Drawn& d : drawn) {
    const int w = d.art->width + 8;
    if (x + w > width) {
      x = 8;
      y += rowHeight + 22;
      rowHeight = 0;
    }
    places.emplace_back(x, y);
    x += std::max(w, 40);
    rowHeight = std::max(rowHeight, d.art->height);
  }
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, y + rowHeight + 30);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.55, 0.58, 0.6);
  cairo_paint(cr);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto [px, py] = places[i];
    cairo_set_source_surface(cr, drawn[i].image, px, py);
    cairo_paint(cr);
    CentredText(cr, std::to_string(drawn[i].art->id), px + drawn[i].art->width / 2.0,
                py + drawn[i].art->height + 9, 8, Colour{1, 1, 1});
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(sheet, path.c_str());
  cairo_surface_destroy(sheet);
}

// The list of pictures beside them: what each is for and its size.
void WriteIndex(const std::vector<Art>& program, const std::vector<Art>& dishes, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "# Client bitmaps\n\n"
         "Drawn by `generator/` (`cmake --build build --target bitmaps`); do not edit the pictures by hand. The program "
         "loads `<id>.bmp` from this folder as its bitmap resources; `Glintpack/` is the dish picture library, whose "
         "picture n is `<n + 100>.bmp` (the demo restaurant's dishes carry these numbers).\n\n"
         "Colours: green confirms or adds, red cancels, closes or removes, blue moves, slate opens a mode or a tool, "
         "amber is money, teal talks to the server; grey is a disabled button.\n\n"
         "| id | size | what it is |\n|---|---|---|\n";
  std::vector<const Art*> sorted;
  for (const Art& art : program) sorted.push_back(&art);
  std::sort(sorted.begin(), sorted.end(), [](const Art* a, const Art* b) { return a->id < b->id; });
  for (const Art* art : sorted) {
    out << "| " << art->id << " | " << art->width << " x " << art->height << " | " << art->role << " |\n";
  }
  out << "\n| Glintpack picture | size | dishes |\n|---|---|---|\n";
  for (const Art& art : dishes) {
    out << "| " << art.id - 100 << " (" << art.id << ".bmp) | " << art.width << " x " << art.height << " | "
        << art.role << " |\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bitmaps <out folder> [sheet.png]\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string library = out + "/Glintpack";
  std::filesystem::create_directories(library);
  bool ok = true;
  const std::vector<Art> program = ProgramBitmaps();
  const std::vector<Art> dishes = DishPictures();
  std::vector<Drawn> drawn = DrawAll(program, Colour{1, 1, 1}, out, &ok);
  std::vector<Drawn> pictures = DrawAll(dishes, DishKeyColour(), library, &ok);
  drawn.insert(drawn.end(), pictures.begin(), pictures.end());
  WriteIndex(program, dishes, out + "/README.md");
  if (argc > 2) WriteSheet(drawn, argv[2]);
  for (const Drawn& d : drawn) cairo_surface_destroy(d.image);
  std::printf("%zu program bitmaps, %zu dish pictures\n", program.size(), dishes.size());
  return ok ? 0 : 1;
}
