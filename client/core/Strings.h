// The handheld's user-interface texts: message indexes looked up in the string table of the chosen language slot.
#pragma once

#include <string>
#include <string_view>

// Number of message indexes (0 to 172).
inline constexpr int kStringCount = 173;
// Texts of the program's own messages beyond the table the server's releases share.
inline constexpr int kTextUnsentOrders = 144;     // "Some orders have not been sent to the server yet. Send them now?"
inline constexpr int kTextBadPort = 145;          // "The port must be a number from 1 to 65535."
inline constexpr int kTextSeparatorRefusal = 146; // "A table name or seat label may not hold ";" or "|"."
inline constexpr int kTextTablesWriteError = 147; // "Tables file write error."
inline constexpr int kTextNumberTooLarge = 148;   // "The number is too large."
inline constexpr int kTextQuantityStep = 149;     // "The quantity of %s must be a multiple of %s."
// The message box's buttons, the settings dialog's title and port caption.
inline constexpr int kTextOk = 150;
inline constexpr int kTextCancel = 151;
inline constexpr int kTextYes = 152;
inline constexpr int kTextNo = 153;
inline constexpr int kTextSettings = 154;
inline constexpr int kTextPort = 155;
// Why print.xml is not used: the port it names (or none), then what prints the bills instead.
inline constexpr int kTextPrintFileBadPort = 156;  // "print.xml names the printer port "%s", not IRDA or BT: ..."
inline constexpr int kTextPrintFileNoPort = 157;   // "print.xml names no printer port: the file is not used."
inline constexpr int kTextBillsOnSerial = 158;     // "Bills print on the serial printer of the settings."
inline constexpr int kTextBillsNotPrinted = 159;   // "Bills are not printed."
inline constexpr int kTextGroupFull = 160;         // "No more modifiers can be chosen in this group."
// The registration's progress lines and its refusal of another protocol.
inline constexpr int kTextRegistration = 161;
inline constexpr int kTextRegistrationOk = 162;
inline constexpr int kTextDataProtocol = 163;      // "Data protocol %i required"
// "The answer to a save of table %s was lost. These lines are on the server and were taken as saved: %s. Please
// check the bill."
inline constexpr int kTextTakenAsSaved = 164;
inline constexpr int kTextBadAddress = 165;        // "The address must be four numbers from 0 to 255 separated by ..."
// "Table %s already has an order. Open it?\nYes: open it. No: make a further order on this table."
inline constexpr int kTextTableHasOrder = 166;
// A waiter's file of unsent work that could not be read: its name, the name it is kept under, and the tables it
// held (or that its earlier copy brought back).
inline constexpr int kTextUnsentUnreadable = 167;        // "Your unsent work (%s) could not be read. It is kept as ..."
inline constexpr int kTextUnsentUnreadableTables = 168;  // "... Its tables: %s. Please check these orders."
inline constexpr int kTextUnsentEarlierTaken = 169;      // "... Its earlier copy was taken: tables %s. ..."
// A payment sent whose answer never came: "The server did not answer the payment; it may have been taken. Check the
// sum due before paying again."
inline constexpr int kTextPaymentUnknown = 170;
// An order's price list that did not arrive whole: "The order's prices did not arrive whole, so no dish can be added.
// Close the order and open it again."
inline constexpr int kTextPricesCut = 171;
// The server's refusal (NOCOM) of a connection while the handheld's address holds as many as it may: "The order
// server is busy with other connections from this address. Please try again in a moment."
inline constexpr int kTextServerRefused = 172;
// Length of one text buffer of GetString in wide characters, terminating zero included.
inline constexpr int kStringBufferLength = 256;

// The text of message `index` in the current language slot, at most 255 characters. The text lives in one of four
// buffers used in turn: it stays valid until four further calls, so callers that keep it copy it. An index without a
// text in the slot (or outside 0 to 172, or a slot outside 0 to 14) gives an empty text. Calls from several threads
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
