// What both ends of the POS transport agree on: hello and answer values, flag bits, piece sizes, and the
// little-endian numbers of the wire.
#pragma once

#include <cstddef>
#include <cstdint>

// Hellos the client sends first, as little-endian 32-bit numbers.
inline constexpr uint32_t HelloVersioned = 0x3F85B8D2;
inline constexpr uint32_t HelloOld = 0x3F85A8D2;

// The POS server's two answers to a hello: it speaks only the old protocol, or it speaks the versioned one (then
// its chosen flags and its BaseRandseed follow). The values are ours; the simulator and the transport share them.
inline constexpr uint32_t HandshakeAnswerOld = 0x4F5A0301;
inline constexpr uint32_t HandshakeAnswerVersioned = 0x4F5A0302;

// Flags agreed per connection: bits 0-5 the protocol version (0 = old), bit 6 packing, bit 7 the symmetric scrambler
// (clear: the two-pass pair, Encode2 for requests and Decode2 for replies).
inline constexpr int32_t FlagVersionMask = 0x3F;
inline constexpr int32_t FlagPack = 0x40;
inline constexpr int32_t FlagSymmetric = 0x80;
inline constexpr int32_t DefaultFlags = 0xC2;
// What an old-protocol answer leaves in force: old protocol, packed, symmetric scrambler.
inline constexpr int32_t OldProtocolFlags = 0xC0;

// The request type of every request the order server sends (a request number follows it in the header).
inline constexpr uint8_t RequestTypeNumbered = 1;
// The acknowledgement a versioned client sends after a whole reply.
inline constexpr uint8_t OkRes = 'O';

// Replies travel, and are scrambled, in pieces of this size counted from the start of the body.
inline constexpr size_t ReceivePieceSize = 65536;
inline constexpr int DefaultPosPort = 2233;
// Reply length from which the transport buffers a reply in a temporary file instead of memory.
inline constexpr int64_t UseTempFileLimit = 1000000;
// Seconds the client waits for the answer to its hello.
inline constexpr int ReceiveHandshakeTimeout = 10;

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
