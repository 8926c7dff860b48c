// Names for the kitchen displays: UTF-8 text in the displays' single-byte code page, converted one character at a
// time so that it can be cut between characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TEncodedText {
  std::string Bytes;
  std::vector<std::size_t> CharEnds;  // where each character ends in Bytes

  // The length in bytes of the longest leading part of at most maxBytes that ends between two characters.
  std::size_t FitLength(std::size_t maxBytes) const;
  std::string Prefix(std::size_t maxBytes) const { return Bytes.substr(0, FitLength(maxBytes)); }
};

// A character the code page lacks, and a byte that is not UTF-8, become "?". Throws os::CodePageError when iconv
// does not know the code page.
TEncodedText EncodeDisplayText(std::string_view utf8, const std::string& codePage);
