// Waiter information: the rights table, GetWaiterInfo and GetWaiterRights, the MSGS answer with the deletion after
// the send, and the MSGSND sound file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ServiceTestSupport.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/WaiterInfo.h"

namespace {

using servicetest::ServiceTest;

// AddRight adds the right's bit value to its word rather than setting the bit, so 203 given twice
// yields 2, the same as 207's bit; ids without a bit (999, 0, -1) change nothing and words 2 to 4
// stay zero in every case.
TEST(RightsTest, EachRightAddsItsBitToItsWord) {
  struct Case {
    std::vector<int32_t> ids;
    int32_t word0, word1;
  };
  // Worked values: 232 and 462 together give 65 (64 + 1) in word 1, 461 gives 2^27 in word 0, 480
  // and 482 give 512 + 1024 in word 1, and 301 and 408 give 32768 + 1024 in word 0.
  const Case cases[] = {
      {{203, 207}, 3, 0},        {{203, 203}, 2, 0},         {{232, 462}, 0, 65},  {{999, 0, -1}, 0, 0},
      {{461}, 134217728, 0},     {{480, 482}, 0, 1536},      {{301, 408}, 33792, 0},
  };
  for (const Case& c : cases) {
    std::array<int32_t, kWaiterRightsWords> words{};
    for (const int32_t id : c.ids) AddRight(words, id);
    EXPECT_EQ(words[0], c.word0) << c.ids[0];
    EXPECT_EQ(words[1], c.word1) << c.ids[0];
    EXPECT_EQ(words[2] + words[3] + words[4], 0);
  }
}

// Smith holds a repeated 203 and the unknown 999 for the summing; Jones has a message of his own
// for the per-waiter filter, and message 18 has no param.
const char* const kRestaurant = R"(<Restaurant>
  <Employees>
    <Item Ident="11" Code="123" Name="Smith" Status="3" Registered="1" Tables="1,2">
      <OpRights><Right id="203"/><Right id="207"/><Right id="203"/><Right id="462"/><Right id="232"/><Right id="999"/></OpRights>
    </Item>
    <Item Ident="12" Code="456" Name="Jones" Status="3" Registered="1"/>
    <Item Ident="13" Code="789" Name="Brown" Status="3" Registered="0"/>
  </Employees>
  <Tables>
    <Item Ident="101" Code="1" Name="One" Status="3"/>
    <Item Ident="102" Code="2" Name="Two" Status="3"/>
    <Item Ident="103" Code="3" Name="Three" Status="3"/>
  </Tables>
  <WaiterMessages>
    <Item id="17" WaiterCode="123" messageType="Kitchen" param="3" text="Hello"/>
    <Item id="18" WaiterCode="123" messageType="Info" text="Второе"/>
    <Item id="30" WaiterCode="456" messageType="Info" param="1" text="Not yours"/>
  </WaiterMessages>
</Restaurant>)";

class WaiterInfoTest : public ServiceTest {
 protected:
  std::string RestaurantXml() const override { return kRestaurant; }
  void SetUp() override {
    ServiceTest::SetUp();
    AddWaiter(11, "123", "Smith");
    AddWaiter(12, "456", "Jones");
    AddWaiter(13, "789", "Brown");
  }
  // Tables 101 and 102 on a hall plan with codes 1 and 2.
  static void HallWithTables() {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7HallPlanItem* hall = g_VQ7HallPlans.Add("Main", 1);
    for (int i = 0; i < 2; ++i) {
      hall->Tables[static_cast<std::size_t>(i)].Ident = 101 + i;
      hall->Tables[static_cast<std::size_t>(i)].Code = std::to_string(1 + i);
    }
    hall->TableNumber = 2;
  }
  // Copies the staff entry under the lock so assertions read a stable value; tests call it only
  // with codes in the list.
  static TVQ7PersonalItem Waiter(const std::string& code) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    return *g_VQ7PersonalList.GetByCode(code);
  }

  // The MSGS answer for a waiter code; the work to run after the send in `after`.
  std::string Msgs(const std::string& waiter, std::function<void()>* after = nullptr) {
    TDatagramBuffer& dg = m_request.Make("MSGS", waiter, "");
    int32_t l1 = 0, l2 = 0;
    std::function<void()> afterSent;
    // The handler leaves work in afterSent instead of running it; tests run it themselves to stand
    // for the moment the answer went out.
    VQ7GetWaiterMessages(dg, l1, l2, afterSent);
    const std::string text = m_request.DataText();
    // FullLength is 30 header bytes plus the text and its zero; for "MSGS:" that is 36, while
    // CurrLength counts only text and zero, 6.
    EXPECT_EQ(dg.Header().FullLength, static_cast<int32_t>(30 + text.size() + 1));
    EXPECT_EQ(dg.Header().CurrLength, static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(std::string(dg.Header().Command, 7), std::string("MSGS\0\0\0", 7));
    EXPECT_EQ(dg.Header().Seq, 5);
    EXPECT_EQ(l1, dg.Header().FullLength);
    if (after) *after = afterSent;
    return text;
  }
};

TEST_F(WaiterInfoTest, ARegisteredWaiterGetsRightsAndTablesFromThePosServer) {
  int32_t id = -1;
  std::string name;
  ASSERT_TRUE(GetWaiterInfo("123", id, name, 40));
  EXPECT_EQ(id, 11);
  EXPECT_EQ(name, "Smith");
  const TVQ7PersonalItem smith = Waiter("123");
  // 203 twice and 207: 1 + 1 + 2; 462 and 232 in word 1; 999 is no right of the handhelds.
  EXPECT_EQ(smith.Operations[0], 4);
  EXPECT_EQ(smith.Operations[1], 65);
  ASSERT_EQ(smith.TableCount, 2);
  EXPECT_EQ(smith.Tables[0], 101);
  EXPECT_EQ(smith.Tables[1], 102);
  // GetWaiterList with RegisteredOnly comes before GetEmployeeInfo, and each exchange leaves its
  // reply file in TMP.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GetWaiterList", "GetEmployeeInfo"}));
  EXPECT_NE(Requests("GetWaiterList")[0].find(R"(<VQ7CMD CMD="GetWaiterList" RegisteredOnly="1"/>)"),
            std::string::npos);
  EXPECT_NE(Requests("GetEmployeeInfo")[0].find(R"(<Waiter code="123"/><Station id="15" /></VQ7CMD>)"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TMP" / "personalinfo123.xml"));
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TMP" / "GetRegWaiterListRes0.xml"));
  EXPECT_EQ(LogCount("Enter GetWaiterInfo"), 1);
  EXPECT_EQ(LogCount("Leave GetWaiterInfo"), 1);
}

TEST_F(WaiterInfoTest, UnknownAndUnregisteredCodesAreRefused) {
  struct Case {
    const char* code;
    const char* name;
    std::vector<std::string> commands;
  };
  // A code is looked up in the local staff list first, so an unknown code or the prefix "12" of
  // "123" sends nothing; a known unregistered code stops after GetWaiterList.
  const Case cases[] = {
      {"555", "", {}},                                   // no such waiter: nothing is asked
      {"789", "Unregistered", {"GetWaiterList"}},        // known, not registered today
      {"12", "", {}},                                    // a code is compared whole
  };
  for (const Case& c : cases) {
    m_sim->ClearExchanges();
    int32_t id = -1;
    std::string name = "x";
    // On failure id is reset to 0 and name to empty or "Unregistered", whatever they held before.
    EXPECT_FALSE(GetWaiterInfo(c.code, id, name, 40)) << c.code;
    EXPECT_EQ(id, 0) << c.code;
    EXPECT_EQ(name, c.name) << c.code;
    EXPECT_EQ(Commands(), c.commands) << c.code;
  }
}

TEST_F(WaiterInfoTest, AFailedEmployeeRequestKeepsTheWaiterFoundAndTheRightsAsTheyWere) {
  int32_t id = 0;
  std::string name;
  ASSERT_TRUE(GetWaiterInfo("123", id, name, 40));
  m_sim->SetHandler("GetEmployeeInfo", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(5, "busy"); });
  // The last argument caps the name, so "Smith" comes back as "Smi"; with GetEmployeeInfo failing
  // the call still succeeds and the first call's rights and tables stay.
  ASSERT_TRUE(GetWaiterInfo("123", id, name, 3));
  EXPECT_EQ(name, "Smi");
  EXPECT_EQ(Waiter("123").Operations[0], 4);
  EXPECT_EQ(Waiter("123").TableCount, 2);
}

TEST_F(WaiterInfoTest, ATablesReplyOf1200EntriesKeeps1000) {
  // The reply lists tables 1 to 1200; the first 1000 are kept in order, so entry 999 holds id
  // 1000.
  m_sim->SetHandler("GetEmployeeInfo", [](simpos::SimCommandContext& ctx) {
    pugi::xml_node tables = ctx.reply.Root().append_child("Tables");
    for (int i = 1; i <= 1200; ++i) tables.append_child("Table").append_attribute("id") = i;
  });
  int32_t id = 0;
  std::string name;
  ASSERT_TRUE(GetWaiterInfo("123", id, name, 40));
  const TVQ7PersonalItem smith = Waiter("123");
  EXPECT_EQ(smith.TableCount, 1000);
  EXPECT_EQ(smith.Tables[999], 1000);
}

TEST_F(WaiterInfoTest, RightsAreTheStoredOnesAndOutliveARefreshSwap) {
  HallWithTables();
  int32_t id = 0;
  std::string name;
  ASSERT_TRUE(GetWaiterInfo("123", id, name, 40));
  {
    // The refresh thread puts a freshly read staff list in place; the registration's rights stay.
    TVQ7PersonalList fresh;
    // The fresh entry has no rights or tables, so the expected 4, 65 and two tables show what
    // SwapInStaff carried over from registration.
    TVQ7PersonalItem* again = fresh.Add();
    again->Ident = 11;
    again->Code = "123";
    again->Name = "Smith";
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    SwapInStaff(fresh);
  }
  std::array<int32_t, 3> rights{9, 9, 9};
  int32_t tables[5] = {7, 7, 7, 7, 7};
  // count goes in as the room in tables and comes out as the number written; slots past it are
  // zeroed, so the 7s at 2 and 4 become 0.
  int32_t count = 5;
  ASSERT_TRUE(GetWaiterRights("123", rights, count, tables));
  EXPECT_EQ(rights, (std::array<int32_t, 3>{4, 65, 0}));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tables[0], 1);
  EXPECT_EQ(tables[1], 2);
  EXPECT_EQ(tables[2], 0);
  EXPECT_EQ(tables[4], 0);

  // Room for one table only.
  count = 1;
  ASSERT_TRUE(GetWaiterRights("123", rights, count, tables));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tables[0], 1);
}

TEST_F(WaiterInfoTest, RightsOfAnUnknownCodeAreNone) {
  std::array<int32_t, 3> rights{9, 9, 9};
  int32_t tables[2] = {7, 7};
  int32_t count = 2;
  // An unknown code clears rights, count and the first table slot, and still logs one enter and
  // one leave.
  EXPECT_FALSE(GetWaiterRights("555", rights, count, tables));
  EXPECT_EQ(rights, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tables[0], 0);
  EXPECT_EQ(LogCount("Enter GetWaiterRights"), 1);
  EXPECT_EQ(LogCount("Leave GetWaiterRights"), 1);
}

TEST_F(WaiterInfoTest, ATableCodeThatIsNotANumberFailsTheRights) {
  HallWithTables();
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7HallPlans.GetItem(0)->Tables[0].Code = "A";
    TVQ7PersonalItem* smith = g_VQ7PersonalList.GetByCode("123");
    smith->Tables[0] = 101;
    smith->TableCount = 1;
  }
  std::array<int32_t, 3> rights{};
  int32_t tables[1] = {};
  int32_t count = 1;
  // Table code "A" cannot become a number, so the call throws RefValueError while the shared lock
  // is held.
  EXPECT_THROW(GetWaiterRights("123", rights, count, tables), RefValueError);
  // The lock was left on the way out.
  std::thread([] { std::lock_guard<std::recursive_mutex> lock(g_vq7CS); }).join();
}

TEST_F(WaiterInfoTest, MessagesAreDeliveredOnceAndDeletedOnlyAfterTheAnswerWasSent) {
  std::function<void()> after;
  // Each message becomes id, 0, param and text, ended by "\n\r"; message 18 has no param attribute
  // and shows 0 there.
  EXPECT_EQ(Msgs("123", &after), "MSGS:17:0:3:Hello\n\r18:0:0:Второе\n\r");
  // Nothing is deleted before the answer has gone out.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GetWaiterMessages"}));
  EXPECT_NE(Requests("GetWaiterMessages")[0].find(R"(<Waiter code="123"/>)"), std::string::npos);
  ASSERT_TRUE(after);
  after();
  // Running the after-send work sends DelWaiterMessages listing both delivered ids.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GetWaiterMessages", "DelWaiterMessages"}));
  EXPECT_NE(Requests("DelWaiterMessages")[0].find(R"(<Message id="17"/><Message id="18"/></VQ7CMD>)"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TMP" / "CallForWaiterMessages0.xml"));

  std::function<void()> none;
  // With nothing delivered the answer is just "MSGS:" and no after-send work is set.
  EXPECT_EQ(Msgs("123", &none), "MSGS:");
  EXPECT_FALSE(none);
}

TEST_F(WaiterInfoTest, AnAnswerThatWasNotSentIsDeliveredAgain) {
  // Without the after-send work the same messages are offered again and no deletion is asked.
  EXPECT_EQ(Msgs("123"), "MSGS:17:0:3:Hello\n\r18:0:0:Второе\n\r");
  EXPECT_EQ(Msgs("123"), "MSGS:17:0:3:Hello\n\r18:0:0:Второе\n\r");
  EXPECT_EQ(CountCommand("DelWaiterMessages"), 0);
}

TEST_F(WaiterInfoTest, AMessageLeftOnThePosServerIsNotDeliveredTwice) {
  m_sim->SetHandler("DelWaiterMessages", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(5, "busy"); });
  std::function<void()> after;
  Msgs("123", &after);
  after();
  // The failed deletion leaves both messages on the simulator, yet the next answer is empty:
  // delivered ids are not offered again.
  EXPECT_EQ(Msgs("123"), "MSGS:");
}

TEST_F(WaiterInfoTest, AWaiterGetsOnlyTheirOwnMessages) {
  // Jones's message is fetched and not yet delivered when Smith asks.
  EXPECT_EQ(Msgs("456"), "MSGS:30:0:1:Not yours\n\r");
  EXPECT_EQ(Msgs("123").find("Not yours"), std::string::npos);
}

TEST_F(WaiterInfoTest, MessagesAreAskedOnlyForAKnownWaiterCode) {
  // An unknown code gets an empty answer without asking the simulator; "12a" is no number and
  // makes the handler throw RefValueError.
  EXPECT_EQ(Msgs("555"), "MSGS:");
  EXPECT_TRUE(Commands().empty());
  TDatagramBuffer& dg = m_request.Make("MSGS", "12a", "");
  int32_t l1 = 0, l2 = 0;
  std::function<void()> after;
  EXPECT_THROW(VQ7GetWaiterMessages(dg, l1, l2, after), RefValueError);
}

class SoundTest : public WaiterInfoTest {
 protected:
  void SetUp() override {
    WaiterInfoTest::SetUp();
    // A file of exactly kMaxSoundFile bytes is refused, one byte less is served; WBX7.ini sits
    // outside Sounds for the path cases.
    Write("Sounds/ding.wav", "0123456789");
    Write("Sounds/empty.wav", "");
    Write("Sounds/big.wav", std::string(kMaxSoundFile, 'b'));
    Write("Sounds/almost.wav", std::string(kMaxSoundFile - 1, 'a'));
    Write("WBX7.ini", "[VQ7SERV]\nServPWD=secret\n");
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(m_dir / name, std::ios::binary) << bytes;
  }
};

TEST_F(SoundTest, ServesOnlySoundFilesOfTheSoundsFolder) {
  struct Case {
    std::string name;
    std::string answer;
  };
  const Case cases[] = {
      {"ding.wav", "0123456789"},
      {"Sounds\\ding.wav", "0123456789"},
      {"missing.wav", "ERR:1"},
      {"empty.wav", "ERR:2"},
      {"big.wav", "ERR:3"},
      {"almost.wav", std::string(kMaxSoundFile - 1, 'a')},
      // Names that point outside the sounds folder find nothing there.
      {"..\\WBX7.ini", "ERR:1"},
      {"../WBX7.ini", "ERR:1"},
      {"WBX7.ini", "ERR:1"},
      {"/etc/passwd", "ERR:1"},
      {"..", "ERR:1"},
      {"", "ERR:1"},
  };
  for (const Case& c : cases) {
    TDatagramBuffer& dg = m_request.Make("MSGSND", "123", c.name);
    int32_t l1 = 0, l2 = 0;
    VQ7GetMessagesSound(dg, l1, l2);
    const std::string data = m_request.Data();
    ASSERT_GE(data.size(), 4u) << c.name;
    int32_t count = 0;
    // The data starts with a 4-byte count in the machine's byte order, equal to the answer's
    // length even for an ERR: answer.
    std::memcpy(&count, data.data(), 4);
    EXPECT_EQ(count, static_cast<int32_t>(c.answer.size())) << c.name;
    EXPECT_EQ(data.substr(4), c.answer) << c.name;
    // FullLength is 30 header bytes, 4 count bytes and the answer with no trailing zero: 44 for
    // ding.wav.
    EXPECT_EQ(dg.Header().FullLength, static_cast<int32_t>(34 + c.answer.size())) << c.name;
    EXPECT_EQ(dg.Header().CurrLength, 77) << c.name;
    EXPECT_EQ(DatagramCommand(dg.Header()), "MSGSND") << c.name;
    EXPECT_EQ(dg.Header().Seq, 5) << c.name;
    EXPECT_EQ(l1, dg.Header().FullLength);
  }
}

}  // namespace
