// Reading [BarCode] into the barcode-printer list.
#include "server/legacy/PrnBarCode.h"

#include "platform/os/CodePage.h"
#include "platform/os/IniFile.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

bool g_bUseSlashInBarCode = false;
std::unique_ptr<TPrnBarCodeList> g_PrnBarCodeList;

namespace {

constexpr std::size_t kShortString = 255;
constexpr const char* kSection = "BarCode";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Cut(std::string bytes) {
  if (bytes.size() > kShortString) bytes.resize(kShortString);
  return bytes;
}

// Outside text in a log line: only its start, and control bytes shown as dots.
std::string Shown(std::string_view text) {
  std::string shown(text.substr(0, 40));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '.';
  return text.size() > 40 ? shown + "..." : shown;
}

}  // namespace

std::string HexPairsToStr(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0)
      throw EHexPairsError("\"" + std::string(text.substr(i, 2)) + "\" is not a hexadecimal pair");
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

TPrnBarCodeList::TPrnBarCodeList(const std::string& iniPath) {
  const os::IniFile ini = OpenIni(iniPath);
  const int32_t count = ini.ReadInteger(kSection, "PrnNumber", 0);
  g_bUseSlashInBarCode = ini.ReadBool(kSection, "UseSlashInBarCode", false);

  for (int32_t n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    const std::string streamName = ini.ReadString(kSection, "StreamName" + number, "");
    std::string key;
    // One key's codes; a value that is not hexadecimal pairs leaves this entry out and the others are read on.
    auto codes = [&](const char* name) {
      key = name + number;
      return HexPairsToStr(ini.ReadString(kSection, key, ""));
    };
    try {
      // The start codes are read, and a broken value told, before an entry without a stream name is passed over.
      TPrnBarCodeItem item;
      item.CodeStart = Cut(codes("CodeStart"));
      if (streamName.empty()) continue;
      item.StreamName = os::CutUtf8(streamName, kShortString);
      item.WaiterCodeOpen = Cut(codes("WaiterCodeOpen"));
      if (item.WaiterCodeOpen.empty()) continue;
      item.CodeOpen = Cut(codes("CodeOpen"));
      if (item.CodeOpen.empty()) continue;
      item.CodeClose = Cut(codes("CodeClose"));
      Add(std::move(item));
    } catch (const EHexPairsError& e) {
      SaveMessage("WBX7.ini: [BarCode] " + key + " \"" + Shown(ini.ReadString(kSection, key, "")) +
                  "\" is not made of hexadecimal pairs (" + e.what() + "); barcode printer " + number + " (" +
                  Shown(streamName) + ") is left out");
    }
  }
}

void TPrnBarCodeList::Add(TPrnBarCodeItem item) { m_items.push_back(std::move(item)); }
