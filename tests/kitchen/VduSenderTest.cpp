// The sender behind InitDLL and SendOrder, with its datagrams caught in the test and read back as a display would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cctype>

#include "KitchenTestSupport.h"
#include "kitchen/display/VduPacket.h"
#include "kitchen/display/VduSender.h"
#include "platform/os/Socket.h"
#include "sim/kds/decoder/KdsDecoder.h"

namespace {

// What the display read, in the sender's own terms.
TVduPacket AsVduPacket(const TKdsRawPacket& raw) {
  // Copies the decoder's raw fields into the sender's own packet type, with the dish fields in
  // declaration order, so a displayed packet compares with == against one built by hand.
  TVduPacket packet;
  packet.Type = raw.Type;
  packet.UnitNum = raw.UnitNum;
  packet.StartSession = raw.StartSession;
  packet.ExtraOrderID = raw.ExtraOrderID;
  packet.Waiter = raw.Waiter;
  packet.TimeOfDay = raw.TimeOfDay;
  packet.DayNumber = raw.DayNumber;
  for (const TKdsRawDish& d : raw.Dishes)
    packet.Dishes.push_back({d.DishFlag, d.DishCode, d.DishCodeText, d.QNT, d.PrintGroup, d.DishName, d.AltDishName});
  return packet;
}

using kitchen_test::OrderWithDishes;
using kitchen_test::ReadFile;
using kitchen_test::SendingOrders;
using kitchen_test::TempDir;
using kitchen_test::TestDish;
using kitchen_test::TestOrder;
using kitchen_test::WriteFile;

// Passed both to InitDLL and to the decoder, because the display unscrambles only with the same
// code.
constexpr std::int32_t kRestCode = 4711;

// Each test gets a fresh sender whose library path lies in a temporary directory, so the ini and
// the log beside it belong to that test alone.
class VduSenderTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeSender(); }

  // Fixes the clock at 2024-03-01 13:45:12.34, which gives TimeOfDay 4951234 and DayNumber 8827.
  // It also replaces the network send: every attempt is counted, the attempt whose zero-based
  // number equals m_failAt is refused, and only accepted datagrams are kept in m_sent.
  void MakeSender() {
    m_sender = std::make_unique<TVduSender>((m_dir.Path() / "libLumora.so").string());
    m_sender->SetClock([] { return kitchen_test::LocalTime(2024, 3, 1, 13, 45, 12, 340'000); });
    m_sender->SetDatagramSend([this](std::span<const std::uint8_t> datagram, std::string& error) {
      if (static_cast<int>(m_attempts++) == m_failAt) {
        error = "refused by the test";
        return false;
      }
      m_sent.emplace_back(datagram.begin(), datagram.end());
      return true;
    });
  }

  void WriteIni(const std::string& text) { WriteFile(m_dir.Path() / "libLumora.ini", text); }
  std::string Log() const { return ReadFile(m_dir.Path() / "libLumoralog"); }

  // Builds the orders document and passes its bytes together with their length.
  bool Send(const std::vector<TestOrder>& orders) {
    const std::string doc = SendingOrders(orders);
    return m_sender->SendOrder(doc.data(), static_cast<std::int32_t>(doc.size()));
  }

  // The packets as a display with these settings reads them from the datagrams sent so far.
  std::vector<TKdsPacket> Displayed(std::int32_t restCode = kRestCode, std::uint32_t addend = VDU_DEFAULT_SEED_ADDEND,
                                    const std::string& codePage = "CP1251") {
    // Feeds the datagrams in the order they were sent. The assembler returns a packet only once
    // its last chunk arrives, and the decoder unscrambles it with the given code and addend and
    // converts names from the given code page. Any complaint from either fails the test.
    TKdsAssembler assembler;
    const TKdsDecoder decoder({restCode, addend, codePage});
    std::vector<TKdsPacket> packets;
    for (const auto& datagram : m_sent) {
      std::string problem;
      auto assembled = assembler.Add("test", datagram, problem);
      EXPECT_EQ(problem, "");
      if (!assembled) continue;
      auto packet = decoder.Decode(*assembled, problem);
      EXPECT_TRUE(packet) << problem;
      if (packet) packets.push_back(std::move(*packet));
    }
    return packets;
  }

  TempDir m_dir;
  std::unique_ptr<TVduSender> m_sender;
  std::vector<std::vector<std::uint8_t>> m_sent;
  // Refused attempts are counted too, and an m_failAt of -1 matches no attempt.
  std::size_t m_attempts = 0;
  int m_failAt = -1;
};

// The first SendOrder sends a session start and then the order, 9 chunks each, numbered 32000 and
// then 0 by the counter. The session start carries only type, time and day. A later SendOrder of
// two orders sends just those two, numbered 1 and 2.
TEST_F(VduSenderTest, FirstOrderFollowsASessionStartAndLaterOrdersDoNot) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  TestOrder order;
  order.VDUID = "259";  // travels as its low 8 bits
  ASSERT_TRUE(Send({order}));
  ASSERT_EQ(m_sent.size(), 18u);
  for (std::size_t i = 0; i < m_sent.size(); ++i) {
    std::string error;
    const auto header = ReadVduChunkHeader(m_sent[i], error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->PacketNo, i < 9 ? 32000 : 0) << i;
    EXPECT_EQ(header->Index, i % 9) << i;
    EXPECT_EQ(header->Last, i % 9 == 8) << i;
    EXPECT_EQ(header->VDUID, 3) << i;
  }
  const auto packets = Displayed();
  ASSERT_EQ(packets.size(), 2u);
  TVduPacket expectedSession;
  expectedSession.Type = VDU_PACKET_SESSION_START;
  expectedSession.TimeOfDay = 4'951'234;
  expectedSession.DayNumber = 8827;
  EXPECT_EQ(AsVduPacket(packets[0].Raw), expectedSession);

  const TKdsRawPacket& raw = packets[1].Raw;
  EXPECT_EQ(raw.Type, VDU_PACKET_ORDER);
  EXPECT_EQ(raw.UnitNum, 61);
  EXPECT_EQ(raw.StartSession, 12);
  EXPECT_EQ(raw.ExtraOrderID, 12);
  EXPECT_EQ(raw.Waiter, "WBX");
  EXPECT_EQ(raw.TimeOfDay, 4'951'234);
  EXPECT_EQ(raw.DayNumber, 8827);
  ASSERT_EQ(raw.Dishes.size(), 1u);
  EXPECT_EQ(raw.Dishes[0].DishName, "\xC1\xEE\xF0\xF9");  // Борщ in 1251
  EXPECT_EQ(packets[1].Dishes[0].DishName, "Борщ");

  m_sent.clear();
  ASSERT_TRUE(Send({order, order}));
  ASSERT_EQ(m_sent.size(), 18u);
  const auto next = Displayed();
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0].PacketNo, 1);
  EXPECT_EQ(next[1].PacketNo, 2);
  EXPECT_EQ(next[0].Raw.Type, VDU_PACKET_ORDER);
}

// 150 dishes fill three order packets of 74, 74 and 2 slots after the session start. All three
// keep ExtraOrderID 12, and the names arrive complete and in order.
TEST_F(VduSenderTest, EveryDishOfALongOrderReachesTheDisplay) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  ASSERT_TRUE(Send({OrderWithDishes(150)}));
  const auto packets = Displayed();
  ASSERT_EQ(packets.size(), 4u);  // session start, 74 + 74 + 2 dishes
  std::vector<std::string> names;
  for (std::size_t p = 1; p < packets.size(); ++p) {
    EXPECT_EQ(packets[p].Raw.ExtraOrderID, 12);
    for (const auto& dish : packets[p].Dishes) names.push_back(dish.DishName);
  }
  ASSERT_EQ(names.size(), 150u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], "Dish " + std::to_string(i + 1));
}

// Eighty Щ take one byte each in CP1251, yet the sender cuts the name to 50 characters and the
// 80-letter alternative name to 50, so together they stay within the 100 characters the slot
// allows for names.
TEST_F(VduSenderTest, LongNamesAreCutWithinTheSlot) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  TestOrder order;
  order.Dishes[0].DishName.clear();
  for (int i = 0; i < 80; ++i) order.Dishes[0].DishName += "Щ";
  order.Dishes[0].AltDishName = std::string(80, 'z');
  ASSERT_TRUE(Send({order}));
  const auto packets = Displayed();
  ASSERT_EQ(packets.size(), 2u);
  std::string fiftyShch;
  for (int i = 0; i < 50; ++i) fiftyShch += "Щ";
  EXPECT_EQ(packets[1].Dishes.at(0).DishName, fiftyShch);
  EXPECT_EQ(packets[1].Dishes.at(0).AltDishName, std::string(50, 'z'));
}

// Attempts 0 to 8 carry the session start and attempts 9 to 11 the order's first three chunks, so
// attempt 12 fails. SendOrder stops there, leaves the second order unsent and logs the error with
// the failing order's ids.
TEST_F(VduSenderTest, AFailedDatagramStopsTheRemainingOrders) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  m_failAt = 12;  // the fourth chunk of the first order
  TestOrder second;
  second.StartSession = "14";
  EXPECT_FALSE(Send({TestOrder{}, second}));
  EXPECT_EQ(m_attempts, 13u) << "nothing is sent after the failure";
  EXPECT_NE(Log().find("Can not send broadcast pkt.\nrefused by the test\nStart Session: 12; Extra Order ID:12\r\n"),
            std::string::npos)
      << Log();
}

// Refusing attempt 0 ends the session start after its first chunk, which is logged with ids 0. The
// order's 9 chunks still go, and the next SendOrder does not repeat the session start.
TEST_F(VduSenderTest, AFailedSessionStartIsNotRepeatedAndTheOrderStillGoes) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  m_failAt = 0;
  EXPECT_FALSE(Send({TestOrder{}})) << "a packet could not be sent";
  EXPECT_NE(Log().find("Start Session: 0; Extra Order ID:0"), std::string::npos) << Log();
  EXPECT_EQ(m_sent.size(), 9u) << "the order went out all the same";
  m_sent.clear();
  EXPECT_TRUE(Send({TestOrder{}}));
  EXPECT_EQ(m_sent.size(), 9u) << "no second session start";
}

// Without InitDLL no rest code is stored, so sending fails before any datagram goes out.
TEST_F(VduSenderTest, SendOrderBeforeInitDLLFailsWithRestCodeNotValid) {
  EXPECT_FALSE(Send({TestOrder{}}));
  EXPECT_TRUE(m_sent.empty());
  EXPECT_NE(Log().find("Rest Code is not valid"), std::string::npos) << Log();
}

// InitDLL returns true for code 0 and only warns, but the scrambler refuses 0, so the order is not
// sent.
TEST_F(VduSenderTest, RestCodeZeroIsAcceptedWithAWarning) {
  EXPECT_TRUE(m_sender->InitDLL(0, 0));
  EXPECT_NE(Log().find("Warning: RestCode is 0"), std::string::npos) << Log();
  EXPECT_FALSE(Send({TestOrder{}}));
}

// Binds a UDP socket to a port the system picks, so InitDLL on that port finds the address in use.
// It logs error 10048 and stores no rest code until a later call succeeds.
TEST_F(VduSenderTest, APortInUseIsLoggedAndLeavesTheRestCodeUnset) {
  const os::NetAddress any = os::NetAddress::Any(0);
  os::Socket taken = os::Socket::Udp(&any);
  ASSERT_TRUE(taken.Valid());
  const std::uint16_t port = taken.LocalAddress().port;

  EXPECT_FALSE(m_sender->InitDLL(port, kRestCode));
  EXPECT_NE(Log().find("Can not create socket on port " + std::to_string(port) +
                       " Bind socket error. Error=10048 Address already in use\r\n"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(Send({TestOrder{}})) << "the rest code was not stored";
  taken.Close();
  EXPECT_TRUE(m_sender->InitDLL(port, kRestCode)) << "a later call sets up what the first could not";
  EXPECT_TRUE(Send({TestOrder{}}));
}

// Broken markup, a null buffer and a negative length each make SendOrder return false with nothing
// sent.
TEST_F(VduSenderTest, UnreadableDocumentsAreLoggedAndFail) {
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  const std::string broken = "<SENDING_ORDERS><ORDER>";
  EXPECT_FALSE(m_sender->SendOrder(broken.data(), static_cast<std::int32_t>(broken.size())));
  EXPECT_FALSE(m_sender->SendOrder(nullptr, 10));
  EXPECT_FALSE(m_sender->SendOrder(broken.data(), -1));
  EXPECT_TRUE(m_sent.empty());
  EXPECT_NE(Log().find("Error loading document: "), std::string::npos) << Log();
}

// Two InitDLL calls with code 0 leave two warning lines, each made of an hh:mm:ss time, two blanks
// and the text.
TEST_F(VduSenderTest, LogLinesCarryTheTimeAndEndWithCrLf) {
  m_sender->InitDLL(0, 0);
  m_sender->InitDLL(0, 0);
  const std::string log = Log();
  std::vector<std::string> lines;
  // Splits on CR LF; any text after the last CR LF is not counted as a line.
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  ASSERT_EQ(lines.size(), 2u) << log;
  for (const std::string& line : lines) {
    // hh:mm:ss, two blanks, the text
    ASSERT_GT(line.size(), 10u);
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << line;
    EXPECT_EQ(line.substr(2, 1) + line.substr(5, 1), "::") << line;
    EXPECT_TRUE(line.substr(8).starts_with("  Warning: RestCode is 0")) << line;
  }
}

// SeedAddend takes a $ prefix for hexadecimal, 0x1234 here, and CodePage CP866 changes the name
// bytes. The decoder needs both to read the packets.
TEST_F(VduSenderTest, SeedAddendAndCodePageComeFromTheIniBesideTheLibrary) {
  WriteIni("[Scrambler]\nSeedAddend=$1234\n[Names]\nCodePage=CP866\n");
  ASSERT_TRUE(m_sender->InitDLL(0, kRestCode));
  ASSERT_TRUE(Send({TestOrder{}}));
  const auto packets = Displayed(kRestCode, 0x1234, "CP866");
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].Raw.Dishes.at(0).DishName, "\x81\xAE\xE0\xE9");  // Борщ in 866
  EXPECT_EQ(packets[1].Dishes.at(0).DishName, "Борщ");

  // The first nine datagrams, the session start, fail to decode with the built-in addend, which
  // shows the ini value reached the scrambler.
  TKdsAssembler assembler;
  std::optional<TKdsAssembled> first;
  for (std::size_t i = 0; i < 9; ++i) {
    std::string problem;
    first = assembler.Add("test", m_sent[i], problem);
  }
  ASSERT_TRUE(first);
  std::string error;
  EXPECT_FALSE(TKdsDecoder({kRestCode, VDU_DEFAULT_SEED_ADDEND, "CP866"}).Decode(*first, error))
      << "the built-in addend no longer reads these packets";
}

// Each case removes the log, writes one bad setting and builds a new sender so the ini is read
// again. InitDLL must then fail and log which setting it rejected.
TEST_F(VduSenderTest, UnusableSettingsMakeInitDLLFail) {
  struct Case {
    std::string ini;
    std::string logged;
  };
  const Case cases[] = {
      {"[Broadcast]\nAddress=nowhere\n", "Bad setting [Broadcast] Address nowhere"},
      {"[Broadcast]\nPort=70000\n", "Bad setting [Broadcast] Port 70000"},
      {"[Names]\nCodePage=NO-SUCH-PAGE\n", "Unknown code page NO-SUCH-PAGE"},
      {"[Scrambler]\nSeedAddend=0x1FFFFFFFF\n", "Bad setting [Scrambler] SeedAddend (not a 32-bit whole number)"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(m_dir.Path() / "libLumoralog");
    WriteIni(c.ini);
    MakeSender();
    EXPECT_FALSE(m_sender->InitDLL(0, kRestCode)) << c.ini;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  // The rejected addend is reported without its value.
  EXPECT_EQ(Log().find("1FFFFFFFF"), std::string::npos) << "the addend's value is not logged";
}

// Clears both override variables after each test, so values set in one test do not reach the next.
class VduSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv(VDU_ENV_BROADCAST_ADDRESS);
    unsetenv(VDU_ENV_BROADCAST_PORT);
  }
  TempDir m_dir;
};

TEST_F(VduSettingsTest, WithoutIniTheDisplaysGetTheBroadcastOnPort11900) {
  unsetenv(VDU_ENV_BROADCAST_ADDRESS);
  unsetenv(VDU_ENV_BROADCAST_PORT);
  const TVduSettings s = ReadVduSettings((m_dir.Path() / "missing.ini").string());
  EXPECT_EQ(s.BroadcastAddress, "255.255.255.255");
  EXPECT_EQ(s.BroadcastPort, 11900);
  EXPECT_EQ(s.SeedAddend, VDU_DEFAULT_SEED_ADDEND);
  EXPECT_EQ(s.CodePage, "CP1251");
}

// Section and key names match regardless of case, blanks around = and CR LF endings are accepted,
// and ; starts a comment line. The environment then replaces the ini's address and port, and the
// address localhost makes ReadVduSettings throw.
TEST_F(VduSettingsTest, EnvironmentOverridesTheIniForTests) {
  const auto ini = m_dir.Path() / "libLumora.ini";
  WriteFile(ini, "; test bench\n[broadcast]\r\naddress = 127.0.0.2\r\nPORT=12000\r\n[Names]\nCodePage=CP866\n");
  TVduSettings s = ReadVduSettings(ini.string());
  EXPECT_EQ(s.BroadcastAddress, "127.0.0.2");
  EXPECT_EQ(s.BroadcastPort, 12000);
  EXPECT_EQ(s.CodePage, "CP866");

  setenv(VDU_ENV_BROADCAST_ADDRESS, "127.0.0.1", 1);
  setenv(VDU_ENV_BROADCAST_PORT, "13000", 1);
  s = ReadVduSettings(ini.string());
  EXPECT_EQ(s.BroadcastAddress, "127.0.0.1");
  EXPECT_EQ(s.BroadcastPort, 13000);

  setenv(VDU_ENV_BROADCAST_ADDRESS, "localhost", 1);
  EXPECT_THROW(ReadVduSettings(ini.string()), std::runtime_error) << "never falls back to the real broadcast";
}

}  // namespace
