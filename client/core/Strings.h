// The handheld's user-interface texts: message indexes looked up in the string table of the chosen language slot.
#pragma once

#include <string>
#include <string_view>

// Number of message indexes (0 to 148).
inline constexpr int kStringCount = 149;
// Texts of the program's own messages beyond the table the server's releases share.
inline constexpr int kTextUnsentOrders = 144;     // "Some orders have not been sent to the server yet. Send them now?"
inline constexpr int kTextBadPort = 145;          // "The port must be a number from 1 to 65535."
inline constexpr int kTextSeparatorRefusal = 146; // "A table name or seat label may not hold ";" or "|"."
inline constexpr int kTextTablesWriteError = 147; // "Tables file write error."
inline constexpr int kTextNumberTooLarge = 148;   // "The number is too large."
// Length of one text buffer of GetString in wide characters, terminating zero included.
inline constexpr int kStringBufferLength = 256;

// The text of message `index` in the current language slot, at most 255 characters. The text lives in one of four
// buffers used in turn: it stays valid until four further calls, so callers that keep it copy it. An index without a
// text in the slot (or outside 0 to 148, or a slot outside 0 to 14) gives an empty text. Calls from several threads
// take distinct buffers, but a text is still overwritten four calls later, whichever thread makes them.
const char16_t* GetString(int index);

// The language slot (`LANG Use` of the settings, 0 to 14): start-up sets it after reading the settings; the texts
// and the code-page conversions read it whenever they run. 0 until set.
void SetLanguageSlot(int slot);
int GetLanguageSlot();

// The device's language as a lower-case code ("uk", "pl", "en"): where a language slot holds texts of two
// languages (slot 9: Polish, and Ukrainian), the device's language picks one, the slot's first language otherwise.
// Taken from the environment's locale (LC_ALL, LC_MESSAGES, LANG) unless set here; an empty code goes back to it.
void SetDeviceLanguage(std::string_view code);
std::string GetDeviceLanguage();
