// The .po reader: keywords, quoted strings over several lines, C escapes, flags and the header's language.
#include "resources/lang/PoFile.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/os/CodePage.h"

namespace lang {
namespace {

// The parse state of one file: the lines, the entry being read and the first error.
class PoParser {
 public:
  // Only a view of text is kept, so the text must outlive the parser. out receives the kept
  // entries and the header's language.
  PoParser(std::string_view text, PoCatalog* out) : text_(text), out_(out) {}

  // Lines are parsed until the first failure. A final FinishEntry stores an entry that is not
  // followed by a blank line. A file with no header declaring UTF-8, including empty text, fails.
  bool Run(std::string* error) {
    std::string_view line;
    while (NextLine(&line)) {
      if (!ParseLine(line)) break;
    }
    if (error_.empty()) FinishEntry();
    if (error_.empty() && !headerCharsetOk_) Fail(1, "the header does not declare charset=UTF-8");
    if (!error_.empty()) {
      if (error) *error = error_;
      return false;
    }
    return true;
  }

 private:
  enum class Field { None, Context, Id, Text };

  // The text is split on '\n' and a trailing '\r' is dropped, so CRLF files parse the same. For
  // "a\n", the first call yields "a" and leaves pos_ at the end, so no empty extra line follows.
  // lineNo_ counts from 1.
  bool NextLine(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end + 1;
    ++lineNo_;
    return true;
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  // Only the first error is kept, so later cascading failures do not overwrite it. Returning false
  // lets callers write "return Fail(...)".
  bool Fail(int line, const std::string& reason) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + reason;
    return false;
  }

  bool ParseLine(std::string_view raw) {
    std::string_view line = Trim(raw);
    // A blank line ends the current entry.
    if (line.empty()) return FinishEntry();
    if (line[0] == '#') return ParseComment(line);
    if (line[0] == '"') {
      // field_ is None before any keyword and after FinishEntry, so a continuation string has
      // nothing to extend there.
      if (field_ == Field::None) return Fail(lineNo_, "a string outside msgctxt, msgid or msgstr");
      return ReadString(line, Target());
    }
    size_t space = line.find_first_of(" \t");
    std::string_view keyword = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    if (keyword == "msgid_plural" || keyword.substr(0, 7) == "msgstr[") {
      return Fail(lineNo_, "plural forms are not used by these texts");
    }
    if (keyword == "msgctxt") {
      // A msgctxt after a msgstr means a new entry began without a blank line, so the previous one
      // is stored first. For example, "msgid "a"", then "msgstr "b"", then "msgctxt "c"" yields
      // two entries.
      if (entryStarted_ && sawText_ && !FinishEntry()) return false;
      if (entry_.hasContext) return Fail(lineNo_, "a second msgctxt in one entry");
      if (sawId_) return Fail(lineNo_, "msgctxt after msgid");
      StartEntry();
      entry_.hasContext = true;
      field_ = Field::Context;
    } else if (keyword == "msgid") {
      if (entryStarted_ && sawText_ && !FinishEntry()) return false;
      if (sawId_) return Fail(lineNo_, "a second msgid in one entry");
      StartEntry();
      sawId_ = true;
      field_ = Field::Id;
    } else if (keyword == "msgstr") {
      if (!sawId_) return Fail(lineNo_, "msgstr without msgid");
      if (sawText_) return Fail(lineNo_, "a second msgstr in one entry");
      sawText_ = true;
      field_ = Field::Text;
    } else {
      return Fail(lineNo_, "unknown keyword \"" + std::string(keyword) + "\"");
    }
    // Each keyword must be followed by a quoted string on the same line, which may be empty, as in
    // msgid "".
    if (rest.empty() || rest[0] != '"') return Fail(lineNo_, "a quoted string must follow " + std::string(keyword));
    return ReadString(rest, Target());
  }

  bool ParseComment(std::string_view line) {
    if (line.size() >= 2 && line[1] == '~') return true;  // obsolete entry
    if (line.size() >= 2 && line[1] == ',') {
      // A flags line after a completed msgstr closes that entry, so the flags go to the next
      // entry. Flags other than fuzzy and c-format are ignored, and comments other than "#~" and
      // "#," are skipped.
      if (entryStarted_ && sawText_ && !FinishEntry()) return false;
      std::string flags(line.substr(2));
      std::stringstream list(flags);
      std::string flag;
      while (std::getline(list, flag, ',')) {
        std::string_view f = Trim(flag);
        if (f == "fuzzy") pendingFuzzy_ = true;
        if (f == "c-format") pendingCFormat_ = true;
      }
    }
    return true;
  }

  void StartEntry() {
    if (entryStarted_) return;
    entryStarted_ = true;
    entry_.line = lineNo_;
  }

  std::string* Target() {
    switch (field_) {
      case Field::Context:
        return &entry_.context;
      case Field::Id:
        return &entry_.id;
      case Field::Text:
        return &entry_.text;
      case Field::None:
        break;
    }
    return nullptr;
  }

  // The character a one-letter escape stands for, 0 when the letter begins no such escape.
  static char SimpleEscape(char letter) {
    static constexpr char kEscapes[][2] = {{'n', '\n'}, {'t', '\t'},  {'r', '\r'}, {'a', '\a'},
                                           {'b', '\b'}, {'f', '\f'},  {'v', '\v'}, {'\\', '\\'},
                                           {'"', '"'},  {'\'', '\''}, {'?', '?'}};
    for (const auto& escape : kEscapes) {
      if (escape[0] == letter) return escape[1];
    }
    return 0;
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // One quoted string (the whole rest of the line) appended to *to with its escapes resolved.
  bool ReadString(std::string_view s, std::string* to) {
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] != '\\') {
        to->push_back(s[i]);
        continue;
      }
      if (++i >= s.size()) break;
      char c = s[i];
      if (char value = SimpleEscape(c)) {
        to->push_back(value);
      } else if (c == 'x') {
        int value = 0, digits = 0;
        // Up to three hex digits are read: "\x41" gives 0x41, while "\x100" gives 256, which is
        // more than one byte and fails.
        for (; i + 1 < s.size() && HexValue(s[i + 1]) >= 0 && digits < 3; ++digits) {
          value = value * 16 + HexValue(s[++i]);
        }
        if (digits == 0 || value > 0xFF) return Fail(lineNo_, "a \\x escape needs one byte in hexadecimal");
        to->push_back(static_cast<char>(value));
      } else if (c >= '0' && c <= '7') {
        int value = c - '0';
        // Up to three octal digits: "\101" gives 65, "\0" stores a NUL byte, and "\777" gives 511
        // and fails.
        for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++n) {
          value = value * 8 + (s[++i] - '0');
        }
        if (value > 0xFF) return Fail(lineNo_, "an octal escape beyond one byte");
        to->push_back(static_cast<char>(value));
      } else {
        return Fail(lineNo_, std::string("unknown escape \\") + c);
      }
    }
    if (i >= s.size()) return Fail(lineNo_, "a string without its closing quote");
    // Only spaces and tabs may follow the closing quote.
    if (!Trim(s.substr(i + 1)).empty()) return Fail(lineNo_, "text after the closing quote");
    return true;
  }

  bool FinishEntry() {
    if (!entryStarted_) return true;  // flags read so far belong to the entry still to come
    if (!sawId_) return Fail(entry_.line, "an entry without msgid");
    if (!sawText_) return Fail(entry_.line, "an entry without msgstr");
    // The pending flags are attached here and then cleared together with the entry state. field_
    // returns to None so that a stray string after this point is rejected.
    entry_.fuzzy = pendingFuzzy_;
    entry_.cFormat = pendingCFormat_;
    bool ok = Keep();
    entry_ = PoEntry();
    entryStarted_ = sawId_ = sawText_ = pendingFuzzy_ = pendingCFormat_ = false;
    field_ = Field::None;
    return ok;
  }

  bool Keep() {
    if (!os::IsValidUtf8(entry_.context) || !os::IsValidUtf8(entry_.id) || !os::IsValidUtf8(entry_.text)) {
      return Fail(entry_.line, "text that is not UTF-8");
    }
    // An entry with no context and an empty msgid is the header. It is parsed by ReadHeader, and
    // it is neither stored nor added to keys_.
    if (!entry_.hasContext && entry_.id.empty()) return ReadHeader();
    // Context and id are joined with '\x04', so the same msgid under different contexts gives
    // distinct keys.
    std::string key = (entry_.hasContext ? entry_.context + '\x04' : std::string()) + entry_.id;
    if (!keys_.insert(key).second) {
      std::string where = entry_.hasContext ? " in context \"" + entry_.context + "\"" : std::string();
      return Fail(entry_.line, "msgid \"" + entry_.id + "\"" + where + " is used twice");
    }
    out_->entries.push_back(entry_);
    return true;
  }

  bool ReadHeader() {
    std::stringstream fields(entry_.text);
    std::string field;
    // The header's msgstr holds "Name: value" lines split on its newlines, and lines without a
    // colon are skipped.
    while (std::getline(fields, field)) {
      size_t colon = field.find(':');
      if (colon == std::string::npos) continue;
      std::string name = field.substr(0, colon);
      std::string value(Trim(std::string_view(field).substr(colon + 1)));
      if (name == "Language") out_->language = value;
      if (name == "Content-Type") {
        size_t charset = value.find("charset=");
        std::string cs = charset == std::string::npos ? std::string() : value.substr(charset + 8);
        // The charset is ASCII-uppercased, so "text/plain; charset=utf-8" yields "UTF-8" and
        // passes.
        for (char& c : cs) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (cs != "UTF-8") return Fail(entry_.line, "charset \"" + cs + "\"; the texts are kept in UTF-8");
        headerCharsetOk_ = true;
      }
    }
    return true;
  }

  std::string_view text_;
  PoCatalog* out_;
  // Byte offset of the next unread line in text_.
  size_t pos_ = 0;
  // Number of the last line read, used in error messages.
  int lineNo_ = 0;
  std::string error_;

  PoEntry entry_;
  Field field_ = Field::None;
  bool entryStarted_ = false;
  bool sawId_ = false;
  bool sawText_ = false;
  // Flags from "#," lines, held until the next entry is finished.
  bool pendingFuzzy_ = false;
  bool pendingCFormat_ = false;
  bool headerCharsetOk_ = false;
  // Keys of the entries stored so far, used to detect duplicates.
  std::set<std::string> keys_;
};

}  // namespace

// out is reset first, so nothing from an earlier parse remains. On failure it keeps any entries
// stored before the error.
bool ParsePo(std::string_view text, PoCatalog* out, std::string* error) {
  *out = PoCatalog();
  return PoParser(text, out).Run(error);
}

bool ReadPoFile(const std::string& path, PoCatalog* out, std::string* error) {
  // Binary mode keeps any '\r' for NextLine to strip. The whole file is read into memory and
  // parsed in one pass, and errors are prefixed with the path.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string reason;
  if (ParsePo(bytes.str(), out, &reason)) return true;
  if (error) *error = path + ": " + reason;
  return false;
}

}  // namespace lang
