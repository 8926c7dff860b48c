// Replacing a file that must survive a crash: the new copy in place, or, when a step fails, that step named and the
// old copy kept whole with nothing left beside it.
#include "platform/os/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/os/TempDir.h"

namespace {

// The names in the folder, the file's own included.
int FilesIn(const TempDir& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Dir())) ++n;
  return n;
}

TEST(FileReplaceTest, PutsTheNewCopyInPlaceAndLeavesNothingBeside) {
  TempDir dir;
  const std::string path = dir.File("TABLES7.TXT");
  ASSERT_TRUE(os::ReplaceFile(path, "first"));
  EXPECT_EQ(dir.Read("TABLES7.TXT"), "first");
  const os::TReplaceResult again = os::ReplaceFile(path, std::string("second\0with a zero", 18));
  ASSERT_TRUE(again) << again.Text(path);
  EXPECT_EQ(dir.Read("TABLES7.TXT"), std::string("second\0with a zero", 18));
  EXPECT_EQ(again.Text(path), "");
  EXPECT_EQ(FilesIn(dir), 1);
}

TEST(FileReplaceTest, AFailedStepIsNamedAndTheOldCopyKept) {
  struct Case {
    os::EReplaceStep step;
    const char* told;
    const char* left;  // what the file holds afterwards
  };
  const Case cases[] = {
      {os::EReplaceStep::Create, "Cannot create ", "old"},
      {os::EReplaceStep::Write, "Cannot write ", "old"},
      {os::EReplaceStep::Flush, "Cannot flush ", "old"},
      {os::EReplaceStep::Rename, "Cannot rename ", "old"},
      // The rename has happened: the new copy stands, and the caller learns it may not survive a power loss.
      {os::EReplaceStep::FlushFolder, "Cannot flush the folder of ", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    TempDir dir;
    const std::string path = dir.File("frqsettings7.xml");
    dir.Write("frqsettings7.xml", "old");
    os::FailNextReplaceAt(c.step);
    const os::TReplaceResult result = os::ReplaceFile(path, "new");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failed, c.step);
    EXPECT_EQ(result.Text(path).rfind(std::string(c.told) + path, 0), 0u) << result.Text(path);
    EXPECT_NE(result.Text(path).find("Input/output error"), std::string::npos) << result.Text(path);
    EXPECT_EQ(dir.Read("frqsettings7.xml"), c.left);
    EXPECT_EQ(FilesIn(dir), 1) << "no copy is left beside";
    EXPECT_TRUE(os::ReplaceFile(path, "next")) << "a failure is injected once";
  }
}

TEST(FileReplaceTest, AFolderThatIsNotThereFailsAtCreating) {
  TempDir dir;
  const std::string path = dir.File("missing/Plans7.xml");
  const os::TReplaceResult result = os::ReplaceFile(path, "x");
  EXPECT_EQ(result.failed, os::EReplaceStep::Create);
  EXPECT_NE(result.Text(path).find("No such file or directory"), std::string::npos) << result.Text(path);
  EXPECT_TRUE(os::FlushFolderOf(dir.File("x")));
  EXPECT_FALSE(os::FlushFolderOf(path));
}

}  // namespace
