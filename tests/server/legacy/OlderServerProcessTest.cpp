// The older form of the server as a real process: it starts with a [BarCode] section that holds a bad code, serves a
// handheld, and closes its NetBIOS session when its window closes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"

namespace {

TEST(OlderServerProcess, StartsServesAndClosesItsNetbiosSession) {
  // A zero port means none was found, and the test stops here instead of starting a server on it.
  const std::uint16_t port = handheld::FreePortPair();
  ASSERT_NE(port, 0);
  handheld::TServerSetup setup;
  setup.program = T7_BIN_DIR "/WBX7old";
  // The ini uses CRLF line ends. CodeOpen1 holds "1Q", and Q is no hexadecimal digit, so printer 1
  // is logged and left out while the complete printer 2 still loads.
  setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\nTableArraySize=20\r\n" +
              "[BarCode]\r\nPrnNumber=2\r\n"
              "StreamName1=Kitchen\r\nWaiterCodeOpen1=1B\r\nCodeOpen1=1Q\r\n"
              "StreamName2=Bar\r\nWaiterCodeOpen2=1B40\r\nCodeOpen2=1D6B\r\n";
  handheld::TServerProcess server;
  ASSERT_TRUE(server.Start(setup)) << server.Error();
  // The server's log is printed with the error so that a server that never listened shows why.
  ASSERT_TRUE(server.WaitListening(port)) << server.Error() << "\n" << server.Log();

  handheld::TConnectOptions options;
  options.port = port;
  handheld::THandheldConnection c;
  ASSERT_TRUE(c.Connect(options)) << c.LastError();
  EXPECT_EQ(c.Greeting(), "Connected");
  handheld::TRequest request;
  request.command = "XYZ";
  request.data = "older server";
  request.waiter = "17";
  const auto reply = c.Request(request);
  ASSERT_TRUE(reply) << c.LastError();
  // The test expects the reply's data to equal exactly what the request sent.
  EXPECT_EQ(reply->DataText(), "older server");
  c.End();

  const auto status = server.Stop();
  ASSERT_TRUE(status);
  // Stop gives the wait status. Both macros together demand a normal exit with code 0, so a kill
  // by a signal fails here.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const std::string log = server.Log();
  EXPECT_NE(log.find("[BarCode] CodeOpen1 \"1Q\" is not made of hexadecimal pairs"), std::string::npos) << log;
  const auto closed = log.find("Normal termination");
  ASSERT_NE(closed, std::string::npos) << log;
  // Searching from the position of "Normal termination" makes the test require this order in the
  // log: termination, then the hang up, then the name deletion.
  const auto hangUp = log.find("NetBIOS hang up (0x12", closed);
  ASSERT_NE(hangUp, std::string::npos) << log;
  EXPECT_NE(log.find("NetBIOS delete name (0x31", hangUp), std::string::npos) << log;
}

}  // namespace
