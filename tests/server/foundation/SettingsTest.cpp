/*
 * Checks how WBX7.ini is read into the global settings: the values a process starts with, the
 * defaults a missing file gives, the bounds and fallbacks of single keys, the log switches, the
 * port kept in the registry under the title, the masking of secrets in the log and in XML dumps,
 * and the binding of the kitchen display library. Each test gets a temporary folder that serves as
 * program folder, registry file and log location. Every case calls ResetSettings first, so no
 * value read earlier leaks in. VduBindingTest points the program folder at the stub library builds
 * instead, while the ini and the log stay in the temporary folder.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The registry file and the log go into the temporary folder before anything is read, so no test
  // touches real ones.
  void SetUp() override {
    ResetSettings();
    os::SetProgramDir(dir_.Dir());
    os::SetRegistryFile(dir_.File("Registry.reg"));
    InitLog(dir_.File("WBX7.LOG"));
    ResetLogCounter();
  }
  // The log is closed before the program folder and registry file are unset, and the settings are
  // reset again for the next test.
  void TearDown() override {
    CloseLog();
    ResetSettings();
    os::SetRegistryFile("");
    os::SetProgramDir("");
  }
  // Both readers run on the same file, so a case may check a value set by either.
  void Read(const std::string& ini) {
    dir_.Write("WBX7.ini", ini);
    ReadSettings(dir_.File("WBX7.ini"));
    ReadStartupKeys(dir_.File("WBX7.ini"));
  }
  TempDir dir_;
};

// With no ini read, the port is 610 and the data thread wait 0; reading a file, even a missing
// one, changes these to -1 and 1.
TEST_F(SettingsTest, ProcessStartValuesBeforeAnythingIsRead) {
  EXPECT_EQ(g_WBX.sTitle, "WBX7");
  EXPECT_EQ(g_WBX.iPortNumber, 610);
  EXPECT_EQ(g_WBX.iDataThreadMaxCount, 0);
  EXPECT_EQ(g_WBX.iDataThreadWait, 0);
  EXPECT_EQ(g_WBX.iPrintTryCount, 2);
  EXPECT_EQ(g_WBX.sExpDir, "");
  EXPECT_EQ(g_iCommonSchemeIdent, 1);
  EXPECT_EQ(g_iPriceScale, 1);
  EXPECT_FALSE(g_bUseBigMenu);
}

// A missing file is not an error: every key takes its default.
TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
  ReadSettings(dir_.File("absent.ini"));
  ReadStartupKeys(dir_.File("absent.ini"));
  EXPECT_EQ(g_Kadrion.sAddr, "");
  EXPECT_FALSE(g_PrecheckInf.bBySeats);
  EXPECT_EQ(g_PrecheckInf.MaketCode, 0);
  EXPECT_EQ(g_VDU.VDUID, 0);
  EXPECT_EQ(g_VDU.sWaiter, "WBX");
  EXPECT_EQ(g_LOG.fsTruncSize, 1000000);
  EXPECT_EQ(g_LOG.fsClearTMPMin, 2880);
  EXPECT_FALSE(g_LOG.bSaveTruncLog);
  EXPECT_EQ(g_VQ7SERV.sServIP, "");
  EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 60);
  EXPECT_EQ(g_VQ7SERV.iRecvTimeout, 300);
  EXPECT_TRUE(g_PAYOFF.bPayOffActive);
  EXPECT_EQ(g_WBX.sTitle, "WBX7");
  EXPECT_EQ(g_WBX.iPrintTryCount, 2);
  EXPECT_EQ(g_WBX.iPortNumber, -1) << "no port in the file: the registry decides";
  EXPECT_EQ(g_WBX.iDataThreadMaxCount, 0);
  EXPECT_EQ(g_WBX.iDataThreadWait, 1);
  EXPECT_EQ(g_WBX.sCfgPassword, "plumbot");
  EXPECT_EQ(g_iCommonSchemeIdent, 1);
  EXPECT_EQ(g_sUseAltName, "");
  EXPECT_EQ(g_iPriceScale, 1);
  EXPECT_EQ(g_iSortMenuBy, 0);
}

// One ini file and what it must give; each case starts from the process-start values.
struct IniCase {
  const char* name;
  std::string ini;
  // Runs after the file is read and holds the expectations for this case.
  std::function<void()> check;
};

TEST_F(SettingsTest, KeysBoundsAndFallbacks) {
  // 300 ASCII characters, cut to 255 by the reader.
  const std::string longTitle(300, 'T');
  // 300 one-byte CP1251 characters; each becomes two UTF-8 bytes, so the cut to 255 characters
  // leaves 510 bytes, not 255.
  const std::string longCyrillic = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\xC6";  // Ж in CP1251
    return s;
  }();
  // Most numeric keys out of range fall back to their default, not to the nearest bound.
  // RefUpdateTime keeps only 30 to 3600, else 60. TruncLogSize keeps 1000 to 10^9, else 1,000,000.
  // ClearTMPMin keeps 20 to 5760, else 2880. RecvTimeout 0 or above 86400 gives 300. PrintTryCount
  // and Scale are clamped instead. Numbers may be written in hex with $ or 0x, so $B4 gives 180,
  // and text such as "2 min" falls back.
  const IniCase cases[] = {
      {"RefUpdateTime 10 becomes 60", "[VQ7SERV]\nRefUpdateTime=10\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 60); }},
      {"RefUpdateTime 3600 kept", "[VQ7SERV]\nRefUpdateTime=3600\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 3600); }},
      {"RefUpdateTime 30 kept", "[VQ7SERV]\nRefUpdateTime=30\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 30); }},
      {"RefUpdateTime 3601 becomes 60", "[VQ7SERV]\nRefUpdateTime=3601\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 60); }},
      {"RefUpdateTime in hex", "[VQ7SERV]\nRefUpdateTime=$B4\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 180); }},
      {"RefUpdateTime not a number", "[VQ7SERV]\nRefUpdateTime=2 min\n", [] { EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 60); }},
      {"TruncLogSize 999 becomes 1,000,000", "[LOG]\nTruncLogSize=999\n", [] { EXPECT_EQ(g_LOG.fsTruncSize, 1000000); }},
      {"TruncLogSize 1000 kept", "[LOG]\nTruncLogSize=1000\n", [] { EXPECT_EQ(g_LOG.fsTruncSize, 1000); }},
      {"TruncLogSize 10^9 kept", "[LOG]\nTruncLogSize=1000000000\n", [] { EXPECT_EQ(g_LOG.fsTruncSize, 1000000000); }},
      {"TruncLogSize above 10^9", "[LOG]\nTruncLogSize=1000000001\n", [] { EXPECT_EQ(g_LOG.fsTruncSize, 1000000); }},
      {"TruncLogSize 0x1000", "[LOG]\nTruncLogSize=0x1000\n", [] { EXPECT_EQ(g_LOG.fsTruncSize, 4096); }},
      {"ClearTMPMin 19", "[LOG]\nClearTMPMin=19\n", [] { EXPECT_EQ(g_LOG.fsClearTMPMin, 2880); }},
      {"ClearTMPMin 20", "[LOG]\nClearTMPMin=20\n", [] { EXPECT_EQ(g_LOG.fsClearTMPMin, 20); }},
      {"ClearTMPMin 5760", "[LOG]\nClearTMPMin=5760\n", [] { EXPECT_EQ(g_LOG.fsClearTMPMin, 5760); }},
      {"ClearTMPMin 5761", "[LOG]\nClearTMPMin=5761\n", [] { EXPECT_EQ(g_LOG.fsClearTMPMin, 2880); }},
      {"PrintTryCount 0 becomes 1", "[WBX]\nPrintTryCount=0\n", [] { EXPECT_EQ(g_WBX.iPrintTryCount, 1); }},
      {"PrintTryCount 50 becomes 10", "[WBX]\nPrintTryCount=50\n", [] { EXPECT_EQ(g_WBX.iPrintTryCount, 10); }},
      {"PrintTryCount -3 becomes 1", "[WBX]\nPrintTryCount=-3\n", [] { EXPECT_EQ(g_WBX.iPrintTryCount, 1); }},
      {"PrintTryCount 7 kept", "[WBX]\nPrintTryCount=7\n", [] { EXPECT_EQ(g_WBX.iPrintTryCount, 7); }},
      {"Scale -5 becomes 1", "[PRICESCALE]\nScale=-5\n", [] { EXPECT_EQ(g_iPriceScale, 1); }},
      {"Scale 0 becomes 1", "[PRICESCALE]\nScale=0\n", [] { EXPECT_EQ(g_iPriceScale, 1); }},
      {"Scale 100 kept", "[PRICESCALE]\nScale=100\n", [] { EXPECT_EQ(g_iPriceScale, 100); }},
      {"RecvTimeout 0 becomes 300", "[VQ7SERV]\nRecvTimeout=0\n", [] { EXPECT_EQ(g_VQ7SERV.iRecvTimeout, 300); }},
      {"RecvTimeout 30 kept", "[VQ7SERV]\nRecvTimeout=30\n", [] { EXPECT_EQ(g_VQ7SERV.iRecvTimeout, 30); }},
      {"RecvTimeout above a day", "[VQ7SERV]\nRecvTimeout=86401\n", [] { EXPECT_EQ(g_VQ7SERV.iRecvTimeout, 300); }},
      {"LocalPort keeps its low 16 bits", "[VDU]\nLocalPort=65537\n", [] { EXPECT_EQ(g_VDU.LocalPort, 1); }},
      {"LocalPort -1", "[VDU]\nLocalPort=-1\n", [] { EXPECT_EQ(g_VDU.LocalPort, 65535); }},
      {"only the misspelt DraftCourceCode",
       "[DRAFTTODO]\nDraftCourceCode=7\n",
       [] {
         // With only the misspelt key, the draft code is 7, and the cook-later code, absent from
         // the file, takes the draft code as well.
         EXPECT_EQ(g_DRAFTTODO.sDraftCourseCode, "7");
         EXPECT_EQ(g_DRAFTTODO.sCookLaterCourseCode, "7");
         EXPECT_EQ(g_DRAFTTODO.sActiveCourseCode, "");
       }},
      {"the right spelling wins over the misspelt one",
       "[DRAFTTODO]\nDraftCourceCode=7\nDraftCourseCode=8\nActiveCourceCode=2\nCookLaterCourceCode=9\n",
       [] {
         // When both spellings are present, the right one wins; the misspelt ActiveCourceCode and
         // CookLaterCourceCode still count when their right spelling is absent.
         EXPECT_EQ(g_DRAFTTODO.sDraftCourseCode, "8");
         EXPECT_EQ(g_DRAFTTODO.sActiveCourseCode, "2");
         EXPECT_EQ(g_DRAFTTODO.sCookLaterCourseCode, "9");
       }},
      {"an empty right spelling falls back too",
       "[DRAFTTODO]\nActiveCourseCode=\nActiveCourceCode=3\nCookLaterCourseCode=4\n",
       [] {
         // An empty value under the right spelling counts as absent, so the misspelt key's 3 is
         // used.
         EXPECT_EQ(g_DRAFTTODO.sActiveCourseCode, "3");
         EXPECT_EQ(g_DRAFTTODO.sCookLaterCourseCode, "4");
       }},
      {"PayStationCode absent takes StationCode",
       "[VQ7SERV]\nStationCode=2\nStationID=PDA\n",
       [] {
         // Without PayStationCode and PayStationID, the pay station takes the values of
         // StationCode and StationID.
         EXPECT_EQ(g_VQ7SERV.sPayStationCode, "2");
         EXPECT_EQ(g_VQ7SERV.sPayStationID, "PDA");
       }},
      {"PayStationCode set is kept",
       "[VQ7SERV]\nStationCode=2\nPayStationCode=5\nStationID=A\nPayStationID=B\n",
       [] {
         EXPECT_EQ(g_VQ7SERV.sPayStationCode, "5");
         EXPECT_EQ(g_VQ7SERV.sPayStationID, "B");
       }},
      {"EXTSAVE Dir gets a backslash", "[EXTSAVE]\nDir=C:\\Bills\n", [] { EXPECT_EQ(g_WBX.sExpDir, "C:\\Bills\\"); }},
      {"EXTSAVE Dir with a backslash kept", "[EXTSAVE]\nDir=C:\\Bills\\\n", [] { EXPECT_EQ(g_WBX.sExpDir, "C:\\Bills\\"); }},
      {"PAYOFF is always active", "[PAYOFF]\nActive=0\nPaymentCode=12\n",
       [] {
         // Active=0 is ignored, while the other keys of the section are read.
         EXPECT_TRUE(g_PAYOFF.bPayOffActive);
         EXPECT_EQ(g_PAYOFF.sPaymentCode, "12");
       }},
      {"Title cut to 255 characters", "[WBX]\nTitle=" + longTitle + "\n",
       [] { EXPECT_EQ(g_WBX.sTitle, std::string(255, 'T')); }},
      {"Cyrillic text counted in characters, not bytes", "[Kadrion]\nCashier=" + longCyrillic + "\n",
       [] {
         // 255 two-byte characters: 510 bytes in UTF-8.
         std::string expected;
         for (int i = 0; i < 255; ++i) expected += "\xD0\x96";
         EXPECT_EQ(g_Kadrion.sCashier, expected);
       }},
      {"sections and keys without regard to case, quotes stripped",
       "[vq7serv]\nSERVADDR=\" 10.0.0.5:2233 \"\nservpwd='k e y'\n",
       [] {
         // Section and key names match in any case; one pair of surrounding quotes, double or
         // single, is removed, but the spaces inside are kept.
         EXPECT_EQ(g_VQ7SERV.sServIP, " 10.0.0.5:2233 ");
         EXPECT_EQ(g_VQ7SERV.sServPWD, "k e y");
       }},
      {"the first of two equal keys wins", "[WBX]\nPort=700\nPort=800\n", [] { EXPECT_EQ(g_WBX.iPortNumber, 700); }},
      {"the first of two equal sections wins", "[WBX]\nDTMC=3\n[WBX]\nDTMC=4\nDTWT=9\n",
       [] {
         // The second [WBX] is ignored as a whole, so its DTWT=9 is never seen and the wait keeps
         // its default of 1.
         EXPECT_EQ(g_WBX.iDataThreadMaxCount, 3);
         EXPECT_EQ(g_WBX.iDataThreadWait, 1);
       }},
      {"misspelt key names are not guessed", "[VQ7SERV]\nRefUpdateTim=100\nServAdr=x\n",
       [] {
         // A key with a near-miss name is ignored, leaving the defaults in place.
         EXPECT_EQ(g_VQ7SERV.iRefUpdateTime, 60);
         EXPECT_EQ(g_VQ7SERV.sServIP, "");
       }},
      {"text in the default code page", "[VDU]\nWaiter=\xCA\xF3\xF5\xED\xFF\n",
       [] { EXPECT_EQ(g_VDU.sWaiter, "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F"); }},
      {"text in a code page the file names", "[WBX]\nCodePage=CP1252\n[VDU]\nWaiter=Ren\xE9\n",
       [] {
         // The CodePage named in [WBX] decides how the [VDU] value is converted: its one non-ASCII
         // byte becomes two UTF-8 bytes.
         EXPECT_EQ(g_VDU.sWaiter, "Ren\xC3\xA9");
         EXPECT_EQ(g_WBX.sCodePage, "CP1252");
       }},
      {"an unknown code page falls back to CP1251", "[WBX]\nCodePage=KLINGON\n[VDU]\nWaiter=\xCA\n",
       [] {
         // An unknown name is replaced by CP1251 in sCodePage too, and values are converted from
         // CP1251.
         EXPECT_EQ(g_VDU.sWaiter, "\xD0\x9A");
         EXPECT_EQ(g_WBX.sCodePage, "CP1251");
       }},
      {"configuration password", "[WBX]\nCfgPassword=s3cret\n", [] { EXPECT_EQ(g_WBX.sCfgPassword, "s3cret"); }},
      {"every other key",
       "[Kadrion]\nAddr=cards:5000\nInterface=IF\n"
       "[PRECHECKINFO]\nBySeats=1\nMaketCode=$10\nPrecheckStationCode=PC\nPrecheckStationID=PI\n"
       "[VDU]\nRestCode=77\nWaiter=Kitchen\n"
       "[VQ7SERV]\nDefGuestType=G1\nDoNotSendNullQnt=2\n"
       "[PAYOFF]\nReceiptMaketCode=R\n"
       "[WBX]\nTitle=Cafe\nPort=700\nDTMC=5\nDTWT=0\n"
       "[CFGXML]\n7=frq.xml\n"
       "[COMMONMOD]\nIdent=9\n[ALTNAME]\nUse=ALT\n[HALLPLANS]\nSortPlansByCode=1\n[SORTMENU]\nSortBy=2\n"
       "[SOUNDS]\nSaveNewOrder=3\n[BIGMENU]\nUse=-1\n",
       [] {
         // MaketCode=$10 gives 16, DoNotSendNullQnt=2 and BigMenu Use=-1 both read as true, and
         // DTWT=0 is kept rather than replaced by the default of 1.
         EXPECT_EQ(g_Kadrion.sAddr, "cards:5000");
         EXPECT_EQ(g_Kadrion.sInterface, "IF");
         EXPECT_TRUE(g_PrecheckInf.bBySeats);
         EXPECT_EQ(g_PrecheckInf.MaketCode, 16);
         EXPECT_EQ(g_PrecheckInf.PrecheckStationCode, "PC");
         EXPECT_EQ(g_PrecheckInf.PrecheckStationID, "PI");
         EXPECT_EQ(g_VDU.RestCode, 77);
         EXPECT_EQ(g_VDU.sWaiter, "Kitchen");
         EXPECT_EQ(g_VQ7SERV.sDefGuestType, "G1");
         EXPECT_TRUE(g_VQ7SERV.bDoNotSendNullQnt);
         EXPECT_EQ(g_PAYOFF.sReceiptMaketCode, "R");
         EXPECT_EQ(g_WBX.sTitle, "Cafe");
         EXPECT_EQ(g_WBX.iPortNumber, 700);
         EXPECT_EQ(g_WBX.iDataThreadMaxCount, 5);
         EXPECT_EQ(g_WBX.iDataThreadWait, 0);
         EXPECT_EQ(g_WBX.sCFG_XML_7, "frq.xml");
         EXPECT_EQ(g_iCommonSchemeIdent, 9);
         EXPECT_EQ(g_sUseAltName, "ALT");
         EXPECT_TRUE(g_bSortPlansByCode);
         EXPECT_EQ(g_iSortMenuBy, 2);
         EXPECT_EQ(g_iSaveNewOrderSound, 3);
         EXPECT_TRUE(g_bUseBigMenu);
       }},
  };
  // Each case first resets to the process-start values, so a key read by an earlier case cannot
  // satisfy a later check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    Read(c.ini);
    c.check();
  }
}

TEST_F(SettingsTest, EachLogSwitchSetsItsOwnField) {
  const struct {
    const char* key;
    // Pointer to the TLOG member the key is expected to set.
    bool TLOG::*field;
  } switches[] = {
      {"SaveTruncLog", &TLOG::bSaveTruncLog},   {"VQ7CommandLog", &TLOG::bVQ7CommandLog},
      {"QueryRequest", &TLOG::bQueryRequest},   {"TableCheck", &TLOG::bTableCheck},
      {"TableCheckLine", &TLOG::bTableCheckLine}, {"PrinterConfig", &TLOG::bPrinterConfig},
      {"PrinterDispatch", &TLOG::bPrinterDispatch}, {"PrinterCommand23", &TLOG::bPrinterCommand23},
      {"PrinterCommand23Data", &TLOG::bPrinterCommand23Data}, {"PrecheckPrint", &TLOG::bPrecheckPrint},
      {"MenuQuery", &TLOG::bMenuQuery},         {"ModQuery", &TLOG::bModQuery},
      {"CommModQuery", &TLOG::bCommModQuery},   {"PersQuery", &TLOG::bPersQuery},
      {"Answer", &TLOG::bAnswer},               {"Socket", &TLOG::bSocket},
      {"NewTableDetaile", &TLOG::bNewTableDetaile}, {"NBCALLS", &TLOG::bNBCalls},
      {"SendRecv", &TLOG::bSendRecv},           {"RemovePreCheck", &TLOG::bRemovePreCheck},
      {"CardInfo", &TLOG::bCardInfo},           {"VDU", &TLOG::bVDU},
  };
  for (const auto& on : switches) {
    SCOPED_TRACE(on.key);
    ResetSettings();
    Read(std::string("[LOG]\n") + on.key + "=1\n");
    // Only the field named by this key may be true; a key wired to another field, or one that sets
    // more than one, fails here.
    for (const auto& other : switches) EXPECT_EQ(g_LOG.*(other.field), other.field == on.field) << other.key;
  }
}

// The settings key path is built from the Title value. A missing key and a missing Port value both
// read as 610.
TEST_F(SettingsTest, RegistryPortLivesUnderTheTitle) {
  Read("[WBX]\nTitle=Cafe\n");
  EXPECT_EQ(RegistrySettingsKey(), "\\Software\\Telvra\\Cafe\\Settings");
  EXPECT_EQ(ReadRegistryPort(), "610") << "missing key";
  ASSERT_TRUE(os::RegistryKey::Open(RegistrySettingsKey(), true));
  EXPECT_EQ(ReadRegistryPort(), "610") << "missing value";
  ASSERT_TRUE(WriteRegistrySettings("abc", "0"));  // stored as typed
  EXPECT_EQ(ReadRegistryPort(), "abc");
  // Opened read-only by its literal path, to show where the values were written; the second
  // argument went in as NBAdapter.
  const auto key = os::RegistryKey::Open("\\Software\\Telvra\\Cafe\\Settings", false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("NBAdapter"), "0");
  // A title with no key of its own reads as 610 again.
  g_WBX.sTitle = "Other";
  EXPECT_EQ(ReadRegistryPort(), "610");
}

// The ServPWD and CfgPassword values become *** wherever they occur in a logged message and in the
// XML dump. The log is closed first, so its text is on disk before it is read.
TEST_F(SettingsTest, SecretsNeverReachTheLogOrADump) {
  Read("[VQ7SERV]\nServPWD=Tr0ub4dor\n[WBX]\nCfgPassword=letmein\n");
  SaveMessage("connect with key Tr0ub4dor and password letmein");
  // The backslash path with index 0 is written as TMP/Call0.xml inside the program folder.
  ASSERT_TRUE(SaveVQ7XML("TMP\\Call", "<Q key=\"Tr0ub4dor\"/>", 0));
  CloseLog();
  const std::string log = dir_.Read("WBX7.LOG");
  EXPECT_EQ(log.find("Tr0ub4dor"), std::string::npos) << log;
  EXPECT_EQ(log.find("letmein"), std::string::npos) << log;
  EXPECT_NE(log.find("connect with key *** and password ***"), std::string::npos) << log;
  EXPECT_EQ(dir_.Read("TMP/Call0.xml"), "<Q key=\"***\"/>");
}

// The kitchen display library, bound from the program folder.
class VduBindingTest : public SettingsTest {
 protected:
  // The ini is read from the temporary folder. The program folder, where the library is looked
  // for, is the stub build of the given kind. Only ReadSettings runs here.
  void ReadWithLibraryFrom(const std::string& kind, const std::string& ini) {
    dir_.Write("WBX7.ini", ini);
    os::SetProgramDir(std::string(LUMORA_STUB_DIR) + "/lumora-" + kind);
    ReadSettings(dir_.File("WBX7.ini"));
  }
  static std::string LogText(const TempDir& dir) { return dir.Read("WBX7.LOG"); }
};

// Whether the library cannot be loaded, lacks SendOrder or refuses InitDLL, the display id, port
// and rest code are zeroed, no function or handle is kept, and the library is no longer resident.
TEST_F(VduBindingTest, ALibraryThatCannotServeTurnsTheDisplaysOffAndIsNotKept) {
  const struct {
    const char* kind;
    const char* logged;
  } cases[] = {
      {"none", "Kitchen displays off: Cannot load"},
      {"nosend", "Kitchen displays off: No function SendOrder"},
      {"refuse", "Kitchen displays off: " LUMORA_STUB_DIR "/lumora-refuse/libLumora.so refused InitDLL(1234, 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ResetSettings();
    ReadWithLibraryFrom(c.kind, "[VDU]\nVDUID=3\nLocalPort=1234\nRestCode=5\n");
    EXPECT_EQ(g_VDU.VDUID, 0);
    EXPECT_EQ(g_VDU.LocalPort, 0);
    EXPECT_EQ(g_VDU.RestCode, 0);
    EXPECT_EQ(g_VDU.InitDLL, nullptr);
    EXPECT_EQ(g_VDU.SendOrder, nullptr);
    EXPECT_EQ(g_VDU.hLib, nullptr);
    const std::string path = std::string(LUMORA_STUB_DIR) + "/lumora-" + c.kind + "/libLumora.so";
    // RTLD_NOLOAD only finds a library that is already loaded, so a null result shows it was
    // unloaded after the failure.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded again";
    // For a refusal, the log line names the library path and the port and rest code passed to
    // InitDLL.
    EXPECT_NE(LogText(dir_).find(c.logged), std::string::npos) << LogText(dir_);
  }
}

// A library that loads, has both functions and accepts InitDLL keeps its handle and the values
// read from the file.
TEST_F(VduBindingTest, WorkingLibraryIsInitialisedAndKept) {
  ReadWithLibraryFrom("ok", "[VDU]\nVDUID=3\nLocalPort=1234\nRestCode=5\nWaiter=KDS\n");
  EXPECT_EQ(g_VDU.VDUID, 3);
  EXPECT_EQ(g_VDU.LocalPort, 1234);
  EXPECT_EQ(g_VDU.RestCode, 5);
  ASSERT_NE(g_VDU.InitDLL, nullptr);
  ASSERT_NE(g_VDU.SendOrder, nullptr);
  ASSERT_NE(g_VDU.hLib, nullptr);
  // StubInitCalls is found through the kept handle; it returns the call count and writes the
  // arguments of the last InitDLL through the two pointers.
  const auto calls = reinterpret_cast<int (*)(uint16_t*, int32_t*)>(dlsym(g_VDU.hLib, "StubInitCalls"));
  ASSERT_NE(calls, nullptr);
  uint16_t port = 0;
  int32_t restCode = 0;
  EXPECT_GE(calls(&port, &restCode), 1);
  EXPECT_EQ(port, 1234);
  EXPECT_EQ(restCode, 5);
  const char doc[] = "<SENDING_ORDERS/>";
  // The length passed leaves out the terminating zero; the stub accepts any non-null buffer with a
  // positive count.
  EXPECT_TRUE(g_VDU.SendOrder(doc, sizeof doc - 1));
}

// VDUID 0 means no display: the library, even one that would refuse, is not loaded, and the port
// read from the file is left as it is.
TEST_F(VduBindingTest, NoDisplayConfiguredLoadsNothing) {
  ReadWithLibraryFrom("refuse", "[VDU]\nVDUID=0\nLocalPort=1234\nRestCode=5\n");
  EXPECT_EQ(g_VDU.LocalPort, 1234) << "nothing is cleared when no display is configured";
  EXPECT_EQ(g_VDU.InitDLL, nullptr);
  const std::string path = std::string(LUMORA_STUB_DIR) + "/lumora-refuse/libLumora.so";
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
