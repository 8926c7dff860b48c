/*
 * Tests how device file names, written with backslashes, map into a folder on the desktop.
 * SetDeviceRoot creates the root and its subfolders, DevicePath turns any name into a path under
 * that root, and UseDeviceFolder moves the registry file along with the folder. TearDown points
 * the root at another folder inside the temporary one, so nothing afterwards uses this test's
 * root.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/DeviceFiles.h"
#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"

namespace {

class DeviceFilesTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test when the root cannot be made.
  void SetUp() override { ASSERT_TRUE(os::SetDeviceRoot(dir_.Dir() + "device")); }
  void TearDown() override { os::SetDeviceRoot(dir_.Dir() + "after"); }
  std::string Root() const { return dir_.Dir() + "device/"; }
  TempDir dir_;
};

TEST_F(DeviceFilesTest, SettingTheRootMakesTheDevicesFolders) {
  EXPECT_EQ(os::DeviceRoot(), Root());
  EXPECT_TRUE(dir_.Exists("device/Telvra"));
  EXPECT_TRUE(dir_.Exists("device/TEMP"));
}

TEST_F(DeviceFilesTest, DeviceNamesStayUnderTheRoot) {
  const struct {
    const char* name;
    const char* path;  // under the root
  } cases[] = {
      {"\\Telvra\\frqsettings7.xml", "Telvra/frqsettings7.xml"},
      {"\\TEMP\\MENU7.TXT", "TEMP/MENU7.TXT"},
      {"\\TEMP\\", "TEMP/"},
      {"TEMP/Plans7.xml", "TEMP/Plans7.xml"},
      {"\\Telvra\\..\\..\\..\\etc\\passwd", "Telvra/etc/passwd"},
      {"..\\..\\x.txt", "x.txt"},
      {"/etc/passwd", "etc/passwd"},
      {"\\\\server\\share\\.\\a", "server/share/a"},
      {"\\", ""},
      {"", ""},
  };
  // Leading separators, server prefixes, "." and ".." parts are dropped instead of climbing, so
  // every case stays under the root; an empty name or a lone separator gives the root itself.
  for (const auto& c : cases) EXPECT_EQ(os::DevicePath(std::string_view(c.name)), Root() + c.path) << c.name;
  EXPECT_EQ(os::DevicePath(std::u16string_view(u"\\Telvra\\Чай.txt")), Root() + "Telvra/Чай.txt");
}

TEST_F(DeviceFilesTest, NamesFindExistingFilesWithoutRegardToCase) {
  dir_.Write("device/TEMP/Plans7.xml", "x");
  // An existing file is found whatever its case and keeps its spelling on disk; a new file keeps
  // the folder's spelling and its own name as given.
  EXPECT_EQ(os::DevicePath(std::string_view("\\temp\\PLANS7.XML")), Root() + "TEMP/Plans7.xml");
  EXPECT_EQ(os::DevicePath(std::string_view("\\Temp\\new.txt")), Root() + "TEMP/new.txt");
}

// Two device folders on one desktop: a value one handheld saves in its registry is not the other's.
TEST_F(DeviceFilesTest, EachDeviceFolderKeepsItsOwnRegistry) {
  ASSERT_TRUE(os::UseDeviceFolder(dir_.Dir() + "first"));
  // Each device folder holds its own Registry.reg.
  EXPECT_EQ(os::RegistryFile(), dir_.Dir() + "first/Registry.reg");
  {
    auto key = os::RegistryKey::Open("SOFTWARE\\Telvra\\FerranoQL7", true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteString("IP", "10.0.0.7"));
  }
  ASSERT_TRUE(os::UseDeviceFolder(dir_.Dir() + "second"));
  EXPECT_FALSE(os::RegistryKey::Open("SOFTWARE\\Telvra\\FerranoQL7", false)) << "the second device's registry";
  ASSERT_TRUE(os::UseDeviceFolder(dir_.Dir() + "first"));
  auto key = os::RegistryKey::Open("SOFTWARE\\Telvra\\FerranoQL7", false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("IP"), "10.0.0.7");
  // Clears the registry file so later tests write nothing into this temporary folder.
  os::SetRegistryFile("");
}

TEST_F(DeviceFilesTest, DefaultRootIsInTheUsersDataFolder) {
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // The old value is saved so it can be put back; when there was none, the variable is left unset.
  const std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(os::DefaultDeviceRoot(), "/data/home/FerranoQL7/");
  unsetenv("XDG_DATA_HOME");
  // Without XDG_DATA_HOME the root falls back to HOME/.local/share.
  EXPECT_EQ(os::DefaultDeviceRoot(), std::string(std::getenv("HOME")) + "/.local/share/FerranoQL7/");
  if (oldData) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(DeviceFilesTest, RootThatCannotBeMadeIsReported) {
  dir_.Write("file", "x");
  std::string error;
  // A file stands where a folder must be made, and the error text names the path.
  EXPECT_FALSE(os::SetDeviceRoot(dir_.Dir() + "file/device", &error));
  EXPECT_NE(error.find("file/device"), std::string::npos) << error;
}

TEST(SafeComponentWide, ServerNamesBecomeOneHarmlessComponent) {
  // Separators and colons become underscores and an empty name becomes a single underscore, so a
  // server's name never adds a folder level.
  EXPECT_EQ(os::SafeComponent(std::u16string_view(u"..\\..\\Зал 1")), u"_._.__Зал 1");
  EXPECT_EQ(os::SafeComponent(std::u16string_view(u"")), u"_");
  EXPECT_EQ(os::SafeComponent(std::u16string_view(u"a/b:c")), u"a_b_c");
}

}  // namespace
