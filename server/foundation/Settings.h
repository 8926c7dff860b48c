// The order server's configuration: WBX7.ini read once at start into global records, the start-up keys, the
// registry values of the main window, and the binding of the kitchen display library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/IniFile.h"

// Entry points of the kitchen display library (libLumora.so beside the program), bound by name.
using TInitDLL = bool (*)(uint16_t Port, int32_t RestCode);
using TSendOrder = bool (*)(const char* Buffer, int32_t Count);

// Card-channel settings.
struct TKadrion {
  std::string sAddr;       // cut to 255 characters
  std::string sInterface;  // cut to 255 characters
  std::string sCashier;    // cut to 255 characters
};

struct TPrecheckInfo {
  bool bBySeats = false;
  int32_t MaketCode = 0;
  std::string PrecheckStationCode;
  std::string PrecheckStationID;
};

// Kitchen display settings. InitDLL and SendOrder are set only while VDUID is above 0.
struct TVDU {
  int32_t VDUID = 0;
  uint16_t LocalPort = 0;
  int32_t RestCode = 0;
  std::string sWaiter;
  uint8_t btShowComboTitle = 0;  // set by the reference loader
  TInitDLL InitDLL = nullptr;
  TSendOrder SendOrder = nullptr;
  void* hLib = nullptr;  // the loaded library; stays loaded until the process ends
};

// Log switches.
struct TLOG {
  int32_t fsTruncSize = 1000000;
  int32_t fsClearTMPMin = 2880;
  bool bSaveTruncLog = false;
  bool bVQ7CommandLog = false;
  bool bQueryRequest = false;
  bool bTableCheck = false;
  bool bTableCheckLine = false;
  bool bPrinterConfig = false;
  bool bPrinterDispatch = false;
  bool bPrinterCommand23 = false;
  bool bPrinterCommand23Data = false;
  bool bPrecheckPrint = false;
  bool bMenuQuery = false;
  bool bModQuery = false;
  bool bCommModQuery = false;
  bool bPersQuery = false;
  bool bAnswer = false;
  bool bSocket = false;
  bool bNewTableDetaile = false;
  bool bNBCalls = false;
  bool bSendRecv = false;
  bool bRemovePreCheck = false;
  bool bCardInfo = false;
  bool bVDU = false;
};

// The POS server link.
struct TVQ7SERV {
  std::string sServIP;
  std::string sServPWD;  // the transport scrambler key: never logged or dumped
  std::string sStationCode;
  std::string sPayStationCode;
  std::string sStationID;
  std::string sPayStationID;
  std::string sDefGuestType;
  int32_t iRefUpdateTime = 60;
  bool bDoNotSendNullQnt = false;
  // [VQ7SERV] RecvTimeout: seconds each step of a POS exchange (the connect, the request, the reply's head, each
  // 64 KB piece of its body) waits for the server before it fails; a POS server that accepts and never answers must
  // not hold a server thread for ever. Default 300; below 1 or above 86,400 becomes 300.
  int32_t iRecvTimeout = 300;
};

struct TDRAFTTODO {
  std::string sDraftCourseCode;
  std::string sActiveCourseCode;
  std::string sCookLaterCourseCode;
};

struct TPAYOFF {
  std::string sReceiptMaketCode;
  std::string sPaymentCode;
  bool bPayOffActive = false;  // always true after ReadSettings
};

// The server itself.
struct TWBX {
  std::string sTitle = "WBX7";  // cut to 255 characters
  int32_t iPrintTryCount = 2;
  int32_t iPortNumber = 610;
  int32_t iDataThreadMaxCount = 0;
  int32_t iDataThreadWait = 0;
  std::string sCFG_XML_7;
  std::string sExpDir;
  // [WBX] CfgPassword: the password of the main window's configuration page. It was built into the program; it is a
  // setting now, with the same default "plumbot". Never logged.
  std::string sCfgPassword = "plumbot";
  // [WBX] CodePage: the code page WBX7.ini is written in (iconv name), default "CP1251". A file that starts with a
  // UTF-8 or UTF-16 byte-order mark is read as that whatever this says.
  std::string sCodePage = "CP1251";
  // [WBX] SessionRecvTimeout: seconds a handheld session waits for the rest of a request it has begun (a handheld
  // that announces more bytes than it sends), default 60, 1 to 86400; the session is then closed and logged. A
  // session waits for the start of its next request as long as the handheld keeps the connection.
  // It bounds the wait for a request's first byte as well: a connection that sends nothing is closed after it.
  int32_t iSessionRecvTimeout = 60;
  // [WBX] SessionSendTimeout: seconds a session waits for its handheld to take an answer (one that never reads),
  // default 60, 1 to 86400; the session is then closed and logged.
  int32_t iSessionSendTimeout = 60;
  // [WBX] MaxSessionsPerAddress: sessions (and refusals) one handheld address may hold at once, default 3, 1 to
  // 65536. A handheld makes one request at a time (its commands, bill exchange, registration and message poll all
  // take its session lock), so it holds one connection of its own; the server may still be serving one it gave up
  // on (its answer came too late) when its next request comes, the message poll or a retry: a request, the poll and
  // a retry are three. A connection beyond it is closed at once; such closings are logged once a minute for each
  // address with their count.
  int32_t iMaxSessionsPerAddress = 3;
};

extern TKadrion g_Kadrion;
extern TPrecheckInfo g_PrecheckInf;
extern TVDU g_VDU;
extern TLOG g_LOG;
extern TVQ7SERV g_VQ7SERV;
extern TDRAFTTODO g_DRAFTTODO;
extern TPAYOFF g_PAYOFF;
extern TWBX g_WBX;

// Start-up globals, read by ReadStartupKeys after ReadSettings.
extern int32_t g_iCommonSchemeIdent;  // [COMMONMOD] Ident, 1
extern std::string g_sUseAltName;     // [ALTNAME] Use, empty
extern bool g_bSortPlansByCode;       // [HALLPLANS] SortPlansByCode, false
extern int64_t g_iPriceScale;         // [PRICESCALE] Scale, 1; 0 or below becomes 1
extern int32_t g_iSortMenuBy;         // [SORTMENU] SortBy, 0
extern int32_t g_iSaveNewOrderSound;  // [SOUNDS] SaveNewOrder, 0
extern bool g_bUseBigMenu;            // [BIGMENU] Use, false

// The name of the kitchen display library in the program folder.
inline constexpr const char* kLumoraLibrary = "libLumora.so";

// A file in WBX7.ini's form, opened with the code page its own [WBX] CodePage names (CP1251 when unset or unknown),
// so that the server and the programs beside it read the same texts.
os::IniFile OpenIni(const std::string& path);

// Reads WBX7.ini of the program folder (or the file at iniPath) into the records, binding the kitchen display
// library when [VDU] VDUID is above 0. A missing file gives every default. Also hands the secrets to the log so they
// are masked in every line and dump.
void ReadSettings();
void ReadSettings(const std::string& iniPath);
// Reads the start-up keys into the start-up globals.
void ReadStartupKeys();
void ReadStartupKeys(const std::string& iniPath);

// Puts every record and start-up global back to the values that hold when the process starts. A kitchen display
// library bound before is left loaded (its entry points are cleared). For tests.
void ResetSettings();

// Binds the kitchen display library from the program folder as ReadSettings does (called by it when VDUID > 0):
// on success g_VDU holds both entry points and InitDLL has accepted LocalPort and RestCode; otherwise VDUID,
// LocalPort and RestCode are 0 and the library is not kept. Returns whether the displays are on.
bool BindVDU();

// Registry values of the main window, under HKEY_LOCAL_MACHINE "\Software\Telvra\" + [WBX] Title + "\Settings".
std::string RegistrySettingsKey();
// The string value Port, "610" when the key or the value is missing.
std::string ReadRegistryPort();
// Writes Port and NBAdapter as given (creating the key); false when the registry cannot be written.
bool WriteRegistrySettings(const std::string& port, const std::string& adapter);
