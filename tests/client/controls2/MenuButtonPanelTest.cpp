// The menu button panel's cells: which one a tap hits, the bounds owners invalidate, and how each style paints.
#include <gtest/gtest.h>

#include "client/PinnedColours.h"
#include "OrderScreenHost.h"
#include "client/controls/MenuCellPainter.h"
#include "client/controls/OrderColours.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace c2test;
using namespace gui;

namespace {

CMenuCell Cell(int id, int left, int top, int width, int height, bool visible = true, bool enabled = true) {
  CMenuCell c;
  c.id = id;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.visible = visible;
  c.enabled = enabled;
  return c;
}

TEST(MenuButtonPanelCells, ATapOnACommonEdgeHitsTheFirstCellAndHiddenOrDisabledCellsNone) {
  CMenuButtonPanel panel;
  panel.AddCell(Cell(1, 0, 0, 10, 10));
  panel.AddCell(Cell(2, 10, 0, 10, 10));
  panel.AddCell(Cell(3, 20, 0, 10, 10, false));
  panel.AddCell(Cell(4, 30, 0, 10, 10, true, false));
  EXPECT_EQ(panel.HitTest(10, 5), 0);
  EXPECT_EQ(panel.HitTest(11, 10), 1);
  EXPECT_EQ(panel.HitTestId(15, 5), 2);
  EXPECT_EQ(panel.HitTest(25, 5), -1);
  EXPECT_EQ(panel.HitTest(35, 5), -1);
  EXPECT_EQ(panel.HitTestId(35, 5), 0);
  panel.SetCellEnabled(4, true);
  panel.SetCellVisible(3, true);
  panel.SetCellVisible(99, false);  // no such cell: nothing happens
  EXPECT_EQ(panel.HitTestId(25, 5), 3);
  EXPECT_EQ(panel.HitTestId(35, 5), 4);
  EXPECT_EQ(panel.IndexOfId(4), 3);
  EXPECT_EQ(panel.IndexOfId(5), -1);
}

TEST(MenuButtonPanelCells, BoundsOfIdentifiersStartFrom2000And0) {
  CMenuButtonPanel panel;
  RECT r;
  panel.GetBoundsOfIdRange(1, 9, &r);
  EXPECT_EQ(r, (RECT{2000, 2000, 0, 0}));
  panel.AddCell(Cell(1, 5, 7, 10, 10));
  panel.AddCell(Cell(2, 15, 3, 10, 10, false));
  panel.AddCell(Cell(3, 40, 40, 10, 10));
  panel.GetBoundsOfIdRange(1, 2, &r);
  EXPECT_EQ(r, (RECT{5, 3, 25, 17}));
  panel.GetBounds(&r);
  EXPECT_EQ(r, (RECT{5, 3, 50, 50}));
}

// Cells painted on the high-resolution screen with a look the test gives (pictures of its own).
class MenuCellPaint : public testing::Test {
 protected:
  void SetUp() override {
    look = CMenuButtonLook::Current();
    look.pictures = [this](int number) { return number == 7 ? picture : nullptr; };
    screen.handler = [this](UINT msg, WPARAM, LPARAM, LRESULT& result) {
      if (msg != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(screen.parent, &ps);
      const CMenuCellPainter painter(hdc, look);
      for (const CMenuCell& cell : panel.cells) painter.Paint(cell);
      EndPaint(screen.parent, &ps);
      result = 0;
      return true;
    };
    // A green picture whose top-left pixel, magenta, is left out.
    HDC screenDc = GetDC(nullptr);
    picture = CreateCompatibleBitmap(screenDc, 16, 16);
    HDC memory = CreateCompatibleDC(screenDc);
    HGDIOBJ old = SelectObject(memory, picture);
    HBRUSH green = CreateSolidBrush(kGreen);
    RECT all{0, 0, 16, 16};
    FillRect(memory, &all, green);
    SetPixel(memory, 0, 0, RGB(255, 0, 255));
    SelectObject(memory, old);
    DeleteObject(green);
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    menu.Menu().FindItem(30)->bkColor = kBlue;
  }
  void TearDown() override {
    screen.handler = nullptr;
    DeleteObject(picture);
  }
  COLORREF At(int x, int y) {
    InvalidateRect(screen.parent, nullptr, 1);
    screen.driver.Pump();
    return screen.driver.Pixel(screen.parent, x, y);
  }
  CMenuCell MenuCell(int kind, void* item) {
    CMenuCell c = Cell(0, 10, 10, 155, 52);
    c.style = kStyleMenu;
    c.kind = kind;
    c.item = item;
    return c;
  }

  static constexpr COLORREF kGreen = RGB(0, 200, 0);
  static constexpr COLORREF kBlue = RGB(150, 200, 255);
  OrderScreen screen{kHighRes32};
  MenuSession menu{{{30, "Bread", 'F', 0, 0, "", 100, 1, false, 7}, {31, "Butter", 'F', 0, 0, "", 100, 1, false, 8}},
                   {{600, 0, "Sides"}, {601, 600, "Fries"}},
                   {}};
  CMenuButtonPanel panel;
  CMenuButtonLook look;
  HBITMAP picture = nullptr;
};

TEST_F(MenuCellPaint, PictureLeftAndTextRightOrTheNameOverTheWholeCell) {
  look.align = 1;
  panel.AddCell(MenuCell(kCellDish, menu.Menu().FindItem(30)));
  // The picture at the cell's left margin, as large as BW x BH, its magenta corner left out.
  EXPECT_EQ(At(10 + 5 + 16, 10 + 10 + 16), kGreen);
  EXPECT_EQ(At(10 + 5, 10 + 10), kBlue);
  // Without its picture in the library the name fills the whole cell.
  panel.cells[0].item = menu.Menu().FindItem(31);
  menu.Menu().FindItem(31)->bkColor = kBlue;
  EXPECT_EQ(At(10 + 5 + 16, 10 + 10 + 16), kBlue);
}

TEST_F(MenuCellPaint, PictureCentred) {
  look.align = 6;
  panel.AddCell(MenuCell(kCellDish, menu.Menu().FindItem(30)));
  EXPECT_EQ(At(10 + 77, 10 + 26), kGreen);
  EXPECT_EQ(At(10 + 5, 10 + 26), kBlue);
}

TEST_F(MenuCellPaint, GroupCountersShowWhatTheLimitsAsk) {
  look.align = 5;
  CModifier* group = menu.Menu().FindModifier(600);
  panel.AddCell(MenuCell(kCellSchemeGroup, group));
  CMenuCell& cell = panel.cells[0];
  const int right = cell.left + cell.width;
  const int bottom = cell.top + cell.height;
  // Minimum 0, maximum 3: the maximum alone, bottom right.
  cell.maximum = 3;
  EXPECT_EQ(At(right - 2, bottom - 2), pinned::kRed);
  EXPECT_EQ(At(cell.left + 2, bottom - 2), pinned::kWhite);
  EXPECT_EQ(At(right - 2, cell.top + 2), pinned::kWhite);
  // Minimum 1: minimum, maximum and the chosen count, even at 0.
  cell.minimum = 1;
  EXPECT_EQ(At(cell.left + 2, bottom - 2), pinned::kRed);
  EXPECT_EQ(At(right - 2, cell.top + 2), pinned::kBlack);
}

TEST_F(MenuCellPaint, BitmapTableAndFramedTextButtons) {
  auto bitmapPixel = [](UINT id, int x, int y) {
    HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), id);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const COLORREF pixel = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return pixel;
  };
  // A disabled bitmap button shows its second picture.
  CMenuCell bitmap = Cell(1, 0, 0, 126, 96, true, false);
  bitmap.style = kStyleBitmap;
  bitmap.bitmaps[0] = 311;
  bitmap.bitmaps[1] = 313;
  panel.AddCell(bitmap);
  // A hidden table button whose order the server holds: still painted, with its third picture.
  CMenuCell table = Cell(2, 200, 0, 126, 96, false);
  table.style = kStyleTable;
  table.bitmaps[0] = 311;
  table.bitmaps[1] = 313;
  table.bitmaps[2] = 315;
  menu.Order().state = 2;
  menu.Order().SetName(u"12");
  panel.AddCell(table);
  CMenuCell text = Cell(3, 0, 200, 100, 40);
  std::u16string caption = u"OK";
  std::copy(caption.begin(), caption.end(), text.text);
  panel.AddCell(text);
  look.tables = menu.session.m_pTables.get();
  for (const POINT p : {POINT{3, 3}, POINT{60, 80}, POINT{120, 90}}) {
    EXPECT_EQ(At(p.x, p.y), bitmapPixel(313, p.x, p.y));
    EXPECT_EQ(At(200 + p.x, p.y), bitmapPixel(315, p.x, p.y));
  }
  EXPECT_EQ(At(0, 200), pinned::kBlack);  // the frame, in the owner's pen
  screen.Screenshot(screen.parent, "menu_cells");
}

}  // namespace
