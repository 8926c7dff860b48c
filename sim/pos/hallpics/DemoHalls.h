// The demo restaurant's halls as a drawing: floor, walls, windows, furniture and the tables at their places, drawn
// into a bitmap the way a POS back office would store a hall plan picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace demohalls {

struct TRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

struct TColour {
  uint8_t r = 0, g = 0, b = 0;
};

// A drawing as 8-bit red, green, blue triples, rows from the top.
struct TPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes
};

struct TDemoTable {
  int32_t ident = 0;
  std::string code;
  std::string name;
  // The table's place on the picture (its top left corner); a table not on the map has none.
  bool placed = true;
  int32_t left = 0, top = 0;
  int32_t width = 44, height = 44;
  bool round = false;
  int chairs = 4;
  int32_t useKind = 0;  // TableUseKind of the table reference; 2 takes the table off every plan
};

enum class TFloor { Tiles, Deck, Stone };

struct TDemoHall {
  int32_t ident = 0;
  std::string code;
  std::string name;
  std::string file;  // the picture's file beside the restaurant, e.g. "halls/main_hall.b64"
  int32_t width = 480, height = 360;
  TFloor floor = TFloor::Tiles;
  TColour floorColour;
  std::vector<TRect> walls;
  std::vector<TRect> windows;
  std::vector<TRect> counters;  // bar counters, service stations
  std::vector<TRect> plants;    // drawn as round pots in the rectangle
  std::vector<TRect> parasols;
  std::vector<TDemoTable> tables;
};

// The three halls of the demo restaurant: the main hall, the terrace and the bar.
std::vector<TDemoHall> DemoHalls();

// The hall's picture.
TPicture DrawHall(const TDemoHall& hall);
// The picture as a 24-bit bottom-up bitmap file at 72 dots per inch, as a back office stores it.
std::vector<uint8_t> BitmapFile(const TPicture& picture);
inline std::vector<uint8_t> HallBitmap(const TDemoHall& hall) { return BitmapFile(DrawHall(hall)); }
// The POS server's form of a picture: the bitmap file LZW-packed and written as Base64 in one line.
std::string PictureText(const std::vector<uint8_t>& bitmap);

// The HallPlans section of the demo restaurant's data file for these halls, and the Item lines of their tables
// for its Tables section.
std::string HallPlansSection(const std::vector<TDemoHall>& halls);
std::string TableItems(const std::vector<TDemoHall>& halls);

}  // namespace demohalls
