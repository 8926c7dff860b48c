// Reading the SENDING_ORDERS document into display orders and packets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "KitchenTestSupport.h"
#include "kitchen/display/OrderDocument.h"

namespace {

using kitchen_test::OrderWithDishes;
using kitchen_test::SendingOrders;
using kitchen_test::TestDish;
using kitchen_test::TestOrder;

class OrderDocument : public ::testing::Test {
 protected:
  // Every read in this fixture converts names into CP1251.
  std::vector<TVduOrder> Read(const std::vector<TestOrder>& orders) {
    return ReadSendingOrders(SendingOrders(orders), "CP1251");
  }
  // The EXPECTs report a wrong count, and at() throws instead of reading out of range, so a broken
  // read fails cleanly.
  TVduDish ReadOneDish(const TestDish& dish) {
    TestOrder order;
    order.Dishes = {dish};
    const auto orders = Read({order});
    EXPECT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.at(0).Dishes.size(), 1u);
    return orders.at(0).Dishes.at(0);
  }

};

TEST_F(OrderDocument, DishFlagByLineKindName) {
  struct Case {
    std::optional<std::string> text;
    int flag;
  };
  // An unknown kind name, or an empty one, gives 255. A DISH with no DishFlag element at all gives
  // 1.
  const Case cases[] = {
      {"cltCombo", 3}, {"cltModi", 0}, {"cltRadyLater", 6}, {"cltNothing", 255}, {"", 255},
      {std::nullopt, 1},  // a DISH without DishFlag, as the server writes combo titles for some settings
  };
  for (const Case& c : cases) {
    TestDish dish;
    dish.DishFlag = c.text;
    EXPECT_EQ(ReadOneDish(dish).DishFlag, c.flag) << c.text.value_or("(none)");
  }
}

TEST_F(OrderDocument, DishCodeAsNumberAndAsFourCharacters) {
  struct Case {
    std::string text;
    std::uint16_t number;
    std::string codeText;
  };
  // The number keeps the low 16 bits, so 70000 - 65536 = 4464. The text keeps the first four
  // characters. A non-numeric "A12" gives the number 0 but keeps its text, and an empty code gives
  // 0 and "0".
  const Case cases[] = {
      {"12345", 12345, "1234"}, {"", 0, "0"}, {"101", 101, "101"}, {"A12", 0, "A12"}, {"70000", 4464, "7000"},
  };
  for (const Case& c : cases) {
    TestDish dish;
    dish.DishCode = c.text;
    const TVduDish read = ReadOneDish(dish);
    EXPECT_EQ(read.DishCode, c.number) << c.text;
    EXPECT_EQ(read.DishCodeText, c.codeText) << c.text;
  }
}

TEST_F(OrderDocument, QuantityAndPrintGroup) {
  // An empty, non-numeric or "nan" quantity reads as 1, and so does "2,5", since a comma is not
  // taken as a decimal mark. Surrounding spaces are allowed, and "0" stays 0.
  const std::pair<std::string, double> quantities[] = {{"2", 2.0}, {"", 1.0}, {"1.5", 1.5}, {"abc", 1.0},
                                                       {" 3 ", 3.0}, {"0", 0.0}, {"2,5", 1.0}, {"nan", 1.0}};
  for (const auto& [text, qnt] : quantities) {
    TestDish dish;
    dish.QNT = text;
    EXPECT_EQ(ReadOneDish(dish).QNT, qnt) << text;
  }
  // The print group keeps the low 16 bits, so 65537 reads as 1. Text that is not a number reads as
  // 0.
  const std::pair<std::string, std::uint16_t> groups[] = {{"7", 7}, {"", 0}, {"x", 0}, {"65537", 1}};
  for (const auto& [text, group] : groups) {
    TestDish dish;
    dish.PrintGroup = text;
    EXPECT_EQ(ReadOneDish(dish).PrintGroup, group) << text;
  }
}

TEST_F(OrderDocument, OrderHeadFields) {
  TestOrder order;
  order.VDUID = "259";
  order.UnitNum = "300";
  order.StartSession = "T5";
  order.ExtraOrderID = "70000";
  order.Waiter = "Анна";
  const TVduOrder read = Read({order}).at(0);
  EXPECT_EQ(read.VDUID, 259);
  // UnitNum is cut to its low 8 bits, so 300 - 256 = 44.
  EXPECT_EQ(read.UnitNum, 44);          // low 8 bits
  EXPECT_EQ(read.StartSession, 0);      // not a whole number
  EXPECT_EQ(read.ExtraOrderID, 4464);   // low 16 bits
  EXPECT_EQ(read.Waiter, "\xC0\xED\xED\xE0");
}

TEST_F(OrderDocument, WaiterIsCutTo50Characters) {
  TestOrder order;
  order.Waiter = std::string(60, 'w');
  EXPECT_EQ(Read({order}).at(0).Waiter, std::string(50, 'w'));
  order.Waiter.clear();
  for (int i = 0; i < 60; ++i) order.Waiter += "Ж";
  // In CP1251, Ж is the single byte 0xC6, so the cut to 50 characters here also leaves 50 bytes.
  EXPECT_EQ(Read({order}).at(0).Waiter, std::string(50, '\xC6'));
}

TEST_F(OrderDocument, EscapedTextsAndCyrillicNamesArriveInTheCodePage) {
  TestDish dish;
  dish.DishName = "Fish & Chips <2>";
  dish.AltDishName = "Рыба с картошкой";
  const TVduDish read = ReadOneDish(dish);
  EXPECT_EQ(read.DishName, "Fish & Chips <2>");
  // The escapes written by XmlEscape are undone on reading, so "&" and "<2>" arrive as they were.
  // The Cyrillic alternative name is converted into CP1251 bytes.
  EXPECT_EQ(read.AltDishName, "\xD0\xFB\xE1\xE0 \xF1 \xEA\xE0\xF0\xF2\xEE\xF8\xEA\xEE\xE9");
}

TEST_F(OrderDocument, OrdersInDocumentOrderWhateverTheirElementName) {
  std::string doc = SendingOrders({TestOrder{}, TestOrder{}});
  // The second order under another name, and a comment between the orders.
  const auto second = doc.rfind("<ORDER>");
  // "<ORDER>" is 7 characters. The last one is replaced by a comment followed by an ORDER2 opening
  // tag, and the matching closing tag is renamed below.
  doc.replace(second, 7, "<!-- next --><ORDER2>");
  doc.replace(doc.rfind("</ORDER>"), 8, "</ORDER2>");
  // Only the second order's StartSession is changed, to 14, so the order of the results shows that
  // document order was kept.
  doc.replace(doc.rfind("<StartSession>12"), 16, "<StartSession>14");
  const auto orders = ReadSendingOrders(doc, "CP1251");
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].StartSession, 12);
  EXPECT_EQ(orders[1].StartSession, 14);
}

TEST_F(OrderDocument, OrderWithoutDishesHasNone) {
  TestOrder order;
  order.WithDishes = false;
  EXPECT_TRUE(Read({order}).at(0).Dishes.empty());
}

TEST_F(OrderDocument, UnreadableDocumentsAreErrors) {
  // An empty document, an unclosed one, one with the wrong root and one that is not XML at all
  // must each throw runtime_error with the "Error loading document: " prefix.
  const std::string cases[] = {
      "",
      "<SENDING_ORDERS><ORDER>",
      "<?xml version=\"1.0\"?><OTHER><ORDER/></OTHER>",
      "not xml at all",
  };
  for (const std::string& doc : cases) {
    try {
      ReadSendingOrders(doc, "CP1251");
      ADD_FAILURE() << "no error for: " << doc;
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("Error loading document: ")) << e.what();
    }
  }
}

TEST(FitSlotNames, LongNamesShareTheSlotAndAreCutBetweenCharacters) {
  struct Case {
    std::size_t name, alt, fittedName, fittedAlt;
  };
  // The two names share 100 bytes. A pair that fits is kept as it is. Otherwise a name of at most
  // 50 keeps its length and the other gets the rest, so 30+200 becomes 30+70, and if both are
  // longer than 50 each gets 50.
  const Case cases[] = {
      {10, 10, 10, 10},  {100, 0, 100, 0}, {101, 0, 100, 0}, {0, 150, 0, 100}, {30, 200, 30, 70},
      {80, 30, 70, 30},  {200, 200, 50, 50}, {60, 60, 50, 50}, {50, 50, 50, 50}, {51, 49, 51, 49},
  };
  for (const Case& c : cases) {
    TVduDish dish;
    FitSlotNames(EncodeDisplayText(std::string(c.name, 'n'), "CP1251"), EncodeDisplayText(std::string(c.alt, 'a'), "CP1251"),
                 dish);
    EXPECT_EQ(dish.DishName.size(), c.fittedName) << c.name << "+" << c.alt;
    EXPECT_EQ(dish.AltDishName.size(), c.fittedAlt) << c.name << "+" << c.alt;
    EXPECT_LE(dish.DishName.size() + dish.AltDishName.size() + 2, VDU_NAMES_SIZE);
  }
}

TEST(FitSlotNames, AMultiByteCharacterIsNeverSplit) {
  // With a code page of more than one byte per character the room ends inside a character: it is left out whole.
  std::string name = "a";
  for (int i = 0; i < 60; ++i) name += "Ж";
  TVduDish dish;
  FitSlotNames(EncodeDisplayText(name, "UTF-8"), EncodeDisplayText("", "UTF-8"), dish);
  // In UTF-8 the name is "a" plus 60 two-byte Ж, 121 bytes in all. The 49th Ж ends at byte 99 and
  // the 50th would end at 101, past the room of 100, so it is left out and 99 bytes remain.
  EXPECT_EQ(dish.DishName.size(), 99u);
  EXPECT_EQ(EncodeDisplayText(dish.DishName, "UTF-8").CharEnds.size(), 50u) << "a and 49 whole characters";
}

TEST(OrderPackets, MoreThan74DishesGoIntoFurtherPacketsInOrder) {
  const TVduTime time{123, 456};
  // Each packet holds at most 74 dishes. An order with no dishes still gives one empty packet, and
  // 150 dishes give 74, 74 and 2.
  const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
      {0, {0}}, {1, {1}}, {74, {74}}, {75, {74, 1}}, {148, {74, 74}}, {150, {74, 74, 2}},
  };
  for (const auto& [count, sizes] : cases) {
    TVduOrder order;
    order.UnitNum = 61;
    order.StartSession = 12;
    order.ExtraOrderID = 13;
    order.Waiter = "WBX";
    for (std::size_t i = 0; i < count; ++i) {
      TVduDish d;
      d.DishCode = static_cast<std::uint16_t>(i);
      order.Dishes.push_back(d);
    }
    const auto packets = OrderPackets(order, time);
    ASSERT_EQ(packets.size(), sizes.size()) << count;
    std::uint16_t next = 0;
    for (std::size_t p = 0; p < packets.size(); ++p) {
      EXPECT_EQ(packets[p].Dishes.size(), sizes[p]) << count;
      EXPECT_EQ(packets[p].Type, VDU_PACKET_ORDER);
      EXPECT_EQ(packets[p].UnitNum, 61);
      EXPECT_EQ(packets[p].StartSession, 12);
      EXPECT_EQ(packets[p].ExtraOrderID, 13);
      EXPECT_EQ(packets[p].Waiter, "WBX");
      EXPECT_EQ(packets[p].TimeOfDay, 123);
      EXPECT_EQ(packets[p].DayNumber, 456);
      // The dish codes carry on from one packet to the next, which shows the dishes keep their
      // order across the split.
      for (const TVduDish& d : packets[p].Dishes) EXPECT_EQ(d.DishCode, next++);
      // Every packet, including a full one of 74 dishes, encodes without throwing.
      EXPECT_NO_THROW(EncodeVduPacket(packets[p]));
    }
  }
}

}  // namespace
