// The texts that bills print go to the printer in the single-byte code page of their slot, so each of their letters
// must have a byte there: a translation with a letter the code page lacks would print "?".
#include <gtest/gtest.h>

#include <string>

#include "client/core/Strings.h"
#include "client/core/TextUtil.h"

namespace {

class PrintedTextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLanguageSlot(0);
    SetDeviceLanguage("");
  }
};

TEST_F(PrintedTextsTest, EveryLetterOfTheBillTextsHasAByteInItsSlotsCodePage) {
  // The bill's "Order: ", "Waiter", the column heads "Name", "Quant." and "Sum", and the total line.
  const int printed[] = {58, 102, 104, 105, 107, 13};
  SetDeviceLanguage("pl");  // slot 9 prints in the Polish code page
  for (int slot = 0; slot < 15; ++slot) {
    if (slot == 3) continue;
    SetLanguageSlot(slot);
    for (int index : printed) {
      const std::u16string text = GetString(index);
      for (char16_t c : text) {
        EXPECT_TRUE(c == u'?' || WideToDevice(c) != '?')
            << "slot " << slot << ", message " << index << ": U+" << std::hex << static_cast<int>(c);
      }
    }
  }
}

}  // namespace
