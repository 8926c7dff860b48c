// The waiter's texts and their translations from WBX7.po: read once at start, looked up by every session thread.
#include "server/foundation/ServerTexts.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"

namespace {

using TTranslations = std::unordered_map<std::string, std::string>;

// The lock guards only the swap and copy of the table pointer; lookups search their own copy
// without it, so reading the catalogue again never holds up a session that is formatting.
std::mutex g_textsLock;
// Replaced whole, never changed: a session holds the table it took while it formats.
std::shared_ptr<const TTranslations> g_texts;

// Copying the pointer keeps the table alive for the caller even if ReadWaiterTexts or
// ClearWaiterTexts replaces it meanwhile; null means no translations are in use.
std::shared_ptr<const TTranslations> Translations() {
  std::lock_guard lock(g_textsLock);
  return g_texts;
}

// ASCII letters, digits and underscore only; any other byte, including part of a UTF-8 letter,
// ends a placeholder name.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the placeholder "{name}" that starts at `at`, or 0.
std::size_t PlaceholderAt(std::string_view text, std::size_t at) {
  if (text[at] != '{') return 0;
  std::size_t end = at + 1;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  // Example: in "Pay {amount}!" with at 4, the loop stops at 11 on '}', giving 11 - 4 + 1 = 8, the
  // length of "{amount}"; "{}" has no name and "{amount" with no closing brace gives 0.
  return end > at + 1 && end < text.size() && text[end] == '}' ? end - at + 1 : 0;
}

// The text's placeholders, sorted, each as often as it occurs.
std::vector<std::string> Placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t length = PlaceholderAt(text, at)) {
      found.emplace_back(text.substr(at, length));
      // Skips the rest of the placeholder; the loop's ++at then lands on the byte after '}'.
      at += length - 1;
    }
  }
  // Sorting lets Unusable compare the lists with == whatever their order in the text; repeats are
  // kept, so "{n} {n}" and "{n}" do not match.
  std::sort(found.begin(), found.end());
  return found;
}

std::string Joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
  return text;
}

// Why the translation of `english` cannot be sent; empty when it can.
std::string Unusable(const std::string& english, const std::string& translation) {
  if (!os::IsValidUtf8(translation)) return "it is not UTF-8";
  if (translation.find(';') != std::string::npos) return "it holds \";\", where the handheld would cut it";
  // Bytes below 0x20 include the tab and line break that the catalogue escapes \t and \n produce.
  if (std::any_of(translation.begin(), translation.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "it holds a control character (a line break?)";
  const std::vector<std::string> wanted = Placeholders(english);
  const std::vector<std::string> given = Placeholders(translation);
  // Example: English "Table {t}: {sum}" with translation "Tisch {t}" logs "its placeholders ({t})
  // are not those of the English text ({sum} {t})".
  if (wanted != given) return "its placeholders (" + Joined(given) + ") are not those of the English text (" + Joined(wanted) + ")";
  return {};
}

// ---- reading the catalogue ----

// The string of a catalogue line: `"..."` with its escapes undone; nothing when the line holds no such string.
std::optional<std::string> QuotedString(std::string_view line) {
  // Taking the first and the last quote keeps escaped quotes between them in the text; a lone
  // quote (close == open) or anything but blanks after the last quote rejects the line.
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  if (open == std::string_view::npos || close == open) return std::nullopt;
  const std::string_view rest = line.substr(close + 1);
  if (rest.find_first_not_of(" \t\r") != std::string_view::npos) return std::nullopt;
  std::string text;
  for (std::size_t i = open + 1; i < close; ++i) {
    char c = line[i];
    // Only n and t are mapped; any other escaped character, such as a quote or backslash, is kept
    // without its backslash, and a backslash just before the closing quote stays as it is.
    if (c == '\\' && i + 1 < close) {
      c = line[++i];
      if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
    }
    text += c;
  }
  return text;
}

std::string_view Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// The word must be followed by a blank, tab or quote, so "msgid_plural" and "msgstr[0]" match
// neither keyword and go to the last branch of ParseCatalogue.
bool Keyword(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && line.size() > word.size() &&
         (line[word.size()] == ' ' || line[word.size()] == '\t' || line[word.size()] == '"');
}

struct TEntry {
  std::string id;
  std::string str;
  int line = 0;  // of its msgstr
  bool other = false;  // a context or plural form: not read
};

std::vector<TEntry> ParseCatalogue(const std::string& text, const std::string& name) {
  std::vector<TEntry> entries;
  // Points to the string that a following string-only line extends; it is cleared by blank,
  // comment, unreadable and other keyword lines, so a continuation never lands in an earlier
  // field.
  std::string* continued = nullptr;
  int number = 0;
  // Three leading bytes that match this are skipped, so the first line's keyword is still
  // recognised.
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size()) {
    // A last line without a line break ends at the text's end: find gives npos and min turns it
    // into size.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = Trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') {
      continued = nullptr;
      continue;
    }
    std::optional<std::string> value = QuotedString(line);
    if (!value) {
      SaveMessage(name + ", line " + std::to_string(number) + ": not read (no quoted text)");
      continued = nullptr;
      continue;
    }
    // A string-only line with no open field is dropped without a message.
    if (line[0] == '"') {
      if (continued) *continued += *value;
      continue;
    }
    if (Keyword(line, "msgid")) {
      entries.push_back({std::move(*value), {}, number, false});
      continued = &entries.back().id;
    } else if (Keyword(line, "msgstr") && !entries.empty()) {
      entries.back().str = std::move(*value);
      entries.back().line = number;
      continued = &entries.back().str;
    } else {
      // msgctxt, msgid_plural, msgstr[n]: forms the server has no use for.
      if (!entries.empty()) entries.back().other = true;
      continued = nullptr;
    }
  }
  return entries;
}

// The text with each placeholder that has a value replaced by it; values are not searched again.
std::string Filled(std::string_view text, std::initializer_list<TTextValue> values) {
  if (values.size() == 0) return std::string(text);
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t length = PlaceholderAt(text, at);
    const TTextValue* value = nullptr;
    if (length > 0) {
      const std::string_view name = text.substr(at + 1, length - 2);
      // With two values of the same name the last one wins.
      for (const TTextValue& v : values)
        if (v.name == name) value = &v;
    }
    // A brace that starts no known placeholder is copied byte by byte, so "{x}" without a value
    // stays as it is.
    if (value == nullptr) {
      out += text[at];
      continue;
    }
    out += value->value;
    at += length - 1;
  }
  return out;
}

}  // namespace

std::string WaiterText(std::string_view english, std::initializer_list<TTextValue> values) {
  const std::shared_ptr<const TTranslations> texts = Translations();
  if (texts) {
    const auto found = texts->find(std::string(english));
    if (found != texts->end()) return Filled(found->second, values);
  }
  return Filled(english, values);
}

std::string WaiterAnswer(std::string_view answer, std::initializer_list<TTextValue> values) {
  // Example: "1;ERR: Table busy" finds "ERR:" at 2, text becomes 6 and then 7 past the blank, so
  // "1;ERR: " is kept and "Table busy" is translated.
  const std::size_t err = answer.find("ERR:");
  if (err == std::string_view::npos) return WaiterText(answer, values);
  std::size_t text = err + 4;
  if (text < answer.size() && answer[text] == ' ') ++text;
  return std::string(answer.substr(0, text)) + WaiterText(answer.substr(text), values);
}

std::size_t ReadWaiterTexts() { return ReadWaiterTexts(os::MapPath("WBX7.po")); }

std::size_t ReadWaiterTexts(const std::string& path) {
  auto texts = std::make_shared<TTranslations>();
  std::ifstream in(path, std::ios::binary);
  if (in) {
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // When the path has no separator, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (TEntry& e : ParseCatalogue(content, name)) {
      if (e.id.empty() || e.str.empty() || e.other) continue;  // the header, an untranslated text
      const std::string why = Unusable(e.id, e.str);
      if (!why.empty()) {
        SaveMessage(name + ", line " + std::to_string(e.line) + ": the translation of \"" + e.id +
                    "\" is not used, " + why + "; the English text is sent");
        continue;
      }
      // A msgid that appears twice keeps the later usable translation.
      texts->insert_or_assign(std::move(e.id), std::move(e.str));
    }
    SaveMessage(name + ": " + std::to_string(texts->size()) + " translated texts for the handhelds");
  }
  const std::size_t count = texts->size();
  std::lock_guard lock(g_textsLock);
  // An empty table is stored as null so WaiterText skips the lookup; the previous table is dropped
  // even when the file is missing.
  g_texts = count > 0 ? std::move(texts) : nullptr;
  return count;
}

void ClearWaiterTexts() {
  std::lock_guard lock(g_textsLock);
  g_texts = nullptr;
}
