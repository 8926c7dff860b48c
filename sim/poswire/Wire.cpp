// Sealing and opening the transport's blocks, the same rules read from both ends.
#include "sim/poswire/Wire.h"

#include <algorithm>

#include "sim/poswire/Lzw.h"
#include "sim/poswire/Scramble.h"

namespace poswire {

namespace {

// Copies from `from` to the end; a `from` equal to the size gives an empty string.
std::string TextOf(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
}

// Any status other than Ok gives the same problem text, and `text` is left unchanged.
bool Unpacked(std::span<const std::uint8_t> packed, std::string& text, std::string& problem) {
  std::vector<std::uint8_t> plain;
  if (LzwUnpack(packed, plain) != LzwStatus::Ok) {
    problem = "the packed body does not unpack";
    return false;
  }
  text.assign(plain.begin(), plain.end());
  return true;
}

// A versioned reply is scrambled piece by piece, each piece as a buffer of its own.
template <typename Scramble>
void EachPiece(std::vector<std::uint8_t>& body, Scramble scramble) {
  // A 150000-byte body becomes pieces of 65536, 65536 and 18928 bytes. Each piece starts over with
  // the same key and seed.
  for (std::size_t at = 0; at < body.size(); at += kReplyPiece)
    scramble(body.data() + at, std::min(kReplyPiece, body.size() - at));
}

}  // namespace

// Least significant byte first: 0x12345678 is written as 78 56 34 12.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// The versioned header is a name length byte, the name, type byte 1, then the number as four
// little-endian bytes. Name "ab" with number 0 gives the 8 bytes 02 'a' 'b' 01 00 00 00 00. The
// body follows, packed or raw, and the whole block is scrambled, header included.
std::vector<std::uint8_t> SealRequest(const Request& request, const Agreement& agreed, std::string_view key) {
  std::vector<std::uint8_t> block;
  if (agreed.Versioned()) {
    // The name is cut at 255 bytes so its length fits the single length byte.
    const std::size_t nameLength = std::min<std::size_t>(request.connectName.size(), 255);
    // The header and the body grow one buffer: one allocation for a body that packing does not enlarge.
    block.reserve(1 + nameLength + 1 + 4 + request.text.size());
    block.push_back(static_cast<std::uint8_t>(nameLength));
    block.insert(block.end(), request.connectName.begin(), request.connectName.begin() + nameLength);
    block.push_back(kNumberedRequest);
    std::uint8_t number[4];
    PutLe32(number, static_cast<std::uint32_t>(request.number));
    block.insert(block.end(), number, number + 4);
  }
  if (agreed.Packed()) {
    const std::vector<std::uint8_t> body = LzwPack(request.text);
    block.insert(block.end(), body.begin(), body.end());
  } else {
    block.insert(block.end(), request.text.begin(), request.text.end());
  }
  // The old protocol is always symmetric; a versioned one picks its scrambler by the agreed flag.
  if (!agreed.Versioned() || agreed.Symmetric()) {
    ScrambleSymmetric(block.data(), block.size(), key, agreed.seed);
  } else {
    ScrambleTwoPass(block.data(), block.size(), key, agreed.seed);
  }
  return block;
}

// The block arrives by value and is unscrambled in place. The symmetric scrambler is its own
// inverse, so the same call both seals and opens.
bool OpenRequest(std::vector<std::uint8_t> block, const Agreement& agreed, std::string_view key, Request& request,
                 std::string& problem) {
  if (!agreed.Versioned() || agreed.Symmetric()) {
    ScrambleSymmetric(block.data(), block.size(), key, agreed.seed);
  } else {
    UnscrambleTwoPass(block.data(), block.size(), key, agreed.seed);
  }
  std::size_t at = 0;
  request = Request{};
  if (agreed.Versioned()) {
    // The header needs the length byte, the name and the type byte: block[0] = 3 needs at least 5
    // bytes.
    if (block.empty() || block.size() < 2u + block[0]) {
      problem = "the request header is cut";
      return false;
    }
    request.connectName.assign(block.begin() + 1, block.begin() + 1 + block[0]);
    at = 1u + block[0];
    // Only type byte 1 carries a number. Any other type byte is stepped over, and `numbered` stays
    // false.
    if (block[at++] == kNumberedRequest) {
      if (block.size() < at + 4) {
        problem = "the request number is cut";
        return false;
      }
      request.numbered = true;
      request.number = static_cast<std::int32_t>(GetLe32(block.data() + at));
      at += 4;
    }
  }
  if (!agreed.Packed()) {
    request.text = TextOf(block, at);
    return true;
  }
  return Unpacked(std::span(block).subspan(at), request.text, problem);
}

// The old protocol scrambles the whole body with seed 0 whatever agreed.seed holds; the versioned
// one scrambles piece by piece with the agreed seed.
std::vector<std::uint8_t> SealReply(std::string_view reply, const Agreement& agreed, std::string_view key) {
  std::vector<std::uint8_t> body = agreed.Packed() ? LzwPack(reply) : std::vector<std::uint8_t>(reply.begin(), reply.end());
  if (!agreed.Versioned()) {
    ScrambleSymmetric(body.data(), body.size(), key, 0);
    return body;
  }
  EachPiece(body, [&](std::uint8_t* piece, std::size_t n) {
    if (agreed.Symmetric()) {
      ScrambleSymmetric(piece, n, key, agreed.seed);
    } else {
      ScrambleTwoPass(piece, n, key, agreed.seed);
    }
  });
  return body;
}

// This reverses SealReply: it unscrambles first, then unpacks.
bool OpenReply(std::vector<std::uint8_t> body, const Agreement& agreed, std::string_view key, std::string& reply,
               std::string& problem) {
  if (!agreed.Versioned()) {
    ScrambleSymmetric(body.data(), body.size(), key, 0);
  } else {
    EachPiece(body, [&](std::uint8_t* piece, std::size_t n) {
      if (agreed.Symmetric()) {
        ScrambleSymmetric(piece, n, key, agreed.seed);
      } else {
        UnscrambleTwoPass(piece, n, key, agreed.seed);
      }
    });
  }
  if (!agreed.Packed()) {
    reply = TextOf(body);
    return true;
  }
  return Unpacked(body, reply, problem);
}

}  // namespace poswire
