// Every bitmap resource of the client with its size and painter, and the dish pictures of the picture library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"

struct Art {
  unsigned id = 0;
  int width = 0;
  int height = 0;
  std::string role;  // what the picture is for, for the contact sheet and the table in README
  std::function<void(Canvas&)> paint;
};

// The program's resources (<id>.bmp).
std::vector<Art> ProgramBitmaps();
// The picture library's bitmaps (<picture number + 100>.bmp) with the dishes of the demo restaurant they show.
std::vector<Art> DishPictures();
