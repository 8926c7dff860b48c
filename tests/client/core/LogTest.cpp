// The handheld's log: nothing while switched off, stamped lines while on, emptied past its size limit; and the
// one-shot text file writer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>
#include <string>

#include "client/core/Log.h"
#include "platform/os/Clock.h"
#include "platform/os/DeviceFiles.h"

namespace {

namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/t7-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Root = std::string(pattern) + "/";
    ASSERT_TRUE(os::SetDeviceRoot(m_Root));
    os::SetNow({2026, 3, 4, 5, 6, 7, 8});
  }
  void TearDown() override {
    // The log is closed before the root is reset and the folder removed, so a Close line written
    // by CLog::Close still lands in this test's folder.
    CLog::Close();
    os::UseSystemClock();
    os::SetDeviceRoot("");
    fs::remove_all(m_Root);
  }
  std::string LogPath() const { return os::DevicePath("\\TEMP\\FRQLOG7.TXT"); }
  std::string LogText() const {
    // The file is read in binary so the "\r\n" line ends reach the comparisons unchanged.
    std::ifstream in(LogPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string m_Root;
};

// A log created with 0 exists but is switched off: a message is dropped, no file is even created,
// and Close sets g_pLog back to null.
TEST_F(LogTest, SwitchedOffWritesNothing) {
  CLog::Create(0);
  ASSERT_NE(g_pLog, nullptr);
  LogMessage("connection error", LOG_CONNECTION);
  CLog::Close();
  EXPECT_EQ(g_pLog, nullptr);
  EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(LogTest, SwitchedOnWritesStampedLinesFromStartToClose) {
  // The first Create makes a switched-off log. The second finds it already there and only changes
  // its value, so no Start line is written. The file then holds just the matching message and the
  // Close line; the message at level 0 is left out.
  CLog::Create(0);
  CLog::Create(LOG_CONNECTION);  // an existing log takes the value as it is
  EXPECT_EQ(g_pLog->Enabled(), LOG_CONNECTION);
  LogMessage("connection error", LOG_CONNECTION);
  LogMessage("not written", 0);
  CLog::Close();
  EXPECT_EQ(LogText(), "5.6.7.8: connection error\r\n5.6.7.8: Close 2026/3/4\r\n");
}

TEST_F(LogTest, CreatedOnBeginsWithAStampedStart) {
  // A fresh log created switched on reports 65, that is 64 with the lowest bit also set. It begins
  // its file with a stamped Start line.
  CLog::Create(64);
  EXPECT_EQ(g_pLog->Enabled(), 65u);
  LogMessage("ping error", LOG_PING);
  EXPECT_EQ(LogText(), "5.6.7.8: Start 2026/3/4\r\n5.6.7.8: ping error\r\n");
}

// The file is emptied once it is longer than the limit (10,000,000 bytes), not when it is exactly that long.
TEST_F(LogTest, FilePastItsLimitBeginsAgain) {
  CLog::Create(0);
  CLog::Create(1);
  ASSERT_EQ(g_pLog->SizeLimit(), 10000000u);
  {
    // The file is filled to exactly the limit, so the next message is still appended.
    std::ofstream out(LogPath(), std::ios::binary);
    out << std::string(10000000, 'x');
  }
  // After this message the file holds 10,000,000 + 15 bytes, which is past the limit. The next
  // message therefore empties the file first.
  LogMessage("kept", 1);
  EXPECT_EQ(fs::file_size(LogPath()), 10000000u + std::string("5.6.7.8: kept\r\n").size());
  LogMessage("after", 1);
  // The restarted file begins with a Start line that carries no stamp, unlike the Start line of a
  // fresh log.
  EXPECT_EQ(LogText(), "Start 2026/3/4\r\n5.6.7.8: after\r\n");
}

TEST_F(LogTest, ThreadsLogWholeLines) {
  CLog::Create(1);
  // Four threads write 50 lines each, which with the Start line makes 201 lines. Every one of them
  // must match the whole pattern, so no two messages may interleave inside a line.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) LogMessage("thread " + std::to_string(t) + " line " + std::to_string(i), 1);
    });
  for (std::thread& t : threads) t.join();
  std::istringstream lines(LogText());
  std::string line;
  int count = 0;
  // getline splits at "\n" only, so each line still ends in "\r" and the pattern has to match it.
  const std::regex form(R"(5\.6\.7\.8: (Start 2026/3/4|thread \d line \d+)\r)");
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    ++count;
  }
  EXPECT_EQ(count, 201);
}

// The second name tries to climb out of the settings folder. Whatever becomes of that file,
// nothing may appear at the root, and every regular file under the root must sit directly in
// Telvra.
TEST_F(LogTest, AppTextFileIsWrittenInTheSettingsFolder) {
  WriteAppTextFile("abc", u"CScanPrintDLL.txt");
  WriteAppTextFile("x", u"../outside.txt");
  std::ifstream in(os::DevicePath("\\Telvra\\CScanPrintDLL.txt"), std::ios::binary);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(fs::exists(m_Root + "outside.txt"));
  for (const auto& entry : fs::recursive_directory_iterator(m_Root))
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), fs::path(m_Root + "Telvra"));
    }
}

}  // namespace
