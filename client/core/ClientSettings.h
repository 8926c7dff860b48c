// The handheld's configuration: the values of its settings file frqsettings7.xml (and the per-waiter files of the
// same form) and of its registry key, with their defaults and bounds, read at start-up and after each log-in.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The address the handheld talks to before a settings file or the registry names the installation's server.
inline constexpr const char* DEFAULT_SERVER_ADDRESS = "127.0.0.1";
inline constexpr int DEFAULT_SERVER_PORT = 610;

inline constexpr const char* SETTINGS_FILE_NAME = "frqsettings7.xml";
inline constexpr const char* SETTINGS_REGISTRY_KEY = "SOFTWARE\\Telvra\\FerranoQL7";

// Longest texts kept: the registry path cuts the address to 20 characters, the codes to 11.
inline constexpr std::size_t SETTINGS_ADDRESS_MAX = 20;
inline constexpr std::size_t SETTINGS_CODE_MAX = 11;

// Elements directly under SETTINGS.
// A number that the user-interface thread may set while other threads read it: the server port, which the settings
// dialog and a log-in's settings set while the link monitor and the message poll read it.
class TSharedInt {
 public:
  TSharedInt(int value = 0) : value_(value) {}
  TSharedInt(const TSharedInt& other) : value_(other.value_.load()) {}
  TSharedInt& operator=(const TSharedInt& other) {
    value_.store(other.value_.load());
    return *this;
  }
  TSharedInt& operator=(int value) {
    value_.store(value);
    return *this;
  }
  operator int() const { return value_.load(); }

 private:
  std::atomic<int> value_;
};

// A text that the user-interface thread may set while other threads read it: the server address, which the settings
// dialog and a log-in's settings set while the link monitor and the message poll read it.
class TSharedText {
 public:
  explicit TSharedText(std::string text = {}) : text_(std::move(text)) {}
  TSharedText(const TSharedText& other) : text_(other.Get()) {}
  TSharedText& operator=(const TSharedText& other) { return *this = other.Get(); }
  TSharedText& operator=(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_ = std::move(text);
    return *this;
  }
  std::string Get() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }
  operator std::string() const { return Get(); }
  friend bool operator==(const TSharedText& a, std::string_view b) { return a.Get() == b; }
  friend bool operator==(const TSharedText& a, const TSharedText& b) { return a.Get() == b.Get(); }
  friend std::ostream& operator<<(std::ostream& out, const TSharedText& t) { return out << t.Get(); }

 private:
  mutable std::mutex lock_;
  std::string text_;
};

struct TServSettings {
  TSharedText IP{DEFAULT_SERVER_ADDRESS};
  TSharedInt PORT = DEFAULT_SERVER_PORT;
};
// The link monitor's pause: the file holds tenths of a second, kept in milliseconds. A value that could not be
// kept in milliseconds (or a negative one) reads as the default.
inline constexpr int kPingWaitTimeMs = 1000;
inline constexpr int kPingWaitTimeMax = 2147483647 / 100;
// Milliseconds of a WaitTime as the file writes it, or the default when it is out of bounds.
int PingWaitTimeMs(int tenths);
struct TPingSettings {
  std::string IP;  // the address the link monitor tests; empty (not given) tests the server itself
  int WaitTime = kPingWaitTimeMs;  // milliseconds; the file holds tenths of a second
  int TryNumber = 3;
};
struct TTimesSettings {
  int Sync = 5;   // minutes between periodic synchronisations
  int ST = 20;    // seconds to wait for the server's greeting and answer
  int Serv = 10;  // service-time window, minutes
  int Lgf = 0;    // idle minutes before log-off, 0 never
};
struct TCanSettings {
  std::uint8_t CC = 1;   // ask before leaving the program
  std::uint8_t QOS = 0;  // confirm before an order is saved
  std::uint8_t CLC = 1;  // change-calculator button and bill printing at saving: 0 no button, 3 no printing
  std::uint8_t DDQ = 1;  // quantity button allowed
};
struct TConParSettings {
  int CWT = 20;  // connect time-out, tenths of a second
};
struct TMenuSettings {
  std::uint8_t Cash = 1;  // a menu check may be skipped within UpTm minutes of the last load
  int UpTm = 0;
};
struct TLangSettings {
  int Use = 0;  // language slot 0 to 14
};
struct TMsgqSettings {
  int SMN = 2;  // server messages per message box
};
struct TChPackSettings {
  int Pack = 0;  // ask whether to pack an order when it is saved
};
struct TMmPrcsSettings {
  std::string TC;  // table code whose price lists apply to the menu
};
struct TGuestsSettings {
  int DefNum = 0;
  std::string DefTab;
};
struct TVq7Settings {  // read only, kept with the waiter's rights
  std::uint8_t EditDraft = 0;
  std::uint8_t UseCodeNameChoice = 0;
  std::uint8_t UseCodeByDefault = 1;
  std::uint8_t UseHorzOrientation = 0;
};

// Elements under WINCE. Layout groups come twice: the plain name for the 480 x 640 screen, NR for 240 x 320.
struct TBatSettings {
  int PCR = 15;  // battery percentage at or below which the indicator turns red
};
// The hall plan's base scales of the two layouts: what a settings file without a sound Scale leaves.
inline constexpr double kPlanScale = 0.66666;
inline constexpr double kPlanNRScale = 0.33333;
struct TPlanSettings {
  std::uint8_t Use;
  double Scale;
  int TH, TW, TBW, TBH;
};
struct TOrdFclSettings {
  int T, H;
  std::uint8_t V;
  int CW0, CW1, CW2, CW3, TFSZ, SFSZ, LFSZ;
};
struct TOrdMBtnSettings {
  int W, H, DX, DY, BW, BH, BAL, TXTW, TXTH, TXTMH, TXTFW;
};
struct TOrdMsBtSettings {
  int W, H, DX, DY, TH, TL;
  std::uint8_t USE;
};
struct TExtDevSettings {
  int Use = 0;     // 0 none, 1 to 4 device kinds; 3 and 4 the serial printer
  int CrdFmt = 0;
  int COM = 8;     // serial port number
  int CHRST = 0;   // printer character set
};
struct TOgvSettings {
  int OSO, OCW0, OCW1, OCH, OBW, OBH, ODX, ODY;
};
struct TKeysSettings {
  std::array<int, 7> K = {};  // K1 to K7: hardware key codes
};
struct TChkFmSettings {
  int PW = 30, QRO = 7, SW = 6, SAD = 2;
};
struct TComboSettings {
  int CReg = 0;
};
struct TFFoodSettings {
  int BegNo = 0;
};
struct TCourcesSettings {  // colours with red in the lowest byte; read only
  std::uint32_t clrCourse = 0x9999FF;     // red 255, green 153, blue 153
  std::uint32_t clrCourseSel = 0x6666FF;  // red 255, green 102, blue 102
};

class CClientSettings {
 public:
  TServSettings SERV;
  TPingSettings PING;
  TTimesSettings TIMES;
  TCanSettings CAN;
  TConParSettings ConPar;
  TMenuSettings MENU;
  TLangSettings LANG;
  TMsgqSettings MSGQ;
  TChPackSettings CHPACK;
  TMmPrcsSettings MMPRCS;
  TGuestsSettings GUESTS;
  TVq7Settings VQ7;

  TBatSettings BAT;
  TPlanSettings Plan = {1, kPlanScale, 14, 700, 50, 50};
  TPlanSettings PlanNR = {0, kPlanNRScale, 10, 700, 50, 50};
  TOrdFclSettings ORDFCL = {40, 256, 1, 62, 256, 68, 90, 20, 32, 28};
  TOrdFclSettings ORDFCLNR = {20, 125, 1, 31, 128, 34, 45, 12, 16, 16};
  int QDN = 1;  // decimals of quantities of dishes that set none, shared by ORDFCL and ORDFCLNR
  TOrdMBtnSettings ORDMBTN = {155, 52, 3, 3, 32, 32, 1, 105, 22, 15, 400};
  TOrdMBtnSettings ORDMBTNNR = {78, 32, 1, 1, 24, 24, 5, 56, 14, 10, 400};
  TOrdMsBtSettings ORDMSBT = {32, 32, 5, 5, 16, 3, 1};
  TOrdMsBtSettings ORDMSBTNR = {26, 20, 1, 1, 12, 3, 1};
  std::vector<int> SPBTS;  // menu entry ids of the small-button row
  TExtDevSettings EXTDEV;
  TOgvSettings OGV = {5, 100, 380, 180, 155, 82, 3, 3};
  TOgvSettings OGVNR = {5, 50, 190, 90, 78, 42, 1, 1};
  TKeysSettings KEYS;
  TChkFmSettings CHKFM;
  TComboSettings COMBO;
  TFFoodSettings FFOOD;
  TCourcesSettings Cources;

  // The screen is the high-resolution one (480 wide, or 640 or more): layouts use the groups without NR.
  bool HighRes = false;
  const TPlanSettings& PlanLayout() const { return HighRes ? Plan : PlanNR; }
  const TOrdFclSettings& OrdFclLayout() const { return HighRes ? ORDFCL : ORDFCLNR; }
  const TOrdMBtnSettings& OrdMBtnLayout() const { return HighRes ? ORDMBTN : ORDMBTNNR; }
  const TOrdMsBtSettings& OrdMsBtLayout() const { return HighRes ? ORDMSBT : ORDMSBTNR; }
  const TOgvSettings& OgvLayout() const { return HighRes ? OGV : OGVNR; }

  // Applies a settings document given as text; false (nothing applied) when it is not well-formed or has no
  // SETTINGS root. The registry is not read.
  bool ApplyXml(std::string_view xml);
  // Reads a settings file at a path; false when it cannot be read or applied.
  bool ReadXmlFile(const std::string& path);
  // The settings file as written: 8-bit text, line feeds, escaped attribute values.
  std::string ToXml() const;
  // Writes ToXml() to the path whole (WriteWholeFile). False when it cannot.
  bool WriteXmlFile(const std::string& path) const;

  // The registry values IP and Port under SETTINGS_REGISTRY_KEY; a missing key or value leaves the setting.
  void ReadRegistry();
  bool WriteRegistry() const;
};

// The process-wide settings that every part of the client reads.
extern CClientSettings g_Settings;

// Writes a file that must survive a crash whole (os::ReplaceFile: beside, flush, rename, flush the folder), so that
// neither a reader nor a stop at any moment finds it half written. False when it cannot be written, with the step
// that failed in the log; the old file is then kept.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// The path of a settings file \Telvra\ + fileName; the name is made one safe file-name component first.
std::string SettingsFilePath(std::string_view fileName);

// Reads the registry values, then \Telvra\ + fileName (a bare file name) into g_Settings, then switches the
// language texts to LANG Use. False when the file was not applied (the registry values hold all the same).
bool ReadSettingsFile(std::string_view fileName);
// The waiter's own file "<code>_7.xml", or frqsettings7.xml for code 0.
bool LoadWaiterSettings(int waiterCode);
// The file name of a waiter's settings file: the code in decimal, then "_7.xml".
std::string WaiterSettingsFileName(int waiterCode);
// Writes the registry values, then \Telvra\frqsettings7.xml whole. False when the file could not be written.
bool WriteSettingsFile();
void ReadRegistrySettings();
void WriteRegistrySettings();
