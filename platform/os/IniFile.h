// Reads ini files by the rules of the Windows profile reader the system's ini files were written for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace os {

// Rules: section and key names compare without regard to case; the first section of a name and the first key of
// a name within it win (later duplicates are ignored); names and values are trimmed of blanks; one pair of matching
// surrounding quotes (" or ') is stripped from a value; lines starting with ';' are comments. Integers are decimal
// or hexadecimal after "$" or "0x" (with an optional sign); anything else, or a decimal number beyond 32 bits, gives
// the default. A Boolean is an integer, 0 false and any other number true.
//
// The file's bytes are taken to be in `codePage` (CP1251 unless told otherwise) and values come back as UTF-8; a
// file that starts with a UTF-8 or UTF-16 byte-order mark is read as that instead. A missing or unreadable file
// reads as empty: every read gives its default.
class IniFile {
 public:
  explicit IniFile(const std::string& path, std::string codePage = "CP1251");

  bool Exists() const { return exists_; }
  const std::string& Path() const { return path_; }

  // Changes the code page that values are converted from (e.g. after reading it from the file itself).
  void SetCodePage(std::string codePage) { codePage_ = std::move(codePage); }
  const std::string& CodePage() const { return codePage_; }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // The integer rule on its own: the value of `text`, or `def` when it is not a whole number.
  static int32_t StrToIntDef(std::string_view text, int32_t def);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;  // key, raw value (file bytes, already unquoted)
  };
  const Section* FindSection(std::string_view section) const;
  const std::string* FindRaw(std::string_view section, std::string_view key) const;
  void Parse(const std::string& text);

  std::string path_;
  std::string codePage_;
  bool exists_ = false;
  bool utf8_ = false;  // the file had a byte-order mark: values are UTF-8 already
  std::vector<Section> sections_;
};

}  // namespace os
