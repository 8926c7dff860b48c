// WBX7.ini into the settings records: every key with its default, bound and fallback, in the order the server
// reads them, and the kitchen display library bound when a display is configured.
#include "server/foundation/Settings.h"

#include "platform/os/CodePage.h"
#include "platform/os/DynLib.h"
#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "server/foundation/Log.h"
#include "server/foundation/PriceScales.h"

TKadrion g_Kadrion;
TPrecheckInfo g_PrecheckInf;
TVDU g_VDU;
TLOG g_LOG;
TVQ7SERV g_VQ7SERV;
TDRAFTTODO g_DRAFTTODO;
TPAYOFF g_PAYOFF;
TWBX g_WBX;

// These starting values are the ones ResetSettings restores.
int32_t g_iCommonSchemeIdent = 1;
std::string g_sUseAltName;
bool g_bSortPlansByCode = false;
int64_t g_iPriceScale = 1;
TPriceScaleList g_PriceScales;
int32_t g_iSortMenuBy = 0;
int32_t g_iSaveNewOrderSound = 0;
bool g_bUseBigMenu = false;

namespace {

// The limit handed to os::CutUtf8 for the Kadrion fields and the title.
constexpr size_t kShortString = 255;

// An integer that must lie within [low, high]; outside it the default takes its place, without a word in the log.
int32_t Bounded(int32_t value, int32_t low, int32_t high, int32_t fallback) {
  // Example: ClearTMPMin 10 with bounds 20 to 5760 gives 2880; a value equal to a bound is kept.
  return value < low || value > high ? fallback : value;
}

// The text of `key`, or when that is empty the text of its misspelt twin that older ini files carry.
std::string ReadWithTwin(const os::IniFile& ini, const char* section, const char* key, const char* twin) {
  // A key present but empty counts as missing, so the twin is read then too.
  std::string value = ini.ReadString(section, key, "");
  return value.empty() ? ini.ReadString(section, twin, "") : value;
}

void ReadLogSwitches(const os::IniFile& ini) {
  const char* L = "LOG";
  TLOG& g = g_LOG;
  g.fsTruncSize = Bounded(ini.ReadInteger(L, "TruncLogSize", 1000000), 1000, 1000000000, 1000000);
  g.fsClearTMPMin = Bounded(ini.ReadInteger(L, "ClearTMPMin", 2880), 20, 5760, 2880);
  g.bSaveTruncLog = ini.ReadBool(L, "SaveTruncLog", false);
  // Each row binds an ini key to a bool of TLOG through a member pointer; a new switch needs only
  // its row and its field, and every switch defaults to false.
  const struct {
    const char* key;
    bool TLOG::*field;
  } switches[] = {
      {"VQ7CommandLog", &TLOG::bVQ7CommandLog},
      {"QueryRequest", &TLOG::bQueryRequest},
      {"TableCheck", &TLOG::bTableCheck},
      {"TableCheckLine", &TLOG::bTableCheckLine},
      {"PrinterConfig", &TLOG::bPrinterConfig},
      {"PrinterDispatch", &TLOG::bPrinterDispatch},
      {"PrinterCommand23", &TLOG::bPrinterCommand23},
      {"PrinterCommand23Data", &TLOG::bPrinterCommand23Data},
      {"PrecheckPrint", &TLOG::bPrecheckPrint},
      {"MenuQuery", &TLOG::bMenuQuery},
      {"ModQuery", &TLOG::bModQuery},
      {"CommModQuery", &TLOG::bCommModQuery},
      {"PersQuery", &TLOG::bPersQuery},
      {"Answer", &TLOG::bAnswer},
      {"Socket", &TLOG::bSocket},
      {"NewTableDetaile", &TLOG::bNewTableDetaile},
      {"NBCALLS", &TLOG::bNBCalls},
      {"SendRecv", &TLOG::bSendRecv},
      {"RemovePreCheck", &TLOG::bRemovePreCheck},
      {"CardInfo", &TLOG::bCardInfo},
      {"VDU", &TLOG::bVDU},
  };
  for (const auto& s : switches) g.*(s.field) = ini.ReadBool(L, s.key, false);
}

}  // namespace

// [WBX] CodePage is plain ASCII, so it can be read before any conversion matters.
os::IniFile OpenIni(const std::string& path) {
  os::IniFile ini(path);
  const std::string codePage = ini.ReadString("WBX", "CodePage", "CP1251");
  try {
    // Converting an empty string tries the code page: a name the conversion cannot use throws
    // CodePageError here, before any text of the file is read with it.
    os::ToUtf8("", codePage);
    ini.SetCodePage(codePage);
  } catch (const os::CodePageError&) {
    SaveMessage("WBX7.ini: unknown [WBX] CodePage " + codePage + ", CP1251 used");
    ini.SetCodePage("CP1251");
  }
  return ini;
}

void ReadSettings() { ReadSettings(os::MapPath("WBX7.ini")); }

void ReadSettings(const std::string& iniPath) {
  // Read fresh for each call; ReadStartupKeys opens the file again.
  const os::IniFile ini = OpenIni(iniPath);

  g_Kadrion.sAddr = os::CutUtf8(ini.ReadString("Kadrion", "Addr", ""), kShortString);
  g_Kadrion.sInterface = os::CutUtf8(ini.ReadString("Kadrion", "Interface", ""), kShortString);
  g_Kadrion.sCashier = os::CutUtf8(ini.ReadString("Kadrion", "Cashier", ""), kShortString);

  g_PrecheckInf.bBySeats = ini.ReadBool("PRECHECKINFO", "BySeats", false);
  g_PrecheckInf.MaketCode = ini.ReadInteger("PRECHECKINFO", "MaketCode", 0);
  g_PrecheckInf.PrecheckStationCode = ini.ReadString("PRECHECKINFO", "PrecheckStationCode", "");
  g_PrecheckInf.PrecheckStationID = ini.ReadString("PRECHECKINFO", "PrecheckStationID", "");

  g_VDU.VDUID = ini.ReadInteger("VDU", "VDUID", 0);
  g_VDU.LocalPort = static_cast<uint16_t>(ini.ReadInteger("VDU", "LocalPort", 0));
  g_VDU.RestCode = ini.ReadInteger("VDU", "RestCode", 0);
  g_VDU.sWaiter = ini.ReadString("VDU", "Waiter", "WBX");
  // Called only after VDUID, LocalPort and RestCode are read, since BindVDU passes the last two to
  // InitDLL and zeroes all three when binding fails.
  if (g_VDU.VDUID > 0) BindVDU();

  ReadLogSwitches(ini);

  TVQ7SERV& s = g_VQ7SERV;
  s.sServIP = ini.ReadString("VQ7SERV", "ServAddr", "");
  s.sServPWD = ini.ReadString("VQ7SERV", "ServPWD", "");
  s.sStationCode = ini.ReadString("VQ7SERV", "StationCode", "");
  s.sStationID = ini.ReadString("VQ7SERV", "StationID", "");
  s.sPayStationCode = ini.ReadString("VQ7SERV", "PayStationCode", "");
  // An empty or missing pay station code or ID falls back to the station's own.
  if (s.sPayStationCode.empty()) s.sPayStationCode = s.sStationCode;
  s.sPayStationID = ini.ReadString("VQ7SERV", "PayStationID", "");
  if (s.sPayStationID.empty()) s.sPayStationID = s.sStationID;
  // Example: RefUpdateTime 10 lies below 30 and becomes 60, while 30 is kept.
  s.iRefUpdateTime = Bounded(ini.ReadInteger("VQ7SERV", "RefUpdateTime", 60), 30, 3600, 60);
  s.sDefGuestType = ini.ReadString("VQ7SERV", "DefGuestType", "");
  s.bDoNotSendNullQnt = ini.ReadBool("VQ7SERV", "DoNotSendNullQnt", false);
  s.iRecvTimeout = Bounded(ini.ReadInteger("VQ7SERV", "RecvTimeout", 300), 1, 86400, 300);

  TDRAFTTODO& d = g_DRAFTTODO;
  d.sDraftCourseCode = ReadWithTwin(ini, "DRAFTTODO", "DraftCourseCode", "DraftCourceCode");
  d.sActiveCourseCode = ReadWithTwin(ini, "DRAFTTODO", "ActiveCourseCode", "ActiveCourceCode");
  d.sCookLaterCourseCode = ReadWithTwin(ini, "DRAFTTODO", "CookLaterCourseCode", "CookLaterCourceCode");
  // Tried after both spellings of the key, so a file with only a draft course code uses it for
  // cook-later too.
  if (d.sCookLaterCourseCode.empty()) d.sCookLaterCourseCode = d.sDraftCourseCode;

  g_PAYOFF.sReceiptMaketCode = ini.ReadString("PAYOFF", "ReceiptMaketCode", "");
  g_PAYOFF.sPaymentCode = ini.ReadString("PAYOFF", "PaymentCode", "");
  // Payment from the handheld is always offered, whatever [PAYOFF] holds.
  g_PAYOFF.bPayOffActive = true;

  TWBX& w = g_WBX;
  w.sTitle = os::CutUtf8(ini.ReadString("WBX", "Title", "WBX7"), kShortString);
  const int32_t tries = ini.ReadInteger("WBX", "PrintTryCount", 2);
  // Unlike Bounded this clamps: 0 becomes 1 and 25 becomes 10.
  w.iPrintTryCount = tries < 1 ? 1 : tries > 10 ? 10 : tries;
  w.iPortNumber = ini.ReadInteger("WBX", "Port", -1);
  w.iDataThreadMaxCount = ini.ReadInteger("WBX", "DTMC", 0);
  w.iDataThreadWait = ini.ReadInteger("WBX", "DTWT", 1);
  w.sCFG_XML_7 = ini.ReadString("CFGXML", "7", "");
  w.sExpDir = ini.ReadString("EXTSAVE", "Dir", "");
  w.iSessionRecvTimeout = Bounded(ini.ReadInteger("WBX", "SessionRecvTimeout", 60), 1, 86400, 60);
  w.iSessionSendTimeout = Bounded(ini.ReadInteger("WBX", "SessionSendTimeout", 60), 1, 86400, 60);
  w.iMaxSessionsPerAddress = Bounded(ini.ReadInteger("WBX", "MaxSessionsPerAddress", 3), 1, 65536, 3);
  // A non-empty export folder always ends in a backslash; an empty one stays empty.
  if (!w.sExpDir.empty() && w.sExpDir.back() != '\\') w.sExpDir += '\\';
  w.sCfgPassword = ini.ReadString("WBX", "CfgPassword", "plumbot");
  // The code page actually in use, which is CP1251 after an unknown name.
  w.sCodePage = ini.CodePage();

  // Called after both secrets are read; each call hands the log the current values.
  SetLogSecrets({s.sServPWD, w.sCfgPassword});
}

void ReadStartupKeys() { ReadStartupKeys(os::MapPath("WBX7.ini")); }

void ReadStartupKeys(const std::string& iniPath) {
  const os::IniFile ini = OpenIni(iniPath);
  g_iCommonSchemeIdent = ini.ReadInteger("COMMONMOD", "Ident", 1);
  g_sUseAltName = ini.ReadString("ALTNAME", "Use", "");
  g_bSortPlansByCode = ini.ReadBool("HALLPLANS", "SortPlansByCode", false);
  const int32_t scale = ini.ReadInteger("PRICESCALE", "Scale", 1);
  // Example: Scale 0 or -5 gives 1, 100 gives 100.
  g_iPriceScale = scale <= 0 ? 1 : scale;
  g_iSortMenuBy = ini.ReadInteger("SORTMENU", "SortBy", 0);
  g_iSaveNewOrderSound = ini.ReadInteger("SOUNDS", "SaveNewOrder", 0);
  g_bUseBigMenu = ini.ReadBool("BIGMENU", "Use", false);
}

void ResetSettings() {
  g_Kadrion = {};
  g_PrecheckInf = {};
  g_VDU = {};
  g_LOG = {};
  g_VQ7SERV = {};
  g_DRAFTTODO = {};
  g_PAYOFF = {};
  g_WBX = {};
  g_iCommonSchemeIdent = 1;
  g_sUseAltName.clear();
  g_bSortPlansByCode = false;
  g_iPriceScale = 1;
  g_iSortMenuBy = 0;
  g_iSaveNewOrderSound = 0;
  g_bUseBigMenu = false;
  // An empty list means the log no longer masks any secret.
  SetLogSecrets({});
}

bool BindVDU() {
  // Zeroing VDUID turns the displays off for the rest of the server; clearing the entry points
  // leaves no pointer into a library that is not kept.
  auto displaysOff = [](const std::string& why) {
    g_VDU.VDUID = 0;
    g_VDU.LocalPort = 0;
    g_VDU.RestCode = 0;
    g_VDU.InitDLL = nullptr;
    g_VDU.SendOrder = nullptr;
    SaveMessage("Kitchen displays off: " + why);
    return false;
  };
  os::DynLib lib;
  if (!lib.Load(kLumoraLibrary)) return displaysOff(lib.Error());
  const auto init = lib.Bind<TInitDLL>("InitDLL");
  const auto send = lib.Bind<TSendOrder>("SendOrder");
  if (!init || !send) return displaysOff(lib.Error());
  // InitDLL is called before the pointers are stored, so g_VDU never holds the entry points of a
  // library that refused it.
  if (!init(g_VDU.LocalPort, g_VDU.RestCode))
    return displaysOff(lib.FileName() + " refused InitDLL(" + std::to_string(g_VDU.LocalPort) + ", " +
                       std::to_string(g_VDU.RestCode) + ")");
  g_VDU.InitDLL = init;
  g_VDU.SendOrder = send;
  // Only on success does the handle leave lib; every earlier return leaves it to lib alone.
  g_VDU.hLib = lib.Release();  // the library stays loaded until the process ends
  return true;
}

// Built from g_WBX.sTitle, so it names the right key only after ReadSettings has read [WBX] Title.
std::string RegistrySettingsKey() { return "\\Software\\Telvra\\" + g_WBX.sTitle + "\\Settings"; }

std::string ReadRegistryPort() {
  const auto key = os::RegistryKey::Open(RegistrySettingsKey(), false);
  // The default covers a key that cannot be opened; value_or covers a missing value.
  if (!key) return "610";
  return key->ReadString("Port").value_or("610");
}

bool WriteRegistrySettings(const std::string& port, const std::string& adapter) {
  const auto key = os::RegistryKey::Open(RegistrySettingsKey(), true);
  // Opens the key for writing; && stops at the first failure, so NBAdapter is not written when
  // Port fails.
  return key && key->WriteString("Port", port) && key->WriteString("NBAdapter", adapter);
}
