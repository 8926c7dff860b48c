// The handheld's settings: defaults and bounds as one table, the written file read back, escaping, whole writes,
// the registry values and the per-waiter files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/LocalFiles.h"
#include "client/core/Log.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Registry.h"

namespace {

namespace fs = std::filesystem;

// The XML declaration decides how the reader takes bytes. The file-reading tests further down
// leave it out on purpose, so the bytes are read one by one.
std::string Settings(const std::string& body) { return "<?xml version=\"1.0\"?><SETTINGS>" + body + "</SETTINGS>"; }

// One row of the table below. value reads a single field as a double, so ints, sizes and bools can
// all be compared the same way.
struct Case {
  const char* body;  // the elements inside SETTINGS
  const char* what;
  std::function<double(const CClientSettings&)> value;
  double expected;
};

// Each case reads its file into settings that hold the program defaults.
const Case kCases[] = {
    {"", "PORT default", [](auto& s) { return s.SERV.PORT; }, 610},
    {"", "ST program default", [](auto& s) { return s.TIMES.ST; }, 15},
    {"", "CWT program default", [](auto& s) { return s.ConPar.CWT; }, 20},
    {"", "WaitTime program default", [](auto& s) { return s.PING.WaitTime; }, 1000},
    {"", "TryNumber", [](auto& s) { return s.PING.TryNumber; }, 3},
    {"", "Cash", [](auto& s) { return s.MENU.Cash; }, 1},
    {"", "UseCodeByDefault", [](auto& s) { return s.VQ7.UseCodeByDefault; }, 1},
    {"", "QDN", [](auto& s) { return s.QDN; }, 1},
    {"", "Plan Scale", [](auto& s) { return s.Plan.Scale; }, 0.66666},
    {"", "PlanNR Use", [](auto& s) { return s.PlanNR.Use; }, 0},
    {"", "ORDMBTNNR BAL", [](auto& s) { return s.ORDMBTNNR.BAL; }, 5},
    {"", "COM", [](auto& s) { return s.EXTDEV.COM; }, 8},
    {"", "clrCourse", [](auto& s) { return s.Cources.clrCourse; }, 0x9999FF},
    {"<TIMES Sync=\"0\"/>", "Sync 0", [](auto& s) { return s.TIMES.Sync; }, 5},
    {"<TIMES Sync=\"0\"/>", "ST reading default", [](auto& s) { return s.TIMES.ST; }, 15},
    {"<TIMES Sync=\"0\"/>", "Serv reading default", [](auto& s) { return s.TIMES.Serv; }, 15},
    {"<TIMES Sync=\"0\"/>", "Lgf reading default", [](auto& s) { return s.TIMES.Lgf; }, 0},
    {"<TIMES Sync=\"0\"/>", "CC reading default", [](auto& s) { return s.CAN.CC; }, 1},
    {"<TIMES Sync=\"0\"/>", "SMN reading default", [](auto& s) { return s.MSGQ.SMN; }, 2},
    {"<TIMES Sync=\"21\"/>", "Sync above 20", [](auto& s) { return s.TIMES.Sync; }, 5},
    {"<TIMES Sync=\"20\"/>", "Sync 20", [](auto& s) { return s.TIMES.Sync; }, 20},
    {"<TIMES ST=\"4\"/>", "ST below 5", [](auto& s) { return s.TIMES.ST; }, 15},
    {"<TIMES ST=\"60\"/>", "ST 60", [](auto& s) { return s.TIMES.ST; }, 60},
    {"<TIMES Serv=\"61\"/>", "Serv above 60", [](auto& s) { return s.TIMES.Serv; }, 15},
    {"<TIMES Sync=\"10\" Lgf=\"3\"/>", "Lgf below Sync", [](auto& s) { return s.TIMES.Lgf; }, 10},
    {"<TIMES Sync=\"10\" Lgf=\"0\"/>", "Lgf 0", [](auto& s) { return s.TIMES.Lgf; }, 0},
    {"<TIMES Sync=\"10\" Lgf=\"30\"/>", "Lgf above Sync", [](auto& s) { return s.TIMES.Lgf; }, 30},
    {"<CAN CC=\"0\" QOS=\"7\" CLC=\"3\"/>", "CC 0", [](auto& s) { return s.CAN.CC; }, 0},
    {"<CAN CC=\"0\" QOS=\"7\" CLC=\"3\"/>", "QOS non-zero", [](auto& s) { return s.CAN.QOS; }, 1},
    {"<CAN CC=\"0\" QOS=\"7\" CLC=\"3\"/>", "CLC as read", [](auto& s) { return s.CAN.CLC; }, 3},
    {"<ConPar CWT=\"101\"/>", "CWT 101", [](auto& s) { return s.ConPar.CWT; }, 10},
    {"<ConPar CWT=\"9\"/>", "CWT 9", [](auto& s) { return s.ConPar.CWT; }, 10},
    {"<ConPar CWT=\"100\"/>", "CWT 100", [](auto& s) { return s.ConPar.CWT; }, 100},
    {"<MENU UpTm=\"45\"/>", "UpTm 45", [](auto& s) { return s.MENU.UpTm; }, 45},
    {"<MENU UpTm=\"90\"/>", "UpTm 90", [](auto& s) { return s.MENU.UpTm; }, 60},
    {"<LANG Use=\"15\"/>", "LANG 15", [](auto& s) { return s.LANG.Use; }, 0},
    {"<LANG Use=\"14\"/>", "LANG 14", [](auto& s) { return s.LANG.Use; }, 14},
    {"<LANG Use=\"x\"/>", "LANG no number", [](auto& s) { return s.LANG.Use; }, 0},
    {"<MSGQ SMN=\"6\"/>", "SMN 6", [](auto& s) { return s.MSGQ.SMN; }, 2},
    {"<MSGQ SMN=\"5\"/>", "SMN 5", [](auto& s) { return s.MSGQ.SMN; }, 5},
    {"<PING WaitTime=\"10\"/>", "WaitTime 10", [](auto& s) { return s.PING.WaitTime; }, 1000},
    {"<PING WaitTime=\"0\"/>", "WaitTime 0", [](auto& s) { return s.PING.WaitTime; }, 0},
    {"<PING WaitTime=\"21474836\"/>", "WaitTime at its largest", [](auto& s) { return s.PING.WaitTime; },
     2147483600},
    {"<PING WaitTime=\"21474837\"/>", "WaitTime past milliseconds", [](auto& s) { return s.PING.WaitTime; }, 1000},
    {"<PING WaitTime=\"99999999999\"/>", "WaitTime past int", [](auto& s) { return s.PING.WaitTime; }, 1000},
    {"<PING WaitTime=\"-5\"/>", "WaitTime below 0", [](auto& s) { return s.PING.WaitTime; }, 1000},
    {"<GUESTS DefNum=\"100\"/>", "DefNum 100", [](auto& s) { return s.GUESTS.DefNum; }, 0},
    {"<GUESTS DefNum=\"99\"/>", "DefNum 99", [](auto& s) { return s.GUESTS.DefNum; }, 99},
    {"<GUESTS DefTab=\"012\"/>", "DefTab beginning with 0", [](auto& s) { return s.GUESTS.DefTab.size(); }, 0},
    {"<GUESTS DefTab=\"123456789012345\"/>", "DefTab cut", [](auto& s) { return s.GUESTS.DefTab.size(); }, 11},
    {"<MMPRCS TC=\"123456789012345\"/>", "TC cut", [](auto& s) { return s.MMPRCS.TC.size(); }, 11},
    {"<VQ7 EditDraft=\"5\"/>", "EditDraft", [](auto& s) { return s.VQ7.EditDraft; }, 1},
    {"<WINCE><BAT PCR=\"5\"/></WINCE>", "PCR 5", [](auto& s) { return s.BAT.PCR; }, 15},
    {"<WINCE><BAT PCR=\"49\"/></WINCE>", "PCR 49", [](auto& s) { return s.BAT.PCR; }, 49},
    {"<WINCE><BAT PCR=\"50\"/></WINCE>", "PCR 50", [](auto& s) { return s.BAT.PCR; }, 15},
    {"<Plan Use=\"0\"/>", "Plan without WINCE", [](auto& s) { return s.Plan.Use; }, 0},
    {"<WINCE><Plan Scale=\"0.5\"/></WINCE>", "Scale", [](auto& s) { return s.Plan.Scale; }, 0.5},
    {"<WINCE><Plan Scale=\"1\"/></WINCE>", "Scale 1", [](auto& s) { return s.Plan.Scale; }, 1.0},
    {"<WINCE><Plan Scale=\"0\"/></WINCE>", "Scale 0", [](auto& s) { return s.Plan.Scale; }, 0.66666},
    {"<WINCE><Plan Scale=\"-0.5\"/></WINCE>", "Scale below 0", [](auto& s) { return s.Plan.Scale; }, 0.66666},
    {"<WINCE><Plan Scale=\"big\"/></WINCE>", "Scale no number", [](auto& s) { return s.Plan.Scale; }, 0.66666},
    {"<WINCE><PlanNR Scale=\"3\"/></WINCE>", "Scale above 1:1", [](auto& s) { return s.PlanNR.Scale; }, 0.33333},
    {"<WINCE><ORDFCL QDN=\"4\"/></WINCE>", "QDN 4", [](auto& s) { return s.QDN; }, 1},
    {"<WINCE><ORDFCL QDN=\"-1\"/></WINCE>", "QDN -1", [](auto& s) { return s.QDN; }, 1},
    {"<WINCE><ORDFCL QDN=\"0\"/><ORDFCLNR QDN=\"3\"/></WINCE>", "QDN of NR wins", [](auto& s) { return s.QDN; },
     3},
    {"<WINCE><ORDMSBTNR USE=\"0\" TL=\"7\"/></WINCE>", "ORDMSBTNR TL", [](auto& s) { return s.ORDMSBTNR.TL; }, 7},
    {"<WINCE><EXTDEV Use=\"3\" CrdFmt=\"2\"/></WINCE>", "EXTDEV Use 3", [](auto& s) { return s.EXTDEV.Use; }, 3},
    {"<WINCE><EXTDEV Use=\"3\" CrdFmt=\"2\"/></WINCE>", "CrdFmt with Use 3",
     [](auto& s) { return s.EXTDEV.CrdFmt; }, 0},
    {"<WINCE><EXTDEV Use=\"4\" CrdFmt=\"2\"/></WINCE>", "CrdFmt with Use 4",
     [](auto& s) { return s.EXTDEV.CrdFmt; }, 2},
    {"<WINCE><EXTDEV Use=\"1\" CrdFmt=\"7\"/></WINCE>", "CrdFmt 7", [](auto& s) { return s.EXTDEV.CrdFmt; }, 1},
    {"<WINCE><EXTDEV Use=\"9\"/></WINCE>", "EXTDEV Use 9", [](auto& s) { return s.EXTDEV.Use; }, 0},
    {"<WINCE><EXTDEV Use=\"3\" COM=\"2\"/></WINCE>", "CHRST missing", [](auto& s) { return s.EXTDEV.CHRST; }, 0},
    {"<WINCE><COMBO CReg=\"3\"/></WINCE>", "CReg 3", [](auto& s) { return s.COMBO.CReg; }, 0},
    {"<WINCE><COMBO CReg=\"2\"/></WINCE>", "CReg 2", [](auto& s) { return s.COMBO.CReg; }, 2},
    {"<WINCE><FFOOD BegNo=\"12345\"/></WINCE>", "BegNo of 5 characters", [](auto& s) { return s.FFOOD.BegNo; }, 0},
    {"<WINCE><FFOOD BegNo=\"1234\"/></WINCE>", "BegNo 1234", [](auto& s) { return s.FFOOD.BegNo; }, 1234},
    {"<WINCE><KEYS K7=\"193\"/></WINCE>", "K7", [](auto& s) { return s.KEYS.K[6]; }, 193},
    {"<WINCE><Cources clrCourse=\"\" clrCourseSel=\"255\"/></WINCE>", "empty colour kept",
     [](auto& s) { return s.Cources.clrCourse; }, 0x9999FF},
    {"<WINCE><Cources clrCourse=\"\" clrCourseSel=\"255\"/></WINCE>", "colour",
     [](auto& s) { return s.Cources.clrCourseSel; }, 255},
    {"<WINCE><SPBTS><SPBT SF=\"0\"/><SPBT SF=\"12\"/></SPBTS></WINCE>", "SPBT 0 and 12",
     [](auto& s) { return s.SPBTS.size() == 1 && s.SPBTS[0] == 12; }, 1},
};

// Each case starts from fresh settings, so only its own body acts. A value out of bounds mostly
// falls back to the default used while reading, and that default can differ from the program
// default. For example, CWT 9 or 101 gives 10 while an empty file leaves 20, and Sync 0 or 21
// gives 5. Some values move instead of falling back: Lgf 3 under Sync 10 is raised to 10 while Lgf
// 0 stays 0, and a PlanNR Scale of 3 becomes 0.33333.
TEST(SettingsTest, DefaultsAndBounds) {
  for (const Case& c : kCases) {
    // WaitTime is read in tenths of a second and kept in milliseconds. 21474836 × 100 = 2147483600
    // fits below the int limit 2147483647, so it is kept. 21474837 would pass that limit and gives
    // 1000 instead. 10 scales to 1000 and 0 stays 0.
    CClientSettings s;
    // Every body here forms a whole SETTINGS document, so ApplyXml has to accept it. A failure
    // reports the body that caused it.
    ASSERT_TRUE(s.ApplyXml(Settings(c.body))) << c.body;
    // The expected literals such as 0.66666 are the same doubles the reader is expected to
    // produce, so a near-equality check is enough. Integers and sizes convert to double exactly.
    EXPECT_DOUBLE_EQ(c.value(s), c.expected) << c.what << ": " << c.body;
  }
}

TEST(SettingsTest, ReadingDefaultsReplaceWhatAnEarlierFileSet) {
  // The first file sets ST 40, SMN 4 and CReg 1, and the second file names none of those sections.
  CClientSettings s;
  ASSERT_TRUE(s.ApplyXml(Settings("<TIMES ST=\"40\"/><MSGQ SMN=\"4\"/><WINCE><COMBO CReg=\"1\"/></WINCE>")));
  ASSERT_TRUE(s.ApplyXml(Settings("<LANG Use=\"3\"/>")));
  // The second read put back the reading defaults 15, 2 and 0. So ApplyXml does not add one file
  // on top of another for these fields; it only keeps LANG, which the second file sets.
  EXPECT_EQ(s.TIMES.ST, 15);
  EXPECT_EQ(s.MSGQ.SMN, 2);
  EXPECT_EQ(s.COMBO.CReg, 0);
  EXPECT_EQ(s.LANG.Use, 3);
}

TEST(SettingsTest, DocumentThatCannotBeUsedChangesNothing) {
  // An unclosed root, a foreign root, an empty text and plain text: each is refused as a whole.
  // The ST set beforehand must survive, so no value is applied before the document is accepted.
  for (const char* xml : {"<SETTINGS><TIMES ST=\"40\"/>", "<OTHER><TIMES ST=\"40\"/></OTHER>", "", "not xml"}) {
    CClientSettings s;
    s.TIMES.ST = 33;
    EXPECT_FALSE(s.ApplyXml(xml)) << xml;
    EXPECT_EQ(s.TIMES.ST, 33) << xml;
  }
}

TEST(SettingsTest, WrittenFileHasTheFixedHeadAndReadsBackTheSame) {
  // Nearly every section gets a value that is not its default, so the write and read-back below
  // cover most of the writer.
  CClientSettings s;
  s.SERV.IP = "10.0.0.5";
  s.SERV.PORT = 611;
  s.PING.WaitTime = 1000;
  s.TIMES = {7, 25, 30, 9};
  s.CAN = {0, 1, 3, 0};
  s.MENU = {0, 45};
  s.MMPRCS.TC = "T&1";
  s.GUESTS = {4, "A<5>\"'"};
  s.LANG.Use = 12;
  s.MSGQ.SMN = 4;
  s.CHPACK.Pack = 1;
  s.BAT.PCR = 20;
  s.Plan.Scale = 0.75;
  s.PlanNR.Use = 1;
  s.ORDFCLNR.CW2 = 77;
  s.QDN = 2;
  s.ORDMBTN.TXTFW = 700;
  s.ORDMSBTNR.TH = 13;
  s.SPBTS = {3, 9};
  s.EXTDEV = {4, 2, 3, 1};
  s.OGVNR.ODY = 4;
  s.KEYS.K = {1, 2, 3, 4, 5, 6, 7};
  s.CHKFM = {40, 8, 7, 3};
  s.COMBO.CReg = 2;
  s.FFOOD.BegNo = 12;

  const std::string xml = s.ToXml();
  // The head is 38 characters of declaration plus a newline, then "<SETTINGS>" and a newline,
  // giving the 50 compared.
  EXPECT_EQ(xml.substr(0, 50), "<?xml version=\"1.0\" standalone=\"yes\"?>\n<SETTINGS>\n");
  // 1000 ms is written back as 10 tenths. With no PING address set, the line carries no IP
  // attribute.
  EXPECT_NE(xml.find("<PING WaitTime=\"10\" TryNumber=\"3\"/>\n"), std::string::npos) << "no address nobody gave";
  EXPECT_NE(xml.find("<Plan Use=\"1\" Scale=\"0.75000\""), std::string::npos);
  // All four special characters in DefTab are written as entities. The "&" in TC is checked on the
  // read-back below.
  EXPECT_NE(xml.find("<GUESTS DefNum=\"4\" DefTab=\"A&lt;5&gt;&quot;&apos;\"/>"), std::string::npos);
  EXPECT_EQ(xml.find('\r'), std::string::npos);
  // The text ends with the WINCE section closed and then the root; the 21 characters are
  // "</WINCE>\n</SETTINGS>\n".
  EXPECT_EQ(xml.substr(xml.size() - 21), "</WINCE>\n</SETTINGS>\n");

  CClientSettings r;
  // Reading the written text and writing again must reproduce it byte for byte. WaitTime 1000
  // survives being divided into tenths and multiplied back.
  ASSERT_TRUE(r.ApplyXml(xml));
  EXPECT_EQ(r.ToXml(), xml);
  EXPECT_EQ(r.GUESTS.DefTab, s.GUESTS.DefTab);
  EXPECT_EQ(r.MMPRCS.TC, "T&1");
  EXPECT_EQ(r.PING.WaitTime, 1000);
  EXPECT_EQ(r.SPBTS, s.SPBTS);
  EXPECT_EQ(r.EXTDEV.CrdFmt, 2);
}

TEST(SettingsTest, DeviceWithoutExternalDeviceWritesTheShortLine) {
  CClientSettings s;
  // With Use 0 the EXTDEV line loses its other attributes, so the COM set here is not written.
  s.EXTDEV.Use = 0;
  s.EXTDEV.COM = 3;
  EXPECT_NE(s.ToXml().find("\n<EXTDEV Use=\"0\"/>\n"), std::string::npos);
}

TEST(SettingsTest, TextEndingInsideACharacterIsReadWithinItsBuffer) {
  // Each text stops partway into a multi-byte UTF-8 sequence or holds broken ones. The reader must
  // refuse it without reading past the end of the text.
  for (const char* xml : {"<?xml version=\"1.0\"?><SETTINGS><SERV IP=\"1\"/><\xC3", "<?xml version=\"1.0\"?><S\xF0",
                          "<?xml version=\"1.0\"?>\n<SETTINGS><SERV I\xC3\xC3\"0\"\xC3"}) {
    CClientSettings s;
    EXPECT_FALSE(s.ApplyXml(xml)) << xml;
  }
}

TEST(SettingsTest, CardReaderWithoutAFormatReadsBackWithoutOne) {
  // These three forms leave CrdFmt absent, or let the reader clear it; the table shows Use 3
  // turning CrdFmt 2 into 0. The written file must read back to the same format and the same text,
  // so the writer cannot add a format the reader would treat differently.
  for (const char* extdev : {"<EXTDEV Use=\"4\" COM=\"8\"/>", "<EXTDEV Use=\"1\" CrdFmt=\"2\"/>",
                             "<EXTDEV Use=\"3\" CrdFmt=\"2\"/>"}) {
    CClientSettings s;
    ASSERT_TRUE(s.ApplyXml(Settings(std::string("<WINCE>") + extdev + "</WINCE>"))) << extdev;
    CClientSettings again;
    ASSERT_TRUE(again.ApplyXml(s.ToXml()));
    EXPECT_EQ(again.EXTDEV.CrdFmt, s.EXTDEV.CrdFmt) << extdev;
    EXPECT_EQ(again.ToXml(), s.ToXml()) << extdev;
  }
}

class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_Settings is global, so each test starts from fresh defaults and the earlier value is put
    // back afterwards. The registry is kept in a file inside the temporary folder.
    m_Saved = g_Settings;
    g_Settings = CClientSettings();
    char pattern[] = "/tmp/t7-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Root = std::string(pattern) + "/";
    ASSERT_TRUE(os::SetDeviceRoot(m_Root));
    os::SetRegistryFile(m_Root + "Registry.reg");
  }
  void TearDown() override {
    g_Settings = m_Saved;
    os::SetDeviceRoot("");
    os::SetRegistryFile("");
    fs::remove_all(m_Root);
  }
  void Put(const std::string& name, const std::string& text) {
    // The file is written in binary so that the bytes a test gives reach the reader exactly.
    std::ofstream(os::DevicePath("\\Telvra\\" + name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(os::DevicePath("\\Telvra\\" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CClientSettings m_Saved;
  std::string m_Root;
};

// A file from a server or a person may hold any bytes: a text value that is not UTF-8 or holds a control character
// is refused where it is read, and what is written always reads back to the same values.
TEST_F(SettingsFilesTest, TextValuesReadBackFromWhatIsWritten) {
  // 125 + 2 bytes = 127. With the extra "a" in front, the value below is 128 bytes long. A cut at
  // 127 would split the last character, so the cut falls at 126 and that character is dropped.
  const std::string name127 = std::string(125, 'a') + "\xC3\xA9";  // 127 bytes, the last character two of them
  // Each ip is used both as SERV IP and as MMPRCS TC, so both text readers see the same bytes.
  const struct {
    std::string ip;
    std::string taken;  // "" the value is refused and the default stays
  } cases[] = {
      {"10.0.0.5", "10.0.0.5"},
      {"caf\xC3\xA9.example", "caf\xC3\xA9.example"},
      {"a" + name127, std::string(126, 'a')},  // cut to 127 bytes between characters, never inside one
      {"10.0.0.\xE0", ""},
      {"10.0\xFF.0.1", ""},
      {"\xC3", ""},
      {"10.0.0.5\t", ""},
      {"10.0.0.5&#13;", ""},
      {"10.0.0.5&#1;", ""},
  };
  // The log is switched on so that the refusal of a text value is recorded and can be looked for
  // at the end.
  CLog::Create(LOG_LOCAL_FILES);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    CClientSettings s;
    // Without a declaration the reader takes the bytes one by one, whatever they are.
    ASSERT_TRUE(s.ApplyXml("<SETTINGS><SERV IP=\"" + c.ip + "\" PORT=\"611\"/>"
                           "<MMPRCS TC=\"" + c.ip + "\"/></SETTINGS>"));
    // A refused IP leaves the server address default, while PORT from the same element is still
    // taken. Refusing one attribute does not drop its element.
    EXPECT_EQ(s.SERV.IP, c.taken.empty() ? DEFAULT_SERVER_ADDRESS : c.taken);
    EXPECT_EQ(s.SERV.PORT, 611);
    // Whatever was taken, including a cut value, must write and read back to the same text.
    const std::string written = s.ToXml();
    CClientSettings again;
    ASSERT_TRUE(again.ApplyXml(written)) << written;
    EXPECT_EQ(again.SERV.IP, s.SERV.IP);
    EXPECT_EQ(again.SERV.PORT, 611);
    EXPECT_EQ(again.ToXml(), written);
  }
  // The log is closed before its file is read. The line searched for is the one written when SERV
  // IP was refused.
  CLog::Close();
  std::ifstream in(os::DevicePath("\\TEMP\\FRQLOG7.TXT"), std::ios::binary);
  std::ostringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("settings: SERV IP is not UTF-8 text without control characters; the value was not taken"),
            std::string::npos);
}

TEST_F(SettingsFilesTest, RegistryIsReadFirstAndTheFileThenWins) {
  {
    // The key is opened in its own block, so it is released before the settings read the registry.
    auto key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, true);
    ASSERT_TRUE(key);
    key->WriteString("IP", "192.168.100.200.300.400");
    key->WriteNumber("Port", 700);
  }
  // With no file, ReadSettingsFile returns false, yet it has already applied the registry values.
  EXPECT_FALSE(ReadSettingsFile(SETTINGS_FILE_NAME));  // no file: the registry values still hold
  // The registry IP of 23 characters is cut to its first 20.
  EXPECT_EQ(g_Settings.SERV.IP, "192.168.100.200.300.");
  EXPECT_EQ(g_Settings.SERV.PORT, 700);
  Put(SETTINGS_FILE_NAME, Settings("<SERV IP=\"10.1.1.1\"/>"));
  EXPECT_TRUE(ReadSettingsFile(SETTINGS_FILE_NAME));
  EXPECT_EQ(g_Settings.SERV.IP, "10.1.1.1");
  // The file gives only IP, so the Port from the registry stays.
  EXPECT_EQ(g_Settings.SERV.PORT, 700);
}

TEST_F(SettingsFilesTest, WaiterFileIsNamedByTheCode) {
  Put("57_7.xml", Settings("<LANG Use=\"7\"/>"));
  Put(SETTINGS_FILE_NAME, Settings("<LANG Use=\"2\"/>"));
  // Code 57 reads the file named "57_7.xml".
  EXPECT_TRUE(LoadWaiterSettings(57));
  EXPECT_EQ(g_Settings.LANG.Use, 7);
  // Code 0 reads the common settings file.
  EXPECT_TRUE(LoadWaiterSettings(0));
  EXPECT_EQ(g_Settings.LANG.Use, 2);
  // A code with no file of its own returns false.
  EXPECT_FALSE(LoadWaiterSettings(58));
}

TEST_F(SettingsFilesTest, SavingWritesTheFileWholeAndTheRegistry) {
  g_Settings.SERV.IP = "10.2.2.2";
  g_Settings.SERV.PORT = 612;
  g_Settings.GUESTS.DefTab = "a&b";
  // The save writes exactly the text ToXml gives and leaves no other file in Telvra, such as a
  // temporary copy. It also stores IP and Port in the registry.
  ASSERT_TRUE(WriteSettingsFile());
  EXPECT_EQ(Read(SETTINGS_FILE_NAME), g_Settings.ToXml());
  for (const auto& entry : fs::directory_iterator(m_Root + "Telvra"))
    EXPECT_EQ(entry.path().filename(), SETTINGS_FILE_NAME) << "left behind: " << entry.path();
  auto key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("IP"), "10.2.2.2");
  EXPECT_EQ(key->ReadNumber("Port"), 612u);

  // Reading the saved file into fresh settings must bring back the "&" that was written escaped.
  g_Settings = CClientSettings();
  ASSERT_TRUE(ReadSettingsFile(SETTINGS_FILE_NAME));
  EXPECT_EQ(g_Settings.GUESTS.DefTab, "a&b");
}

// Saving writes a PING address only where one was given: a file without one, saved by the settings dialog, still
// lets the link monitor test the server, also once the server's address changes.
TEST_F(SettingsFilesTest, APingAddressIsWrittenOnlyWhereOneWasGiven) {
  const struct {
    const char* ping;     // the PING element of the file first read, or nothing
    const char* written;  // the PING line saved
    const char* target;   // what the link monitor then tests, with the server at 10.3.3.3
  } cases[] = {
      {"", "<PING WaitTime=\"10\" TryNumber=\"3\"/>", "10.3.3.3"},
      {"<PING TryNumber=\"2\"/>", "<PING WaitTime=\"10\" TryNumber=\"2\"/>", "10.3.3.3"},
      {"<PING IP=\"\"/>", "<PING WaitTime=\"10\" TryNumber=\"3\"/>", "10.3.3.3"},
      {"<PING IP=\"10.9.9.9\" WaitTime=\"5\"/>", "<PING IP=\"10.9.9.9\" WaitTime=\"5\" TryNumber=\"3\"/>",
       "10.9.9.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ping);
    g_Settings = CClientSettings();
    Put(SETTINGS_FILE_NAME, Settings(std::string("<SERV IP=\"10.3.3.3\"/>") + c.ping));
    ASSERT_TRUE(ReadSettingsFile(SETTINGS_FILE_NAME));
    ASSERT_TRUE(WriteSettingsFile());
    const std::string saved = Read(SETTINGS_FILE_NAME);
    // With no PING address, or an empty one, the saved line has no IP attribute. The WaitTime of
    // 10 is the default 1000 ms written in tenths.
    EXPECT_NE(saved.find(std::string("\n") + c.written + "\n"), std::string::npos) << saved;
    g_Settings = CClientSettings();
    ASSERT_TRUE(ReadSettingsFile(SETTINGS_FILE_NAME));
    EXPECT_EQ(g_Settings.ToXml(), saved) << "read back as saved";
    // ReadLinkMonitorConfig falls back to the server address it is given unless the file names its
    // own PING address.
    EXPECT_EQ(ReadLinkMonitorConfig(g_Settings.SERV.IP).target, c.target);
  }
}

// A WaitTime too large to be kept in milliseconds, from the settings file or from the file a registration answer
// brought, is refused before it is scaled, by the settings and by the link monitor's own reading alike.
TEST_F(SettingsFilesTest, AWaitTimeThatCannotBeScaledLeavesTheDefault) {
  const struct {
    const char* tenths;
    int ms;
  } cases[] = {{"21474837", 1000}, {"4294967296", 1000}, {"-1", 1000}, {"21474836", 2147483600}, {"600", 60000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    const std::string ping = Settings(std::string("<PING WaitTime=\"") + c.tenths + "\"/>");
    Put(SETTINGS_FILE_NAME, ping);
    // The waiter file and the common file hold the same PING element, so the expected value holds
    // whichever of them a reader takes.
    Put(WaiterSettingsFileName(57), ping);
    g_Settings = CClientSettings();
    ASSERT_TRUE(LoadWaiterSettings(57));
    EXPECT_EQ(g_Settings.PING.WaitTime, c.ms);
    EXPECT_EQ(ReadLinkMonitorConfig("10.0.0.1").periodMs, c.ms);
    CClientSettings again;
    // The kept value must also survive a save and a fresh read.
    ASSERT_TRUE(again.ApplyXml(g_Settings.ToXml()));
    EXPECT_EQ(again.PING.WaitTime, c.ms) << "saved and read back";
  }
}

TEST_F(SettingsFilesTest, FileThatCannotBeWrittenKeepsTheOldOne) {
  Put(SETTINGS_FILE_NAME, "old");
  const std::string path = os::DevicePath("\\Telvra\\" + std::string(SETTINGS_FILE_NAME));
  // A disk that fails while the new copy is flushed: the old file is not touched, and nothing is left beside it.
  os::FailNextReplaceAt(os::EReplaceStep::Flush, SETTINGS_FILE_NAME);
  // The failure makes the save return false.
  EXPECT_FALSE(WriteSettingsFile());
  EXPECT_EQ(Read(SETTINGS_FILE_NAME), "old");
  // No file ending ".new" may be left in the folder after the failed save.
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
}

TEST_F(SettingsFilesTest, FileNamesStayInTheSettingsFolder) {
  // SettingsFilePath keeps a climbing name inside Telvra, while a plain name keeps its file name.
  EXPECT_EQ(fs::path(SettingsFilePath("../../etc/passwd")).parent_path(), fs::path(m_Root + "Telvra"));
  EXPECT_EQ(fs::path(SettingsFilePath("57_7.xml")).filename(), "57_7.xml");
}

}  // namespace
