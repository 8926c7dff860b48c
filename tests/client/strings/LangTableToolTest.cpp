// langtable refuses, with the file and line, what would otherwise lose a text without a word: a context that is
// no message index, a message given twice, a slot given the same language twice, a text longer than GetString hands
// out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os/TempDir.h"

namespace {

const std::string kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Language: xx\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";

// Runs langtable with the arguments; answers its exit status and what it wrote.
int RunLangTable(const std::string& arguments, std::string* output) {
  const std::string command = std::string(T7_LANGTABLE) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[512];
  output->clear();
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output->append(buf, n);
  return pclose(pipe);
}

TEST(LangTableToolTest, RefusesWhatWouldLoseATextNamingTheFileAndLine) {
  TempDir dir;
  const std::string longText(256, 'x');
  struct Case {
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"msgctxt \"173\"\nmsgid \"a\"\nmsgstr \"b\"\n", "in.po:6: msgctxt must be the message index, 0 to 172"},
      {"msgctxt \"x1\"\nmsgid \"a\"\nmsgstr \"b\"\n", "in.po:6: msgctxt must be the message index, 0 to 172"},
      {"msgid \"a\"\nmsgstr \"b\"\n", "in.po:6: msgctxt must be the message index, 0 to 172"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"" + longText + "\"\n", "in.po:6: the text is longer than 255 characters"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"1\"\nmsgid \"c\"\nmsgstr \"d\"\n",
       "in.po:10: message 1 is given twice"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\n", "in.po: line 8: a string without its closing quote"},
  };
  for (const Case& c : cases) {
    dir.Write("in.po", kHeader + c.body);
    std::string output;
    EXPECT_NE(RunLangTable(dir.File("out.cpp") + " 4=" + dir.File("in.po"), &output), 0) << c.body;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

TEST(LangTableToolTest, RefusesASlotWithOneLanguageTwiceOrOutsideTheSlots) {
  TempDir dir;
  dir.Write("a.po", kHeader + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n");
  dir.Write("b.po", kHeader + "msgctxt \"2\"\nmsgid \"a\"\nmsgstr \"b\"\n");
  std::string output;
  EXPECT_NE(RunLangTable(dir.File("out.cpp") + " 9=" + dir.File("a.po") + " 9=" + dir.File("b.po"), &output), 0);
  EXPECT_NE(output.find("b.po: slot 9 has \"xx\" texts already"), std::string::npos) << output;
  EXPECT_NE(RunLangTable(dir.File("out.cpp") + " 15=" + dir.File("a.po"), &output), 0);
  EXPECT_NE(output.find("expected <slot 0-14>=<file.po>"), std::string::npos) << output;
  EXPECT_EQ(RunLangTable(dir.File("out.cpp") + " 9=" + dir.File("a.po") + " 8=" + dir.File("b.po"), &output), 0)
      << output;
}

}  // namespace
