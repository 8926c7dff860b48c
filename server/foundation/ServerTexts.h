// What the order server tells a waiter, in the restaurant's language: every sentence WBX7 sends a handheld is
// written here in English and looked up in WBX7.po beside the program, which a restaurant translates without a
// change of code.
//
// WBX7.po is a gettext catalogue in UTF-8: entries of `msgid "English text"` and `msgstr "translation"`, each string
// possibly continued on following lines that hold a string only; "#" starts a comment line; \" \\ \n \t are the
// escapes. An empty msgstr leaves the English text in use. A text may hold placeholders, a name in braces
// ("{amount}"), filled in when the text is sent. A translation is used only when it holds exactly the placeholders
// of its English text, no ";" (the handheld cuts a refusal's text at the first one), no control character and valid
// UTF-8; any other is logged and the English text is sent. The file is read once, when the server starts; without
// it every text is English.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// A value for a placeholder: `{name}` in a text becomes `value`.
struct TTextValue {
  std::string_view name;
  std::string value;
};

// The translation of the English text, or the text itself; the placeholders filled with the values (a placeholder
// without a value stays as it is).
std::string WaiterText(std::string_view english, std::initializer_list<TTextValue> values = {});

// An answer "1;ERR:" or "ERR:" + text (one blank after "ERR:" kept as it is) with its text translated.
std::string WaiterAnswer(std::string_view answer, std::initializer_list<TTextValue> values = {});

// Reads the translations of WBX7.po in the program folder (or the file at `path`), replacing those read before;
// each entry that cannot be used is logged. Returns the number of translations taken. A missing file leaves every
// text English.
std::size_t ReadWaiterTexts();
std::size_t ReadWaiterTexts(const std::string& path);
// Every text English again. For tests.
void ClearWaiterTexts();
