// The command table: what is logged before each call, which handler each name reaches, and that names the table
// does not have are refused at registration.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "SessionFixture.h"
#include "TestNames.h"

namespace {

class DispatcherTest : public ServerLogTest {
 protected:
  // Writes a handheld request into the fixture's one buffer. FullLength counts the header, the
  // data and its closing zero, so "tables" gives DATAGRAM_HEADER_SIZE + 7.
  TDispatchResult Run(const std::string& command, const std::string& data = "") {
    TDatagramHeader& h = m_view.Header();
    h.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE + data.size() + 1);
    h.ProtocolNo = DATA_PROTOCOL_NO;
    SetDatagramCommand(h, command);
    data.copy(m_view.Data(), data.size());
    m_view.Data()[data.size()] = 0;
    TSessionRequest request(m_view, DatagramCommand(h), 7);
    return Dispatch(request);
  }

  // Zero-filled and the size of a whole TDatagram, so Run's writes stay inside it. It is declared
  // before m_view, which points into it, so it is built first. A handler's reply is read back from
  // m_view.
  std::unique_ptr<char[]> m_bytes{new char[sizeof(TDatagram)]()};
  TDatagramBuffer m_view{m_bytes.get(), sizeof(TDatagram)};
};

// One command case: the name sent, the TLOG flag (a pointer to member) that enables its log line,
// and the expected line, which need not repeat the name; DFT2AC, for instance, logs "Command
// PAYORD".
struct LogLineCase {
  std::string command;
  bool TLOG::*flag;
  std::string line;
};
void PrintTo(const LogLineCase& c, std::ostream* os) { *os << c.command; }

class DispatcherLogTest : public DispatcherTest, public ::testing::WithParamInterface<LogLineCase> {};

TEST_P(DispatcherLogTest, WritesTheCommandLineOnlyUnderItsFlag) {
  const LogLineCase& c = GetParam();
  RegisterHandler(c.command, [](TSessionRequest& r) { r.Reply("ok"); });
  EXPECT_EQ(Run(c.command), TDispatchResult::Replied);
  // With the flag off the line must be absent. Setting the flag through the member pointer must
  // make it appear after a space and before CRLF.
  EXPECT_EQ(Log().find(c.line + "\r\n"), std::string::npos);
  g_LOG.*(c.flag) = true;
  EXPECT_EQ(Run(c.command), TDispatchResult::Replied);
  EXPECT_NE(Log().find(" " + c.line + "\r\n"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Table, DispatcherLogTest,
                         ::testing::Values(LogLineCase{"LMNU32", &TLOG::bMenuQuery, "Command LMNU32"},
                                           LogLineCase{"LMN325", &TLOG::bMenuQuery, "Command LMNU32"},
                                           LogLineCase{"LMNUBG", &TLOG::bMenuQuery, "Command LMNUBG"},
                                           LogLineCase{"SYNCDR", &TLOG::bTableCheck, "Command SYNCDR"},
                                           LogLineCase{"REGISE", &TLOG::bPersQuery, "Command REGIS"},
                                           LogLineCase{"HLIMGJ", &TLOG::bPersQuery, "Command HLIMGJ"},
                                           LogLineCase{"NWORD", &TLOG::bPersQuery, "Command NWORD"},
                                           LogLineCase{"DFT2AC", &TLOG::bPersQuery, "Command PAYORD"},
                                           LogLineCase{"CARD", &TLOG::bCardInfo, "Command CARD"}),
                         testnames::ByPrint{});

// Names that share a prefix (NWORD in NEWORD, HLIMG in HLIMGJ) are called in another order than
// they were registered in. Each must reach its own handler, whose reply is the name itself.
TEST_F(DispatcherTest, EachNameReachesItsOwnHandler) {
  std::string called;
  for (const char* name : {"NEWORD", "NWORD", "NORDWP", "HLIMG", "HLIMGJ"})
    RegisterHandler(name, [&called, name](TSessionRequest& r) {
      called = name;
      r.Reply(name);
    });
  for (const char* name : {"NWORD", "HLIMGJ", "NEWORD", "NORDWP", "HLIMG"}) {
    EXPECT_EQ(Run(name), TDispatchResult::Replied);
    EXPECT_EQ(called, name);
    EXPECT_EQ(m_view.DataText(), name);
  }
}

// With no handler registered, the request comes back as it was, so the view still holds the data
// sent.
TEST_F(DispatcherTest, CommandWithoutHandlerIsEchoed) {
  EXPECT_EQ(Run("SYNC", "tables"), TDispatchResult::Echoed);
  EXPECT_EQ(Run("QQQ", "x"), TDispatchResult::Echoed);
  EXPECT_EQ(m_view.DataText(), "x");
  EXPECT_FALSE(HasHandler("SYNC"));
}

// Registration checks each name against the command table. Unknown names, and the lower-case form
// of a known one, throw std::invalid_argument.
TEST_F(DispatcherTest, RegisteringANameTheTableDoesNotHaveIsRefused) {
  EXPECT_THROW(RegisterHandler("END", [](TSessionRequest&) {}), std::invalid_argument);
  EXPECT_THROW(RegisterHandler("neword", [](TSessionRequest&) {}), std::invalid_argument);
  EXPECT_THROW(RegisterHandler("ECHO", [](TSessionRequest&) {}), std::invalid_argument);
}

// A thrown int, which is no std::exception, still gives Failed and a log entry under the command's
// description.
TEST_F(DispatcherTest, HandlerFailureWithoutAStandardExceptionIsLoggedToo) {
  RegisterHandler("PAYORD", [](TSessionRequest&) { throw 42; });
  EXPECT_EQ(Run("PAYORD"), TDispatchResult::Failed);
  EXPECT_NE(Log().find("Pay order: "), std::string::npos);
}

}  // namespace
