/*
 * Tests registry keys stored in a text file in .reg form. Keys are opened by a backslash path and
 * created on request, and they hold typed string and number values whose names and paths ignore
 * case. The fixture points the registry at a file in a scratch folder before each test and clears
 * the setting afterwards. The file is also read directly to check the written section and value.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { os::SetRegistryFile(dir_.File("Registry.reg")); }
  void TearDown() override { os::SetRegistryFile(""); }
  TempDir dir_;
};

TEST_F(RegistryTest, OpeningWithoutCreateFindsNothingUntilTheKeyIsMade) {
  // Matching drops leading and trailing backslashes and ignores case. Path keeps the spelling used
  // when the key was made, a parent of a made key exists, and a mere prefix of a name does not
  // match.
  EXPECT_FALSE(os::RegistryKey::Open("\\Software\\Telvra\\WBX7\\Settings", false));
  auto created = os::RegistryKey::Open("\\Software\\Telvra\\WBX7\\Settings", true);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Path(), "Software\\Telvra\\WBX7\\Settings");
  EXPECT_TRUE(os::RegistryKey::Open("SOFTWARE\\telvra\\wbx7\\settings\\", false));
  EXPECT_TRUE(os::RegistryKey::Open("\\Software\\Telvra", false)) << "a parent of a key exists";
  EXPECT_FALSE(os::RegistryKey::Open("\\Software\\Telv", false));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndSurviveAReopen) {
  {
    auto key = os::RegistryKey::Open("Software\\Telvra\\FerranoQL7", true);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->WriteString("IP", "10.0.0.7"));
    EXPECT_TRUE(key->WriteNumber("Port", 611));
    EXPECT_TRUE(key->WriteString("Odd", "a \"quoted\" \\ text\nnext"));
    EXPECT_TRUE(key->WriteString("ip", "10.0.0.8"));  // the same value: names ignore case
  }
  auto key = os::RegistryKey::Open("software\\telvra\\ferranoql7", false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("IP"), "10.0.0.8");
  EXPECT_EQ(key->ReadNumber("PORT"), 611u);
  EXPECT_EQ(key->ReadString("Odd"), "a \"quoted\" \\ text\nnext");
  EXPECT_FALSE(key->ReadString("Port")) << "a number is not a string";
  EXPECT_FALSE(key->ReadNumber("IP")) << "a string is not a number";
  EXPECT_FALSE(key->ReadString("Missing"));
  EXPECT_TRUE(key->DeleteValue("Odd"));
  EXPECT_FALSE(key->DeleteValue("Odd"));
  EXPECT_FALSE(key->ReadString("Odd"));
  EXPECT_NE(dir_.Read("Registry.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Telvra\\FerranoQL7]"), std::string::npos);
  // 611 is 263 in hex, written as eight hex digits after dword:.
  EXPECT_NE(dir_.Read("Registry.reg").find("\"Port\"=dword:00000263"), std::string::npos);
}

TEST_F(RegistryTest, KeysAreSeparate) {
  auto a = os::RegistryKey::Open("Software\\A", true);
  auto b = os::RegistryKey::Open("Software\\B", true);
  ASSERT_TRUE(a && b);
  a->WriteString("Port", "1");
  b->WriteString("Port", "2");
  EXPECT_EQ(a->ReadString("Port"), "1");
  EXPECT_EQ(b->ReadString("Port"), "2");
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
  auto key = os::RegistryKey::Open("Software\\Load", true);
  ASSERT_TRUE(key);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, key] {
      for (int i = 0; i < 25; ++i) key->WriteNumber("v" + std::to_string(t * 100 + i), static_cast<uint32_t>(i));
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) EXPECT_EQ(key->ReadNumber("v" + std::to_string(t * 100 + i)), uint32_t(i));
}

TEST_F(RegistryTest, AnUnwritableRegistryRefusesToCreate) {
  os::SetRegistryFile(dir_.File("no-such-folder/Registry.reg"));
  EXPECT_FALSE(os::RegistryKey::Open("Software\\X", false));
  EXPECT_FALSE(os::RegistryKey::Open("Software\\X", true));
}

}  // namespace
