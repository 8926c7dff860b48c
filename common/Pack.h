// The LZW coder of the POS transport, the hall pictures and the packet channel: 9- to 12-bit codes, LSB first.
#pragma once

#include <cstdint>
#include <memory>

#include "common/Stream.h"

inline constexpr int32_t PACK_OK = 0;
inline constexpr int32_t PACK_WRITE_ERROR = 1;   // Dest took fewer bytes than offered
inline constexpr int32_t PACK_FORMAT_ERROR = 2;  // UnPack only: input cut short, or a code the dictionary cannot hold

// The working memory of Pack and UnPack (dictionaries and buffers, some hundreds of kilobytes), made on first use
// and kept for the next call. A caller that packs often keeps one (per connection or per thread) so that a small
// request does not cost the allocation, and the system's page clearing, of all of it. One call at a time.
class TLzwWorkspace {
 public:
  TLzwWorkspace();
  ~TLzwWorkspace();
  TLzwWorkspace(const TLzwWorkspace&) = delete;
  TLzwWorkspace& operator=(const TLzwWorkspace&) = delete;

  struct TCoderMemory;
  struct TDecoderMemory;
  TCoderMemory& Coder();
  TDecoderMemory& Decoder();

 private:
  std::unique_ptr<TCoderMemory> coder_;
  std::unique_ptr<TDecoderMemory> decoder_;
};

// Reads Sour from its position to its end and writes the packed form to Dest at its position.
// An empty Sour writes nothing at all.
int32_t Pack(Stream& Sour, Stream& Dest);
int32_t Pack(Stream& Sour, Stream& Dest, TLzwWorkspace& Work);

// Reads codes from Sour until the end code and writes the bytes to Dest. What was decoded before a format error
// is written. Sour is left just after the last byte that held a code bit when it can seek; an empty Sour gives 0.
int32_t UnPack(Stream& Sour, Stream& Dest);
int32_t UnPack(Stream& Sour, Stream& Dest, TLzwWorkspace& Work);
