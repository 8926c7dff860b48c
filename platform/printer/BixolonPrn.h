// The entry points of the portable printer library, as the handheld binds them by name after loading
// libBixolonPrn.so from its device folder. Texts are wide (UTF-16); an answer buffer holds PRINTER_ANSWER_SIZE bytes,
// into which the library writes a short zero-terminated text saying what it did.
#pragma once

#include <cstddef>

inline constexpr const char* PRINTER_LIBRARY_FILE = "libBixolonPrn.so";
inline constexpr std::size_t PRINTER_ANSWER_SIZE = 512;

inline constexpr const char* PRINTER_OPEN_READER = "OpenReader";
inline constexpr const char* PRINTER_OPEN_PRINTER = "OpenPrinter";
inline constexpr const char* PRINTER_CLOSE_PRINTER = "ClosePrinter";
inline constexpr const char* PRINTER_READ_TRACKS = "ReadTracks";
inline constexpr const char* PRINTER_CANCEL_READ_TRACKS = "CancelReadTracks";
inline constexpr const char* PRINTER_PRINT_TEXT = "PrintText";
inline constexpr const char* PRINTER_SET_CHAR_SETT = "SetCharSett";

// The card reader of the printer; this library has none and answers -1.
using TOpenReader = int (*)(const char16_t* Port, char* Answer);
// Opens the printer on a port named "COMn:"; 0 when it is open, anything else when not.
using TOpenPrinter = int (*)(const char16_t* Port, char* Answer);
using TClosePrinter = void (*)();
using TReadTracks = int (*)(char* Answer);
using TCancelReadTracks = void (*)();
// Prints Text: one character per byte of the printer's character set (a character above 255 prints as '?').
// Mode is the handheld's constant 28. 0 when printed.
using TPrintText = int (*)(int Mode, const char16_t* Text, char* Answer);
// Selects the printer's character set (its code table number).
using TSetCharSett = void (*)(int CharSet);

extern "C" {
int OpenReader(const char16_t* Port, char* Answer);
int OpenPrinter(const char16_t* Port, char* Answer);
void ClosePrinter();
int ReadTracks(char* Answer);
void CancelReadTracks();
int PrintText(int Mode, const char16_t* Text, char* Answer);
void SetCharSett(int CharSet);
}
