// The barcode-printer settings of the older server: for each print stream the control codes that start a barcode,
// open it for a waiter, open and close it, read from [BarCode] of WBX7.ini at start. Nothing reads the list; it is
// kept for the settings files that carry it.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TPrnBarCodeItem {
  std::string StreamName;      // the print stream the codes are for (at most 255 characters)
  std::string CodeStart;       // control bytes for the printer (at most 255)
  std::string WaiterCodeOpen;
  std::string CodeOpen;
  std::string CodeClose;
};

// A text that is not made of hexadecimal pairs.
class EHexPairsError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Every pair of characters, read as a hexadecimal number, gives one byte of that code ("1B40" gives 27, 64); a last
// single character is dropped. Raises EHexPairsError on a pair that is not two hexadecimal digits.
std::string HexPairsToStr(std::string_view text);

class TPrnBarCodeList {
 public:
  // An empty list.
  TPrnBarCodeList() = default;
  // Reads [BarCode] of the ini file at iniPath: PrnNumber entries, each from StreamName<n>, CodeStart<n>,
  // WaiterCodeOpen<n>, CodeOpen<n> and CodeClose<n>. An entry without a stream name, waiter code or open code is left
  // out; one whose codes are not hexadecimal pairs is logged and left out. Also sets g_bUseSlashInBarCode.
  explicit TPrnBarCodeList(const std::string& iniPath);

  void Add(TPrnBarCodeItem item);
  std::size_t Count() const { return m_items.size(); }
  const TPrnBarCodeItem& operator[](std::size_t i) const { return m_items[i]; }
  const std::vector<TPrnBarCodeItem>& Items() const { return m_items; }

 private:
  std::vector<TPrnBarCodeItem> m_items;
};

// [BarCode] UseSlashInBarCode; false until the list is read.
extern bool g_bUseSlashInBarCode;
// The one list, made when the units are set up.
extern std::unique_ptr<TPrnBarCodeList> g_PrnBarCodeList;
