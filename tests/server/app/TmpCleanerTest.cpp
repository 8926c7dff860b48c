// The TMP cleaner's age rule with a set clock, and the program's folders.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/app/TmpCleaner.h"
#include "server/foundation/Settings.h"

namespace {

// Each test runs in a fresh temporary program folder with the clock frozen at m_now, so every
// file's age is an exact whole number of minutes from that moment.
class TmpCleanerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    os::SetProgramDir(m_dir.Dir());
    os::SetNow(m_now);
    // CreateDirs runs only after the program folder is set, so TMP and XMLs are made inside the
    // temporary folder, which is what the first test checks.
    CreateDirs();
  }
  void TearDown() override {
    // The system clock and an empty program folder are restored, so later tests in the same binary
    // see neither the frozen time nor this folder.
    os::UseSystemClock();
    os::SetProgramDir("");
    ResetSettings();
  }

  // A file in TMP last written `minutesAgo` minutes before the set clock (negative: in the future).
  void FileAged(const std::string& name, int minutesAgo) {
    m_dir.Write("TMP/" + name, "dump");
    // Example: minutesAgo 2880 gives a stamp 172,800 seconds before m_now, while -2880 puts it the
    // same distance after it.
    const std::time_t when = os::ToTimeT(m_now) - static_cast<std::time_t>(minutesAgo) * 60;
    // utimensat takes the access time first and the modification time second; both get the same
    // whole second.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_dir.File("TMP/" + name).c_str(), times, 0), 0);
  }
  bool Kept(const std::string& name) const { return m_dir.Exists("TMP/" + name); }

  TempDir m_dir;
  const os::DateTime m_now{2013, 8, 27, 12, 0, 30, 0};
};

TEST_F(TmpCleanerTest, CreateDirsMakesTmpAndXmls) {
  EXPECT_TRUE(m_dir.Exists("TMP"));
  EXPECT_TRUE(m_dir.Exists("XMLs"));
}

TEST_F(TmpCleanerTest, DeletesFilesMoreThanClearTmpMinAwayInEitherDirection) {
  g_LOG.fsClearTMPMin = 2880;
  FileAged("fresh.xml", 0);
  FileAged("exactly.xml", 2880);
  FileAged("older.xml", 2881);
  FileAged("much-older.xml", 100000);
  FileAged("future-near.xml", -2880);
  FileAged("future-far.xml", -2881);
  // Only files lying directly in TMP are judged, so a subfolder and its contents survive even
  // though their stamps are fresh.
  m_dir.Write("TMP/folder/inner.xml", "kept: folders are not cleaned");
  ClearTMP();
  EXPECT_TRUE(Kept("fresh.xml"));
  EXPECT_TRUE(Kept("exactly.xml"));
  EXPECT_FALSE(Kept("older.xml"));
  EXPECT_FALSE(Kept("much-older.xml"));
  EXPECT_TRUE(Kept("future-near.xml"));
  EXPECT_FALSE(Kept("future-far.xml"));
  EXPECT_TRUE(Kept("folder/inner.xml"));
}

TEST_F(TmpCleanerTest, FollowsTheConfiguredLimit) {
  g_LOG.fsClearTMPMin = 20;
  FileAged("twenty.xml", 20);
  FileAged("twenty-one.xml", 21);
  ClearTMP();
  EXPECT_TRUE(Kept("twenty.xml"));
  EXPECT_FALSE(Kept("twenty-one.xml"));
}

TEST_F(TmpCleanerTest, MissingFolderEndsThePass) {
  std::filesystem::remove_all(m_dir.File("TMP"));
  EXPECT_NO_THROW(ClearTMP());
}

TEST(MinuteStampTest, CountsMinutesFromYearOne) {
  // The first day of year one already counts 1440 minutes, and seconds and milliseconds below a
  // minute are dropped: 0:01:59.999 still gives 1441.
  EXPECT_EQ(MinuteStamp({1, 1, 1, 0, 0, 0, 0}), 1440);
  EXPECT_EQ(MinuteStamp({1, 1, 1, 0, 1, 59, 999}), 1441);
  // Crossing midnight from 23:59 to 0:00 of the next day must advance the stamp by exactly one
  // minute.
  EXPECT_EQ(MinuteStamp({1, 1, 2, 0, 0, 0, 0}) - MinuteStamp({1, 1, 1, 23, 59, 0, 0}), 1);
}

}  // namespace
