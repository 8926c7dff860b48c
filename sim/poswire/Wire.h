// What the two ends of the POS transport agree on, and the request and reply blocks as they travel: the versioned
// header, the packed body and the scrambling, sealed on one side and opened on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poswire {

// The client's hello, the first four bytes of a connection (little-endian like every number on the wire).
inline constexpr std::uint32_t kHelloVersioned = 0x3F85B8D2;
inline constexpr std::uint32_t kHelloOld = 0x3F85A8D2;
// The POS server's answers: it speaks only the old protocol, or the versioned one (its flags and seed follow).
inline constexpr std::uint32_t kAnswerOld = 0x4F5A0301;
inline constexpr std::uint32_t kAnswerVersioned = 0x4F5A0302;

// Flags agreed per connection: the protocol version in the low six bits (0: old), packing, and the symmetric
// scrambler (without it, the two-pass pair).
inline constexpr std::int32_t kVersionBits = 0x3F;
inline constexpr std::int32_t kPacked = 0x40;
inline constexpr std::int32_t kSymmetric = 0x80;
inline constexpr std::int32_t kClientFlags = 0xC2;
inline constexpr std::int32_t kTwoPassFlags = 0x42;
// What an old-protocol server leaves in force.
inline constexpr std::int32_t kOldFlags = 0xC0;

inline constexpr std::uint8_t kNumberedRequest = 1;
inline constexpr std::uint8_t kAcknowledge = 'O';
// A versioned reply is scrambled in pieces of this size, counted from the start of its body.
inline constexpr std::size_t kReplyPiece = 65536;
inline constexpr int kDefaultPort = 2233;

void PutLe32(std::uint8_t* p, std::uint32_t v);
std::uint32_t GetLe32(const std::uint8_t* p);

// What a connection's handshake agreed.
struct Agreement {
  std::int32_t flags = kOldFlags;
  std::uint32_t seed = 0;  // the server's seed addend; 0 in the old protocol

  bool Versioned() const { return (flags & kVersionBits) != 0; }
  bool Packed() const { return (flags & kPacked) != 0; }
  bool Symmetric() const { return (flags & kSymmetric) != 0; }
};

struct Request {
  std::string connectName;       // versioned only
  bool numbered = false;         // versioned: the header carried a request type 1 and a number
  std::int32_t number = 0;       // the client's request number, 0 for a new request
  std::string text;
};

// The client's side: the block the length word announces, header and body, scrambled.
std::vector<std::uint8_t> SealRequest(const Request& request, const Agreement& agreed, std::string_view key);
// The server's side: reads the block back. False, with the reason, for a block that is cut or does not unpack.
bool OpenRequest(std::vector<std::uint8_t> block, const Agreement& agreed, std::string_view key, Request& request,
                 std::string& problem);

// The server's side: the reply body as it travels after its length word.
std::vector<std::uint8_t> SealReply(std::string_view reply, const Agreement& agreed, std::string_view key);
// The client's side: reads the body back. False, with the reason, when it does not unpack.
bool OpenReply(std::vector<std::uint8_t> body, const Agreement& agreed, std::string_view key, std::string& reply,
               std::string& problem);

}  // namespace poswire
