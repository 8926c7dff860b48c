/*
 * Checks how the dynamic library loader reports failure: a missing file's error names the full
 * path tried under the program folder, and a file that is no library is refused with some error
 * text.
 */
#include <gtest/gtest.h>

#include "platform/os/DynLib.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"

namespace {

TEST(DynLib, AMissingLibrarySaysWhatWasLookedFor) {
  TempDir dir;
  os::SetProgramDir(dir.Dir());
  os::DynLib lib;
  EXPECT_FALSE(lib.Load("libNothing.so"));
  EXPECT_FALSE(lib.Loaded());
  EXPECT_NE(lib.Error().find(dir.Dir() + "libNothing.so"), std::string::npos) << lib.Error();
  EXPECT_EQ(lib.Symbol("InitDLL"), nullptr);
  os::SetProgramDir("");
}

TEST(DynLib, AFileThatIsNoLibraryIsRefused) {
  TempDir dir;
  dir.Write("libFake.so", "not an ELF file");
  os::DynLib lib;
  EXPECT_FALSE(lib.Load(dir.File("libFake.so")));
  EXPECT_FALSE(lib.Error().empty());
}

}  // namespace
