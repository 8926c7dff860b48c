// The list view in report view: row and header geometry, rows per page, top index and scrolling, ensure-visible,
// owner-drawn fixed rows measured by the parent, custom drawing, selection and its notifications.
#include <gtest/gtest.h>

#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace {

// Control id given to every list through ControlId.
constexpr int kListId = 501;

// What the parent procedure records from the list; SetUp resets it before each test.
struct ParentLog {
  int measuredHeight = 0;  // 0: leave the list's own height
  std::vector<int> drawnRows;
  std::vector<DWORD> customStages;
  std::vector<std::tuple<int, int, UINT, UINT>> changes;  // code, item, old state, new state
  // Every WM_NOTIFY code in arrival order, used to check that a notification was sent at all.
  std::vector<int> codes;
};

ParentLog& Parent() {
  static ParentLog log;
  return log;
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // A zero height leaves the struct untouched, so the list keeps the row height it proposed.
      if (Parent().measuredHeight) mis->itemHeight = UINT(Parent().measuredHeight);
      return 1;
    }
    case WM_DRAWITEM:
      Parent().drawnRows.push_back(int(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID));
      return 1;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      Parent().codes.push_back(hdr->code);
      // The stage is logged and CDRF_DODEFAULT lets the list draw as usual.
      if (hdr->code == NM_CUSTOMDRAW) {
        Parent().customStages.push_back(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)->nmcd.dwDrawStage);
        return CDRF_DODEFAULT;
      }
      // Both codes are seen but only LVN_ITEMCHANGED is recorded; LVN_ITEMCHANGING also returns 0.
      if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_ITEMCHANGING) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
        if (hdr->code == LVN_ITEMCHANGED) Parent().changes.emplace_back(hdr->code, nm->iItem, nm->uOldState, nm->uNewState);
      }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is a static shared by all tests, so it is reset here.
    Parent() = ParentLog{};
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"ListParent";
    wc.hbrBackground = SysColorClassBrush(COLOR_WINDOW);
    RegisterClass(wc);
    // The 480x640 parent leaves room for the 300-wide list placed at (10,10).
    parent = CreateWindow(u"ListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (font) DeleteObject(font);
  }

  // Builds a 300-wide list at (10,10) with a 16-pixel Arial font and columns of 100 and 50, then
  // rows "Row A", "Row B" and on, each with lParam 1000 plus its index.
  HWND MakeList(DWORD style, int rows, int height = 300) {
    HWND list = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 300, height,
                               parent, ControlId(kListId), nullptr, nullptr);
    // The font handle is deleted in TearDown.
    font = CreateArialFont(-16, FW_NORMAL);
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    AddColumn(list, 0, u"Name", 100);
    AddColumn(list, 1, u"Sum", 50);
    for (int i = 0; i < rows; ++i) {
      // Letters wrap after 26 rows: row 26 is named "Row A" again.
      std::u16string text = u"Row " + std::u16string(1, char16_t(u'A' + i % 26));
      LVITEM item;
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = text.data();
      item.lParam = 1000 + i;
      SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Pumping lets the list finish its layout before tests read geometry.
    driver.Pump();
    return list;
  }

  static void AddColumn(HWND list, int index, const char16_t* text, int width) {
    LVCOLUMN c;
    // A negative width leaves out LVCF_WIDTH, so the column is inserted with no width.
    c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
    c.pszText = const_cast<LPWSTR>(text);
    c.cx = width;
    SendMessage(list, LVM_INSERTCOLUMN, WPARAM(index), reinterpret_cast<LPARAM>(&c));
  }

  static RECT ItemRect(HWND list, int index, int code = LVIR_BOUNDS) {
    RECT r;
    // LVM_GETITEMRECT takes the kind of rectangle from left before filling the struct.
    r.left = code;
    SendMessage(list, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }

  static int HeaderHeight(HWND list) {
    RECT r;
    // LVM_GETHEADER answers the header control's handle; its client height is the height of the
    // header band.
    GetClientRect(reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)), &r);
    return r.Height();
  }

  test::Driver driver;
  HWND parent = nullptr;
  HFONT font = nullptr;
};

TEST_F(ListViewTest, RowsStartBelowTheHeaderAndCountPerPageIsWholeRows) {
  HWND list = MakeList(LVS_REPORT | LVS_SINGLESEL, 30);
  int header = HeaderHeight(list);
  EXPECT_GT(header, 16);
  RECT first = ItemRect(list, 0);
  EXPECT_EQ(first.top, header);
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.right, 150);  // the sum of the column widths
  int rowHeight = first.Height();
  RECT client;
  GetClientRect(list, &client);
  // Only whole rows count: with a client height of 298, a 20-pixel header and 18-pixel rows,
  // (298-20)/18 gives 15.
  EXPECT_EQ(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), (client.Height() - header) / rowHeight);
  RECT third = ItemRect(list, 2);
  EXPECT_EQ(third.top, header + 2 * rowHeight);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);  // 30 rows do not fit: the scroll bar shows
  // The client width loses 2 for the border and the width of the vertical bar.
  EXPECT_EQ(client.Width(), 300 - 2 - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ListViewTest, SubItemAndHeaderRectanglesFollowTheColumns) {
  HWND list = MakeList(LVS_REPORT, 5);
  RECT sub;
  // For LVM_GETSUBITEMRECT, top carries the subitem index (1 is the second column) and left the
  // rectangle kind, while wParam 1 names the row.
  sub.top = 1;
  sub.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(sub.left, 100);
  EXPECT_EQ(sub.right, 150);
  EXPECT_EQ(sub.top, ItemRect(list, 1).top);
  HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  RECT h;
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&h));
  EXPECT_EQ(h.left, 100);
  EXPECT_EQ(h.right, 150);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);
}

TEST_F(ListViewTest, ColumnInsertedWithoutAWidthHasNone) {
  HWND list = MakeList(LVS_REPORT, 0);
  // Width -1: column 2 gets width 0 but keeps its text.
  AddColumn(list, 2, u"Seat", -1);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 2, 0), 0);
  LVCOLUMN c;
  char16_t text[16];
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = text;
  // Buffer size in characters for the returned column text.
  c.cchTextMax = 16;
  ASSERT_TRUE(SendMessage(list, LVM_GETCOLUMN, 2, reinterpret_cast<LPARAM>(&c)));
  EXPECT_EQ(std::u16string(text), u"Seat");
}

TEST_F(ListViewTest, EnsureVisibleAndScrollingMoveTheTopIndex) {
  HWND list = MakeList(LVS_REPORT, 30);
  int perPage = int(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  SendMessage(list, LVM_ENSUREVISIBLE, 20, 0);
  // Ensuring row 20 scrolls just enough to make it the last whole row: with perPage 15 the top
  // becomes 6, and row 20's bottom is the header plus 15 rows.
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 20 - perPage + 1);
  EXPECT_EQ(ItemRect(list, 20).bottom, HeaderHeight(list) + perPage * ItemRect(list, 0).Height());
  // One line up lowers the top index by 1, and the vertical scroll position follows the top index.
  SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 20 - perPage);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 20 - perPage);
  SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
  // SB_BOTTOM shows the last page, so the top is 30 - perPage.
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 30 - perPage);
  // Ensuring a row above the view scrolls it to the top, not one page up.
  SendMessage(list, LVM_ENSUREVISIBLE, 2, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 2);
  SendMessage(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(ItemRect(list, 0).top, HeaderHeight(list));
}

TEST_F(ListViewTest, HorizontalScrollingMovesTheRowsByStepsAndStopsAtBothEnds) {
  HWND list = MakeList(LVS_REPORT, 3);
  // The third column widens every row to 100 + 50 + 1000 = 1150 pixels.
  AddColumn(list, 2, u"Note", 1000);  // the rows 1150 wide
  driver.Pump();
  RECT client;
  GetClientRect(list, &client);
  const int page = client.Width();
  // Largest horizontal offset: rows scroll until their right edge meets the client's right edge.
  const int far = 1150 - page;
  // Each step holds a request and row 0's expected left edge, which is minus the offset. Lines
  // move 8 pixels and pages one client width, and the offset is clamped to 0..far: SB_LINELEFT at
  // 0 stays 0, SB_PAGERIGHT at far stays far, the thumb at 30 gives -30, and a page left from 30
  // stops at 0.
  const struct {
    WPARAM request;
    int left;
  } steps[] = {
      {SB_LINELEFT, 0},       {SB_LINERIGHT, -8},   {SB_PAGERIGHT, -8 - page},
      {SB_RIGHT, -far},       {SB_PAGERIGHT, -far}, {SB_LINELEFT, 8 - far},
      {MAKEWPARAM(SB_THUMBPOSITION, 30), -30},      {SB_PAGELEFT, 0},
      {SB_RIGHT, -far},       {SB_LEFT, 0},
  };
  for (const auto& step : steps) {
    SendMessage(list, WM_HSCROLL, step.request, 0);
    // Printing the request shows which step failed.
    EXPECT_EQ(ItemRect(list, 0).left, step.left) << "after request " << step.request;
  }
}

TEST_F(ListViewTest, TappingTheScrollBarArrowScrollsOneLine) {
  HWND list = MakeList(LVS_REPORT, 30);
  RECT window;
  GetWindowRect(list, &window);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The columns span 150 of the 300 pixels, so no horizontal bar takes the corner; half a bar
  // width in from the bottom and right edges is the down arrow.
  driver.Tap(window.right - 1 - bar / 2, window.bottom - 1 - bar / 2);  // the down arrow
  EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 1);
}

TEST_F(ListViewTest, OwnerDrawnRowsTakeTheParentsHeightAndAreDrawnByIt) {
  // Set before the list is created so the WM_MEASUREITEM sent while MakeList runs sees it.
  Parent().measuredHeight = 30;
  HWND list = MakeList(LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 20);
  EXPECT_EQ(ItemRect(list, 0).Height(), 30);
  EXPECT_EQ(ItemRect(list, 0).top, 0);  // no column header
  int perPage = int(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  // The 300-pixel height minus 2 for the border, divided by 30, gives 9 whole rows.
  EXPECT_EQ(perPage, (300 - 2) / 30);
  Parent().drawnRows.clear();
  Parent().customStages.clear();
  // Forces a full repaint so drawnRows lists every visible row.
  InvalidateRect(list, nullptr, 1);
  driver.Pump();
  std::vector<int> expected;
  // 298/30 is about 9.9, so rows 0 to 8 show whole and row 9 in part: ten rows are drawn.
  for (int i = 0; i < perPage + 1 && i < 20; ++i) expected.push_back(i);  // the partly shown row too
  EXPECT_EQ(Parent().drawnRows, expected);
  ASSERT_FALSE(Parent().customStages.empty());
  // Custom draw opens with the pre-paint stage even for owner-drawn rows.
  EXPECT_EQ(Parent().customStages.front(), CDDS_PREPAINT);
}

TEST_F(ListViewTest, TapSelectsOneRowAndTellsTheParentWhatChanged) {
  HWND list = MakeList(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 10);
  RECT row2 = ItemRect(list, 2);
  // Point in the list's client coordinates, 2 pixels below the top of row 2.
  driver.Tap(list, 20, row2.top + 2);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);
  // Drops the changes from the first tap so only the move from row 2 to row 3 is checked.
  Parent().changes.clear();
  RECT row3 = ItemRect(list, 3);
  driver.Tap(list, 20, row3.top + 2);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 3);
  // The old row lets go of its selection (and focus) before the new row takes them.
  ASSERT_GE(Parent().changes.size(), 2u);
  EXPECT_EQ(std::get<1>(Parent().changes.front()), 2);
  EXPECT_EQ(std::get<3>(Parent().changes.front()) & LVIS_SELECTED, 0u);
  EXPECT_EQ(std::get<1>(Parent().changes.back()), 3);
  EXPECT_EQ(std::get<3>(Parent().changes.back()), LVIS_SELECTED | LVIS_FOCUSED);
  // A tap also sends NM_CLICK.
  EXPECT_NE(std::find(Parent().codes.begin(), Parent().codes.end(), NM_CLICK), Parent().codes.end());
}

TEST_F(ListViewTest, ItemsKeepTheirDataAndStateAndGoAllAtOnce) {
  HWND list = MakeList(LVS_REPORT, 4);
  LVITEM item;
  item.mask = LVIF_PARAM | LVIF_TEXT;
  // Row 3 was inserted as "Row D" with lParam 1003.
  item.iItem = 3;
  char16_t text[32];
  item.pszText = text;
  item.cchTextMax = 32;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 1003);
  EXPECT_EQ(std::u16string(text), u"Row D");
  LVITEM state;
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LRESULT(LVIS_SELECTED));
  state.state = 0;
  // Item -1 applies the state to every row, clearing all selections.
  SendMessage(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_NE(std::find(Parent().codes.begin(), Parent().codes.end(), LVN_DELETEALLITEMS), Parent().codes.end());
  // With no rows left, the vertical bar goes away.
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListViewTest, HitTestFindsTheRowUnderAPoint) {
  HWND list = MakeList(LVS_REPORT, 3);
  LVHITTESTINFO info;
  info.pt = POINT{10, ItemRect(list, 1).top + 1};
  EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
  // A point 5 pixels below the last row hits no row, so the answer is -1.
  info.pt = POINT{10, ItemRect(list, 2).bottom + 5};
  EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), -1);
}

}  // namespace
