// Order lines grouped into item views, their texts, moving them, and the seat-label helpers.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "client/controls/OrderItemView.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

namespace {

// Quantities are in thousandths: the quantity test below expects 1500 to show as "1.50" with two
// decimals, and the default 1000 is one.
COrderItem Line(int kind, int menuId, const std::u16string& name, int owner = 0, int sent = 0, int quantity = 1000) {
  COrderItem line;
  line.kind = kind;
  line.menuId = menuId;
  line.owner = owner;
  line.sent = sent;
  line.quantity = quantity;
  std::copy(name.begin(), name.end(), line.name);
  return line;
}

// Each test gets a new global session, and TearDown restores default settings so that a changed
// QDN does not carry into the next test.
class OrderItemViewTest : public ::testing::Test {
 protected:
  void SetUp() override { g_pSession = new CWaiterSession; }
  void TearDown() override {
    delete g_pSession;
    g_pSession = nullptr;
    g_Settings = CClientSettings();
  }
  // Guests equals the number of labels, and all seats start open. Each label is copied with its
  // terminating zero; labels past kSeatLabels are counted as guests but not stored.
  void Seats(std::initializer_list<const char16_t*> labels) {
    order.guests = int(labels.size());
    order.closedSeats.assign(labels.size(), false);
    int i = 0;
    for (const char16_t* label : labels) {
      if (i < kSeatLabels) std::char_traits<char16_t>::copy(order.seatLabels[i], label, std::char_traits<char16_t>::length(label) + 1);
      ++i;
    }
  }
  CTableOrder order;
};

// Trace: the modifier before any main line joins no view. Soup takes "no cream", Lunch takes Salad
// (owner 20), the kind 3 line becomes a separator, and Steak takes "rare", making 4 views.
TEST_F(OrderItemViewTest, MainLinesCarryTheLinesThatFollowThem) {
  order.lines = {Line(1, 501, u"orphan modifier"), Line(0, 10, u"Soup"), Line(1, 501, u"no cream"),
                 Line(2, 20, u"Lunch"), Line(0, 21, u"Salad", 20), Line(3, 7, u"Main course"), Line(0, 11, u"Steak", 0, 1),
                 Line(1, 502, u"rare", 0, 1)};
  OrderItemViewList all(&order, false);
  ASSERT_EQ(all.Count(), 4);
  EXPECT_EQ(all.At(0)->Name(), u"Soup");
  EXPECT_EQ(all.At(0)->AttachedNames(), u"no cream");
  EXPECT_EQ(all.At(1)->AttachedNames(), u"Salad");
  EXPECT_EQ(all.At(2)->Kind(), kItemSeparator);
  EXPECT_EQ(all.At(3)->AttachedCount(), 1);
  EXPECT_EQ(all.At(4), nullptr);
  OrderItemViewList unsent(&order, true);
  ASSERT_EQ(unsent.Count(), 3) << "the sent steak is left out";
  EXPECT_EQ(unsent.At(2)->AttachedNames(), u"rare") << "its modifier joins the last view kept";
}

// With QDN 2, 1500 shows "1.50" and 2000 shows "2.00". A line with an owner and a modifier show
// nothing. With QDN 0 the digit is padded to four places.
TEST_F(OrderItemViewTest, QuantityShowsTheDishDecimalsAndNothingForPartsOfALine) {
  g_Settings.QDN = 2;
  const COrderItem server = Line(2, 20, u"Lunch", 0, 0, 1500);
  const COrderItem component = Line(0, 21, u"Salad", 20, 0, 1000);
  const COrderItem modifier = Line(1, 501, u"no cream");
  EXPECT_EQ(QuantityText(server), u"1.50");
  EXPECT_EQ(QuantityText(Line(0, 99, u"x", 0, 0, 2000)), u"2.00");
  EXPECT_EQ(QuantityText(component), u"");
  EXPECT_EQ(QuantityText(modifier), u"");
  g_Settings.QDN = 0;
  EXPECT_EQ(QuantityText(Line(0, 99, u"x", 0, 0, 2000)), u"2   ") << "left-aligned in four places";
}

// Seats count from 1: seat 2 shows the second label, and seat 0 shows nothing. The view reads the
// line when asked, so changing the seat after building the list changes the text.
TEST_F(OrderItemViewTest, SeatTextIsTheLabelOfTheLinesSeat) {
  Seats({u"1", u"Ann"});
  order.lines = {Line(0, 10, u"Soup")};
  order.lines[0].seat = 2;
  OrderItemViewList views(&order, false);
  EXPECT_EQ(views.At(0)->SeatText(), u"Ann");
  order.lines[0].seat = 0;
  EXPECT_EQ(views.At(0)->SeatText(), u"");
}

// The cases pin the choices: {1, 2, 4} gives 3, {1, 2, 3} and {2, 3} give 4, labels that are not
// numbers are passed over, and {"Ann"} gives 1.
TEST_F(OrderItemViewTest, SuggestedSeatLabelFillsTheFirstGap) {
  struct Case {
    std::initializer_list<const char16_t*> labels;
    std::u16string suggested;
  };
  const Case cases[] = {{{u"1", u"2", u"4"}, u"3"},
                        {{u"1", u"2", u"3"}, u"4"},
                        {{u"2", u"3"}, u"4"},
                        {{u"3b", u"Ann", u"1"}, u"2"},
                        {{u"Ann"}, u"1"}};
  for (const Case& c : cases) {
    Seats(c.labels);
    std::u16string text;
    ASSERT_EQ(SuggestSeatLabel(order, text), 1);
    EXPECT_EQ(text, c.suggested);
  }
  Seats({u"9", u"2", u"7", u"1", u"5", u"6", u"3", u"8", u"4", u"10", u"x", u"y"});
  std::u16string text;
  ASSERT_EQ(SuggestSeatLabel(order, text), 1);
  EXPECT_EQ(text, u"13") << "with 10 seats or more the next number";
  // With 99 guests no label is suggested and the call returns 0.
  order.guests = 99;
  order.closedSeats.assign(99, false);
  EXPECT_EQ(SuggestSeatLabel(order, text), 0);
}

TEST_F(OrderItemViewTest, HasSeatLabelLooksAtEverySeat) {
  Seats({u"1", u"Ann"});
  // Labels must match whole: "An" does not match "Ann".
  EXPECT_EQ(HasSeatLabel(order, u"Ann"), 1);
  EXPECT_EQ(HasSeatLabel(order, u"An"), 0);
}

// A view moved with a copy of itself is refused with 0, and both copies still point at the first
// line.
TEST_F(OrderItemViewTest, MovingRefusedLeavesBothViews) {
  order.lines = {Line(0, 10, u"Soup"), Line(0, 11, u"Steak")};
  OrderItemViewList views(&order, false);
  OrderItemView a = *views.At(0);
  OrderItemView b = *views.At(0);
  EXPECT_EQ(OrderItemView::MoveWith(order, a, b), 0);
  EXPECT_EQ(a.line, &order.lines[0]);
  EXPECT_EQ(b.line, &order.lines[0]);
}

// Seat 3 is closed and seat 1 holds the soup, so only label "2" is offered.
TEST_F(OrderItemViewTest, UnusedOpenSeatsAreOfferedForTheOpenedSeatsList) {
  Seats({u"1", u"2", u"3"});
  order.closedSeats[2] = true;
  order.lines = {Line(0, 10, u"Soup")};
  order.lines[0].seat = 1;
  std::vector<std::u16string> rows;
  ForEachUnusedOpenSeat(order, [&](const std::u16string& label) { rows.push_back(label); });
  EXPECT_EQ(rows, std::vector<std::u16string>{u"2"});
}

}  // namespace
