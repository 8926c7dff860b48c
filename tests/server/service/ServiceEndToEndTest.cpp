// End to end: a handheld (sim/handheld) logs a waiter in, downloads the menu, the halls with their pictures, reads
// its messages and the message sound, from a real WBX7 that asks the POS simulator serving the demo restaurant.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "server/refdata/HallPictures.h"
#include "server/orders/ServerWithPos.h"
#include "sim/pos/hallpics/DemoHalls.h"

namespace {

class ServiceEndToEndTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    StartServers("[LOG]\r\nPersQuery=1\r\nMenuQuery=1\r\n[CFGXML]\r\n7=handheld_7.xml\r\n");
    // Read by the server when a handheld asks, so they may come after the start.
    Write("handheld_7.xml", "<Settings>\r\n<Plan Use=\"1\"/>\r\n</Settings>");
    Write("1002_7.xml", "<Settings Own=\"1\"/>");
    Write("Sounds/new.wav", "RIFF0123WAVEdata");
  }
  void Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(m_server.Dir()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // One request as the handheld sends it, with the reply convention every answer keeps.
  std::optional<handheld::TReply> Ask(const std::string& command, const std::string& data, const std::string& waiter) {
    std::optional<handheld::TReply> reply = Request(command, data, waiter);
    if (reply) {
      EXPECT_EQ(reply->Header().Seq, 5) << command;
      EXPECT_EQ(reply->Command(), command);
      EXPECT_EQ(reply->Header().ProtocolNo, 158) << command;
      EXPECT_EQ(static_cast<std::size_t>(reply->Header().FullLength), reply->bytes.size()) << command;
    }
    return reply;
  }
  static std::string Data(const handheld::TReply& reply) { return std::string(reply.bytes.begin() + 30, reply.bytes.end()); }

  // The registration answer for a code. A known waiter is asked again until the server has read the staff (it
  // reads it right after starting).
  std::string Register(const std::string& code, bool known = true) {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto reply = Ask("REGIS", "7" + code + std::string("\0\2", 2), code);
      if (!reply) return "";
      answer = reply->DataText();
      if (!known || answer.rfind("2\n", 0) == 0) return answer;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return answer;
  }

  std::vector<uint8_t> Picture(const std::string& command, int hall) {
    std::vector<uint8_t> bytes;
    int32_t size = -1;
    for (int page = 0; page < 20 && static_cast<int32_t>(bytes.size()) != size; ++page) {
      const auto reply = Ask(command, std::to_string(hall) + "." + std::to_string(page), "1");
      if (!reply) return {};
      const std::string data = Data(*reply);
      if (page == 0) {
        std::memcpy(&size, data.data(), 4);
        bytes.insert(bytes.end(), data.begin() + 4, data.end());
      } else {
        bytes.insert(bytes.end(), data.begin(), data.end());
      }
    }
    return bytes;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST_F(ServiceEndToEndTest, AWaiterLogsInWithTheCommonOrTheirOwnSettings) {
  const std::vector<std::string> anna = Lines(Register("1"));
  ASSERT_EQ(anna.size(), 15u) << m_server.Log();
  EXPECT_EQ(anna[0], "2");
  EXPECT_EQ(anna[1], "1");
  EXPECT_EQ(anna[2], "Anna Berg");
  EXPECT_EQ(anna[3], "1");
  EXPECT_EQ(anna[4], "TIME");
  EXPECT_GE(std::stoi(anna[5]), 2024);
  EXPECT_EQ(anna[10], "0");
  EXPECT_EQ(anna[11], "<Settings>");
  EXPECT_EQ(anna[13], "</Settings>");
  EXPECT_EQ(anna[14], "\r");

  const std::vector<std::string> ivan = Lines(Register("1002"));
  ASSERT_EQ(ivan.size(), 13u);
  EXPECT_EQ(ivan[2], "Иван Петров");
  EXPECT_EQ(ivan[11], "<Settings Own=\"1\"/>");

  // Unknown, and known but not registered on the POS server today.
  EXPECT_EQ(Lines(Register("999", false))[0], "0");
  const std::vector<std::string> alexey = Lines(Register("1011", false));
  EXPECT_EQ(alexey[0], "0");
  EXPECT_EQ(alexey[1], "0000");
  EXPECT_EQ(alexey[2], "Unregistered");
  EXPECT_EQ(alexey[3], "TIME");
  const std::string log = m_server.Log();
  EXPECT_NE(log.find("Call VQ7Registrize ***"), std::string::npos);
  EXPECT_EQ(log.find("Call VQ7Registrize 1002"), std::string::npos) << "a login code reached the log";
  EXPECT_EQ(log.find("Password 1011"), std::string::npos) << "a login code reached the log";
}

TEST_F(ServiceEndToEndTest, HallsTablesAndPicturesAsBmpAndJpeg) {
  Register("1");
  const auto list = Ask("HLLST", "", "1");
  ASSERT_TRUE(list);
  EXPECT_EQ(Data(*list), "Main hall\nTerrace\nБар\n_Null_Plan_\n\r");

  const auto main = Ask("HLPOS", "0", "1");
  ASSERT_TRUE(main);
  EXPECT_EQ(Data(*main).rfind("1;Table 1;1;60;70!2;Table 2;2;155;70!", 0), 0u) << Data(*main);
  const auto collecting = Ask("HLPOS", "3", "1");
  EXPECT_EQ(Data(*collecting), ";Take-away;31;0;0!");

  const std::vector<demohalls::TDemoHall> halls = demohalls::DemoHalls();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Picture("HLIMG", i), demohalls::HallBitmap(halls[static_cast<std::size_t>(i)])) << i;
    TRgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(Picture("HLIMGJ", i), decoded, error)) << i << ": " << error;
    EXPECT_EQ(decoded.Width, 480);
    EXPECT_EQ(decoded.Height, 360);
  }
  // The collecting hall has no picture.
  EXPECT_EQ(Picture("HLIMGJ", 3).size(), 0u);
}

TEST_F(ServiceEndToEndTest, MessagesComeOnceAndAreDeletedAfterTheAnswer) {
  Register("1");
  const auto first = Ask("MSGS", "", "1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->DataText(), "MSGS:101:0:0:Table 5 asks for the bill\n\r102:0:3:Ribeye for table 3 is ready\n\r");
  // The POS simulator is asked to delete them after the answer went out.
  bool deleted = false;
  for (int i = 0; i < 100 && !deleted; ++i) {
    for (const auto& e : m_pos->Exchanges()) deleted = deleted || e.command == "DelWaiterMessages";
    if (!deleted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Ask("MSGS", "", "1")->DataText(), "MSGS:");
  // A code that no waiter has is not asked for.
  EXPECT_EQ(Ask("MSGS", "", "4242")->DataText(), "MSGS:");

  const auto sound = Ask("MSGSND", "new.wav", "1");
  ASSERT_TRUE(sound);
  EXPECT_EQ(Data(*sound), std::string("\x10\0\0\0", 4) + "RIFF0123WAVEdata");
  EXPECT_EQ(Data(*Ask("MSGSND", "..\\WBX7.ini", "1")), std::string("\x05\0\0\0", 4) + "ERR:1");
}

// The seven section lengths of a menu packet, checked against FullLength.
std::array<int32_t, 7> Sections(const handheld::TReply& reply) {
  std::array<int32_t, 7> lengths{};
  std::memcpy(lengths.data(), reply.bytes.data() + 30, 28);
  int32_t sum = 0;
  for (const int32_t l : lengths) sum += l;
  EXPECT_EQ(reply.Header().FullLength, 58 + sum);
  return lengths;
}

TEST_F(ServiceEndToEndTest, MenuPacketsForAWaiterAndATable) {
  Register("1");
  const auto anna = Ask("LMNU32", "", "1");
  ASSERT_TRUE(anna);
  const auto annaSections = Sections(*anna);
  EXPECT_GT(annaSections[0], 1000);
  EXPECT_GT(annaSections[1], 100);
  EXPECT_GT(annaSections[2], 0);

  // The bartender sells drinks and desserts only.
  const auto sophie = Ask("LMN325", "", "1008");
  ASSERT_TRUE(sophie);
  const auto sophieSections = Sections(*sophie);
  EXPECT_GT(sophieSections[0], 0);
  EXPECT_LT(sophieSections[0], annaSections[0]);

  const auto table = Ask("LMNU33", "5", "1");
  ASSERT_TRUE(table);
  const std::string prices = table->DataText();
  EXPECT_GT(std::stoi(prices), 100) << prices;
  EXPECT_NE(prices.find(";1001;450;"), std::string::npos) << prices;
  EXPECT_EQ(Ask("LMNU33", "no such table", "1")->DataText(), "0;0");

  // The big menu is off in this server: no archives.
  const auto big = Ask("LMNUBG", "", "1");
  ASSERT_TRUE(big);
  const auto bigSections = Sections(*big);
  EXPECT_EQ(bigSections[0], 0);
  EXPECT_EQ(bigSections[1], 0);
  EXPECT_EQ(bigSections[2], annaSections[2]);
}

}  // namespace
