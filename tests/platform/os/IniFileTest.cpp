/*
 * Tests the INI reader against files written into a scratch folder. It covers string lookup with
 * sections and keys that ignore case, integer and boolean parsing that falls back to the caller's
 * default, a missing file, and conversion of text to UTF-8 from a code page or a byte-order mark.
 * Each case builds a new IniFile from text through the fixture's Load.
 */
#include <gtest/gtest.h>

#include "platform/os/IniFile.h"
#include "platform/os/TempDir.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Overwrites test.ini on every call. The code page is CP1251 unless a test names another.
  os::IniFile Load(const std::string& text, const std::string& codePage = "CP1251") {
    dir_.Write("test.ini", text);
    return os::IniFile(dir_.File("test.ini"), codePage);
  }
  TempDir dir_;
};

TEST_F(IniFileTest, ReadsStringsByTheWindowsReadersRules) {
  const os::IniFile ini = Load(
      "; a comment line\r\n"
      "orphan=before any section\r\n"
      "[Main]\r\n"
      "  Name  =  spaced value  \r\n"
      "Quoted=\"  kept blanks  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Mixed=\"a'\r\n"
      "Twice=\"\"b\"\"\r\n"
      "Empty=\r\n"
      "Eq=a=b\r\n"
      "NoEquals\r\n"
      "Dup=first\r\n"
      "DUP=second\r\n"
      ";Hidden=yes\r\n"
      "[ main ]\r\n"
      "Dup=third\r\n"
      "Late=only in the second [Main]\r\n"
      "[Other]\n"
      "Unix=lf only\n");
  ASSERT_TRUE(ini.Exists());
  // Blanks around the key and the value go. One matching pair of double or single quotes is
  // removed, while unmatched or mixed quotes stay. Everything after the first '=' is the value,
  // and lines starting with ';' or standing before any section are never found.
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Main", "Name", "spaced value"},
      {"MAIN", "name", "spaced value"},
      {"Main", "Quoted", "  kept blanks  "},
      {"Main", "Single", "x"},
      {"Main", "Half", "\"open"},
      {"Main", "Mixed", "\"a'"},
      {"Main", "Twice", "\"b\""},
      {"Main", "Empty", ""},
      {"Main", "Eq", "a=b"},
      {"Main", "NoEquals", "(default)"},
      {"Main", "Dup", "first"},
      {"Main", "Hidden", "(default)"},
      {"Main", ";Hidden", "(default)"},
      {"Main", "Late", "(default)"},
      {"Main", "orphan", "(default)"},
      {"Other", "Unix", "lf only"},
      {"Missing", "Name", "(default)"},
  };
  // The first of two equal keys wins. A second section of the same name, even spaced or in other
  // case, is not searched, so Dup stays first and Late gets the default.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.expected) << c.section << " " << c.key;
  EXPECT_TRUE(ini.ValueExists("main", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Main", "Absent"));
  EXPECT_TRUE(ini.SectionExists("other"));
}

TEST_F(IniFileTest, IntegersAreDecimalOrHexElseTheDefault) {
  // Both '$' and '0x' mark hex, and a sign may come before either. Hex of up to eight digits wraps
  // into int32, so $FFFFFFFF gives -1. Text that is out of range, partly numeric or empty gives
  // the default -99.
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", -99},
      {"$100000000", -99},
      {"99999999999999999999", -99},
      {"12abc", -99},
      {"1.5", -99},
      {"1 000", -99},
      {"", -99},
      {"-", -99},
      {"$", -99},
      {"0x", -99},
      {"$G", -99},
      {"\"12\"", 12},  // quotes are stripped before the number is read
  };
  for (const auto& c : cases) {
    const os::IniFile ini = Load(std::string("[S]\nN=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "N", -99), c.expected) << c.text;
  }
}

TEST_F(IniFileTest, BooleansAreIntegersNotZero) {
  // ReadBool goes through the integer reading: any nonzero number is true, and text that is no
  // number, such as yes or true, gives the default.
  const struct {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {
      {"1", false, true}, {"0", true, false},    {"-1", false, true}, {"$10", false, true},
      {"yes", true, true}, {"yes", false, false}, {"true", false, false}, {"", true, true},
  };
  for (const auto& c : cases) {
    const os::IniFile ini = Load(std::string("[S]\nB=") + c.text + "\n");
    EXPECT_EQ(ini.ReadBool("S", "B", c.def), c.expected) << c.text << " default " << c.def;
  }
}

TEST_F(IniFileTest, MissingFileGivesEveryDefault) {
  const os::IniFile ini(dir_.File("nothing-here.ini"));
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "K", true));
}

// Bytes are converted to UTF-8 by the file's code page unless a UTF-8 or UTF-16LE byte-order mark
// comes first.
TEST_F(IniFileTest, TextIsConvertedFromTheFilesCodePage) {
  // "Зал" (hall) as CP1251 bytes, as Notepad of the restaurant's PC saves it.
  const std::string hallUtf8 = "\xD0\x97\xD0\xB0\xD0\xBB";
  EXPECT_EQ(Load("[S]\nT=\xC7\xE0\xEB\n").ReadString("S", "T", ""), hallUtf8);

  os::IniFile ini = Load("[S]\nT=caf\xE9\n");
  ini.SetCodePage("CP1252");
  EXPECT_EQ(ini.ReadString("S", "T", ""), "caf\xC3\xA9");
  ini.SetCodePage("NO-SUCH-PAGE");  // falls back to the default page rather than failing
  EXPECT_EQ(ini.ReadString("S", "T", ""), "caf\xD0\xB9");

  // Byte-order marks win over the code page.
  EXPECT_EQ(Load("\xEF\xBB\xBF[S]\nT=" + hallUtf8 + "\n").ReadString("S", "T", ""), hallUtf8);
  // Little-endian UTF-16 after the FF FE mark, each ASCII character followed by a zero byte.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("[\0S\0]\0\n\0T\0=\0\x17\x04\x30\x04\x3B\x04\n\0", 20);
  EXPECT_EQ(Load(utf16).ReadString("S", "T", ""), hallUtf8);
}

}  // namespace
