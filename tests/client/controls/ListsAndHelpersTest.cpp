// The seat-label list as the new-order dialog uses it, the client's window classes, the shared list-view and bitmap
// helpers, and the dish picture cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/PinnedColours.h"
#include "ControlsTestSupport.h"
#include "client/controls/BitmapSkinButton.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/EditBox.h"
#include "client/controls/FRQComboBox.h"
#include "client/controls/FRQEditSeatsListCtrl.h"
#include "client/controls/Layout.h"
#include "client/controls/Palette.h"
#include "client/controls/WindowClasses.h"
#include "client/controls/ImageCache.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

// Control id of the seat-label list under test.
constexpr UINT kListId = 3010;

// Labels are the numbers 1 to count except the third, which is a name: Labels(4) gives "1", "2",
// "Anna", "4".
std::vector<std::u16string> Labels(int count) {
  std::vector<std::u16string> labels;
  for (int i = 1; i <= count; ++i) labels.push_back(i == 3 ? u"Anna" : gui::Utf8ToWide(std::to_string(i)));
  return labels;
}

// The list keeps a pointer to the fixture's labels, and labels is declared before list, so it is
// destroyed after it.
class SeatLabelListTest : public ::testing::TestWithParam<controlstest::ScreenSize> {
 protected:
  // The list spans the screen width at Hr(40) with height Hr(120); the Pump and ClearLog mean the
  // log holds only messages caused by the test.
  void SetUp() override {
    const int width = ScreenWidth();
    list = std::make_unique<CFRQEditSeatsListCtrl>(screen.parent, kListId, 0, Hr(40), width, Hr(120), 7);
    list->SetLabels(&labels);
    screen.driver.Pump();
    screen.ClearLog();
  }
  // LVM_GETITEMRECT reads which rectangle to return from the left field, so LVIR_BOUNDS must be
  // stored there before the call.
  RECT Row(int i) {
    RECT r;
    r.left = LVIR_BOUNDS;
    SendMessage(list->hwnd, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  int Top() { return int(SendMessage(list->hwnd, LVM_GETTOPINDEX, 0, 0)); }
  // The state mask limits the answer to the selected bit.
  bool IsSelected(int i) { return SendMessage(list->hwnd, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) != 0; }

  ControlScreen screen{GetParam()};
  std::vector<std::u16string> labels = Labels(12);
  std::unique_ptr<CFRQEditSeatsListCtrl> list;
};

// The tap at x = 10 in the middle of row 2 must select it and pass WM_FRQ_ITEMCHANGED to the
// parent. The pixel at x = 4 shows the system highlight on the chosen row and the pinned
// seat-label colour on row 1.
TEST_P(SeatLabelListTest, TapSelectsTheRowAndPassesTheChangeOn) {
  const RECT row = Row(2);
  screen.driver.Tap(list->hwnd, 10, (row.top + row.bottom) / 2);
  EXPECT_EQ(list->selected(), 2);
  EXPECT_TRUE(IsSelected(2));
  EXPECT_FALSE(screen.Of(WM_FRQ_ITEMCHANGED).empty());
  EXPECT_EQ(screen.driver.Pixel(list->hwnd, 4, (row.top + row.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  const RECT other = Row(1);
  EXPECT_EQ(screen.driver.Pixel(list->hwnd, 4, (other.top + other.bottom) / 2), pinned::kSeatLabelRow);
  screen.Screenshot(screen.parent, "seat_labels");
}

// Worked bounds: font 28 allows heights 50 to 84, and font 16 allows 28 to 48, because the lower
// bound uses integer division (2 * 28 * 9 / 10 = 50).
TEST_P(SeatLabelListTest, RowsAreTwoTextLinesHigh) {
  const RECT row = Row(0);
  const int font = ByLayout(28, 16);
  EXPECT_GE(row.Height(), 2 * font * 9 / 10);
  EXPECT_LE(row.Height(), 3 * font);
}

// Row 0 is tapped, then the list scrolls down three lines. The remembered value is 2, the top row
// before the third scroll. Refilling with a changed first label must keep row 0 selected and must
// not overwrite the remembered scroll.
TEST_P(SeatLabelListTest, RefillKeepsTheScrollAndTheSelection) {
  screen.driver.Tap(list->hwnd, 10, (Row(0).top + Row(0).bottom) / 2);
  for (int i = 0; i < 3; ++i) SendMessage(list->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  const int remembered = list->rememberedScroll();
  EXPECT_EQ(remembered, 2) << "the position at the moment of the last scroll";
  labels[0] = u"Bob";
  list->SetLabels(&labels);
  screen.driver.Pump();
  EXPECT_TRUE(IsSelected(0));
  EXPECT_EQ(list->selected(), 0);
  EXPECT_EQ(list->rememberedScroll(), remembered) << "its own scrolling is not remembered again";
}

INSTANTIATE_TEST_SUITE_P(Layouts, SeatLabelListTest, ::testing::Values(controlstest::kHighRes, controlstest::kNormal),
                         [](const auto& info) { return std::string(info.param.width == 480 ? "HighRes" : "Normal"); });

// The same controls are built in two rounds, so the second creation runs with the classes already
// in place. Class names and style words are compared as pinned values; the edit's check masks out
// the scroll-bar bits before comparing.
TEST(WindowClasses, EachControlHasItsClassRegisteredOnceAcrossDialogs) {
  ControlScreen screen{controlstest::kHighRes};
  for (int round = 0; round < 2; ++round) {
    CFRQComboBox combo(screen.parent, 3004, 10, 10, 100, 200, 25, 700);
    CFRQRadioButton radio(screen.parent, 3001, 10, 40, 100, 30, 25, 700);
    CEditBox edit(screen.parent, 4014, 10, 80, 100, 40, 36, 700);
    CFRQEditSeatsListCtrl list(screen.parent, 3010, 10, 130, 100, 100, 0);
    CBitmapSkinButton skin;
    skin.CreateButton(screen.parent, 4016, 10, 240, 40, 40, false, false, false, false);
    EXPECT_EQ(ClassNameOf(combo.hwnd), u"FRQComboBox");
    EXPECT_EQ(ClassNameOf(radio.hwnd), u"CFRQRadioButton");
    EXPECT_EQ(ClassNameOf(list.hwnd), u"CFRQEditSeatsListCtrl");
    EXPECT_EQ(ClassNameOf(skin.hwnd), u"CBitmapSkinButton");
    EXPECT_EQ(GetWindowLong(combo.hwnd, GWL_STYLE), LONG(0x50A10003));
    EXPECT_EQ(GetWindowLong(radio.hwnd, GWL_STYLE), LONG(0x50000009));
    EXPECT_EQ(GetWindowLong(edit.hwnd, GWL_STYLE) & ~LONG(WS_VSCROLL | WS_HSCROLL), LONG(0x50810000));
    EXPECT_NE(SendMessage(combo.hwnd, WM_GETFONT, 0, 0), 0);
  }
  // After both rounds the combo class is still marked registered. The edit class is found by name
  // with no instance handle and carries the redraw and double-click class styles.
  EXPECT_TRUE(g_wcFRQComboBox.registered);
  WNDCLASS edit;
  ASSERT_TRUE(GetClassInfo(nullptr, g_wcEditBox.name, &edit));
  EXPECT_EQ(edit.style & (CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
}

// The new-order dialog paints its screen white and answers its statics' colour question with white: its radio
// buttons and check boxes ask the same question and show no grey box.
TEST(WindowClasses, RadioButtonsAndCheckBoxesTakeTheParentsStaticColours) {
  // The handler answers only WM_CTLCOLORSTATIC, with the stock white brush, and returns false for
  // everything else so other messages are handled as usual.
  ControlScreen screen{controlstest::kHighRes};
  screen.handler = [](UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != WM_CTLCOLORSTATIC) return false;
    result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    return true;
  };
  CFRQRadioButton radio(screen.parent, 3001, 10, 40, 200, 32, 25, 700);
  SetWindowText(radio.hwnd, u"By code");
  HWND check = CreateWindowEx(0, WC_BUTTON, u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 90, 200, 32,
                              screen.parent, ControlId(410), nullptr, nullptr);
  screen.driver.Pump();
  // The pixel at (195, 2) lies near the top right of each button, away from its text, where only
  // the background shows.
  EXPECT_EQ(screen.driver.Pixel(radio.hwnd, 195, 2), pinned::kWhite);
  EXPECT_EQ(screen.driver.Pixel(check, 195, 2), pinned::kWhite);
}

// A -1 passed for a column field leaves that field unset; column 1 is given width 60, which the
// column-width query returns.
TEST(ListViewHelpers, ColumnFieldsAreSetOnlyWhenGiven) {
  ControlScreen screen{controlstest::kNormal};
  HWND list = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100, screen.parent,
                             ControlId(1), nullptr, nullptr);
  ListViewInsertColumn(list, 0, u"Name", -1, LVCFMT_LEFT, -1, -1, -1);
  ListViewInsertColumn(list, 1, u"Sum", 60, LVCFMT_RIGHT, 1, -1, -1);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);
  int index = -1;
  // On an empty list the call returns 0 and still writes the item count, 0, into index.
  EXPECT_EQ(ListViewItemFromY(list, POINT{5, 5}, &index), 0);
  EXPECT_EQ(index, 0) << "an empty list stores its item count";
  ListViewInsertItem(list, LVIF_TEXT | LVIF_PARAM, 0, u"Soup", 0, 0, 0, 42);
  RECT row;
  row.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(ListViewItemFromY(list, POINT{5, row.bottom}, &index), 1) << "the bottom edge belongs to the row";
  EXPECT_EQ(index, 0);
  RECT cell;
  // The cell of column 1 takes the column's width, 60, and the row's top.
  ListViewSubItemRect(list, 1, row, &cell);
  EXPECT_EQ(cell.Width(), 60);
  EXPECT_EQ(cell.top, row.top);
}

// The size counts the terminating zero: "12345" into 4 bytes gives "123" plus zero, and size 1
// leaves only the zero. Each character keeps its low byte even when that byte is zero: U+0441
// gives 0x41 and U+0100 gives 0. The '#' fill lies beyond the compared length and is not checked.
TEST(WideToAscii, KeepsLowBytesAndAlwaysEndsTheText) {
  using namespace std::string_literals;
  struct Case {
    std::u16string text;
    int size;
    std::string written;  // with the terminating zero
  };
  const Case cases[] = {{u"192.168.0.1", 32, "192.168.0.1\0"s},
                        {u"12345", 4, "123\0"s},
                        {u"abc", 1, "\0"s},
                        {u"\u0441\u0100A", 8, "\x41\0A\0"s}};
  for (const Case& c : cases) {
    char out[32];
    std::fill(std::begin(out), std::end(out), '#');
    WideToAscii(c.text.c_str(), out, c.size);
    EXPECT_EQ(std::string(out, c.written.size()), c.written) << c.size;
  }
}

// A null bitmap leaves the fill colour in place. GetBitmapSize returns 0 and overwrites the
// caller's 3 with 0. The two resource widths are pinned values.
TEST(BitmapHelpers, NullBitmapDrawsNothingAndHasNoSize) {
  ControlScreen screen{controlstest::kNormal};
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(memory, 10, 10);
  HGDIOBJ old = SelectObject(memory, canvas);
  FillSolid(memory, RECT{0, 0, 10, 10}, RGB(9, 8, 7));
  DrawBitmapStretched(memory, nullptr, RECT{0, 0, 10, 10});
  EXPECT_EQ(GetPixel(memory, 5, 5), RGB(9, 8, 7));
  SIZE size{3, 3};
  EXPECT_EQ(GetBitmapSize(nullptr, &size), 0);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(GetBitmapResourceSize(228).cx, 68);
  EXPECT_EQ(GetBitmapResourceSize(230).cx, 34);
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
}

// Picture 1 is loaded once and returned as the same handle after that. Ids 0, -3 and 9999 give
// null and add no entry, while picture 12, 32 wide, makes a second entry.
TEST(ImageCache, LoadsEachPictureOnceAndNeverCachesAMiss) {
  ControlScreen screen{controlstest::kHighRes};
  CImageCache cache;
  ASSERT_TRUE(cache.HasLibrary());
  HBITMAP soup = cache.GetBitmap(1);
  ASSERT_NE(soup, nullptr);
  EXPECT_EQ(cache.GetBitmap(1), soup);
  EXPECT_EQ(cache.entryCount(), 1);
  EXPECT_EQ(cache.GetBitmap(0), nullptr);
  EXPECT_EQ(cache.GetBitmap(-3), nullptr);
  EXPECT_EQ(cache.GetBitmap(9999), nullptr);
  EXPECT_EQ(cache.entryCount(), 1);
  SIZE size;
  GetBitmapSize(cache.GetBitmap(12), &size);
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(cache.entryCount(), 2);
}

// A driver pointed at a path that does not exist leaves the cache without its library, and every
// lookup gives null.
TEST(ImageCache, WithoutTheLibraryEveryAnswerIsNoPicture) {
  gui::test::Driver driver(240, 320, 32, "/nonexistent");
  CImageCache cache;
  EXPECT_FALSE(cache.HasLibrary());
  EXPECT_EQ(cache.GetBitmap(1), nullptr);
}

}  // namespace
