// The handheld's server connection against a real WBX7 with the POS simulator behind it, on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "client/core/ClientSettings.h"
#include "client/core/ServerConnection.h"
#include "server/orders/ServerWithPos.h"

namespace {

class ConnectionServerTest : public orderstest::TServerWithPos {
 protected:
  void SetUp() override {
    m_Saved = g_Settings;
    StartServers("");
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = m_port;
    g_Settings.TIMES.ST = 30;
  }
  void TearDown() override {
    g_Settings = m_Saved;
    TServerWithPos::TearDown();
  }
  CClientSettings m_Saved;
};

TEST_F(ConnectionServerTest, RegistrationMenuAndAnUnknownCommandAreAnswered) {
  // The server reads the staff right after it starts: the waiter is asked for until it has.
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answer.rfind("2\n", 0) != 0 && std::chrono::steady_clock::now() < deadline) {
    CServerConnection c;
    ASSERT_EQ(c.Request(MakeRequestPacket("REGIS", std::string("71\0\2", 4), "")), 1);
    ASSERT_EQ(c.Receive(), 1) << c.m_iError;
    EXPECT_EQ(c.AnswerSeq(), 5);
    EXPECT_EQ(c.AnswerProtocolNo(), DATA_PROTOCOL_NO);
    answer = c.AnswerData();
    c.SendEndAndClose();
    if (answer.rfind("2\n", 0) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer.rfind("2\n1\nAnna Berg\n", 0), 0u) << answer;
  {
    CServerConnection c;
    ASSERT_EQ(c.Request(MakeRequestPacket("LMN325", {}, "1")), 1);
    ASSERT_EQ(c.Receive(), 1) << c.m_iError;
    EXPECT_FALSE(c.IsErrorAnswer());
    // Seven section lengths, then the sections: the menu's is not empty.
    ASSERT_GT(c.AnswerDataLength(), 28u);
    std::int32_t menuLength;
    std::memcpy(&menuLength, c.AnswerData(), 4);
    EXPECT_GT(menuLength, 0);
    c.SendEndAndClose();
  }
  {
    CServerConnection c;
    const std::vector<char> request = MakeTextRequest("QQQ", "x", "");
    ASSERT_EQ(c.Request(request), 1);
    ASSERT_EQ(c.Receive(), 1) << c.m_iError;
    ASSERT_EQ(c.StoredLength(), static_cast<int>(request.size()) + 5);
    EXPECT_EQ(std::memcmp(c.StoredAnswer() + 4, request.data(), request.size()), 0);
  }
}

}  // namespace
