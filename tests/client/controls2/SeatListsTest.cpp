// The seat dialog's lists on a headless screen: choosing and giving seats, dragging blocks of the order on a clock
// the test moves, and the read-only preview.
#include <gtest/gtest.h>

#include "OrderScreenHost.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/FRQPacketListCtrl.h"
#include "client/controls/FRQPreviewOrderListCtrl.h"
#include "client/controls/FRQSeatsListCtrl.h"
#include "client/core/TableList.h"

using namespace c2test;
using namespace gui;

namespace {

// Four named dishes plus twenty filler dishes with ids 400 to 419, enough rows to scroll the
// packet list.
std::vector<Dish> Dishes() {
  std::vector<Dish> d{{30, "Bread"}, {310, "Steak"}, {320, "Soup"}, {330, "Tea"}};
  for (int i = 0; i < 20; ++i) d.push_back({400 + i, "Dish " + std::to_string(i)});
  return d;
}
// One modifier group, 500, holding pepper sauce 501. The fixture passes no schemes.
std::vector<Modifier> Modifiers() { return {{500, 0, "Sauces"}, {501, 500, "Pepper sauce"}}; }

// Takes the line by value and returns it marked as sent.
COrderItem Sent(COrderItem line) {
  line.sent = 1;
  return line;
}

// screen is declared before menu, so the window exists before the session and outlives it.
class SeatListsFixture : public testing::Test {
 protected:
  // LVM_GETITEMRECT reads the wanted portion from left, so left must be set to LVIR_BOUNDS before
  // sending.
  RECT RowRect(HWND list, int row) {
    RECT r;
    r.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The row's vertical middle, so that taps and drags land inside the row whatever its height.
  int RowY(HWND list, int row) {
    const RECT r = RowRect(list, row);
    return (r.top + r.bottom) / 2;
  }
  // The menu ids of the order's lines in order, used to check how a drag reordered them.
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (const COrderItem& line : menu.Order().lines) ids.push_back(line.menuId);
    return ids;
  }

  OrderScreen screen{kHighRes32};
  MenuSession menu{Dishes(), Modifiers(), {}};
};

// ---- seats list ----

struct CaptionRecorder : CSeatListOwner {
  // Records every seat the list asks to show in the caption.
  void SetSeatCaption(int seat) override { captions.push_back(seat); }
  std::vector<int> captions;
};

class SeatsList : public SeatListsFixture {
 protected:
  // Three guests with the middle seat closed and labels A and B on the first two. The sent bread
  // sits on seat 3, the steak has no seat, and the pepper sauce belongs to the steak.
  void SetUp() override {
    CTableOrder& order = menu.Order();
    order.guests = 3;
    order.closedSeats = {false, true, false};
    std::u16string a = u"A", b = u"B";
    std::copy(a.begin(), a.end(), order.seatLabels[0]);
    std::copy(b.begin(), b.end(), order.seatLabels[1]);
    order.currentSeat = 0;
    COrderItem steak = Line(kItemDish, 310, u"Steak");
    order.lines = {Sent(Line(kItemDish, 30, u"Bread")), steak, Line(kItemModifier, 501, u"   Pepper sauce")};
    // Line seats count from 1, so seat 3 is list row 2, while currentSeat counts from 0.
    order.lines[0].seat = 3;
    list = std::make_unique<CFRQSeatsListCtrl>(screen.parent, 4010, 0, 60, 480, 400, &order);
    list->owner = &recorder;
    list->Refill();
    screen.driver.Pump();
  }
  CTableOrder& Order() { return menu.Order(); }

  CaptionRecorder recorder;
  std::unique_ptr<CFRQSeatsListCtrl> list;
};

TEST_F(SeatsList, ShowsEverySeatAndMarksTheClosedOne) {
  // The closed seat is still listed; only its label marks it.
  ASSERT_EQ(list->RowCount(), 3);
  LVITEM item;
  item.mask = LVIF_PARAM;
  item.iItem = 1;
  SendMessage(list->hwnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(reinterpret_cast<const CSeatRow*>(item.lParam)->label, u"B (closed)");
  EXPECT_EQ(list->SelectedRow(), 0);
  // Refill reported seat 0 to the caption exactly once.
  EXPECT_EQ(recorder.captions, std::vector<int>{0});
  screen.Screenshot(screen.parent, "seats_list");
}

TEST_F(SeatsList, ATapChoosesAnOpenSeatOnly) {
  // With no current line, a tap only chooses a seat and gives no line a seat.
  Order().SetCurrentItem(-1);
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 1));
  EXPECT_EQ(Order().currentSeat, 0);  // closed: nothing changes
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 2));
  EXPECT_EQ(Order().currentSeat, 2);
  EXPECT_EQ(list->SelectedRow(), 2);
  EXPECT_EQ(recorder.captions.back(), 2);
}

TEST_F(SeatsList, ReleasingGivesTheSeatToTheModifiersDishAndAsksBeforeChangingOne) {
  Order().SetCurrentItem(2);  // the pepper sauce: its dish is the steak
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 2));
  // Tapping row 2 gave seat 3 to the steak, not to the sauce that was current.
  EXPECT_EQ(Order().lines[1].seat, 3);
  EXPECT_TRUE(screen.driver.MessageBoxes().empty());  // the steak had no seat: nothing to ask

  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 2));  // the seat it has already
  EXPECT_TRUE(screen.driver.MessageBoxes().empty());

  // ThenAnswer sets the reply to the next message box. With IDNO the steak keeps seat 3, and with
  // IDYES it moves to row 0, seat 1.
  screen.driver.ThenAnswer(IDNO);
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 0));
  ASSERT_EQ(screen.driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(Order().lines[1].seat, 3);
  screen.driver.ThenAnswer(IDYES);
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 0));
  EXPECT_EQ(Order().lines[1].seat, 1);
}

TEST_F(SeatsList, ASentDishKeepsItsSeat) {
  // A sent line's seat stays 3 with no question asked.
  Order().SetCurrentItem(0);
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 0));
  EXPECT_EQ(Order().lines[0].seat, 3);
  EXPECT_TRUE(screen.driver.MessageBoxes().empty());
}

// ---- packet list ----

class PacketList : public SeatListsFixture {
 protected:
  void Make(std::vector<COrderItem> lines, int height = 400) {
    CTableOrder& order = menu.Order();
    order.lines = std::move(lines);
    order.firstUnsent = 1;
    list = std::make_unique<CFRQPacketListCtrl>(screen.parent, 4020, 0, 60, 440, height, &order);
    list->Refill();
    screen.driver.Pump();
  }
  std::unique_ptr<CFRQPacketListCtrl> list;
};

TEST_F(PacketList, ListsTheUnsentBlocksOnly) {
  Make({Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 310, u"Steak"),
        Line(kItemModifier, 501, u"Pepper sauce"), Line(kItemSeparator, 7, u"Dessert", 0),
        Line(kItemDish, 330, u"Tea")});
  // The bread is sent and so not listed. The steak and its sauce form one block, the course line
  // another, and the tea a third.
  ASSERT_EQ(list->BlockCount(), 3);
  EXPECT_EQ(list->RowCount(), 3);
  screen.Screenshot(screen.parent, "packet_list");
}

TEST_F(PacketList, RebindingAfterTheDialogAddedARowKeepsTheSelection) {
  Make({Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 310, u"Steak"), Line(kItemDish, 320, u"Soup")});
  screen.driver.Tap(list->hwnd, 50, RowY(list->hwnd, 1));
  ASSERT_EQ(list->SelectedRow(), 1);
  // The seat dialog adds a course line to the order and a row for it, then rebinds the rows.
  menu.Order().lines.push_back(Line(kItemSeparator, 7, u"Dessert", 0));
  ListViewInsertItem(list->hwnd, LVIF_TEXT, list->RowCount(), u"", 0, 0, 0, 0);
  list->RefillAndSelect();
  EXPECT_EQ(list->SelectedRow(), 1);
  EXPECT_EQ(list->GetSelectedBlock()->line->menuId, 320);
  EXPECT_EQ(list->GetLastBlock()->Kind(), kItemSeparator);
}

TEST_F(PacketList, AReleaseOnTheHeaderTellsTheParent) {
  Make({Line(kItemDish, 310, u"Steak")});
  std::vector<WPARAM> releases;
  // The handler returns false, so the parent still handles the release normally. It is cleared
  // before the test ends because it captures releases by reference.
  screen.handler = [&releases](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
    if (msg == WM_LBUTTONUP) releases.push_back(wParam);
    return false;
  };
  screen.driver.Tap(reinterpret_cast<HWND>(SendMessage(list->hwnd, LVM_GETHEADER, 0, 0)), 20, 5);
  screen.handler = nullptr;
  EXPECT_EQ(releases, std::vector<WPARAM>{CFRQPacketListCtrl::kHeaderId});
}

// The rows are: 0 steak with sauce, 1 course line, 2 soup, 3 tea. Moving straight to row 2 passes
// the block over the course line and then the soup. Moving back to row 1 passes it over the soup
// again.
TEST_F(PacketList, AFastDragMovesTheBlockPastEachNeighbourInTurn) {
  Make({Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 310, u"Steak"), Line(kItemModifier, 501, u"Sauce"),
        Line(kItemSeparator, 7, u"Dessert", 0), Line(kItemDish, 320, u"Soup"), Line(kItemDish, 330, u"Tea")});
  const HWND h = list->hwnd;
  screen.driver.Press(h, 50, RowY(h, 0));
  EXPECT_TRUE(list->Dragging());
  screen.driver.Move(h, 50, RowY(h, 2));  // two rows at once
  // The steak with its sauce went behind the course line and the soup; the course line and the soup kept their order.
  EXPECT_EQ(Ids(), (std::vector<int>{30, 7, 320, 310, 501, 330}));
  EXPECT_EQ(list->SelectedRow(), 2);
  screen.driver.Move(h, 50, RowY(h, 1));
  EXPECT_EQ(Ids(), (std::vector<int>{30, 7, 310, 501, 320, 330}));
  screen.driver.Release(h, 50, RowY(h, 1));
  EXPECT_FALSE(list->Dragging());
  EXPECT_EQ(list->SelectedRow(), 1);
}

// The 300-pixel list cannot show all twenty unsent rows. Holding the pointer 3 pixels above the
// bottom scrolls nothing at 499 ms, one row at 500 ms, and one more row 500 ms later.
TEST_F(PacketList, HoldingThePointerNearTheBottomScrollsEveryHalfSecond) {
  std::vector<COrderItem> lines{Sent(Line(kItemDish, 30, u"Bread"))};
  for (int i = 0; i < 20; ++i) lines.push_back(Line(kItemDish, 400 + i, u"Dish"));
  Make(lines, 300);
  const HWND h = list->hwnd;
  RECT client;
  GetClientRect(h, &client);
  screen.driver.Press(h, 50, RowY(h, 0));
  screen.driver.Move(h, 50, client.bottom - 3);
  const int top = int(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
  const int dragged = list->SelectedRow();
  screen.driver.Advance(499);
  EXPECT_EQ(int(SendMessage(h, LVM_GETTOPINDEX, 0, 0)), top);
  screen.driver.Advance(1);
  EXPECT_EQ(int(SendMessage(h, LVM_GETTOPINDEX, 0, 0)), top + 1);
  EXPECT_EQ(list->SelectedRow(), dragged + 1);  // the drag went on over the new row
  screen.driver.Advance(500);
  EXPECT_EQ(int(SendMessage(h, LVM_GETTOPINDEX, 0, 0)), top + 2);
  // The release may itself move the top index, so the check afterwards compares against the index
  // after the release.
  screen.driver.Release(h, 50, client.bottom - 3);  // the dragged row is scrolled into view
  const int released = int(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
  screen.driver.Advance(1000);
  EXPECT_EQ(int(SendMessage(h, LVM_GETTOPINDEX, 0, 0)), released);  // no drag, no scrolling
}

// ---- preview ----

TEST_F(SeatListsFixture, ThePreviewShowsEveryBlockAndATapSelectsNothing) {
  // Both blocks are counted: the sent bread, and the steak with its sauce. A tap leaves no row
  // selected.
  CTableOrder& order = menu.Order();
  order.guests = 2;
  order.closedSeats = {false, false};
  order.lines = {Sent(Line(kItemDish, 30, u"Bread")), Line(kItemDish, 310, u"Steak", 2000),
                 Line(kItemModifier, 501, u"Pepper sauce")};
  order.lines[1].seat = 2;
  order.SetCurrentItem(2);
  CFRQPreviewOrderListCtrl preview(screen.parent, 4030, 0, 60, 440, 400, &order);
  preview.Refill();
  screen.driver.Pump();
  EXPECT_EQ(preview.BlockCount(), 2);
  screen.driver.Tap(preview.hwnd, 50, RowY(preview.hwnd, 1));
  EXPECT_EQ(preview.SelectedRow(), -1);
  screen.Screenshot(screen.parent, "preview_list");
}

}  // namespace
