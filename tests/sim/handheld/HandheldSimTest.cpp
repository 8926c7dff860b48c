// The handheld simulator: the bytes it builds, its escapes, and scripted sessions against a real WBX7, through the
// library and through the command-line program.
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/Script.h"
#include "sim/handheld/ServerProcess.h"

namespace {

// The request is the header followed by the data and a closing zero: the header ends at offset 30
// (the size of the end datagram), so "ab" gives 30 + 3 = 33 bytes. FullLength counts the whole
// datagram, while CurrLength stays 0.
TEST(HandheldRequestTest, BuildsTheHandheldsBytes) {
  handheld::TRequest r;
  r.command = "MSGS";
  r.data = "ab";
  r.waiter = "0042";
  const std::vector<char> bytes = handheld::BuildRequest(r);
  ASSERT_EQ(bytes.size(), 33u);
  const auto& h = *reinterpret_cast<const TDatagramHeader*>(bytes.data());
  EXPECT_EQ(h.FullLength, 33);
  EXPECT_EQ(h.CurrLength, 0);
  EXPECT_EQ(h.ProtocolNo, 158);
  EXPECT_EQ(DatagramCommand(h), "MSGS");
  EXPECT_EQ(DatagramWaiterNum(h), "0042");
  EXPECT_EQ(std::string(bytes.data() + 30, 3), std::string("ab\0", 3));

  // The end datagram is a header alone: both lengths are 30, Seq is 5 and the command is END.
  const std::vector<char> end = handheld::BuildEnd();
  ASSERT_EQ(end.size(), 30u);
  const auto& e = *reinterpret_cast<const TDatagramHeader*>(end.data());
  EXPECT_EQ(e.FullLength, 30);
  EXPECT_EQ(e.CurrLength, 30);
  EXPECT_EQ(e.Seq, 5);
  EXPECT_EQ(DatagramCommand(e), "END");
}

// The escapes \n, \t, \\, \0 and \xHH are decoded. A \x without two hex digits, or a lone trailing
// backslash, is kept as written.
TEST(HandheldRequestTest, UnescapesData) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\nb", "a\nb"},         {"\\t\\\\", "\t\\"},   {"x\\0y", std::string("x\0y", 3)},
      {"\\x41\\x7e", "A~"},      {"\\xZZ", "\\xZZ"},    {"end\\", "end\\"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(handheld::Unescape(in), out) << in;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program and libLumora.so are linked into the program folder; a file given for the folder under the same name
// replaces the folder's link and leaves the build's file, which other servers run from at the same time, alone.
TEST(ServerProcessTest, AFileGivenForTheFolderNeverWritesIntoTheLinkedOriginal) {
  namespace fs = std::filesystem;
  // mkdtemp rewrites the XXXXXX in place, so the string's own buffer is passed; it returns null on
  // failure.
  std::string pattern = (fs::temp_directory_path() / "wbx7-build-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path build(pattern);
  // The "program" is a shell script that only sleeps, so Start gets a live process without a real
  // server.
  std::ofstream(build / "WBX7", std::ios::binary) << "#!/bin/sh\nexec sleep 60\n";
  fs::permissions(build / "WBX7", fs::perms::owner_all);
  std::ofstream(build / "libLumora.so", std::ios::binary) << "the build's library";
  {
    handheld::TServerProcess server;
    handheld::TServerSetup setup;
    setup.program = (build / "WBX7").string();
    setup.files = {{"libLumora.so", "the folder's own library"}};
    ASSERT_TRUE(server.Start(setup)) << server.Error();
    EXPECT_EQ(server.ReadFile("libLumora.so"), "the folder's own library");
    // The build's file still holds its text, which shows the folder's link was replaced rather
    // than written through.
    EXPECT_EQ(FileText(build / "libLumora.so"), "the build's library");
    server.Stop();
  }
  // The error_code overload keeps a failed cleanup from throwing at the end of the test.
  std::error_code ec;
  fs::remove_all(build, ec);
}

// A server's port is never one the kernel may hand to another test's outgoing connection before the server binds it.
TEST(ServerProcessTest, APortPairLiesOutsideTheKernelsEphemeralRange) {
  // These defaults stand only when the proc file cannot be opened; a readable file overwrites
  // both.
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  for (int i = 0; i < 20; ++i) {
    const int port = handheld::FreePortPair();
    ASSERT_NE(port, 0);
    // Both port and port + 1 must avoid the range. port + 1 < low puts the pair wholly below it,
    // and port > high puts it wholly above.
    EXPECT_TRUE(port + 1 < low || port > high) << port << " in " << low << "-" << high;
  }
}

// One WBX7 process serves every test in the suite; each test connects to it through s_port.
class HandheldScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_port = handheld::FreePortPair();
    s_server = new handheld::TServerProcess;
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    // The load script's connections all come from loopback, where one handheld would hold only a few at once.
    setup.ini = "[WBX]\r\nPort=" + std::to_string(s_port) + "\r\nDTWT=0\r\nMaxSessionsPerAddress=64\r\n";
    // Start alone does not mean the port is open, so WaitListening is called before any test
    // connects.
    ASSERT_TRUE(s_server->Start(setup)) << s_server->Error();
    ASSERT_TRUE(s_server->WaitListening(s_port)) << s_server->Error();
  }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }

  static handheld::TConnectOptions Options() {
    handheld::TConnectOptions o;
    o.port = s_port;
    return o;
  }

  static std::uint16_t s_port;
  static handheld::TServerProcess* s_server;
};

std::uint16_t HandheldScriptTest::s_port = 0;
handheld::TServerProcess* HandheldScriptTest::s_server = nullptr;

TEST_F(HandheldScriptTest, RunsASessionAndChecksItsReplies) {
  std::ostringstream out;
  // The comment and blank lines must be accepted without failing the run. After "proto 157" the
  // script expects the server to close the connection instead of answering.
  const bool ok = handheld::RunScript({"# a comment", "", "waiter 7", "send ECHO one\\ttwo", "expect one\\ttwo",
                                       "pieces 5,40", "send ECHO pieces", "expect pieces", "proto 157",
                                       "send ECHO refused", "expect-closed"},
                                      Options(), out);
  EXPECT_TRUE(ok) << out.str();
  EXPECT_NE(out.str().find("greeting Connected"), std::string::npos);
  EXPECT_NE(out.str().find("seq=133"), std::string::npos) << out.str();
}

TEST_F(HandheldScriptTest, FailsOnAnUnexpectedReply) {
  std::ostringstream out;
  // A mismatch makes RunScript return false and names both the expected and the received text in
  // the output.
  EXPECT_FALSE(handheld::RunScript({"send ECHO this", "expect that"}, Options(), out));
  EXPECT_NE(out.str().find("expected \"that\", got \"this\""), std::string::npos) << out.str();
}

TEST_F(HandheldScriptTest, LoadRunsManyConnectionsAtOnce) {
  std::ostringstream out;
  // Forty simultaneous connections from one address fit only because the suite's ini raises
  // MaxSessionsPerAddress to 64.
  EXPECT_TRUE(handheld::RunScript({"load 40 ECHO x"}, Options(), out)) << out.str();
  EXPECT_NE(out.str().find("40 answered, 0 failed"), std::string::npos) << out.str();
}

// Runs the handheld program through the shell with stderr merged into output. It returns the exit
// code, or -1 when the pipe cannot open or the program did not exit normally.
int RunProgram(const std::string& arguments, std::string& output) {
  const std::string command = std::string(T7_BIN_DIR "/handheld ") + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HandheldScriptTest, CommandLineProgramReportsThroughItsExitCode) {
  std::string output;
  const std::string port = "--port " + std::to_string(s_port) + " --source 127.0.0.9 ";
  // The exit code is 0 when the script passes, 1 when an expect fails, and 2 when no arguments are
  // given.
  EXPECT_EQ(RunProgram(port + "'send ECHO hi' 'expect hi' end", output), 0) << output;
  EXPECT_NE(output.find("data=\"hi\""), std::string::npos) << output;
  output.clear();
  EXPECT_EQ(RunProgram(port + "'send ECHO hi' 'expect ho'", output), 1) << output;
  output.clear();
  EXPECT_EQ(RunProgram("", output), 2) << output;
}

}  // namespace
