// A client test with a scripted server of its own for its exchanges.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/SyncTestSupport.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace commandstest {

class TScriptedServerTest : public TClientTest {
 protected:
  void TearDown() override {
    m_server.reset();
    TClientTest::TearDown();
  }
  // A server of its own for the next exchanges, scripted by `script` before it starts.
  handheldserver::TScriptedServer& Serve(const std::function<void(handheldserver::TScriptedServer&)>& script) {
    m_server = std::make_unique<handheldserver::TScriptedServer>();
    script(*m_server);
    EXPECT_TRUE(m_server->Start());
    PointAt(m_server->Port());
    return *m_server;
  }
  // The data of every request of `command` that reached the server, in order.
  std::vector<std::string> Sent(const std::string& command) const {
    return RequestData(m_server->Requests(), command);
  }

  std::unique_ptr<handheldserver::TScriptedServer> m_server;
};

}  // namespace commandstest
