// The opened-seats list adding and closing seats through a handheld-protocol server on loopback: what it lists,
// what it sends, and what it refuses before sending anything.
#include <gtest/gtest.h>

#include "OrderScreenHost.h"
#include "client/controls/FRQOpenedSeatsListCtrl.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/HandheldPeer.h"

using namespace gui;

namespace {

class OpenedSeats : public commandstest::TClientTest {
 protected:
  void SetUp() override {
    TClientTest::SetUp();
    // The client is pointed at the loopback peer's port before any screen exists, so the requests
    // the list sends reach the peer.
    PointAt(peer.Port());
    screen = std::make_unique<c2test::OrderScreen>(c2test::kHighRes32);
    g_pSession = m_session.get();  // the screen's set-up leaves the session alone, but make sure
  }
  void TearDown() override {
    // The list goes first, before the screen whose parent window it was created in.
    list.reset();
    screen.reset();
    TClientTest::TearDown();
  }
  // Table 7 with seats of these labels; the closed ones and those with a dish as given.
  CTableOrder& Table(const std::vector<std::u16string>& labels) {
    // 55 and 66 come back as the first two fields of each request, and the guest count is the
    // number of labels.
    CTableOrder& t = OpenTable(0, u"Table 7", 55, 66, int(labels.size()));
    // At most ten labels are copied, one per seat slot.
    for (std::size_t i = 0; i < labels.size() && i < 10; ++i) {
      std::copy(labels[i].begin(), labels[i].end(), t.seatLabels[i]);
    }
    return t;
  }
  void Show(CTableOrder& order) {
    list = std::make_unique<CFRQOpenedSeatsListCtrl>(screen->parent, 4003, 0, 60, 480, 400, &order);
    // Refill and then Pump so the rows exist before they are read or tapped.
    list->Refill();
    screen->driver.Pump();
  }
  std::vector<std::u16string> Labels() {
    std::vector<std::u16string> labels;
    for (int i = 0; i < list->RowCount(); ++i) {
      LVITEM item;
      item.mask = LVIF_PARAM;
      item.iItem = i;
      // Each row's lParam points at its CSeatRow, from which the label is read.
      SendMessage(list->hwnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
      labels.push_back(reinterpret_cast<const CSeatRow*>(item.lParam)->label);
    }
    return labels;
  }
  void TapRow(int row) {
    RECT r;
    // LVM_GETITEMRECT reads from left which part of the row to measure, and the tap goes to x 50
    // at the row's middle.
    r.left = LVIR_BOUNDS;
    SendMessage(list->hwnd, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    screen->driver.Tap(list->hwnd, 50, (r.top + r.bottom) / 2);
  }

  commandstest::THandheldPeer peer;
  std::unique_ptr<c2test::OrderScreen> screen;
  std::unique_ptr<CFRQOpenedSeatsListCtrl> list;
};

TEST_F(OpenedSeats, ListsTheOpenSeatsWithoutALine) {
  CTableOrder& order = Table({u"A", u"B", u"C", u"D"});
  // Seat D is closed, and the dish on seat 2 takes B out, so only A and C show.
  order.closedSeats[3] = true;
  COrderItem dish;
  dish.kind = kItemDish;
  dish.seat = 2;
  order.lines.push_back(dish);
  Show(order);
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"A", u"C"}));
  screen->Screenshot(screen->parent, "opened_seats_list");
}

TEST_F(OpenedSeats, ClosesTheSeatOfTheTappedRowByItsNumberWhenTwoShareALabel) {
  CTableOrder& order = Table({u"A", u"B", u"A"});
  order.currentSeat = 2;
  // This is the canned answer for the close request.
  peer.Answer("CLSPLS", "0;A\n0\nB\n0\nA\n1\n\r");
  Show(order);
  // Row 2 is the second A, seat 3, and the request ends with 3, so the seat goes by number, not by
  // its shared label.
  TapRow(2);
  std::u16string error;
  EXPECT_TRUE(list->CloseSeat(error));
  const auto sent = peer.Requests("CLSPLS");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text(), "55;66;1002;3");
  EXPECT_TRUE(order.closedSeats[2]);
  EXPECT_FALSE(order.closedSeats[0]);
  EXPECT_EQ(order.currentSeat, 0);  // the closed seat was the current one
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(OpenedSeats, TheLastOpenEmptySeatStays) {
  CTableOrder& order = Table({u"A", u"B"});
  // Only A stays open and it has no dish, so closing it succeeds yet sends nothing.
  order.closedSeats[1] = true;
  Show(order);
  TapRow(0);
  std::u16string error;
  EXPECT_TRUE(list->CloseSeat(error));
  EXPECT_TRUE(peer.Requests("CLSPLS").empty());
}

TEST_F(OpenedSeats, AddsTheNextFreeNumberWhenNoLabelIsGiven) {
  CTableOrder& order = Table({u"1", u"2", u"4"});
  peer.Answer("ADDPLS", "0;");
  Show(order);
  std::vector<int> flashed;
  list->showInfo = [&flashed](int message) { flashed.push_back(message); };
  std::u16string error;
  // Labels 1, 2 and 4 are taken, so an empty label gets 3, the lowest free number, and the new row
  // is the fourth, row 3.
  EXPECT_TRUE(list->AddSeat(u"", error));
  EXPECT_EQ(flashed, std::vector<int>{136});
  const auto sent = peer.Requests("ADDPLS");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text(), "55;66;1002;3");
  EXPECT_EQ(order.guests, 4);
  EXPECT_EQ(list->Selected().label, u"3");
  EXPECT_EQ(list->SelectedRow(), 3);
}

struct RefusedSeat {
  const char* name;
  int guests;
  std::u16string label;
  int message;  // the text index of the error; 0: the session's own refusal of a separator
};

class OpenedSeatsRefusals : public OpenedSeats, public testing::WithParamInterface<RefusedSeat> {};

TEST_P(OpenedSeatsRefusals, SendNothing) {
  const RefusedSeat& c = GetParam();
  std::vector<std::u16string> labels;
  // Only the first seat has a label, A, and the others are empty.
  for (int i = 0; i < c.guests; ++i) labels.push_back(i == 0 ? u"A" : u"");
  CTableOrder& order = Table(labels);
  peer.Answer("ADDPLS", "0;");
  Show(order);
  std::u16string error;
  EXPECT_FALSE(list->AddSeat(c.label, error));
  if (c.message) {
    EXPECT_EQ(error, std::u16string(GetString(c.message)));
  } else {
    EXPECT_NE(error.find(u"\";\""), std::u16string::npos);  // the session's refusal names the separators
  }
  EXPECT_TRUE(peer.Requests("ADDPLS").empty());
  // A refusal leaves the guest count as it was.
  EXPECT_EQ(order.guests, c.guests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenedSeatsRefusals,
    testing::Values(RefusedSeat{"NinetyNineSeats", 99, u"X", 134}, RefusedSeat{"LabelInUse", 2, u"A", 135},
                    // A separator would shift the request's fields and the labels of later requests.
                    RefusedSeat{"Semicolon", 2, u"B;1", 0}, RefusedSeat{"Bar", 2, u"B|1", 0}),
    [](const testing::TestParamInfo<RefusedSeat>& info) { return std::string(info.param.name); });

}  // namespace
