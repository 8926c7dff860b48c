// The menu grid's layout and paging arithmetic.
#include "client/controls/MenuGrid.h"

#include <algorithm>
#include <cstdint>

#include "client/core/ClientSettings.h"

using namespace gui;

namespace {

// The columns of a grid whose computed count is above this are laid out as one (a width below the gap computes a
// huge count); so are the rows of a full-height grid.
constexpr int kMostCells = 10;

}  // namespace

CMenuGridGeometry MenuGridGeometry(int screenWidth, int screenHeight, const TOrdMBtnSettings& button,
                                   const TOrdMsBtSettings& smallButtons, const TOrdFclSettings& list, bool highRes,
                                   bool fullHeight) {
  CMenuGridGeometry g;
  g.cellWidth = button.W;
  g.cellHeight = button.H;
  g.dx = button.DX;
  g.dy = button.DY;
  const int reserve = smallButtons.USE ? smallButtons.H : 0;
  g.top = fullHeight ? list.T : list.T + list.H + (highRes ? 40 : 20);
  // Columns divide as unsigned 32-bit numbers, as the device does: a screen narrower than the gap gives a huge
  // count, which falls back to one column.
  const uint32_t columnStep = uint32_t(button.W) + uint32_t(button.DX);
  if (columnStep != 0) {
    const uint32_t columns = (uint32_t(screenWidth) - uint32_t(button.DX)) / columnStep;
    g.columns = columns > uint32_t(kMostCells) ? 1 : int(columns);
  }
  const int rowStep = button.H + button.DY;
  if (rowStep > 0) {
    const int space = screenHeight - button.DY - g.top - reserve;
    g.rows = std::max(space, 0) / rowStep;
    if (fullHeight && g.rows > kMostCells) g.rows = 1;
  }
  g.panel = RECT{0, g.top, screenWidth, g.top + g.rows * rowStep};
  return g;
}

int LastFirstRow(int itemCount, int columns, int rows) {
  if (columns <= 0) return 0;
  // Whole rows only: a level whose entries fill the grid exactly has no further page.
  const int needed = (itemCount + columns - 1) / columns;
  return needed < rows ? 0 : needed - rows;
}
