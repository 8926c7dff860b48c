/*
 * Tests how program-relative names become paths. The program folder can be set for tests and
 * otherwise falls back to the executable's folder. MapPath rewrites backslash names under that
 * folder, and SafeComponent turns outside text into a single file-name component.
 */
#include <gtest/gtest.h>

#include "platform/os/Paths.h"

namespace {

class PathsTest : public ::testing::Test {
 protected:
  // Fixing the folder makes MapPath's results predictable, and TearDown clears it so later tests
  // get the fallback again.
  void SetUp() override { os::SetProgramDir("/srv/wbx"); }
  void TearDown() override { os::SetProgramDir(""); }
};

TEST_F(PathsTest, ProgramDirEndsInSlashAndFallsBackToTheExecutablesFolder) {
  EXPECT_EQ(os::ProgramDir(), "/srv/wbx/");
  os::SetProgramDir("");
  const std::string dir = os::ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir, std::string(T7_BIN_DIR) + "/");
}

TEST_F(PathsTest, MapPathKeepsSystemNamesUnderTheProgramFolder) {
  // Backslashes become slashes, and '.' and '..' parts and doubled separators are dropped, so a
  // name stays inside the folder. A name that starts with a separator is taken as absolute and
  // left as it is.
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"WBX7.ini", "/srv/wbx/WBX7.ini"},
      {"TMP\\CallForX0.xml", "/srv/wbx/TMP/CallForX0.xml"},
      {"XMLs\\menu\\a.zip", "/srv/wbx/XMLs/menu/a.zip"},
      {"TMP\\", "/srv/wbx/TMP/"},
      {"TMP\\..\\..\\etc\\passwd", "/srv/wbx/TMP/etc/passwd"},
      {"..\\x", "/srv/wbx/x"},
      {".\\TMP\\\\a", "/srv/wbx/TMP/a"},
      {"", "/srv/wbx/"},
      {"/var/bills/", "/var/bills/"},
      {"\\var\\bills\\", "/var/bills/"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::MapPath(c.name), c.path) << c.name;
}

TEST(SafeComponent, MakesOneHarmlessNameFromOutsideText) {
  // Separators, colons, control bytes, shell marks and bytes that are not UTF-8 become '_'. A
  // leading dot and a dot following a dot are replaced, empty text gives '_', and the result is
  // cut to maxLen bytes, at least one, without splitting a character.
  const struct {
    std::string text;
    size_t maxLen;
    std::string expected;
  } cases[] = {
      {"CallSVORD_12_10_5_3", 64, "CallSVORD_12_10_5_3"},
      {"..", 64, "_."},
      {".", 64, "_"},
      {"../../etc/passwd", 64, "_._.__etc_passwd"},
      {"..\\..\\boot.ini", 64, "_._.__boot.ini"},
      {"a..b", 64, "a._b"},
      {".hidden", 64, "_hidden"},
      {"C:table", 64, "C_table"},
      {"a*b?c<d>e|f\"g", 64, "a_b_c_d_e_f_g"},
      {std::string("t\x01\n\x7f", 4), 64, "t___"},
      {"", 64, "_"},
      {"abcdef", 3, "abc"},
      {"abc", 0, "a"},
      {"\xD0\xA1\xD1\x82\xD0\xBE\xD0\xBB 5", 64, "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xBB 5"},  // Cyrillic kept
      {"\xD0\xA1\xD1\x82", 3, "\xD0\xA1"},  // never cut inside a character
      {"\xFF\xFEok", 64, "__ok"},           // bytes that are not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(os::SafeComponent(c.text, c.maxLen), c.expected) << c.text;
}

TEST(SafeComponent, ResultNeverContainsASeparatorOrDotDot) {
  const std::string nasty[] = {"/", "\\", "../", "...", "..../", "a/../b", std::string(300, '.'), "\\\\server\\x"};
  for (const auto& text : nasty) {
    const std::string name = os::SafeComponent(text, 200);
    EXPECT_EQ(name.find('/'), std::string::npos) << text;
    EXPECT_EQ(name.find('\\'), std::string::npos) << text;
    EXPECT_EQ(name.find(".."), std::string::npos) << text;
    EXPECT_NE(name.front(), '.') << text;
    EXPECT_LE(name.size(), 200u);
  }
}

}  // namespace
