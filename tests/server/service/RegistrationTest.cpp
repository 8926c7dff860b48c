// Waiter registration: the answer bytes for known, unregistered and unknown codes, the settings file, the export
// flag, and what the log may show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ServiceTestSupport.h"
#include "platform/os/Clock.h"
#include "server/orders/Registration.h"

namespace {

using servicetest::ServiceTest;

// The TIME block each answer carries, built from the clock set in SetUp: year, month, day, hour
// and minute on lines of their own, with the seconds (9) left out.
constexpr const char* kTime = "TIME\n2013\n8\n27\n14\n5\n";

// Each waiter exists twice: in the shared staff list through AddWaiter, and in the simulator's
// restaurant, whose Registered attribute makes 789 (Brown, Registered="0") an unregistered waiter.
class RegistrationTest : public ServiceTest {
 public:
  std::string RestaurantXml() const override {
    return R"(<Restaurant><Employees>
      <Item Ident="11" Code="123" Name="Smith" Status="3" Registered="1"/>
      <Item Ident="13" Code="789" Name="Brown" Status="3" Registered="0"/>
      <Item Ident="14" Code="123456" Name="Six" Status="3" Registered="1"/>
    </Employees></Restaurant>)";
  }
  void SetUp() override {
    ServiceTest::SetUp();
    AddWaiter(11, "123", "Smith");
    AddWaiter(13, "789", "Brown");
    AddWaiter(14, "123456", "Six");
    os::SetNow({2013, 8, 27, 14, 5, 9});
    g_PAYOFF.bPayOffActive = true;  // as the settings always make it
    g_LOG.bPersQuery = true;
  }

  // Binary mode keeps carriage returns as written, which the settings-size cases depend on.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(m_dir / name, std::ios::binary) << bytes;
  }

  // Sends "7" + code + zero + the byte 2, as the handheld does; `fullLength` overrides the length. The answer text;
  // its header stays in m_request.
  std::string Send(const std::string& code, int32_t fullLength = -1, char first = '7') {
    // The zero and the byte 2 need the explicit length 2, since a plain literal would stop at the
    // zero; for code "123" the data is 6 bytes and FullLength 36 (30 header bytes plus 6) unless
    // overridden.
    const std::string data = std::string(1, first) + code + std::string("\0\2", 2);
    // terminate is false, so no extra zero follows the data; the waiter field gets "w" plus the
    // code, so tests can see whether the handler rewrote it.
    TDatagramBuffer& dg = m_request.Make("REGIS", "w" + code, data, false, fullLength);
    int32_t l1 = 0, l2 = 0;
    VQ7Registrize(0, dg, l1, l2);
    // Both length outputs must equal the answer's FullLength, while CurrLength keeps the 77 that
    // Make wrote.
    EXPECT_EQ(l1, dg.Header().FullLength);
    EXPECT_EQ(l2, dg.Header().FullLength);
    EXPECT_EQ(dg.Header().CurrLength, 77);
    EXPECT_EQ(DatagramCommand(dg.Header()), "REGIS");
    const std::string answer = m_request.Data();
    // Data holds the text and one zero byte, counted in FullLength.
    EXPECT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), '\0');
    return answer.substr(0, answer.size() - 1);
  }
  // A registration answered as the handler's reply convention has it.
  std::string Register(const std::string& code, int32_t fullLength = -1, char first = '7') {
    const std::string answer = Send(code, fullLength, first);
    // A normal answer carries Seq 5; the unchecked-waiter cases call Send directly because their
    // Seq differs.
    EXPECT_EQ(m_request.Header().Seq, 5);
    return answer;
  }
  void StopSim() { m_sim->Stop(); }
  void SetSimHandler(const std::string& command, simpos::SimHandler handler) {
    m_sim->SetHandler(command, std::move(handler));
  }
  // The POS simulator again, speaking the old protocol only.
  void RestartSimOfTheOldProtocol() {
    m_sim->Stop();
    simpos::SimOptions options = m_sim->Options();
    options.protocol = simpos::ProtocolMode::Old;
    m_sim = std::make_unique<simpos::PosSimulator>(options);
    m_sim->Start();
    LoadRestaurant(RestaurantXml());
    g_VQ7SERV.sServIP = m_sim->Address();
  }
};

TEST_F(RegistrationTest, AKnownRegisteredWaiterGetsNameTimeAndSettings) {
  Write("123_7.xml", "abc");
  EXPECT_EQ(Register("123"), std::string("2\n123\nSmith\n1\n") + kTime + "0\nabc\n\r");
  EXPECT_EQ(DatagramWaiterNum(m_request.Header()), "123");
  EXPECT_EQ(LogCount("Password was tested: OK."), 1);
  EXPECT_EQ(LogCount("Call TPellowWork.Registrize OK"), 1);
}

TEST_F(RegistrationTest, UnknownAndUnregisteredCodesGetStatusZero) {
  struct Case {
    const char* code;
    const char* name;
  };
  // Neither code has a settings file, so each case logs the settings read error once, which the
  // counts of 2 below rely on.
  for (const Case& c : {Case{"555", ""}, Case{"789", "Unregistered"}}) {
    EXPECT_EQ(Register(c.code), std::string("0\n0000\n") + c.name + "\n" + kTime + "0\n\r") << c.code;
    // The waiter's field keeps what the handheld sent.
    EXPECT_EQ(DatagramWaiterNum(m_request.Header()), std::string("w") + c.code);
  }
  EXPECT_EQ(LogCount(" was tested: failed."), 2);
  EXPECT_EQ(LogCount("Call VQ7Registrize error: unable to read xml settings file"), 2);
}

TEST_F(RegistrationTest, ARequestThatDoesNotStartWithSevenIsAnUnknownWaiterAndLoadsNoHalls) {
  Write("123_7.xml", "abc");
  // With '6' as the first byte the code is not taken: empty name, no settings although 123_7.xml
  // exists, and no command to the simulator.
  EXPECT_EQ(Register("123", -1, '6'), std::string("0\n0000\n\n") + kTime + "0\n\r");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(RegistrationTest, TheCodeIsCutToSixCharacters) {
  Write("123456_7.xml", "six");
  // Only "123456" of "123456789" is used, both for the staff lookup and for the settings file
  // name.
  EXPECT_EQ(Register("123456789"), std::string("2\n123456\nSix\n1\n") + kTime + "0\nsix\n\r");
  EXPECT_EQ(DatagramWaiterNum(m_request.Header()), "123456");
}

TEST_F(RegistrationTest, ARequestEndingRightAfterTheCodeGetsNoSettings) {
  Write("123_7.xml", "abc");
  // 30 header bytes, '7' and three digits: FullLength ends before the zero and the settings are
  // left out; one byte more takes in the zero and they come back.
  EXPECT_EQ(Register("123", 30 + 1 + 3), std::string("2\n123\nSmith\n1\n") + kTime + "0\n\r");
  EXPECT_EQ(Register("123", 30 + 1 + 3 + 1), std::string("2\n123\nSmith\n1\n") + kTime + "0\nabc\n\r");
}

TEST_F(RegistrationTest, SettingsFileUpTo8192BytesLessItsCarriageReturns) {
  struct Case {
    const char* name;
    std::string file;
    std::string sent;  // empty: no settings text
    bool refused;
  };
  // 8192 bytes are sent; 8193 are refused and logged, and the answer then keeps the 0 line with no
  // settings text.
  const std::string full(8192, 'x');
  const Case cases[] = {
      {"exactly 8192", full, full, false},
      {"8193", full + "y", "", true},
      {"Windows line ends", "<a>\r\n<b/>\r\n</a>", "<a>\n<b/>\n</a>", false},
      {"8192 with its carriage returns", std::string(8190, 'x') + "\r\n", std::string(8190, 'x') + "\n", false},
  };
  for (const Case& c : cases) {
    Write("123_7.xml", c.file);
    // The log grows over the loop, so each case counts only the refusals it added.
    const int refusedBefore = LogCount("Call VQ7Registrize error: settings file size is more 8192");
    // Only a refused case ends right after the 0 line; an accepted file follows it,
    // newline-terminated, with its carriage returns removed.
    const std::string tail = c.sent.empty() && c.refused ? "0\n\r" : "0\n" + c.sent + "\n\r";
    EXPECT_EQ(Register("123"), std::string("2\n123\nSmith\n1\n") + kTime + tail) << c.name;
    EXPECT_EQ(LogCount("Call VQ7Registrize error: settings file size is more 8192") - refusedBefore, c.refused ? 1 : 0)
        << c.name;
  }
}

TEST_F(RegistrationTest, TheCommonSettingsFileStandsInForAWaitersOwn) {
  // The common file is used while 123_7.xml is missing; once that file exists it is sent instead.
  g_WBX.sCFG_XML_7 = "all_7.xml";
  Write("all_7.xml", "common");
  EXPECT_EQ(Register("123"), std::string("2\n123\nSmith\n1\n") + kTime + "0\ncommon\n\r");
  Write("123_7.xml", "own");
  EXPECT_EQ(Register("123"), std::string("2\n123\nSmith\n1\n") + kTime + "0\nown\n\r");
}

TEST_F(RegistrationTest, ACodeCannotNameAFileOutsideTheProgramFolder) {
  // "7../ab" would ask for "../ab_7.xml"; the code's file name stays a name inside the program folder.
  const std::filesystem::path outside = m_dir.parent_path() / "ab_7.xml";
  std::ofstream(outside) << "outside";
  // The code is answered like an unknown one; the file beside the program folder is removed so
  // later runs start without it.
  EXPECT_EQ(Register("../ab"), std::string("0\n0000\n\n") + kTime + "0\n\r");
  std::filesystem::remove(outside);
}

TEST_F(RegistrationTest, WithAnExportFolderTheLineIsTwoAndNoHallsAreLoaded) {
  // With an export folder the line before the settings reads 2 instead of 0 and GetRefData is not
  // sent; once it is cleared, registration sends GetRefData again.
  g_WBX.sExpDir = (m_dir / "bills").string();
  EXPECT_EQ(Register("123"), std::string("2\n123\nSmith\n1\n") + kTime + "2\n\r");
  EXPECT_EQ(CountCommand("GetRefData"), 0);
  g_WBX.sExpDir.clear();
  Register("123");
  EXPECT_GE(CountCommand("GetRefData"), 1);
}

// A waiter whose registration the POS server cannot confirm or deny is neither unknown nor unregistered: the
// handheld gets an error answer (shown as the cash server not answering), the log the reason.
struct UncheckedCase {
  const char* name;
  std::function<void(RegistrationTest&)> arrange;
  const char* reason;  // in the answer and the log
};
void PrintTo(const UncheckedCase& c, std::ostream* os) { *os << c.name; }

class UncheckedWaiter : public RegistrationTest, public ::testing::WithParamInterface<UncheckedCase> {};

TEST_P(UncheckedWaiter, GetsAnErrorAnswerAndTheLogTheReason) {
  const UncheckedCase& c = GetParam();
  Write("123_7.xml", "abc");
  c.arrange(*this);
  // The answer starts with ERR: and holds the reason, and the waiter field keeps "w123" as sent.
  const std::string answer = Send("123");
  EXPECT_EQ(m_request.Header().Seq, DATAGRAM_SEQ_REFUSED);
  EXPECT_EQ(answer.rfind("ERR:", 0), 0u) << answer;
  EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
  EXPECT_EQ(DatagramWaiterNum(m_request.Header()), "w123");
  EXPECT_EQ(LogCount("Registrize: the waiter could not be checked: "), 1);
  EXPECT_NE(LogText().find(c.reason), std::string::npos) << LogText();
}

// Each case breaks one step of checking the waiter with the POS server: the protocol, the
// configured port, the connection, the command's result, or the parsing of its answer.
const UncheckedCase kUncheckedCases[] = {
    {"PosServerOfTheOldProtocol", [](RegistrationTest& t) { t.RestartSimOfTheOldProtocol(); },
     "a server of the old protocol agreed to flags 0xC0"},
    {"PortThatIsNotANumber", [](RegistrationTest&) { g_VQ7SERV.sServIP = "127.0.0.1:port"; },
     "'port' is not a valid integer value"},
    {"UnreachablePosServer", [](RegistrationTest& t) { t.StopSim(); }, "Connection refused"},
    {"Refusal",
     [](RegistrationTest& t) {
       // The failure's text, with code 17, must show up in both the answer and the log.
       t.SetSimHandler("GetWaiterList", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(17, "Database offline"); });
     },
     "the POS server refused GetWaiterList: Database offline"},
    {"AnswerThatIsNoDocument",
     [](RegistrationTest& t) {
       t.SetSimHandler("GetWaiterList", [](simpos::SimCommandContext& ctx) { ctx.reply.SetRawText("<Wai"); });
     },
     "the POS server's answer to GetWaiterList cannot be read"},
};

INSTANTIATE_TEST_SUITE_P(Failures, UncheckedWaiter, ::testing::ValuesIn(kUncheckedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither 123 nor 555 may appear anywhere in the log; the entries where a code would stand show
// *** instead, including the logged answer text.
TEST_F(RegistrationTest, TheLoginCodeNeverReachesTheLog) {
  Write("123_7.xml", "abc");
  Register("123");
  Register("555");
  const std::string log = LogText();
  EXPECT_EQ(log.find("123"), std::string::npos) << log;
  EXPECT_EQ(log.find("555"), std::string::npos) << log;
  EXPECT_NE(log.find("Call VQ7Registrize ***"), std::string::npos);
  EXPECT_NE(log.find("Password *** was tested: failed."), std::string::npos);
  EXPECT_NE(log.find("Registrize info: 2\n***\nSmith"), std::string::npos);
}

}  // namespace
