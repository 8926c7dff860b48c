// Names between UTF-8 and the single-byte code page of the kitchen displays, converted with iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A text in the code page together with where each of its characters ends, so it can be cut between characters.
struct TEncodedText {
  std::string Bytes;
  std::vector<std::size_t> CharEnds;

  // The length in bytes of the longest leading part of at most maxBytes that ends between two characters.
  std::size_t FitLength(std::size_t maxBytes) const;
  std::string Prefix(std::size_t maxBytes) const { return Bytes.substr(0, FitLength(maxBytes)); }
};

// UTF-8 to the code page. A character the code page lacks, and a byte that is not UTF-8, become "?".
class TCodePageEncoder {
 public:
  // Throws std::runtime_error when iconv does not know the code page.
  explicit TCodePageEncoder(const std::string& codePage);
  ~TCodePageEncoder();
  TCodePageEncoder(const TCodePageEncoder&) = delete;
  TCodePageEncoder& operator=(const TCodePageEncoder&) = delete;

  TEncodedText Encode(std::string_view utf8) const;

 private:
  void* m_cd;
};

// The code page to UTF-8; a byte the code page does not define becomes "?".
class TCodePageDecoder {
 public:
  explicit TCodePageDecoder(const std::string& codePage);
  ~TCodePageDecoder();
  TCodePageDecoder(const TCodePageDecoder&) = delete;
  TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

  std::string Decode(std::string_view bytes) const;

 private:
  void* m_cd;
};
