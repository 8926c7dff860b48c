// GetString: texts by message index per language slot, the device language in slot 9, the ring of four buffers.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "client/core/Strings.h"
#include "resources/lang/StringTable.h"

namespace {

// Both the language slot and the device language are global state that the tests change, so each
// test puts back slot 0 and an empty device language, and none sees another's setting.
class StringsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLanguageSlot(0);
    SetDeviceLanguage("");
  }
};

// The text is copied into a u16string at once, so the later reuse of GetString's buffers cannot
// change what a test compares.
std::u16string Text(int slot, int index) {
  SetLanguageSlot(slot);
  return GetString(index);
}

TEST_F(StringsTest, EachSlotGivesItsOwnLanguage) {
  struct Case {
    int slot;
    int index;
    const char16_t* text;
  };
  const Case cases[] = {
      {12, 47, u"Are you sure?"},
      {12, 0, u"Version %s"},
      {12, 58, u"Order: "},
      {12, 13, u"Sum: %10.2f"},
      {12, 38, u"During the service period order has been modifired. Etered information has been lost ."},
      {0, 47, u"Вы уверены?"},
      {0, 129, u"Уже сделан пречек"},
      {0, 133, u"Этот компонент не может быть выбран больше %i раз("},
      {1, 86, u"Грешка"},
      {2, 47, u"¿Está seguro?"},
      {4, 86, u"Klaida"},
      {5, 86, u"Kļūda"},
      {6, 86, u"Viga"},
      {7, 86, u"Hiba"},
      {8, 86, u"Chyba"},
      {9, 86, u"Błąd"},
      {10, 86, u"Eroare"},
      {11, 46, u"Addition"},
      {13, 86, u"Pogreška"},
      {14, 46, u"Rechnung"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.slot, c.index), c.text) << "slot " << c.slot << ", message " << c.index;
  }
}

// The ids must not decrease along the table, and dividing an id by kSlotIdStep gives its slot,
// which must never be 3.
TEST_F(StringsTest, TheCompiledTableIsOrderedByIdAndHasNothingForSlotThree) {
  ASSERT_GT(lang::kStringResourceCount, 0u);
  for (size_t i = 0; i < lang::kStringResourceCount; ++i) {
    const int id = lang::kStringResources[i].id;
    if (i > 0) {
      EXPECT_LE(lang::kStringResources[i - 1].id, id) << i;
    }
    EXPECT_NE(id / lang::kSlotIdStep, 3) << i;
  }
}

// The program's own messages (the log-off question, the port refusal, ...) speak every language a slot holds.
TEST_F(StringsTest, TheProgramsOwnMessagesHaveATextInEverySlotWithTexts) {
  // Slot 12 must give exactly these English texts. Every other slot with texts must give one that
  // is neither empty nor the English one.
  const std::pair<int, const char16_t*> english[] = {
      {kTextUnsentOrders, u"Some orders have not been sent to the server yet. Send them now?"},
      {kTextBadPort, u"The port must be a number from 1 to 65535."},
      {kTextSeparatorRefusal, u"A table name or seat label may not hold \";\" or \"|\"."},
      {kTextTablesWriteError, u"Tables file write error."},
      {kTextNumberTooLarge, u"The number is too large."},
      {kTextBadAddress, u"The address must be four numbers from 0 to 255 separated by dots, such as 10.0.0.7."}};
  for (const auto& [index, text] : english) {
    EXPECT_EQ(Text(12, index), text);
    for (int slot = 0; slot < 15; ++slot) {
      if (slot == 3 || slot == 12) continue;
      EXPECT_NE(Text(slot, index), u"") << "slot " << slot << ", message " << index;
      EXPECT_NE(Text(slot, index), text) << "slot " << slot << ", message " << index;
    }
  }
  SetDeviceLanguage("uk");
  EXPECT_EQ(Text(9, kTextNumberTooLarge), u"Число завелике.");
}

TEST_F(StringsTest, TheTitleIsTheSameInEverySlotWithTexts) {
  for (int slot = 0; slot < 15; ++slot) {
    if (slot == 3) continue;
    EXPECT_EQ(Text(slot, 101), u"QUILLARO") << "slot " << slot;
  }
}

// Slot 3 gives nothing for any index, and messages 1 to 5 and 28 have no text even in slots 0, 9
// and 12.
TEST_F(StringsTest, SlotThreeAndMessagesWithoutTextGiveAnEmptyText) {
  for (int index = 0; index < kStringCount; ++index) EXPECT_EQ(Text(3, index), u"") << "message " << index;
  for (int slot : {0, 9, 12}) {
    for (int index : {1, 2, 3, 4, 5, 28}) EXPECT_EQ(Text(slot, index), u"") << slot << "/" << index;
  }
}

TEST_F(StringsTest, IndexOrSlotOutsideTheTableGivesAnEmptyText) {
  EXPECT_EQ(Text(12, -1), u"");
  EXPECT_EQ(Text(12, kStringCount), u"");
  // Refusing an index of kStringCount or more keeps an id built from slot 12 and index 1047 from
  // reaching another slot's message.
  EXPECT_EQ(Text(12, 1047), u"");  // would be message 47 of slot 13 were slots not kept apart
  EXPECT_EQ(Text(15, 47), u"");
  EXPECT_EQ(Text(-1, 47), u"");
}

// Slot 9 gives Ukrainian for "uk" and also for the locale form "uk_UA.UTF-8", which is stored as
// "uk". Any other language, "de_DE" included, leaves slot 9 Polish.
TEST_F(StringsTest, SlotNineIsUkrainianOnAUkrainianDeviceAndPolishOtherwise) {
  SetDeviceLanguage("uk");
  EXPECT_EQ(Text(9, 86), u"Помилка");
  EXPECT_EQ(Text(9, 101), u"QUILLARO");
  SetDeviceLanguage("uk_UA.UTF-8");
  EXPECT_EQ(Text(9, 47), u"Ви впевнені?");
  EXPECT_EQ(GetDeviceLanguage(), "uk");
  // The device language chooses only within slot 9: every other slot keeps its own language.
  EXPECT_EQ(Text(0, 86), u"Ошибка");
  for (const char* other : {"pl", "en", "ru", "de_DE"}) {
    SetDeviceLanguage(other);
    EXPECT_EQ(Text(9, 86), u"Błąd") << other;
  }
}

// An empty device language makes GetDeviceLanguage follow the LC_ALL locale; setting a language
// overrides it. LC_ALL is saved and restored because the environment is shared by the whole test
// process.
TEST_F(StringsTest, TheDeviceLanguageComesFromTheLocaleUntilSet) {
  const char* saved = std::getenv("LC_ALL");
  std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "uk_UA.UTF-8", 1);
  SetDeviceLanguage("");
  EXPECT_EQ(GetDeviceLanguage(), "uk");
  EXPECT_EQ(Text(9, 86), u"Помилка");
  SetDeviceLanguage("pl");
  EXPECT_EQ(Text(9, 86), u"Błąd");
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// GetString cycles through four buffers: four texts in a row stay distinct and intact.
TEST_F(StringsTest, TextsStayValidForThreeFurtherCallsAndTheFifthReusesTheFirstBuffer) {
  SetLanguageSlot(12);
  const char16_t* first = GetString(86);
  const char16_t* second = GetString(87);
  const char16_t* third = GetString(46);
  const char16_t* fourth = GetString(138);
  EXPECT_EQ(std::u16string(first), u"Error");
  EXPECT_EQ(std::u16string(second), u"Message");
  EXPECT_EQ(std::u16string(third), u"Bill");
  EXPECT_EQ(std::u16string(fourth), u"Error!");
  EXPECT_NE(first, second);
  EXPECT_NE(first, third);
  EXPECT_NE(first, fourth);
  // The fifth call returns the first call's buffer and overwrites it, while the second buffer
  // keeps "Message".
  const char16_t* fifth = GetString(47);
  EXPECT_EQ(fifth, first);
  EXPECT_EQ(std::u16string(first), u"Are you sure?");
  EXPECT_EQ(std::u16string(second), u"Message");
}

}  // namespace
