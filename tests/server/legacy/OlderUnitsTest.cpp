// The older server's units: hexadecimal pairs, the barcode-printer list of [BarCode], the table-array size, the
// NetBIOS stand-in, and the main form closing the NetBIOS session after a save and when it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"
#include "server/app/MainForm.h"
#include "server/app/ServerHooks.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/legacy/NBLow.h"
#include "server/legacy/OlderServer.h"
#include "server/legacy/OlderUnits.h"
#include "server/legacy/PrnBarCode.h"

namespace {

// Letter case does not matter ("1b4a" reads like "1B4A"). A last digit without a partner is
// dropped, so "4" and "" both give no bytes.
TEST(HexPairsToStr, Table) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"1B40", std::string("\x1B\x40")},
      {"1b4a", std::string("\x1B\x4A")},
      {"1B4", std::string("\x1B")},  // a last single digit is dropped
      {"4", ""},
      {"", ""},
      {"00FF", std::string("\x00\xFF", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(HexPairsToStr(c.text), c.bytes) << c.text;

  // Any character in a complete pair that is not a hexadecimal digit throws, including a space, a
  // sign and the "x" of "0x".
  for (const char* bad : {"1G", "G1", "1B 40", "+1", "0x1B", "1B4G"})
    EXPECT_THROW(HexPairsToStr(bad), EHexPairsError) << bad;
  // A bad last single character is dropped with the rest of its pair's place, as any last single character is.
  EXPECT_EQ(HexPairsToStr("1BZ"), std::string("\x1B"));
}

class OlderUnitsTest : public ::testing::Test {
 protected:
  // Each test starts with default settings, a fresh log in its own temporary folder and an empty
  // record of NetBIOS calls, so counts and log searches see only that test's work.
  void SetUp() override {
    ResetSettings();
    InitLog(m_dir.File("WBX7.LOG"));
    ResetLogCounter();
    ClearNetbiosCalls();
  }
  // Restores every global the tests change: the older units' list and buffer, the server hooks,
  // the log, the registry file and the settings.
  void TearDown() override {
    FreeOlderServerUnits();
    ServerHooks() = {};
    CloseLog();
    os::SetRegistryFile("");
    ResetSettings();
  }
  // Each call overwrites WBX7.ini with just a [BarCode] section and builds the list from that
  // file.
  TPrnBarCodeList ReadList(const std::string& barCode) {
    m_dir.Write("WBX7.ini", "[BarCode]\r\n" + barCode);
    return TPrnBarCodeList(m_dir.File("WBX7.ini"));
  }
  std::string Log() const { return m_dir.Read("WBX7.LOG"); }

  TempDir m_dir;
};

// Entry 1 has no keys at all, so only entry 2 is kept. CodeStart and CodeClose, which are absent,
// read as empty strings, and the slash flag stays false without its key.
TEST_F(OlderUnitsTest, OnlyTheSecondOfTwoEntriesIsComplete) {
  const auto list = ReadList("PrnNumber=2\r\nStreamName2=Bar\r\nWaiterCodeOpen2=1B40\r\nCodeOpen2=1D6B\r\n");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0].StreamName, "Bar");
  EXPECT_EQ(list[0].CodeStart, "");
  EXPECT_EQ(list[0].WaiterCodeOpen, "\x1B\x40");
  EXPECT_EQ(list[0].CodeOpen, "\x1D\x6B");
  EXPECT_EQ(list[0].CodeClose, "");
  EXPECT_FALSE(g_bUseSlashInBarCode);
}

TEST_F(OlderUnitsTest, EntriesLeftOut) {
  const struct {
    const char* name;
    std::string entry;  // the keys of entry 1
    bool kept;
    bool logged;
  } cases[] = {
      {"complete", "StreamName1=Kitchen\r\nCodeStart1=1B\r\nWaiterCodeOpen1=02\r\nCodeOpen1=03\r\nCodeClose1=04\r\n", true,
       false},
      {"empty stream name", "StreamName1=\r\nWaiterCodeOpen1=02\r\nCodeOpen1=03\r\n", false, false},
      {"no waiter code", "StreamName1=Kitchen\r\nCodeOpen1=03\r\n", false, false},
      {"waiter code of one digit", "StreamName1=Kitchen\r\nWaiterCodeOpen1=2\r\nCodeOpen1=03\r\n", false, false},
      {"no open code", "StreamName1=Kitchen\r\nWaiterCodeOpen1=02\r\n", false, false},
      {"bad start code", "StreamName1=Kitchen\r\nCodeStart1=XY\r\nWaiterCodeOpen1=02\r\nCodeOpen1=03\r\n", false, true},
      // The start code is read before the stream name is looked at.
      {"bad start code without a stream name", "StreamName1=\r\nCodeStart1=XY\r\nWaiterCodeOpen1=02\r\n", false, true},
      {"bad open code", "StreamName1=Kitchen\r\nWaiterCodeOpen1=02\r\nCodeOpen1=0G\r\n", false, true},
      {"bad close code", "StreamName1=Kitchen\r\nWaiterCodeOpen1=02\r\nCodeOpen1=03\r\nCodeClose1=-1\r\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and its counter are reset for each case so that the log checks below see only this
    // case's lines.
    m_dir.Write("WBX7.LOG", "");
    ResetLogCounter();
    // Entry 2 is always complete: a bad entry 1 never keeps it out.
    const auto list = ReadList("PrnNumber=2\r\n" + c.entry +
                               "StreamName2=Bar\r\nWaiterCodeOpen2=05\r\nCodeOpen2=06\r\nCodeClose2=07\r\n");
    ASSERT_EQ(list.Count(), c.kept ? 2u : 1u);
    EXPECT_EQ(list.Items().back().StreamName, "Bar");
    EXPECT_EQ(list.Items().back().CodeClose, "\x07");
    const std::string log = Log();
    // Only a value that is not hexadecimal pairs is logged. A missing or empty field drops the
    // entry silently. For example, WaiterCodeOpen1=2 becomes an empty code because its lone digit
    // is dropped, so that entry is left out with no log line.
    EXPECT_EQ(log.find("is not made of hexadecimal pairs") != std::string::npos, c.logged) << log;
    if (c.logged) {
      const bool kitchen = c.entry.find("StreamName1=Kitchen") != std::string::npos;
      // The stream name appears in parentheses, and the parentheses are empty when the name is
      // empty.
      EXPECT_NE(log.find(kitchen ? "barcode printer 1 (Kitchen) is left out" : "barcode printer 1 () is left out"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(OlderUnitsTest, OddDigitsDropTheLastAndLongValuesAreCut) {
  const std::string longName(300, 'n');
  std::string longCode;
  // This builds 600 digits, which give 300 bytes of 0x41 ('A'). Both this and the 300-character
  // name are cut to 255.
  for (int i = 0; i < 300; ++i) longCode += "41";
  const auto list = ReadList("PrnNumber=1\r\nUseSlashInBarCode=1\r\nStreamName1=" + longName +
                             "\r\nWaiterCodeOpen1=" + longCode + "\r\nCodeOpen1=1B4\r\n");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0].StreamName.size(), 255u);
  EXPECT_EQ(list[0].WaiterCodeOpen, std::string(255, 'A'));
  EXPECT_EQ(list[0].CodeOpen, "\x1B");
  EXPECT_TRUE(g_bUseSlashInBarCode);
}

TEST_F(OlderUnitsTest, EntriesBeyondPrnNumberAreNotRead) {
  // With no PrnNumber, or a negative one, no entry is read even though entry 1 is complete.
  EXPECT_EQ(ReadList("StreamName1=Bar\r\nWaiterCodeOpen1=05\r\nCodeOpen1=06\r\n").Count(), 0u);
  EXPECT_EQ(ReadList("PrnNumber=-3\r\nStreamName1=Bar\r\nWaiterCodeOpen1=05\r\nCodeOpen1=06\r\n").Count(), 0u);
}

TEST_F(OlderUnitsTest, TableArraySize) {
  const struct {
    const char* ini;
    int32_t size;
  } cases[] = {
      {"", 14}, {"[WBX]\r\nTableArraySize=10\r\n", 14}, {"[WBX]\r\nTableArraySize=14\r\n", 14},
      {"[WBX]\r\nTableArraySize=40\r\n", 40}, {"[WBX]\r\nTableArraySize=many\r\n", 14},
  };
  for (const auto& c : cases) {
    m_dir.Write("WBX7.ini", c.ini);
    // Setting the size to 99 first proves that each call writes the value itself. In the cases, a
    // value below 14, a value that is no number, or no key at all gives 14, while 40 is kept.
    g_iTableArraySize = 99;
    ReadTableArraySize(m_dir.File("WBX7.ini"));
    EXPECT_EQ(g_iTableArraySize, c.size) << c.ini;
  }
}

TEST_F(OlderUnitsTest, UnitsSetUpTheListAndTheBuffer) {
  m_dir.Write("WBX7.ini", "[BarCode]\r\nPrnNumber=1\r\nStreamName1=Bar\r\nWaiterCodeOpen1=05\r\nCodeOpen1=06\r\n");
  // This builds the global printer list from the file and allocates the start buffer. TearDown
  // frees both.
  InitOlderServerUnits(m_dir.File("WBX7.ini"));
  ASSERT_TRUE(g_PrnBarCodeList);
  EXPECT_EQ(g_PrnBarCodeList->Count(), 1u);
  EXPECT_NE(g_pStartBuffer, nullptr);
}

TEST_F(OlderUnitsTest, ClosingTheSessionHangsUpThenDeletesTheName) {
  CloseNetBiosSession();
  const auto calls = NetbiosCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, NCBHANGUP);
  EXPECT_EQ(calls[0].lsn, 0);
  EXPECT_EQ(calls[0].lana, 0);
  EXPECT_EQ(calls[1].command, NCBDELNAME);
  // Nothing was opened, so neither call finds anything; the code of the last one is kept.
  EXPECT_EQ(calls[0].completion, NRC_SNUMOUT);
  EXPECT_EQ(NetbiosLastCompletion(), calls[1].completion);
  const std::string log = Log();
  // The log lines follow the order of the calls.
  EXPECT_LT(log.find("NetBIOS hang up (0x12"), log.find("NetBIOS delete name (0x31"));
}

// The main form of WBX7 with the older server's hooks in place.
class OlderMainFormTest : public OlderUnitsTest {
 protected:
  void SetUp() override {
    OlderUnitsTest::SetUp();
    os::SetRegistryFile(m_dir.File("Registry.reg"));
    InstallOlderServerHooks();
    // The exit is recorded instead of ending the process, together with the number of NetBIOS
    // calls made by then. This lets a test prove the session was closed before the exit.
    m_services.ExitProcess = [this](int code) {
      m_exits.push_back(code);
      m_callsAtExit = NetbiosCalls().size();
    };
    // Messages are discarded so the form never waits on a dialog.
    m_services.ShowMessage = [](const std::string&) {};
  }

  TMainFormServices m_services;
  std::vector<int> m_exits;
  std::size_t m_callsAtExit = 0;
};

TEST_F(OlderMainFormTest, SavingClosesTheSessionBeforeTheProcessEnds) {
  TKestrelMain form(m_services);
  form.FormCreate();
  form.txtPort.Text = "6100";
  form.btnSaveSettingsClick();
  ASSERT_EQ(m_exits, std::vector<int>{0});
  // Both calls, the hang up and then the name deletion, were made before the exit with code 0.
  EXPECT_EQ(m_callsAtExit, 2u);
  const auto calls = NetbiosCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, NCBHANGUP);
  EXPECT_EQ(calls[1].command, NCBDELNAME);
}

TEST_F(OlderMainFormTest, ARefusedSaveStoresNothingAndClosesNothing) {
  TKestrelMain form(m_services);
  form.FormCreate();
  // A port that is no number refuses the save, so there is no exit and no NetBIOS call.
  form.txtPort.Text = "abc";
  form.btnSaveSettingsClick();
  EXPECT_TRUE(m_exits.empty());
  EXPECT_TRUE(NetbiosCalls().empty());
}

TEST_F(OlderMainFormTest, ClosingTheWindowClosesTheSessionAfterItsLogLine) {
  m_dir.Write("WBX7.ini", "[WBX]\r\nTableArraySize=30\r\n");
  // The program folder points at the temporary folder so that FormCreate reads this WBX7.ini and
  // sets the table-array size to 30. It is cleared afterwards.
  os::SetProgramDir(m_dir.Dir());
  TKestrelMain form(m_services);
  form.FormCreate();
  os::SetProgramDir("");
  EXPECT_EQ(g_iTableArraySize, 30);
  EXPECT_TRUE(NetbiosCalls().empty());
  form.FormClose();
  ASSERT_EQ(NetbiosCalls().size(), 2u);
  const std::string log = Log();
  // The two NetBIOS calls come from FormClose, not FormCreate, and the hang up is logged after
  // "Normal termination".
  EXPECT_LT(log.find("Normal termination"), log.find("NetBIOS hang up"));
}

}  // namespace
