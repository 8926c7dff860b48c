// Pictures of the order screen's menu grid and order list in both layouts and both colour depths, written to the
// build folder's screens/ to be looked at; each also checks what a picture shows.
#include <gtest/gtest.h>

#include "client/PinnedColours.h"
#include "OrderScreenHost.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderColours.h"
#include "client/core/ClientSettings.h"
#include "client/core/TableList.h"

using namespace c2test;
using namespace gui;

namespace {

std::vector<Dish> Dishes() {
  return {{10, "Cold starters", 'T'},
          {20, "Soups", 'T'},
          {30, "Grilled salmon with lemon butter", 'F', 0, 0, "101"},
          {40, "Schnitzelburger", 'F', 0, 0, "102"},
          {50, "Business lunch", 'L', 0, 900, "103", 1290, 1, true},
          {60, "Pork chop with fries", 'F', 0, 910, "10456"},
          {70, "Tea", 'F', 0, 0, "7"},
          {80, "Coca-Cola 0.5", 'F', 0, 0, "8", 180, 0},
          {90, "Mineral water still", 'F', 0, 0, "9"},
          {11, "Herring", 'F', 10},
          {21, "Borscht", 'F', 20}};
}
std::vector<Modifier> Modifiers() {
  return {{600, 0, "Salad of the day"}, {601, 600, "Green salad"}, {610, 0, "Main course"}, {611, 610, "Chicken"},
          {620, 0, "Drink"}, {621, 620, "Juice"}, {630, 0, "Sauces"}, {631, 630, "Pepper sauce"}};
}
std::vector<Scheme> Schemes() {
  return {{900, {{600, 1, 1}, {610, 1, 2}, {620, 0, 3}, {630, 0, 0}}}, {910, {{630, 0, 2}}}};
}

std::vector<COrderItem> SampleOrder() {
  COrderItem bread = Line(kItemDish, 30, u"Grilled salmon with lemon butter", 2000);
  bread.sent = 1;
  COrderItem lunch = Line(kItemDish, 50, u"Business lunch", 1000);
  lunch.combo = 1;
  return {bread,
          Line(kItemDish, 40, u"Schnitzelburger", 1500),
          Line(kItemModifier, 631, u"   Pepper sauce"),
          Line(kItemSeparator, 7, u"Main course", 0),
          lunch,
          Line(kItemModifier, 601, u"   Green salad"),
          Line(kItemDish, 80, u"Coca-Cola 0.5", 3000)};
}

class OrderScreenPictures : public testing::TestWithParam<Screen> {};

TEST_P(OrderScreenPictures, ShowTheGridAndTheListReadably) {
  OrderScreen screen(GetParam());
  MenuSession menu(Dishes(), Modifiers(), Schemes());
  const bool hr = screen.screen.width == 480;
  const TOrdFclSettings& f = hr ? g_Settings.ORDFCL : g_Settings.ORDFCLNR;

  CTableOrder& order = menu.Order();
  order.lines = SampleOrder();
  order.firstUnsent = 1;
  order.RecalcSums();
  order.SetCurrentItem(1);

  FakeOrderDialog dialog;
  CFRQCheckListCtrl list(screen.parent, 501, 0, f.T, screen.screen.width + Hr(20), f.H);
  HFONT font = SetControlFont(list.hwnd, f.LFSZ, FW_NORMAL);
  int column = 0;
  for (int width : {f.CW0, f.CW1, f.CW2, f.CW3}) {
    ListViewInsertColumn(list.hwnd, column++, u"", width, LVCFMT_LEFT, -1, -1, -1);
  }
  list.owner = &dialog;
  list.SetTableOrder(0);

  dialog.panel.Layout(2000, 0);
  dialog.panel.Fill(0, kLevelFolder);
  screen.panel = &dialog.panel;
  screen.Screenshot(screen.parent, "order_screen_root");

  // The list's rows: the sent line in the sent colour, the current line white on black.
  RECT sentRow;
  sentRow.left = LVIR_BOUNDS;
  SendMessage(list.hwnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&sentRow));
  EXPECT_EQ(screen.driver.Pixel(list.hwnd, f.CW0 + f.CW1 + f.CW2 - 2, sentRow.top + 1),
            pinned::OrderListSentRow(screen.screen.bitsPerPixel));

  // A folder cell carries its mark in its top-right corner, in the text colour.
  const CMenuCell& folder = dialog.panel.cells[0];
  const int m = hr ? 5 : 2;
  EXPECT_EQ(screen.driver.Pixel(screen.parent, folder.left + folder.width - m - (hr ? 5 : 3), folder.top + m + 1),
            pinned::kBlack);

  // The lunch's groups with their limits and counts.
  order.SetCurrentItem(4);
  dialog.panel.PushLevel(kLevelSchemeGroups, 50, 0, 0);
  dialog.panel.Fill(900, kLevelSchemeGroups);
  screen.Screenshot(screen.parent, "order_screen_groups");
  const CMenuCell& salad = dialog.panel.cells[0];
  EXPECT_EQ(salad.chosen, 1);
  // The minimum's red box in the bottom-left corner.
  EXPECT_EQ(screen.driver.Pixel(screen.parent, salad.left + 2, salad.top + salad.height - 2), pinned::kRed);

  screen.panel = nullptr;
  DestroyWindow(list.hwnd);
  DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Layouts, OrderScreenPictures, testing::Values(kHighRes32, kHighRes16, kNormal32, kNormal16),
                         [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
