// The menu grid's size from the settings, and how far its levels page.
#include <gtest/gtest.h>

#include "client/controls/MenuGrid.h"
#include "client/core/ClientSettings.h"
#include "TestNames.h"

namespace {

struct GridCase {
  const char* name;
  int screenWidth;
  int screenHeight;
  bool highRes;
  bool fullHeight;
  TOrdMBtnSettings button;
  TOrdMsBtSettings small;
  TOrdFclSettings list;
  int columns;
  int rows;
  int top;
};

const CClientSettings kDefaults;

GridCase HighRes(const char* name, bool fullHeight, int columns, int rows, int top) {
  return {name, 480, 640, true, fullHeight, kDefaults.ORDMBTN, kDefaults.ORDMSBT, kDefaults.ORDFCL, columns, rows, top};
}

GridCase Normal(const char* name, bool fullHeight, int columns, int rows, int top) {
  return {name,          240, 320, false, fullHeight, kDefaults.ORDMBTNNR, kDefaults.ORDMSBTNR, kDefaults.ORDFCLNR,
          columns, rows, top};
}

GridCase With(GridCase c, const char* name, void (*change)(GridCase&)) {
  c.name = name;
  change(c);
  return c;
}

class MenuGridLayout : public testing::TestWithParam<GridCase> {};

TEST_P(MenuGridLayout, FitsTheCellsTheSettingsAllow) {
  const GridCase& c = GetParam();
  const CMenuGridGeometry g =
      MenuGridGeometry(c.screenWidth, c.screenHeight, c.button, c.small, c.list, c.highRes, c.fullHeight);
  EXPECT_EQ(g.columns, c.columns);
  EXPECT_EQ(g.rows, c.rows);
  EXPECT_EQ(g.top, c.top);
  EXPECT_EQ(g.panel.left, 0);
  EXPECT_EQ(g.panel.right, c.screenWidth);
  EXPECT_EQ(g.panel.bottom, c.top + c.rows * (c.button.H + c.button.DY));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGridLayout,
    testing::Values(
        // The defaults give 3 x 4 in both layouts, below the list and its edit row.
        HighRes("HighResDefaults", false, 3, 4, 40 + 256 + 40), Normal("NormalDefaults", false, 3, 4, 20 + 125 + 20),
        // Full height starts at the list's top: 10 rows in high resolution, 8 in the normal layout.
        HighRes("HighResFullHeight", true, 3, 10, 40), Normal("NormalFullHeight", true, 3, 8, 20),
        // Without the small-button row the grid reaches lower.
        With(Normal("NoSmallButtons", false, 3, 4, 165), "NoSmallButtons",
             [](GridCase& c) { c.small.USE = 0; c.rows = (320 - 1 - 165) / 33; }),
        // More than 10 columns, and a screen narrower than the gap, fall back to one column.
        With(HighRes("ManyColumns", false, 1, 4, 336), "ManyColumns", [](GridCase& c) { c.button.W = 30; }),
        With(HighRes("GapWiderThanScreen", false, 1, 4, 336), "GapWiderThanScreen",
             [](GridCase& c) { c.button.DX = 500; c.button.W = 10; }),
        // A list taller than the screen leaves no room: no rows rather than a negative count.
        With(HighRes("TallList", false, 3, 0, 40 + 600 + 40), "TallList", [](GridCase& c) { c.list.H = 600; }),
        // Sizes of 0 from the settings make no cells and divide by nothing.
        With(HighRes("ZeroWidth", false, 0, 4, 336), "ZeroWidth", [](GridCase& c) { c.button.W = 0; c.button.DX = 0; }),
        With(HighRes("ZeroHeight", false, 3, 0, 336), "ZeroHeight",
             [](GridCase& c) { c.button.H = 0; c.button.DY = 0; })),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

struct PagingCase {
  int items;
  int columns;
  int rows;
  int lastFirstRow;
};

void PrintTo(const PagingCase& c, std::ostream* os) {
  *os << c.items << " entries in " << c.columns << 'x' << c.rows;
}

class MenuPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(MenuPaging, PagesAsFarAsTheEntriesNeed) {
  const PagingCase& c = GetParam();
  EXPECT_EQ(LastFirstRow(c.items, c.columns, c.rows), c.lastFirstRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuPaging,
                         testing::Values(PagingCase{13, 3, 4, 1},   // 5 rows of entries, 4 shown
                                         PagingCase{12, 3, 4, 0},   // a full grid has no further page
                                         PagingCase{11, 3, 4, 0}, PagingCase{9, 3, 4, 0},
                                         PagingCase{30, 3, 4, 6},   // the last page shows rows 6 to 9, all full
                                         PagingCase{31, 3, 4, 7}, PagingCase{0, 3, 4, 0},
                                         PagingCase{5, 0, 4, 0}),  // no columns: nothing to page
                         testnames::ByPrint{});

}  // namespace
