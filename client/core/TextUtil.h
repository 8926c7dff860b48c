// The handheld's small text services: UTF-8 to and from UTF-16 by the handheld's own rules, the single-byte code
// page of the chosen language, the line readers of the server's answers, and a few number and time helpers.
//
// The code page follows the language slot (`LANG Use`, 0 to 14) that SetLanguageSlot (Strings.h) sets once the
// settings are read; every conversion reads the slot when it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/Clock.h"

// ---- single-byte code page of the language ----
// A slot outside 0 to 14 turns every byte (and every character above 127) into "?".

// The wide character for one byte of the slot's code page.
char16_t DeviceToWide(unsigned char byte);
// The byte for one wide character in the slot's code page; characters below 128 always give themselves.
unsigned char WideToDevice(char16_t ch);
// Zero-terminated text converted character by character into a destination of `size` characters (bytes): when the
// destination fills, its last place gets the terminating zero and the rest is dropped. A null source or a size
// below 1 converts nothing (a null source leaves the destination alone).
void DeviceToWideString(const char* bytes, char16_t* dest, int size);
void WideToDeviceString(const char16_t* text, char* dest, int size);

// ---- UTF-8 ----

// Decodes `count` bytes of UTF-8 into `dest` of `size` characters. With a null `dest` it only counts: the number of
// characters plus one (1 for an empty source), or 0 for a malformed source. Otherwise: the number of characters
// plus one after terminating the text, `size` when the destination filled (its last place zeroed), or 0 for a
// malformed or cut sequence (what was decoded before stays, unterminated). 0 for a null source. A lead byte with
// its 0x20 bit set begins three bytes, any other lead byte two; characters are cut to 16 bits.
int Utf8ToWide(char16_t* dest, int size, const char* bytes, int count);
// Encodes `count` characters into `dest` of `size` bytes, one to three bytes each. Returns the number of bytes
// written (the text is terminated behind them); when a character no longer fits after the destination filled, the
// last place is zeroed and size - 1 is returned. 0 when either pointer is null.
int WideToUtf8(char* dest, int size, const char16_t* text, int count);

// The same conversions for whole strings (a malformed source gives an empty text).
std::u16string Utf8ToWideString(std::string_view bytes);
std::string WideToUtf8String(std::u16string_view text);

// ---- fixed wide fields ----

// Length of a zero-terminated wide text.
int WideLength(const char16_t* text);
// Copies `text` into a field of `size` characters, cut so that the last place stays zero.
void CopyWide(char16_t* dest, int size, std::u16string_view text);
// Copies a zero-terminated 8-bit text into a field of `size` bytes, cut likewise.
void CopyNarrow(char* dest, int size, std::string_view text);
// A zero-terminated wide field as a view (up to its zero or its size).
std::u16string_view WideView(const char16_t* field, int size);
template <int N>
std::u16string_view WideView(const char16_t (&field)[N]) {
  return WideView(field, N);
}

// ---- server answers ----

// Line n (from 1) of an answer whose lines end with a line feed and which ends at a carriage return or at its end,
// cut to 40, 256 or 2048 characters into `dest` (which holds one byte more). The destination is emptied first; the
// result is `dest`, or null when the text is null, ends before line n, or line n is not ended by a line feed.
char* GetLine40(const char* text, int n, char* dest);
char* GetLine256(const char* text, int n, char* dest);
char* GetLine2048(const char* text, int n, char* dest);
// The number on the line after the first "NUML" line among lines 1 to 99; 0 when the answer ends first, is null or
// the number's line is missing; -1 when none of the 99 lines is "NUML".
int GetNumlCount(const char* answer);
// 0 for a null text, else the decimal value (as atoi reads it).
int SafeAtoi(const char* text);
// Replaces `text` by the decimal text of `value`; returns 1 (0 when bufferLength cannot hold it with its zero).
int IntToWString(int value, int bufferLength, std::u16string& text);
// Whole seconds from `first` to `second` (negative when the second is earlier), both local calendar times.
int64_t SecondsBetween(const os::DateTime& first, const os::DateTime& second);
