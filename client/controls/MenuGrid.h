// Geometry of the order dialog's menu grid: how many cells of the menu button size fit below the order list, and
// how far a level of many entries pages.
#pragma once

#include "platform/gui/Types.h"

struct TOrdMBtnSettings;
struct TOrdMsBtSettings;
struct TOrdFclSettings;

// The grid a layout gives: columns and rows of cells of the menu button size, and the panel's rectangle.
struct CMenuGridGeometry {
  int columns = 0;
  int rows = 0;
  int top = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  int dx = 0;
  int dy = 0;
  gui::RECT panel;
};
// The grid below the order list (or from the list's top in full height) on a screen of this size. Settings that
// leave no room, or give cells of no size, make a grid without cells.
CMenuGridGeometry MenuGridGeometry(int screenWidth, int screenHeight, const TOrdMBtnSettings& button,
                                   const TOrdMsBtSettings& smallButtons, const TOrdFclSettings& list,
                                   bool highRes, bool fullHeight);

// The last first row a level may be paged to: its items fill whole rows, as many as they need; 0 when they fit the
// grid.
int LastFirstRow(int itemCount, int columns, int rows);
