// The .po reader: entries, escapes, continued strings, flags, the header, and the faults a translator can make.
#include <gtest/gtest.h>

#include <string>

#include "resources/lang/PoFile.h"

namespace {

const std::string kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: test\\n\"\n"
    "\"Language: pl\\n\"\n"
    "\"Content-Type: text/plain; charset=utf-8\\n\"\n"
    "\n";

TEST(PoFileTest, ReadsEntriesWithContextsFlagsAndContinuedStrings) {
  // The first entry has no blank line after it: the "#, fuzzy" line alone starts the next entry.
  // The "\r\n" after msgctxt 47 checks that a carriage return before the newline is accepted.
  const std::string text = kHeader +
                           "#. a comment for translators\n"
                           "#: somewhere.cpp:12\n"
                           "#, c-format\n"
                           "msgctxt \"13\"\n"
                           "msgid \"Sum: %10.2f\"\n"
                           "msgstr \"Suma: \"\n"
                           "  \"%10.2f\"\n"
                           "#, fuzzy\n"
                           "msgctxt \"47\"\r\n"
                           "msgid \"\"\n"
                           "\"Are you \"\n"
                           "\"sure?\"\n"
                           "msgstr \"Czy na pewno?\"\n"
                           "\n"
                           "msgid \"No context\"\n"
                           "msgstr \"\"\n";
  lang::PoCatalog catalog;
  std::string error;
  // ParsePo answers true on success and otherwise leaves the reason in error.
  ASSERT_TRUE(lang::ParsePo(text, &catalog, &error)) << error;
  // The language comes from the header's "Language:" field.
  EXPECT_EQ(catalog.language, "pl");
  // Three, not four: the header entry with the empty msgid is not counted among the entries.
  ASSERT_EQ(catalog.entries.size(), 3u);

  const lang::PoEntry& sum = catalog.entries[0];
  EXPECT_TRUE(sum.hasContext);
  EXPECT_EQ(sum.context, "13");
  EXPECT_EQ(sum.id, "Sum: %10.2f");
  // The indented string on the next line continues msgstr and is appended to "Suma: ".
  EXPECT_EQ(sum.text, "Suma: %10.2f");
  EXPECT_TRUE(sum.cFormat);
  EXPECT_FALSE(sum.fuzzy);
  // An entry's line is its msgctxt line, after the three comment lines: 6 header lines, then "#."
  // on 7, "#:" on 8, "#," on 9 and msgctxt on 10.
  EXPECT_EQ(sum.line, 10);

  const lang::PoEntry& sure = catalog.entries[1];
  EXPECT_EQ(sure.id, "Are you sure?");
  EXPECT_EQ(sure.text, "Czy na pewno?");
  // The reader still returns a fuzzy entry with its text and only marks it.
  EXPECT_TRUE(sure.fuzzy);
  EXPECT_FALSE(sure.cFormat);

  // Without msgctxt, hasContext is false, and an empty msgstr is kept as "".
  const lang::PoEntry& plain = catalog.entries[2];
  EXPECT_FALSE(plain.hasContext);
  EXPECT_EQ(plain.id, "No context");
  EXPECT_EQ(plain.text, "");
}

TEST(PoFileTest, ResolvesEscapes) {
  struct Case {
    const char* quoted;
    std::string value;
  };
  // Escapes give raw bytes, so octal \101 and hex \x41 both give 'A', and two octal bytes can
  // together make one UTF-8 letter. Unescaped UTF-8 passes through unchanged.
  const Case cases[] = {
      {R"("a\nb")", "a\nb"},
      {R"("tab\there")", "tab\there"},
      {R"("\"quoted\" \\ back")", "\"quoted\" \\ back"},
      {R"("\r\a\b\f\v\'\?")", "\r\a\b\f\v'?"},
      {R"("\101\102C")", "ABC"},
      {R"("\x41\x4a")", "AJ"},
      {R"("\320\257")", "Я"},
      {R"("Я as it is")", "Я as it is"},
  };
  for (const Case& c : cases) {
    lang::PoCatalog catalog;
    std::string error;
    // Each quoted form becomes the msgstr of an entry with context "1".
    const std::string text = kHeader + "msgctxt \"1\"\nmsgid \"x\"\nmsgstr " + c.quoted + "\n";
    ASSERT_TRUE(lang::ParsePo(text, &catalog, &error)) << c.quoted << ": " << error;
    ASSERT_EQ(catalog.entries.size(), 1u);
    EXPECT_EQ(catalog.entries[0].text, c.value) << c.quoted;
  }
}

// Lines starting with "#~" are skipped whole, so the obsolete entry adds nothing.
TEST(PoFileTest, SkipsObsoleteEntries) {
  const std::string text = kHeader +
                           "#~ msgctxt \"5\"\n"
                           "#~ msgid \"Old\"\n"
                           "#~ msgstr \"Stary\"\n";
  lang::PoCatalog catalog;
  std::string error;
  ASSERT_TRUE(lang::ParsePo(text, &catalog, &error)) << error;
  EXPECT_TRUE(catalog.entries.empty());
}

TEST(PoFileTest, RejectsMalformedTextsNamingTheLine) {
  struct Case {
    std::string body;  // after the header, which ends on line 6
    std::string error;
  };
  const Case cases[] = {
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\n", "line 9: a string without its closing quote"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\\q\"\n", "line 9: unknown escape \\q"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\\x\"\n", "line 9: a \\x escape needs one byte in hexadecimal"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\" x\n", "line 9: text after the closing quote"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstring \"b\"\n", "line 9: unknown keyword \"msgstring\""},
      {"msgctxt \"1\"\nmsgid \"a\"\n\n", "line 7: an entry without msgstr"},
      {"msgctxt \"1\"\nmsgstr \"b\"\n", "line 8: msgstr without msgid"},
      {"msgid \"a\"\nmsgctxt \"1\"\nmsgstr \"b\"\n", "line 8: msgctxt after msgid"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n",
       "line 9: plural forms are not used by these texts"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"d\"\n",
       "line 11: msgid \"a\" in context \"1\" is used twice"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\\377\"\n", "line 7: text that is not UTF-8"},
      {"\"stray\"\n", "line 7: a string outside msgctxt, msgid or msgstr"},
  };
  for (const Case& c : cases) {
    lang::PoCatalog catalog;
    std::string error;
    // Each case gets a fresh catalog and error, and the error must match exactly.
    EXPECT_FALSE(lang::ParsePo(kHeader + c.body, &catalog, &error)) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
  }
}

TEST(PoFileTest, RequiresAUtf8Header) {
  lang::PoCatalog catalog;
  std::string error;
  EXPECT_FALSE(lang::ParsePo("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1250\\n\"\n", &catalog, &error));
  EXPECT_EQ(error, "line 1: charset \"CP1250\"; the texts are kept in UTF-8");
  EXPECT_FALSE(lang::ParsePo("msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n", &catalog, &error));
  EXPECT_EQ(error, "line 1: the header does not declare charset=UTF-8");
}

}  // namespace
