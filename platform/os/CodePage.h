// Text conversions between UTF-8 and the single-byte code pages of the POS server, the ini files and the printer,
// and between UTF-8 and UTF-16 for the handheld. All go through iconv of the C library.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace os {

// Raised when iconv does not know a code page name.
class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes in the code page `codePage` ("CP1251", "CP1252", "UTF-8", ...) to UTF-8. A byte that the code page leaves
// undefined becomes U+FFFD.
std::string ToUtf8(std::string_view bytes, const std::string& codePage);
// UTF-8 to the code page `codePage`. A character that the code page cannot hold, or a byte that is not valid
// UTF-8, becomes '?'.
std::string FromUtf8(std::string_view utf8, const std::string& codePage);

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The length of the well-formed UTF-8 sequence that starts at utf8[i], or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view utf8, std::size_t i);
// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// Cuts UTF-8 text to at most maxChars characters (code points), never in the middle of one.
std::string CutUtf8(std::string_view utf8, std::size_t maxChars);

}  // namespace os
