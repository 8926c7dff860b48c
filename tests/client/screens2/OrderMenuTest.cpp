// The order dialog's menu grid as a waiter uses it: a folder of more than a page paged with the bar's buttons and
// with F6/F7 in the enlarged-menu mode, a dish of a later page added; a dish entered by a code that a folder shares;
// a dish's groups shown again after a group of them, when the dish's number is another scheme's number; a group
// with hidden modifiers paged to its last modifier; and a line already on the server that never moves.
#include "OrderDialogHost.h"

namespace {

using namespace orderhost;

class OrderMenu : public OrderDialogHost {
 protected:
  int FirstShown() const {
    const std::vector<int> shown = Shown();
    return shown.empty() ? 0 : shown.front();
  }
  int LastShown() const {
    const std::vector<int> shown = Shown();
    return shown.empty() ? 0 : shown.back();
  }
  bool Enabled(gui::UINT id) const {
    const CMenuButtonPanel& bar = m_dialog->SecondBar();
    return bar.cells[std::size_t(bar.IndexOfId(int(id)))].enabled != 0;
  }
  // The grid shows the folder's dishes from its first row on, the bar's page buttons say where paging can go.
  std::function<void()> ExpectPageAt(int firstRow) {
    return [this, firstRow] {
      const COrderMenuPanel& panel = m_dialog->Panel();
      EXPECT_EQ(panel.firstRow, firstRow);
      EXPECT_EQ(FirstShown(), kFirstMeat + panel.columns * firstRow);
      EXPECT_EQ(Enabled(COrderDlg::kPageBack), firstRow != 0);
      EXPECT_EQ(Enabled(COrderDlg::kPageForward), firstRow < panel.lastFirstRow);
    };
  }
};

TEST_P(OrderMenu, AFolderOfMorePagesIsPagedWithTheButtonsAndWithF6AndF7) {
  int secondPageFirst = 0;
  int fullSecondPageLast = 0;
  Run({Tap(kMeat), ExpectPageAt(0), Key(gui::VK_F7),  // F7 pages nothing in the normal mode
       ExpectPageAt(0), Button(COrderDlg::kPageForward),
       Check([&] {
         const COrderMenuPanel& panel = m_dialog->Panel();
         ASSERT_GT(panel.lastFirstRow, panel.rows);
         secondPageFirst = kFirstMeat + panel.columns * panel.rows;
         EXPECT_EQ(FirstShown(), secondPageFirst);
       }),
       Shot("order-menu-page2"), Button(COrderDlg::kPageBack), ExpectPageAt(0),
       Button(COrderDlg::kPageForward), Tap(kFirstMeat + 13),  // a dish of the second page
       Key(kKeyK1),                                            // the enlarged menu
       Check([&] {
         EXPECT_EQ(m_dialog->DisplayMode(), 2);
         ExpectPageAt(0)();  // laid out again from the top
       }),
       Key(gui::VK_F7),
       Check([&] {
         const COrderMenuPanel& panel = m_dialog->Panel();
         ASSERT_GT(panel.firstRow, 0);
         ExpectPageAt(panel.firstRow)();
         fullSecondPageLast = LastShown();
       }),
       Shot("order-menu-page2-enlarged"), Key(gui::VK_F6), ExpectPageAt(0), Key(gui::VK_F7),
       Check([&] { EXPECT_EQ(LastShown(), fullSecondPageLast); }), Tap(kFirstMeat + kMeatDishes - 1)});
  EXPECT_GT(secondPageFirst, kFirstMeat);
  EXPECT_EQ(Lines(), (std::vector<int>{kFirstMeat + 13, kFirstMeat + kMeatDishes - 1}));
  EXPECT_TRUE(Boxes().empty());
}

// A folder whose dishes fill the grid exactly, hidden ones not counted, has no further page: the page-forward
// button is off and does nothing, in the normal and in the enlarged menu; one dish more lights it.
TEST_P(OrderMenu, AFolderThatFitsOnePageHasNoPageForward) {
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(extra ? "one dish more than the grid" : "a grid full");
    Run({Check([&] {
           const COrderMenuPanel& panel = m_dialog->Panel();
           const int shown = panel.columns * panel.rows + extra;
           for (int i = 0; i < kMeatDishes; ++i) Menu().FindItem(kFirstMeat + i)->unavailable = i >= shown;
         }),
         Tap(kMeat), Check([&] {
           EXPECT_EQ(Enabled(COrderDlg::kPageForward), extra != 0);
           EXPECT_EQ(LastShown(), kFirstMeat + m_dialog->Panel().columns * m_dialog->Panel().rows - 1);
         }),
         Shot(extra ? "order-menu-more-than-a-page" : "order-menu-one-page"), Button(COrderDlg::kPageForward),
         Check([&] { EXPECT_EQ(m_dialog->Panel().firstRow, extra ? 1 : 0); }), Button(COrderDlg::kPageBack),
         Key(kKeyK1), Check([&] {
           // The enlarged grid has more rows than the dishes fill.
           EXPECT_FALSE(Enabled(COrderDlg::kPageForward));
         })});
  }
  for (int i = 0; i < kMeatDishes; ++i) Menu().FindItem(kFirstMeat + i)->unavailable = 0;
}

// A modifier's own group takes no more sub-modifiers than its maximum: one more is refused with a message in the
// language's words.
TEST_P(OrderMenu, ASubModifierPastItsGroupsMaximumIsRefused) {
  Menu().FindModifier(kRare)->scheme = 50;  // Sauces, at most one
  Run({Tap(kGrill), Tap(kSteak), Tap(kCooking), Tap(kRare), TapRow(1), Tap(kSauces), Tap(kPepper), Tap(kSauces),
       Tap(kPepper),
       Check([&] { EXPECT_TRUE(m_driver.Answer(gui::IDOK)) << "the refusal is told"; })});
  Menu().FindModifier(kRare)->scheme = 0;
  EXPECT_EQ(Lines(), (std::vector<int>{kSteak, kRare, kPepper}));
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"No more modifiers can be chosen in this group."});
}

// The quick bar shows the menu root's folders, each name fitted to its small cell (looked at in the screenshot); a tap
// on a cell opens its folder.
TEST_P(OrderMenu, AQuickBarCellOpensItsFolder) {
  std::vector<int> quick;
  Run({Shot("order-quick-bar"), Check([&] {
         for (const CMenuCell& cell : m_dialog->QuickBar().cells)
           if (cell.visible && cell.MenuItem()) quick.push_back(cell.MenuItem()->ident);
       }),
       [this] {
         for (const CMenuCell& cell : m_dialog->QuickBar().cells)
           if (cell.visible && cell.MenuItem() && cell.MenuItem()->ident == kSoups)
             m_driver.Tap(m_dialog->hwnd, cell.left + cell.width / 2, cell.top + cell.height / 2);
       },
       Check([&] { EXPECT_EQ(Shown(), std::vector<int>{kTomatoSoup}); })});
  EXPECT_EQ(quick, (std::vector<int>{kMeat, kSoups, kGrill}));
}

// The order list's column titles read whole: at 240 x 320 "Code" and "Quant." are wider than their columns in the
// header's usual font, which then takes a smaller one; each title fits its column within the header's margins.
TEST_P(OrderMenu, TheListsColumnTitlesFitTheirColumns) {
  Run({Shot("order-list-header"), Check([&] {
         gui::HWND list = gui::GetDlgItem(m_dialog->hwnd, int(COrderDlg::kListId));
         gui::HWND header = gui::HWND(gui::SendMessage(list, gui::LVM_GETHEADER, 0, 0));
         ASSERT_NE(header, nullptr);
         gui::HFONT font = gui::HFONT(gui::SendMessage(header, gui::WM_GETFONT, 0, 0));
         ASSERT_NE(font, nullptr);
         gui::HDC hdc = gui::GetDC(header);
         gui::HGDIOBJ old = gui::SelectObject(hdc, font);
         const int texts[4] = {103, 104, 105, 107};
         for (int c = 0; c < 4; ++c) {
           const std::u16string title(GetString(texts[c]));
           gui::SIZE size;
           gui::GetTextExtentPoint32(hdc, title.c_str(), int(title.size()), &size);
           const int width = int(gui::SendMessage(list, gui::LVM_GETCOLUMNWIDTH, gui::WPARAM(c), 0));
           EXPECT_LE(size.cx, width - 12) << gui::WideToUtf8(title);
         }
         gui::SelectObject(hdc, old);
         gui::ReleaseDC(header, hdc);
       })});
}

TEST_P(OrderMenu, ADishIsEnteredByItsCodeEvenWhenAFolderHasTheSameCode) {
  struct Case {
    std::u16string code;
    int added;  // 0: refused with "The dish with such code was not found."
  };
  const Case cases[] = {{u"11", kTomatoSoup}, {u"139", kFirstMeat + 39}, {u"3", 0}, {u"999", 0}};
  std::vector<std::function<void()>> steps;
  std::vector<int> expected;
  for (const Case& c : cases) {
    steps.push_back(Button(COrderDlg::kDishByCode));
    steps.push_back(OnPad(c.code));
    if (c.added) {
      expected.push_back(c.added);
    } else {
      steps.push_back(Answer(gui::IDOK));
    }
  }
  Run(steps);
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>(2, u"The dish with such code was not found.")));
}

// Scheme 50 holds the sauces; the steak (dish 50) has scheme 60, the cooking.
TEST_P(OrderMenu, ADishsGroupsAreItsOwnSchemesAlsoWhenItsNumberIsAnotherSchemes) {
  const std::vector<int> cooking{kCooking};
  Run({Tap(kGrill), Tap(kSteak), Check([&] { EXPECT_EQ(Shown(), cooking); }), Tap(kCooking), Tap(kRare),
       Button(COrderDlg::kMenuRoot), Tap(kBread),
       TapRow(0),  // the steak's line: its groups again
       Check([&] {
         EXPECT_EQ(m_dialog->Panel().TopLevelKind(), kLevelSchemeGroups);
         EXPECT_EQ(Shown(), cooking);
       }),
       TapRow(0),  // once more: nothing more opens
       Check([&] {
         EXPECT_EQ(m_dialog->Panel().levels.size(), 2u);
         EXPECT_EQ(Shown(), cooking);
       }),
       Tap(kCooking), Check([&] { EXPECT_EQ(Shown(), (std::vector<int>{kRare, kWellDone})); }),
       Button(COrderDlg::kBack),  // back from the group: the steak's groups, not scheme 50's
       Check([&] { EXPECT_EQ(Shown(), cooking); }), Button(COrderDlg::kPageForward),
       Check([&] { EXPECT_EQ(Shown(), cooking); })});
  EXPECT_EQ(Lines(), (std::vector<int>{kSteak, kRare, kBread}));
  EXPECT_TRUE(Boxes().empty());
}

// Toppings 1 and 2 are hidden: the grid pages through the fourteen shown, and the last of them can be chosen.
TEST_P(OrderMenu, AGroupWithHiddenModifiersPagesByTheModifiersShown) {
  std::vector<int> shown;
  for (int i = 2; i < kToppingCount; ++i) shown.push_back(kFirstTopping + i);
  const int last = kFirstTopping + kToppingCount - 1;
  Run({Tap(kGrill), Tap(kPizza), Button(COrderDlg::kModifiers), Tap(kToppings),
       Check([&] {
         const COrderMenuPanel& panel = m_dialog->Panel();
         const std::size_t page = std::size_t(panel.columns * panel.rows);
         ASSERT_LT(page, shown.size());
         EXPECT_EQ(Shown(), std::vector<int>(shown.begin(), shown.begin() + std::ptrdiff_t(page)));
       }),
       Button(COrderDlg::kPageForward),
       Check([&] {
         const COrderMenuPanel& panel = m_dialog->Panel();
         const std::size_t from = std::size_t(panel.columns * panel.firstRow);
         EXPECT_EQ(Shown(), std::vector<int>(shown.begin() + std::ptrdiff_t(from), shown.end()));
       }),
       Tap(last)});
  EXPECT_EQ(Lines(), (std::vector<int>{kPizza, last}));
}

// K3 and K4 move the current line up and down; a line on the server stays, and nothing moves past it.
TEST_P(OrderMenu, ALineOnTheServerNeverMoves) {
  struct Case {
    const char* what;
    int current;
    int key;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"a sent line does not move down", 0, kKeyK4, {kBread, kSteak, kPizza}},
      {"a sent line does not move up", 1, kKeyK3, {kBread, kSteak, kPizza}},
      {"a new line does not move above a sent one", 2, kKeyK3, {kBread, kSteak, kPizza}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTableOrder& order = *Order();
    order.lines = {DishLine(kBread, true), DishLine(kSteak, true), DishLine(kPizza)};
    order.storedLines = 2;
    order.firstUnsent = 2;
    Run({Check([&] { Order()->SetCurrentItem(c.current); }), Key(gui::UINT(c.key))});
    EXPECT_EQ(Lines(), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OrderMenu, ::testing::Values(kNormalScreen, kHighResScreen), LayoutCaseName);

}  // namespace
