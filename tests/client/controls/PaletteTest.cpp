// The palette the painters use, pinned value by name to the numbers the pixel tests compare with.
#include <gtest/gtest.h>

#include "client/PinnedColours.h"
#include "client/controls/OrderColours.h"
#include "client/controls/Palette.h"
#include "client/core/MenuModel.h"

namespace {

// Name is printed on failure; painted is the value the code uses, and expected is the value the
// pixel tests compare with.
struct Pinned {
  const char* name;
  gui::COLORREF painted;
  gui::COLORREF expected;
};

// Several names must share one pinned value: the table frame, the table text and the keyboard
// frame are all pinned black.
TEST(Palette, EveryColourHasItsPinnedValue) {
  const Pinned colours[] = {
      {"palette::kBlack", palette::kBlack, 0x000000},
      {"palette::kWhite", palette::kWhite, 0xFFFFFF},
      {"palette::kSkinButtonFace", palette::kSkinButtonFace, pinned::kSkinButtonFace},
      {"palette::kBatteryHigh", palette::kBatteryHigh, pinned::kBatteryHigh},
      {"palette::kBatteryMiddle", palette::kBatteryMiddle, pinned::kBatteryMiddle},
      {"palette::kBatteryLow", palette::kBatteryLow, pinned::kBatteryLow},
      {"palette::kBatteryUnknown", palette::kBatteryUnknown, pinned::kBatteryUnknown},
      {"palette::kSeatLabelRow", palette::kSeatLabelRow, pinned::kSeatLabelRow},
      {"palette::kLineSent", palette::kLineSent, pinned::kLineSent},
      {"palette::kLineOther", palette::kLineOther, pinned::kLineOther},
      {"palette::kLineExchanged", palette::kLineExchanged, pinned::kLineExchanged},
      {"palette::kTableBox", palette::kTableBox, pinned::kTableBox},
      {"palette::kTableFrame", palette::kTableFrame, pinned::kBlack},
      {"palette::kTableText", palette::kTableText, pinned::kBlack},
      {"palette::kTableBusyBox", palette::kTableBusyBox, pinned::kTableBusyBox},
      {"palette::kTableBusyText", palette::kTableBusyText, pinned::kTableBusyText},
      {"palette::kTablePrecheckText", palette::kTablePrecheckText, pinned::kTablePrecheckText},
      {"palette::kKeyboardFrame", palette::kKeyboardFrame, pinned::kBlack},
      {"ordercolours::kRed", ordercolours::kRed, pinned::kRed},
      {"ordercolours::kYellow", ordercolours::kYellow, pinned::kYellow},
      {"ordercolours::kCellBackground", ordercolours::kCellBackground, pinned::kWhite},
      {"ordercolours::kCellText", ordercolours::kCellText, pinned::kBlack},
      {"ordercolours::kNegativeModifierText", ordercolours::kNegativeModifierText, pinned::kRed},
      {"ordercolours::kLimitBackground", ordercolours::kLimitBackground, pinned::kRed},
      {"ordercolours::kLimitText", ordercolours::kLimitText, pinned::kYellow},
      {"ordercolours::kChosenBackground", ordercolours::kChosenBackground, pinned::kBlack},
      {"ordercolours::kChosenText", ordercolours::kChosenText, pinned::kCyan},
      {"ordercolours::kTableBackground", ordercolours::kTableBackground, pinned::kWhite},
      {"ordercolours::kTableText", ordercolours::kTableText, pinned::kBlack},
      {"ordercolours::kTableBusyBackground", ordercolours::kTableBusyBackground, pinned::kTableBusyBox},
      {"ordercolours::kTableBusyText", ordercolours::kTableBusyText, pinned::kTableBusyText},
      {"ordercolours::kTablePrecheckText", ordercolours::kTablePrecheckText, pinned::kTablePrecheckText},
      {"ordercolours::kGreyLight", ordercolours::kGreyLight, pinned::kGreyLight},
      {"ordercolours::kGreyMiddle", ordercolours::kGreyMiddle, pinned::kGreyMiddle},
      {"ordercolours::kGreyDark", ordercolours::kGreyDark, pinned::kGreyDark},
      {"ordercolours::kSeatOpen", ordercolours::kSeatOpen, pinned::kSeatLabelRow},
      {"ordercolours::kSeatClosed", ordercolours::kSeatClosed, pinned::kSeatClosed},
      {"kMenuWhite", kMenuWhite, pinned::kWhite},
      {"kMenuBlack", kMenuBlack, pinned::kBlack},
  };
  // Each mismatch is reported with its name, and the loop runs on through all the entries.
  for (const Pinned& c : colours) EXPECT_EQ(c.painted, c.expected) << c.name;
}

// The lists choose by the screen's colour depth: above 16 bits per pixel the red, yellow and green of the lines,
// otherwise greys.
TEST(Palette, ListColoursFollowTheScreensColourDepth) {
  // Braced values fill the colour structs in their field declaration order, so the expected lists
  // below follow the order of the fields compared in the loop.
  struct Depth {
    int bitsPerPixel;
    ordercolours::COrderListColours order;
    ordercolours::CBlockListColours blocks;
  };
  // At 32 bits the order list uses red for sent lines, yellow for others and white on black for
  // the current line. At 16 bits the same roles take greys, and sent and other lines get different
  // text colours.
  const Depth depths[] = {
      {32,
       {pinned::kRed, pinned::kYellow, pinned::kBlack, pinned::kBlack, pinned::kBlack, pinned::kWhite},
       {pinned::kLineSent, pinned::kLineExchanged, pinned::kLineOther, pinned::kBlack, pinned::kBlack,
        pinned::kLineSent, pinned::kLineOther}},
      {16,
       {pinned::kGreyLight, pinned::kGreyMiddle, pinned::kBlack, pinned::kWhite, pinned::kBlack, pinned::kWhite},
       {pinned::kGreyLight, pinned::kGreyDark, pinned::kGreyMiddle, pinned::kWhite, pinned::kBlack,
        pinned::kGreyLight, pinned::kGreyMiddle}},
  };
  // SCOPED_TRACE adds the depth to every failure in the pass. Comparing the sent background with
  // pinned::OrderListSentRow keeps the pixel tests' expectation tied to the colour actually
  // chosen.
  for (const Depth& d : depths) {
    SCOPED_TRACE(d.bitsPerPixel);
    const auto order = ordercolours::OrderListColours(d.bitsPerPixel);
    EXPECT_EQ(order.sentBackground, d.order.sentBackground);
    EXPECT_EQ(order.otherBackground, d.order.otherBackground);
    EXPECT_EQ(order.sentText, d.order.sentText);
    EXPECT_EQ(order.otherText, d.order.otherText);
    EXPECT_EQ(order.currentBackground, d.order.currentBackground);
    EXPECT_EQ(order.currentText, d.order.currentText);
    EXPECT_EQ(order.sentBackground, pinned::OrderListSentRow(d.bitsPerPixel));
    const auto blocks = ordercolours::BlockListColours(d.bitsPerPixel);
    EXPECT_EQ(blocks.sentBackground, d.blocks.sentBackground);
    EXPECT_EQ(blocks.exchangedBackground, d.blocks.exchangedBackground);
    EXPECT_EQ(blocks.otherBackground, d.blocks.otherBackground);
    EXPECT_EQ(blocks.text, d.blocks.text);
    EXPECT_EQ(blocks.sentText, d.blocks.sentText);
    EXPECT_EQ(blocks.secondLine, d.blocks.secondLine);
    EXPECT_EQ(blocks.sentSecondLine, d.blocks.sentSecondLine);
  }
}

}  // namespace
