// The handheld's settings: frqsettings7.xml and the per-waiter files read with TinyXML and written whole, and the
// server address and port in the registry.
#include "client/core/ClientSettings.h"

#include <tinyxml.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#include "client/core/Log.h"
#include "client/core/LocalFiles.h"
#include "client/core/Strings.h"
#include "platform/os/CodePage.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"

// The one settings object: ReadSettingsFile and ReadRegistrySettings fill it, and
// WriteSettingsFile writes it out.
CClientSettings g_Settings;

namespace {

// Byte limit for the server and ping addresses read from the XML file; longer texts are cut at a
// character boundary.
constexpr std::size_t SERVER_TEXT_MAX = 127;
// Attribute names of the KEYS element; name i belongs to KEYS.K[i], and both the read and write
// loops index this table by KEYS.K.size(), so K must not have more entries than there are names
// here.
constexpr const char* kKeyNames[] = {"K1", "K2", "K3", "K4", "K5", "K6", "K7"};

// The plain decimal conversion of the settings files: leading blanks and a sign, digits up to the first other
// character; a text that is no number reads as 0.
int ReadInt(const char* text) {
  // A text with no digits gives 0, and values beyond the int range are clamped: "3000000000"
  // becomes INT_MAX wherever long is wider than int.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// from_chars takes neither leading blanks nor a plus sign, so both are stepped over first: " +0.5"
// reads 0.5, "0.5x" reads 0.5, and "abc" reads 0.
double ReadReal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  double value = 0;
  const char* end = text + std::strlen(text);
  if (*text == '+') ++text;
  if (std::from_chars(text, end, value).ec != std::errc()) return 0;
  return value;
}

// A text value of the settings: UTF-8 without control characters (a tab or a line end would not read back from a
// written file as it was), cut to at most maxBytes bytes at a character boundary. Nothing for any other bytes.
std::optional<std::string> SettingsText(std::string_view text, std::size_t maxBytes) {
  // Invalid UTF-8 or any control byte anywhere refuses the whole value rather than cutting it.
  if (!os::IsValidUtf8(text)) return std::nullopt;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  // Advances a whole sequence at a time while it still ends within maxBytes: with a limit of 5,
  // "abcd" followed by a two-byte character stops at 4 bytes, since 4 + 2 > 5. A sequence length
  // of 0 also stops the cut.
  std::size_t end = 0;
  for (std::size_t n; end < text.size() && (n = os::Utf8SequenceLength(text, end)) != 0 && end + n <= maxBytes;)
    end += n;
  return std::string(text.substr(0, end));
}

// The log line of a text value that was not taken: where it was read.
void LogRefusedText(const std::string& where) {
  LogMessage("settings: " + where + " is not UTF-8 text without control characters; the value was not taken",
             LOG_LOCAL_FILES);
}

// One element's attributes, each applied only when present.
class TAttributes {
 public:
  // Holds the element pointer without owning it; the element and its document must outlive these
  // attributes.
  explicit TAttributes(const TiXmlElement* element) : m_Element(element) {}

  const char* Text(const char* name) const { return m_Element->Attribute(name); }
  // Returns whether the attribute exists; an absent one leaves value untouched, while a present
  // text that is no number stores 0.
  bool Int(const char* name, int& value) const {
    const char* text = Text(name);
    if (text) value = ReadInt(text);
    return text != nullptr;
  }
  // Bounded: a value outside [low, high] becomes `otherwise`.
  void Bounded(const char* name, int& value, int low, int high, int otherwise) const {
    int read;
    if (Int(name, read)) value = (read >= low && read <= high) ? read : otherwise;
  }
  // A Boolean: non-zero is 1.
  void Flag(const char* name, std::uint8_t& value) const {
    int read;
    if (Int(name, read)) value = read != 0 ? 1 : 0;
  }
  // A text that is not UTF-8 or holds control characters is refused: the value stays as it was.
  void String(const char* name, std::string& value, std::size_t maxLength) const {
    const char* text = Text(name);
    if (!text) return;
    if (std::optional<std::string> read = SettingsText(text, maxLength)) value = std::move(*read);
    else LogRefusedText(std::string(m_Element->Value()) + " " + name);
  }
  // A present attribute that is no number stores 0, which callers such as BoundPlanScale then
  // replace.
  void Real(const char* name, double& value) const {
    if (const char* text = Text(name)) value = ReadReal(text);
  }

 private:
  const TiXmlElement* m_Element;
};

// The attributes of a layout group in the order they are written, each a number, a Boolean or a real number.
template <class T>
struct TField {
  const char* name;
  int T::*number = nullptr;
  std::uint8_t T::*flag = nullptr;
  double T::*real = nullptr;
};

template <class T>
using TFields = std::initializer_list<TField<T>>;

// Use is a flag and Scale a real number; the rest are integers.
const TFields<TPlanSettings> kPlanFields = {{"Use", nullptr, &TPlanSettings::Use},
                                            {"Scale", nullptr, nullptr, &TPlanSettings::Scale},
                                            {"TH", &TPlanSettings::TH},
                                            {"TW", &TPlanSettings::TW},
                                            {"TBW", &TPlanSettings::TBW},
                                            {"TBH", &TPlanSettings::TBH}};
const TFields<TOrdFclSettings> kOrdFclFields = {
    {"T", &TOrdFclSettings::T},       {"H", &TOrdFclSettings::H},       {"V", nullptr, &TOrdFclSettings::V},
    {"CW0", &TOrdFclSettings::CW0},   {"CW1", &TOrdFclSettings::CW1},   {"CW2", &TOrdFclSettings::CW2},
    {"CW3", &TOrdFclSettings::CW3},   {"TFSZ", &TOrdFclSettings::TFSZ}, {"SFSZ", &TOrdFclSettings::SFSZ},
    {"LFSZ", &TOrdFclSettings::LFSZ}};
const TFields<TOrdMBtnSettings> kOrdMBtnFields = {
    {"W", &TOrdMBtnSettings::W},       {"H", &TOrdMBtnSettings::H},         {"DX", &TOrdMBtnSettings::DX},
    {"DY", &TOrdMBtnSettings::DY},     {"BW", &TOrdMBtnSettings::BW},       {"BH", &TOrdMBtnSettings::BH},
    {"BAL", &TOrdMBtnSettings::BAL},   {"TXTW", &TOrdMBtnSettings::TXTW},   {"TXTH", &TOrdMBtnSettings::TXTH},
    {"TXTMH", &TOrdMBtnSettings::TXTMH}, {"TXTFW", &TOrdMBtnSettings::TXTFW}};
// TL and USE are read but never written.
const TFields<TOrdMsBtSettings> kOrdMsBtFields = {{"W", &TOrdMsBtSettings::W},   {"H", &TOrdMsBtSettings::H},
                                                  {"DX", &TOrdMsBtSettings::DX}, {"DY", &TOrdMsBtSettings::DY},
                                                  {"TH", &TOrdMsBtSettings::TH}};
// Applied after the written fields, so that ORDMSBT and ORDMSBTNR still take TL and USE from the
// file.
const TFields<TOrdMsBtSettings> kOrdMsBtReadOnly = {{"TL", &TOrdMsBtSettings::TL},
                                                    {"USE", nullptr, &TOrdMsBtSettings::USE}};
const TFields<TOgvSettings> kOgvFields = {{"OSO", &TOgvSettings::OSO}, {"OCW0", &TOgvSettings::OCW0},
                                          {"OCW1", &TOgvSettings::OCW1}, {"OCH", &TOgvSettings::OCH},
                                          {"OBW", &TOgvSettings::OBW}, {"OBH", &TOgvSettings::OBH},
                                          {"ODX", &TOgvSettings::ODX}, {"ODY", &TOgvSettings::ODY}};
const TFields<TChkFmSettings> kChkFmFields = {{"PW", &TChkFmSettings::PW},
                                              {"QRO", &TChkFmSettings::QRO},
                                              {"SW", &TChkFmSettings::SW},
                                              {"SAD", &TChkFmSettings::SAD}};

// A plan's base scale shows the picture smaller than 1:1 or at 1:1; anything else (0, a negative number, a text
// that is no number, a size the zoom could never reach) would leave the plan with nothing to show.
void BoundPlanScale(double& scale, double otherwise) {
  if (!(scale > 0.0 && scale <= 1.0)) scale = otherwise;
}

template <class T>
void ApplyFields(const TAttributes& a, T& group, TFields<T> fields) {
  // A field whose attribute is absent keeps its current value, so a group only partly present in
  // the file mixes old and new values.
  for (const TField<T>& f : fields) {
    if (f.number) a.Int(f.name, group.*f.number);
    if (f.flag) a.Flag(f.name, group.*f.flag);
    if (f.real) a.Real(f.name, group.*f.real);
  }
}

// Calls `apply` with the attributes of the first child element of that name, when there is one.
template <class Apply>
void WithElement(const TiXmlElement* parent, const char* name, Apply apply) {
  // Only the first child of that name is used; later duplicates are ignored, and an absent element
  // leaves its group untouched.
  if (const TiXmlElement* element = parent->FirstChildElement(name)) apply(TAttributes(element));
}

// ---- writing ----

// Attribute text with the five characters that XML gives a meaning escaped, so that what the settings dialog took
// reads back the same.
std::string EscapeAttribute(std::string_view text) {
  std::string out;
  // Each character is handled alone, so a"b becomes a&quot;b and an existing &amp; is escaped
  // again to &amp;amp;.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// One element line: "<NAME a="1" b="text"/>" and a line feed.
class TLine {
 public:
  // Opens the element on construction and closes it with "/>" in the destructor: a temporary line
  // closes at the end of its statement, and a named one at the end of its block, which is why the
  // named lines below sit in their own braces.
  explicit TLine(std::string& out, const char* name) : m_Out(out) { m_Out += std::string("<") + name; }
  ~TLine() { m_Out += "/>\n"; }
  TLine& Int(const char* name, int value) { return Raw(name, std::to_string(value)); }
  TLine& Text(const char* name, std::string_view value) { return Raw(name, EscapeAttribute(value)); }
  // Written with five decimals: 0.123456 is written as 0.12346.
  TLine& Real(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    return Raw(name, text);
  }

 private:
  // Adds no escaping itself; Text escapes before calling here, and numbers need none.
  TLine& Raw(const char* name, const std::string& value) {
    m_Out += std::string(" ") + name + "=\"" + value + "\"";
    return *this;
  }
  std::string& m_Out;
};

template <class T>
TLine& WriteFields(TLine& line, const T& group, TFields<T> fields) {
  for (const TField<T>& f : fields) {
    if (f.number) line.Int(f.name, group.*f.number);
    if (f.flag) line.Int(f.name, group.*f.flag);
    if (f.real) line.Real(f.name, group.*f.real);
  }
  return line;
}

template <class T>
void WriteGroup(std::string& out, const char* name, const T& group, TFields<T> fields) {
  TLine line(out, name);
  WriteFields(line, group, fields);
}

}  // namespace

// ---- reading ----

int PingWaitTimeMs(int tenths) { return tenths >= 0 && tenths <= kPingWaitTimeMax ? tenths * 100 : kPingWaitTimeMs; }

// Returns false when the text does not parse or its root is not SETTINGS, leaving every setting as
// it was. Otherwise it lays the present attributes over the current values, resetting some groups
// to fixed defaults first, and returns true.
bool CClientSettings::ApplyXml(std::string_view xml) {
  TiXmlDocument document;
  // At a UTF-8 lead byte the reader steps over the whole sequence, even one cut short by the end of the text: zeros
  // after the text keep it inside the buffer.
  document.Parse((std::string(xml) + std::string(4, '\0')).c_str());
  if (document.Error()) return false;
  const TiXmlElement* root = document.RootElement();
  if (!root || std::strcmp(root->Value(), "SETTINGS") != 0) return false;
  const TiXmlElement* layout = root->FirstChildElement("WINCE");
  // Layout groups are read from WINCE, or from the root itself when there is no WINCE element.
  if (!layout) layout = root;

  // IP is taken through a copy and assigned back whole. PORT accepts any integer unbounded, and an
  // absent PORT keeps the old port.
  WithElement(root, "SERV", [&](const TAttributes& a) {
    std::string ip = SERV.IP;
    a.String("IP", ip, SERVER_TEXT_MAX);
    SERV.IP = std::move(ip);
    int port = SERV.PORT;
    if (a.Int("PORT", port)) SERV.PORT = port;
  });
  WithElement(root, "PING", [&](const TAttributes& a) {
    a.String("IP", PING.IP, SERVER_TEXT_MAX);
    int tenths;
    // WaitTime is given in tenths of a second and stored in milliseconds: 30 becomes 3000, and a
    // value outside 0 to kPingWaitTimeMax takes kPingWaitTimeMs.
    if (a.Int("WaitTime", tenths)) PING.WaitTime = PingWaitTimeMs(tenths);
    a.Int("TryNumber", PING.TryNumber);
  });
  // These defaults are set on every read, so an absent TIMES element or attribute gives them
  // rather than what an earlier file set.
  TIMES.Sync = 5;
  TIMES.ST = 15;
  TIMES.Serv = 15;
  TIMES.Lgf = 0;
  WithElement(root, "TIMES", [&](const TAttributes& a) {
    a.Bounded("Sync", TIMES.Sync, 1, 20, 5);
    a.Bounded("ST", TIMES.ST, 5, 60, 15);
    a.Bounded("Serv", TIMES.Serv, 1, 60, 15);
    // Sync is read first, so the new Sync is what Lgf is compared with: Sync 5 and Lgf 3 give Lgf
    // 5, while Lgf 0 stays 0.
    if (a.Int("Lgf", TIMES.Lgf) && TIMES.Lgf != 0 && TIMES.Lgf < TIMES.Sync) TIMES.Lgf = TIMES.Sync;
  });
  // The CAN group is reset to its defaults, so a flag missing from this file does not keep an
  // earlier file's value.
  CAN = TCanSettings{};
  WithElement(root, "CAN", [&](const TAttributes& a) {
    a.Flag("CC", CAN.CC);
    a.Flag("QOS", CAN.QOS);
    int clc;
    // The cast keeps the low byte: 300 is stored as 44.
    if (a.Int("CLC", clc)) CAN.CLC = static_cast<std::uint8_t>(clc);
    a.Flag("DDQ", CAN.DDQ);
  });
  WithElement(root, "ConPar", [&](const TAttributes& a) { a.Bounded("CWT", ConPar.CWT, 10, 100, 10); });
  WithElement(root, "MENU", [&](const TAttributes& a) {
    a.Flag("Cash", MENU.Cash);
    // UpTm is capped at 60 from above only; a negative value is kept.
    if (a.Int("UpTm", MENU.UpTm) && MENU.UpTm > 60) MENU.UpTm = 60;
  });
  WithElement(root, "LANG", [&](const TAttributes& a) { a.Bounded("Use", LANG.Use, 0, 14, 0); });
  MSGQ.SMN = 2;
  // MSGQ.SMN is reset to 2 just before, so that an out-of-range value falls back to 2.
  WithElement(root, "MSGQ", [&](const TAttributes& a) { a.Bounded("SMN", MSGQ.SMN, 1, 5, MSGQ.SMN); });
  CHPACK.Pack = 0;
  WithElement(root, "CHPACK", [&](const TAttributes& a) { a.Int("Pack", CHPACK.Pack); });
  WithElement(root, "MMPRCS", [&](const TAttributes& a) { a.String("TC", MMPRCS.TC, SETTINGS_CODE_MAX); });
  WithElement(root, "GUESTS", [&](const TAttributes& a) {
    // An out-of-range DefNum becomes 0, a value outside the range that is accepted.
    a.Bounded("DefNum", GUESTS.DefNum, 1, 99, 0);
    if (a.Text("DefTab")) {
      a.String("DefTab", GUESTS.DefTab, SETTINGS_CODE_MAX);
      // A DefTab that is empty or starts with '0', such as "05", is cleared. A refused text leaves
      // the old value, which this check then applies to.
      if (GUESTS.DefTab.empty() || GUESTS.DefTab[0] == '0') GUESTS.DefTab.clear();
    }
  });
  WithElement(root, "VQ7", [&](const TAttributes& a) {
    a.Flag("EditDraft", VQ7.EditDraft);
    a.Flag("UseCodeNameChoice", VQ7.UseCodeNameChoice);
    a.Flag("UseCodeByDefault", VQ7.UseCodeByDefault);
    a.Flag("UseHorzOrientation", VQ7.UseHorzOrientation);
  });

  // PCR outside 10 to 49 becomes 15.
  WithElement(layout, "BAT", [&](const TAttributes& a) { a.Bounded("PCR", BAT.PCR, 10, 49, 15); });
  WithElement(layout, "Plan", [&](const TAttributes& a) {
    ApplyFields(a, Plan, kPlanFields);
    BoundPlanScale(Plan.Scale, kPlanScale);
  });
  WithElement(layout, "PlanNR", [&](const TAttributes& a) {
    ApplyFields(a, PlanNR, kPlanFields);
    BoundPlanScale(PlanNR.Scale, kPlanNRScale);
  });
  WithElement(layout, "ORDFCL", [&](const TAttributes& a) {
    ApplyFields(a, ORDFCL, kOrdFclFields);
    // QDN is one value shared by ORDFCL and ORDFCLNR, so ORDFCLNR's wins when both carry it; ToXml
    // writes the same value into both.
    a.Bounded("QDN", QDN, 0, 3, 1);
  });
  WithElement(layout, "ORDFCLNR", [&](const TAttributes& a) {
    ApplyFields(a, ORDFCLNR, kOrdFclFields);
    a.Bounded("QDN", QDN, 0, 3, 1);
  });
  WithElement(layout, "ORDMBTN", [&](const TAttributes& a) { ApplyFields(a, ORDMBTN, kOrdMBtnFields); });
  WithElement(layout, "ORDMBTNNR", [&](const TAttributes& a) { ApplyFields(a, ORDMBTNNR, kOrdMBtnFields); });
  WithElement(layout, "ORDMSBT", [&](const TAttributes& a) {
    ApplyFields(a, ORDMSBT, kOrdMsBtFields);
    ApplyFields(a, ORDMSBT, kOrdMsBtReadOnly);
  });
  WithElement(layout, "ORDMSBTNR", [&](const TAttributes& a) {
    ApplyFields(a, ORDMSBTNR, kOrdMsBtFields);
    ApplyFields(a, ORDMSBTNR, kOrdMsBtReadOnly);
  });
  // SPBTS is rebuilt on every read, in file order with duplicates kept; an entry without SF, or
  // with SF at or below 0, is skipped.
  SPBTS.clear();
  if (const TiXmlElement* list = layout->FirstChildElement("SPBTS")) {
    for (const TiXmlElement* entry = list->FirstChildElement("SPBT"); entry;
         entry = entry->NextSiblingElement("SPBT")) {
      int id = 0;
      if (TAttributes(entry).Int("SF", id) && id > 0) SPBTS.push_back(id);
    }
  }
  WithElement(layout, "EXTDEV", [&](const TAttributes& a) {
    // Only the first character counts: "3x" gives 3, "12" gives 1, and "5" gives 0. An absent Use
    // keeps the old value.
    if (const char* use = a.Text("Use")) EXTDEV.Use = (use[0] >= '1' && use[0] <= '4') ? use[0] - '0' : 0;
    const char* format = a.Text("CrdFmt");
    const bool cardReader = EXTDEV.Use == 1 || EXTDEV.Use == 2 || EXTDEV.Use == 4;
    // Only Use 1, 2 or 4 with a CrdFmt present keeps a format: '2' gives 2 and anything else gives
    // 1. Every other case gives 0, including Use 3.
    EXTDEV.CrdFmt = (cardReader && format) ? (format[0] == '2' ? 2 : 1) : 0;
    a.Int("COM", EXTDEV.COM);
    // COM keeps its old value when absent, but an absent CHRST becomes 0.
    if (!a.Int("CHRST", EXTDEV.CHRST)) EXTDEV.CHRST = 0;
  });
  WithElement(layout, "OGV", [&](const TAttributes& a) { ApplyFields(a, OGV, kOgvFields); });
  WithElement(layout, "OGVNR", [&](const TAttributes& a) { ApplyFields(a, OGVNR, kOgvFields); });
  WithElement(layout, "KEYS", [&](const TAttributes& a) {
    for (std::size_t i = 0; i < KEYS.K.size(); ++i) a.Int(kKeyNames[i], KEYS.K[i]);
  });
  WithElement(layout, "CHKFM", [&](const TAttributes& a) { ApplyFields(a, CHKFM, kChkFmFields); });
  // Reset on each read, and only 1 or 2 is taken from the file.
  COMBO.CReg = 0;
  WithElement(layout, "COMBO", [&](const TAttributes& a) {
    int reg;
    if (a.Int("CReg", reg) && (reg == 1 || reg == 2)) COMBO.CReg = reg;
  });
  FFOOD.BegNo = 0;
  WithElement(layout, "FFOOD", [&](const TAttributes& a) {
    const char* text = a.Text("BegNo");
    // Only texts shorter than five characters are read: "12345" is ignored and BegNo stays 0 from
    // the reset above.
    if (text && std::strlen(text) < 5) FFOOD.BegNo = ReadInt(text);
  });
  WithElement(layout, "Cources", [&](const TAttributes& a) {
    for (auto [name, colour] : {std::pair{"clrCourse", &Cources.clrCourse}, {"clrCourseSel", &Cources.clrCourseSel}}) {
      const char* text = a.Text(name);
      // An empty or absent text keeps the old colour. The read int is cast to an unsigned 32-bit
      // value, so "-1" gives 0xFFFFFFFF.
      if (text && *text) *colour = static_cast<std::uint32_t>(ReadInt(text));
    }
  });
  return true;
}

bool CClientSettings::ReadXmlFile(const std::string& path) {
  // A missing or unopenable file returns false with the settings unchanged; the bytes are read
  // whole and untranslated.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return ApplyXml(text.str());
}

void CClientSettings::ReadRegistry() {
  const std::optional<os::RegistryKey> key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, false);
  // Without the key nothing changes. A refused IP keeps the old address, and Port arrives as an
  // unsigned number cast to int.
  if (!key) return;
  if (std::optional<std::string> ip = key->ReadString("IP")) {
    if (std::optional<std::string> read = SettingsText(*ip, SETTINGS_ADDRESS_MAX)) SERV.IP = std::move(*read);
    else LogRefusedText("registry IP");
  }
  if (std::optional<std::uint32_t> port = key->ReadNumber("Port")) SERV.PORT = static_cast<int>(*port);
}

bool CClientSettings::WriteRegistry() const {
  const std::optional<os::RegistryKey> key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, true);
  if (!key) return false;
  // Both values are written even when the IP fails, and the result is true only when both writes
  // succeed.
  const bool ip = key->WriteString("IP", SERV.IP.Get());
  return key->WriteNumber("Port", static_cast<std::uint32_t>(SERV.PORT)) && ip;
}

// ---- writing ----

std::string CClientSettings::ToXml() const {
  // One element per line, with the layout groups inside WINCE, where ApplyXml looks for them
  // first.
  std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<SETTINGS>\n";
  TLine(out, "SERV").Text("IP", SERV.IP.Get()).Int("PORT", static_cast<int>(SERV.PORT));
  {
    // Only an address that was given is written: one written for the user would send the monitor elsewhere than
    // the server from then on.
    TLine ping(out, "PING");
    if (!PING.IP.empty()) ping.Text("IP", PING.IP);
    // WaitTime goes back to tenths: 3000 ms is written as 30.
    ping.Int("WaitTime", PING.WaitTime / 100).Int("TryNumber", PING.TryNumber);
  }
  TLine(out, "TIMES").Int("Sync", TIMES.Sync).Int("ST", TIMES.ST).Int("Serv", TIMES.Serv).Int("Lgf", TIMES.Lgf);
  TLine(out, "CAN").Int("CC", CAN.CC).Int("QOS", CAN.QOS).Int("CLC", CAN.CLC).Int("DDQ", CAN.DDQ);
  TLine(out, "MENU").Int("Cash", MENU.Cash).Int("UpTm", MENU.UpTm);
  TLine(out, "MMPRCS").Text("TC", MMPRCS.TC);
  TLine(out, "GUESTS").Int("DefNum", GUESTS.DefNum).Text("DefTab", GUESTS.DefTab);
  TLine(out, "LANG").Int("Use", LANG.Use);
  TLine(out, "MSGQ").Int("SMN", MSGQ.SMN);
  TLine(out, "CHPACK").Int("Pack", CHPACK.Pack);
  out += "<WINCE>\n";
  TLine(out, "BAT").Int("PCR", BAT.PCR);
  WriteGroup(out, "Plan", Plan, kPlanFields);
  WriteGroup(out, "PlanNR", PlanNR, kPlanFields);
  for (auto [name, group] : {std::pair{"ORDFCL", &ORDFCL}, {"ORDFCLNR", &ORDFCLNR}}) {
    TLine line(out, name);
    // QDN is appended to both lines with the same value.
    WriteFields(line, *group, kOrdFclFields).Int("QDN", QDN);
  }
  WriteGroup(out, "ORDMBTN", ORDMBTN, kOrdMBtnFields);
  WriteGroup(out, "ORDMBTNNR", ORDMBTNNR, kOrdMBtnFields);
  WriteGroup(out, "ORDMSBT", ORDMSBT, kOrdMsBtFields);
  WriteGroup(out, "ORDMSBTNR", ORDMSBTNR, kOrdMsBtFields);
  out += "<SPBTS>\n";
  for (int id : SPBTS) TLine(out, "SPBT").Int("SF", id);
  out += "</SPBTS>\n";
  if (EXTDEV.Use == 0) {
    TLine(out, "EXTDEV").Int("Use", 0);
  } else {
    // A card reader reads any CrdFmt as a format (1 or 2): one without a format is written without the attribute.
    TLine line(out, "EXTDEV");
    line.Int("Use", EXTDEV.Use);
    if (EXTDEV.CrdFmt != 0 || EXTDEV.Use == 3) line.Int("CrdFmt", EXTDEV.CrdFmt);
    line.Int("COM", EXTDEV.COM).Int("CHRST", EXTDEV.CHRST);
  }
  WriteGroup(out, "OGV", OGV, kOgvFields);
  WriteGroup(out, "OGVNR", OGVNR, kOgvFields);
  {
    TLine keys(out, "KEYS");
    for (std::size_t i = 0; i < KEYS.K.size(); ++i) keys.Int(kKeyNames[i], KEYS.K[i]);
  }
  WriteGroup(out, "CHKFM", CHKFM, kChkFmFields);
  TLine(out, "COMBO").Int("CReg", COMBO.CReg);
  TLine(out, "FFOOD").Int("BegNo", FFOOD.BegNo);
  out += "</WINCE>\n</SETTINGS>\n";
  return out;
}

bool CClientSettings::WriteXmlFile(const std::string& path) const { return WriteWholeFile(path, ToXml()); }

// ---- the device's files ----

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  // A failed replace is logged with its path, and success means that no step of the replace
  // failed.
  const os::TReplaceResult replaced = os::ReplaceFile(path, bytes);
  if (!replaced) LogMessage(replaced.Text(path), LOG_LOCAL_FILES);
  return replaced.failed == os::EReplaceStep::None;
}

std::string SettingsFilePath(std::string_view fileName) {
  // The name passes through SafeComponent before it is joined under the Telvra folder of the
  // device path.
  return os::DevicePath("\\Telvra\\" + os::SafeComponent(fileName));
}

// For example, waiter 42 gives "42_7.xml".
std::string WaiterSettingsFileName(int waiterCode) { return std::to_string(waiterCode) + "_7.xml"; }

bool ReadSettingsFile(std::string_view fileName) {
  // The registry is read first, so a file that names SERV overrides the registry's address and
  // port. The language slot is set from LANG.Use even when the file was not applied.
  ReadRegistrySettings();
  const bool applied = g_Settings.ReadXmlFile(SettingsFilePath(fileName));
  SetLanguageSlot(g_Settings.LANG.Use);
  return applied;
}

bool LoadWaiterSettings(int waiterCode) {
  // Waiter code 0 reads the main settings file.
  return ReadSettingsFile(waiterCode != 0 ? WaiterSettingsFileName(waiterCode) : std::string(SETTINGS_FILE_NAME));
}

bool WriteSettingsFile() {
  // The registry write's result is ignored; only the file write decides the return value.
  WriteRegistrySettings();
  return g_Settings.WriteXmlFile(SettingsFilePath(SETTINGS_FILE_NAME));
}

void ReadRegistrySettings() { g_Settings.ReadRegistry(); }
void WriteRegistrySettings() { g_Settings.WriteRegistry(); }
