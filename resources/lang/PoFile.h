// A reader of gettext .po files, the form in which the handheld's texts are kept for translators' tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lang {

// One message of a .po file: its context, source text and translation, as UTF-8 with the escapes resolved.
struct PoEntry {
  std::string context;      // msgctxt; empty when the entry has none
  bool hasContext = false;  // msgctxt present (an empty context is still a context)
  std::string id;           // msgid
  std::string text;         // msgstr
  bool fuzzy = false;       // "#, fuzzy": a translation not yet checked, which gettext never uses
  bool cFormat = false;     // "#, c-format"
  int line = 0;             // line of the entry's first keyword
};

// A .po file: its header fields of interest and its messages (the header entry itself not among them).
struct PoCatalog {
  std::string language;  // "Language:" of the header, e.g. "pl"
  std::vector<PoEntry> entries;
};

// Reads the text of a .po file. Answers false with "line N: reason" in *error when the text is not well formed: an
// unknown keyword, a string without its closing quote, an unknown escape, a msgid or msgstr missing, plural forms
// (the handheld's texts have none), a charset other than UTF-8, text that is not UTF-8, or a msgid used twice in one
// context. Obsolete entries ("#~") are skipped.
bool ParsePo(std::string_view text, PoCatalog* out, std::string* error);

// Reads a .po file from disk; errors begin with the file name.
bool ReadPoFile(const std::string& path, PoCatalog* out, std::string* error);

}  // namespace lang
