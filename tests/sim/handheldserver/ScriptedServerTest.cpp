// The scripted server's own faults as the handheld's connection meets them: answers taken in turn, a command's own
// fault and its nth request's, a garbled or cut text inside a whole datagram, and an answer that comes only after
// the handheld gave up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/core/ClientSettings.h"
#include "client/core/ServerConnection.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace {

using handheldserver::TFault;
using handheldserver::TScriptedServer;

class ScriptedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Saved = g_Settings;
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.TIMES.ST = 10;
  }
  void TearDown() override {
    m_Server.Stop();
    g_Settings = m_Saved;
  }
  void Start() {
    ASSERT_TRUE(m_Server.Start());
    g_Settings.SERV.PORT = m_Server.Port();
  }
  // One request of `command` and its answer's data as it arrived (empty when no answer arrived).
  std::string Ask(const std::string& command) {
    CServerConnection c;
    if (!c.Request(MakeTextRequest(command, "1;2", "1")) || !c.Receive()) return {};
    return std::string(c.AnswerData(), c.AnswerDataLength());
  }

  TScriptedServer m_Server;
  CClientSettings m_Saved;
};

TEST_F(ScriptedServerTest, AnswersInTurnWithACommandsOwnFaults) {
  m_Server.QueueReplyText("OPENO", "first");
  m_Server.QueueReplyText("OPENO", "second");
  m_Server.QueueReplyText("OPENO", "third");
  m_Server.SetCommandFault("OPENO", TFault::Garbled, 2);
  m_Server.SetCommandFault("PAYORD", TFault::CutText);
  m_Server.SetReplyText("PAYORD", "0123456789");
  Start();
  EXPECT_EQ(Ask("OPENO"), std::string("first\0", 6));
  const std::string garbled = Ask("OPENO");
  ASSERT_EQ(garbled.size(), 7u) << "a garbled answer keeps its length";
  EXPECT_NE(garbled, std::string("second\0", 7));
  EXPECT_EQ(garbled.substr(1, 4), "econ");
  EXPECT_EQ(Ask("OPENO"), std::string("third\0", 6));
  EXPECT_EQ(Ask("OPENO"), std::string("third\0", 6)) << "the last answer stays";
  EXPECT_EQ(Ask("PAYORD"), "01234") << "a cut text comes in a whole datagram";
  EXPECT_EQ(Ask("PAYORD"), "01234");
  EXPECT_EQ(Ask("MSGS"), std::string("0;\0", 3)) << "other commands keep the server-wide behaviour";
}

TEST_F(ScriptedServerTest, LateAnswerComesAfterTheHandheldGaveUp) {
  g_Settings.TIMES.ST = 1;
  m_Server.SetFault(TFault::Late);
  Start();
  EXPECT_EQ(Ask("OPENO"), "");
  for (int i = 0; i < 1000 && m_Server.LateAnswers() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(m_Server.LateAnswers(), 1);
  EXPECT_EQ(m_Server.Commands(), std::vector<std::string>{"OPENO"});
}

}  // namespace
