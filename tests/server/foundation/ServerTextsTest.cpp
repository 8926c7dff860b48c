// The waiter's texts: English without WBX7.po, the restaurant's translation with it, and a translation that would
// garble or cut an answer (placeholders not those of the English text, ";", a line break, bytes that are not UTF-8)
// logged and replaced by the English text.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"

namespace {

// The English text whose three placeholders Paid fills; every test translates or checks this one
// sentence.
constexpr const char* kDue = "A payment of {amount} on this order was taken at {time}, but its answer was lost. {due}";

class ServerTextsTest : public ::testing::Test {
 protected:
  // Points the program folder at a fresh temporary folder, so WBX7.po and WBX7.LOG are looked for
  // there, and starts the log with its counter at zero.
  void SetUp() override {
    ResetSettings();
    os::SetProgramDir(dir_.Dir());
    ResetLogCounter();
    InitLog();
  }
  void TearDown() override {
    // Drops the texts this test read, so the next test starts from English; the program folder is
    // unset only after the log is closed.
    ClearWaiterTexts();
    CloseLog();
    ResetLogCounter();
    os::SetProgramDir("");
  }
  // Writes the table into the temporary folder and reads it, returning how many translations were
  // taken.
  std::size_t Read(const std::string& po) {
    dir_.Write("WBX7.po", po);
    return ReadWaiterTexts();
  }
  // The amount and time are fixed, so only the value put in for {due} varies between calls.
  static std::string Paid(const char* due = "2.00 is still due") {
    return WaiterText(kDue, {{"amount", "10.00"}, {"time", "12:03"}, {"due", due}});
  }
  std::string Log() const { return dir_.Read("WBX7.LOG"); }
  TempDir dir_;
};

TEST_F(ServerTextsTest, WithoutATableEveryTextIsEnglish) {
  EXPECT_EQ(ReadWaiterTexts(), 0u);
  EXPECT_EQ(WaiterAnswer("1;ERR: Order has been closed"), "1;ERR: Order has been closed");
  EXPECT_EQ(WaiterAnswer("ERR:The table was not found"), "ERR:The table was not found");
  EXPECT_EQ(Paid(), "A payment of 10.00 on this order was taken at 12:03, but its answer was lost. 2.00 is still due");
}

TEST_F(ServerTextsTest, TheRestaurantsTranslationIsSentWithItsPlaceholdersFilled) {
  // Three entries are taken: the header with an empty msgid and the entry with an empty msgstr are
  // not counted, so that text is sent in English. Continued lines are joined, a line ending in
  // \r\n is accepted and escaped quotes are unescaped.
  const std::size_t taken = Read(
      "\xEF\xBB\xBF# Русский\n"
      "msgid \"\"\n"
      "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "msgid \"Order has been closed\"\n"
      "msgstr \"Заказ закрыт\"\n"
      "\n"
      "# a long text, continued over lines, its placeholders in another order\n"
      "msgid \"\"\n"
      "\"A payment of {amount} on this order was taken at {time}, \"\n"
      "\"but its answer was lost. {due}\"\n"
      "msgstr \"\"\n"
      "\"Оплата {amount} по этому заказу принята в {time}, но ответ потерян. \"\n"
      "\"{due}\"\r\n"
      "\n"
      "msgid \"The table was not found\"\n"
      "msgstr \"\"\n"
      "\n"
      "msgid \"Say \\\"hi\\\"\"\n"
      "msgstr \"Скажи \\\"привет\\\"\"\n");
  EXPECT_EQ(taken, 3u);
  EXPECT_EQ(WaiterAnswer("1;ERR: Order has been closed"), "1;ERR: Заказ закрыт");
  // The translated sentence is used, but the {due} value is put in as given, so that part stays
  // English.
  EXPECT_EQ(Paid(), "Оплата 10.00 по этому заказу принята в 12:03, но ответ потерян. 2.00 is still due");
  EXPECT_EQ(WaiterAnswer("ERR:The table was not found"), "ERR:The table was not found") << "left untranslated";
  EXPECT_EQ(WaiterText("Say \"hi\""), "Скажи \"привет\"");
  // A value is put in as it stands, even when it looks like a placeholder.
  EXPECT_EQ(Paid("{amount}"), "Оплата 10.00 по этому заказу принята в 12:03, но ответ потерян. {amount}");
  EXPECT_NE(Log().find("WBX7.po: 3 translated texts for the handhelds"), std::string::npos);
}

TEST_F(ServerTextsTest, ATranslationThatWouldGarbleTheAnswerIsLoggedAndTheEnglishTextSent) {
  const struct {
    const char* what;
    std::string translation;
    const char* logged;
  } cases[] = {
      {"a placeholder lost", "Оплата {amount} принята в {time}.", "placeholders ({amount} {time}) are not those"},
      {"a placeholder renamed", "Оплата {sum} принята в {time}. {due}", "({due} {sum} {time})"},
      {"a placeholder twice", "Оплата {amount} {amount} принята в {time}. {due}", "({amount} {amount} {due} {time})"},
      {"a semicolon", "Оплата {amount} принята в {time}; {due}", "holds \";\""},
      {"a line break", "Оплата {amount} принята в {time}.\\n{due}", "control character"},
      {"not UTF-8", "\xCE\xEF\xEB\xE0\xF2\xE0 {amount} {time} {due}", "not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(std::string("msgid \"") + kDue + "\"\nmsgstr \"" + c.translation + "\"\n"), 0u);
    EXPECT_EQ(Paid(), "A payment of 10.00 on this order was taken at 12:03, but its answer was lost. 2.00 is still due");
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  // The rejection names the file and the line of the msgstr.
  EXPECT_NE(Log().find("WBX7.po, line 2: the translation of \"A payment of {amount} on this order was taken at {time}, "
                       "but its answer was lost. {due}\" is not used"),
            std::string::npos);
}

}  // namespace
