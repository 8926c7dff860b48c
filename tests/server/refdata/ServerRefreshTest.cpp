// End to end: a real WBX7 reads the demo restaurant from the POS simulator over the POS transport and writes the
// reference replies and the handheld's menu files into its XMLs folder.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"

namespace {

std::string FileText(const std::string& path) {
  // Reads the whole file as bytes, so the text files compare byte for byte with what unzip writes.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string UnzipEntry(const std::string& archive, const std::string& entry) {
  // Runs unzip -p for one entry and collects its output. A pipe that does not open gives an empty
  // string and a non-zero exit gives "<unzip failed>", so either one fails the comparisons below.
  FILE* pipe = ::popen(("unzip -p '" + archive + "' '" + entry + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  return ::pclose(pipe) == 0 ? out : "<unzip failed>";
}

TEST(ServerRefresh, WBX7ReadsTheDemoRestaurantAndWritesItsMenuFiles) {
  simpos::SimOptions options;
  options.dataFile = T7_DEMO_DATA "/restaurant.xml";
  options.key = "demo key";
  simpos::PosSimulator pos(options);
  pos.Start();

  const std::uint16_t port = handheld::FreePortPair();
  // FreePortPair gives 0 when it finds no port.
  ASSERT_NE(port, 0);
  handheld::TServerSetup setup;
  setup.program = T7_BIN_DIR "/WBX7";
  // The ini points the server at the simulator and uses the simulator's key as the password.
  // StationID=15 is why the price reply checked below is prices_station15.xml.
  setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\n[VQ7SERV]\r\nServAddr=" + pos.Address() +
              "\r\nServPWD=demo key\r\nStationID=15\r\n[BIGMENU]\r\nUse=1\r\n[PRICESCALE]\r\nScale=1\r\n";
  handheld::TServerProcess server;
  ASSERT_TRUE(server.Start(setup)) << server.Error();

  const std::string xmls = server.Dir() + "XMLs/";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The appearance of mody.zip is taken as the sign that the menu files are written. The loop also
  // stops early if the server exits, and the assert below then prints its log.
  while (!std::filesystem::exists(xmls + "mody.zip") && std::chrono::steady_clock::now() < deadline && server.Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The swap follows the files; give the log its lines.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(std::filesystem::exists(xmls + "mody.zip")) << server.Log();

  for (const char* file : {"personal.xml", "menutree.xml", "menuitems.xml", "allmenuitems.xml",
                           "KDSVDUComboComponents.xml", "kdsclassiffication.xml", "classificatorgroups.xml",
                           "modifiers.xml", "modischemes.xml", "guesttypes.xml", "unchordertypes.xml", "cources.xml",
                           "ordervoids.xml", "prices_station15.xml", "MENU7.TXT", "MODI7.TXT", "menu.zip"})
    EXPECT_TRUE(std::filesystem::exists(xmls + file)) << file;

  const std::string menu = FileText(xmls + "MENU7.TXT");
  // MENU7.TXT holds a dish's name and its price on consecutive lines.
  EXPECT_NE(menu.find("\nБорщ\n490\n"), std::string::npos);
  EXPECT_NE(menu.find("\nBusiness lunch\n990\n"), std::string::npos);
  EXPECT_EQ(menu.find("Chef's special"), std::string::npos);  // no station price
  EXPECT_EQ(UnzipEntry(xmls + "menu.zip", "MENU7.TXT"), menu);
  EXPECT_EQ(UnzipEntry(xmls + "mody.zip", "MODI7.TXT"), FileText(xmls + "MODI7.TXT"));
  EXPECT_NE(FileText(xmls + "personal.xml").find("Иван Петров"), std::string::npos);

  const std::string log = server.Log();
  EXPECT_NE(log.find("VQ7 ServerVersion: 7.0 simulator"), std::string::npos) << log;
  // Any "Error:" line fails the test, so every part of the read must have succeeded.
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  EXPECT_TRUE(server.Stop().has_value());
  pos.Stop();
}

}  // namespace
