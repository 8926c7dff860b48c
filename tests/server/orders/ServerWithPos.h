// End-to-end set-up for the order service: the POS simulator in-process with the demo restaurant, a real WBX7 in a
// program folder of its own pointed at it, and a handheld that sends each request on a connection of its own, as
// the real one does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace orderstest {

class TServerWithPos : public ::testing::Test {
 protected:
  // Starts both; `ini` is added to WBX7.ini after the port and the POS server's address, key and station; `files`
  // (name -> bytes) are put into the program folder before the server starts.
  void StartServers(const std::string& ini, std::map<std::string, std::string> files = {}) {
    StartPos(0);
    m_port = handheld::FreePortPair();
    ASSERT_NE(m_port, 0);
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.files = std::move(files);
    setup.ini = "[WBX]\r\nPort=" + std::to_string(m_port) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" + m_pos->Address() +
                "\r\nServPWD=demo key\r\nStationID=15\r\nRefUpdateTime=3600\r\n" + ini;
    m_setup = setup;
    ASSERT_TRUE(m_server.Start(setup)) << m_server.Error();
    ASSERT_TRUE(m_server.WaitListening(m_port)) << m_server.Log();
  }
  // WBX7 ends and starts again on its port, its memory gone; the files named in `kept` come along into its new
  // program folder as they were.
  void RestartServer(const std::vector<std::string>& kept) {
    handheld::TServerSetup setup = m_setup;
    for (const std::string& name : kept) setup.files[name] = m_server.ReadFile(name);
    ASSERT_TRUE(m_server.Stop().has_value());
    std::error_code ec;
    std::filesystem::remove_all(m_server.Dir(), ec);
    ASSERT_TRUE(m_server.Start(setup)) << m_server.Error();
    ASSERT_TRUE(m_server.WaitListening(m_port)) << m_server.Log();
  }
  // The POS simulator with the demo restaurant and no orders, on `port` (0: a free one).
  void StartPos(int port) {
    simpos::SimOptions options;
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    options.key = "demo key";
    options.port = port;
    m_pos = std::make_unique<simpos::PosSimulator>(options);
    m_pos->Start();
  }
  // The POS server goes away and comes back on its address with no orders, as a POS server started afresh.
  void RestartPosEmpty() {
    const int port = m_pos->Port();
    m_pos->Stop();
    m_pos.reset();
    StartPos(port);
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "WBX7.LOG:\n" << m_server.Log();
    m_server.Stop();
    if (m_pos) m_pos->Stop();
  }

  // One request on a connection of its own; the reply, or nothing when the server closed without answering or did
  // not answer within `timeoutMs` (the handheld then hangs up).
  std::optional<handheld::TReply> Request(const handheld::TRequest& request, int timeoutMs = 30000) {
    handheld::THandheldConnection c;
    handheld::TConnectOptions o;
    o.port = m_port;
    o.timeoutMs = timeoutMs;
    if (!c.Connect(o)) {
      ADD_FAILURE() << c.LastError();
      return std::nullopt;
    }
    std::optional<handheld::TReply> reply = c.Request(request);
    if (reply) c.End();
    return reply;
  }
  std::optional<handheld::TReply> Request(const std::string& command, const std::string& data,
                                          const std::string& waiter = "", int timeoutMs = 30000) {
    handheld::TRequest request;
    request.command = command;
    request.data = data;
    request.waiter = waiter;
    return Request(request, timeoutMs);
  }

  simpos::SimOrderBook& Book() { return m_pos->Restaurant().State<simpos::SimOrderBook>(); }

  std::unique_ptr<simpos::PosSimulator> m_pos;
  handheld::TServerSetup m_setup;
  handheld::TServerProcess m_server;
  std::uint16_t m_port = 0;
};

}  // namespace orderstest
