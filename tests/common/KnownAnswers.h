// Known answers of the codecs both sides of a wire must agree on: the transport's LZW coder and scramblers, the
// kitchen display packet's scrambler, and the packet channel's scrambler, frames and handshake. The programs' tests
// and the peers' tests check their own code against these same values, worked out independently of either, so a
// mistake made alike on both sides still shows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/CodecSamples.h"

namespace known_answers {

using Bytes = std::vector<uint8_t>;
using codec_samples::Code;

struct PackedText {
  const char* name;
  std::string input;
  std::string packedHex;
};

// Small inputs and their exact packed bytes.
inline const std::vector<PackedText>& SmallPacked() {
  static const std::vector<PackedText> cases = {
      {"one byte", "A", "410002"},
      {"a run that reuses a string", "AAAA", "4106060108"},
      {"classic sample", "TOBEORNOTTOBEORTOBEORNOT", "549e0829f2448a93275406163cc8d02042850001"},
      {"string being defined (KwKwK)", "abababababababab", "61c40c2c48f0a04180"},
  };
  return cases;
}

struct PackedSize {
  const char* name;
  Bytes input;
  size_t packedSize;
  uint32_t packedCrc;  // CRC-32 of the packed bytes
};

// Larger inputs by length and CRC-32 of the packed form: the widening to 12 bits, restarts of a full dictionary,
// reads across 64 KB buffers.
inline const std::vector<PackedSize>& LargerPacked() {
  using codec_samples::LcgBytes;
  using codec_samples::XmlText;
  static const std::vector<PackedSize> cases = {
      {"run of 3000", Bytes(3000, 'a'), 88, 0x932ad265},
      {"run of 200000", Bytes(200000, 'z'), 761, 0xba29cfab},
      {"random 20000", LcgBytes(20000, 7), 26805, 0x0b3ee0b6},
      {"random 300000", LcgBytes(300000, 99), 401958, 0xe8ae38b5},
      {"xml 100000", XmlText(100000), 18727, 0x5feff77c},
      // The end code falls across the end of a 64 KB output buffer, whose last bits wait for the end.
      {"random 114380", LcgBytes(114380, 1), 153065, 0x63ad1344},
  };
  return cases;
}

struct CodeStream {
  const char* name;
  std::vector<Code> codes;
  std::string decoded;  // what comes out before the end or the fault
};

// Hand-made code streams that must end in a format error, with what was decoded before it.
inline const std::vector<CodeStream>& DamagedStreams() {
  static const std::vector<CodeStream> cases = {
      {"a widening past 12 bits",
       {{'a', 9}, {257, 9}, {257, 10}, {257, 11}, {257, 12}, {'b', 12}, {256, 12}},
       "a"},
      {"a string whose chain reaches an undefined code",
       // 300 is taken as the string being defined, so 260 is defined on top of it and leads nowhere.
       {{'a', 9}, {300, 9}, {259, 9}, {260, 9}, {256, 9}},
       "aaaaa"},
      {"a string that refers to itself",
       // 260 read while 259 is next becomes the previous code; the next entry, 260, is then (260, 'a').
       {{'a', 9}, {260, 9}, {'a', 9}, {260, 9}, {256, 9}},
       "aaaa"},
      {"no end code", {{'a', 9}, {'b', 9}}, "ab"},
  };
  return cases;
}

// Odd code streams that still decode whole.
inline const std::vector<CodeStream>& OddStreams() {
  static const std::vector<CodeStream> cases = {
      {"end code first", {{256, 9}}, ""},
      {"a first code above 255 is written as its low byte", {{256 + 'q', 9}, {256, 9}}, "q"},
      {"a restart takes the next code as a first code", {{'a', 9}, {'b', 9}, {258, 9}, {'c', 9}, {259, 9}, {256, 9}},
       "abccc"},
      {"a code above the next one is read as the string being defined", {{'a', 9}, {400, 9}, {256, 9}}, "aaa"},
  };
  return cases;
}

// Lays codes out LSB first at the widths given, as a hostile or hand-made stream.
inline Bytes StreamOf(const std::vector<Code>& codes) {
  Bytes out;
  uint64_t bits = 0;
  uint32_t count = 0;
  for (const Code& code : codes) {
    bits |= static_cast<uint64_t>(code.value) << count;
    count += code.width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// The transport's scramblers: the symmetric one, the two-pass one a client sends with, and its inverse.
enum class Scrambler { Symmetric, TwoPass, TwoPassInverse };

inline const std::string kScrambleSample = "Hello, POS server! 0123456789";

struct Scrambled {
  const char* name;
  Scrambler scrambler;
  std::string key;
  uint32_t base;
  std::string hex;  // the sample text scrambled
};

inline const std::vector<Scrambled>& ScrambledSamples() {
  static const std::vector<Scrambled> cases = {
      {"EncodeDecode, one character", Scrambler::Symmetric, "x", 0,
       "a74b913e3f5ae46fccff019b321c1ff0fa69ab5743c5c5985b3fd97256"},
      {"EncodeDecode, two", Scrambler::Symmetric, "ab", 0, "f66a64ccc30e94f675fbdb9e35172aadbaac4dd6fb8eb70818af8e5517"},
      {"EncodeDecode, three, seeded", Scrambler::Symmetric, "abc", 0x12345678,
       "345b1b2a3fda02923c3d510a24f7f3ea1d650b81046cadf2f5412ddf78"},
      {"EncodeDecode, six", Scrambler::Symmetric, "secret", 0,
       "bfe9e53a7f35de4a9169e7c9b61d4244e28a732011d32686649bc7b5dd"},
      {"EncodeDecode, thirteen, seeded", Scrambler::Symmetric, "ServPassword1", 0xDEADBEEF,
       "86f381689a51c356f333cd29a3812261e8cef69737254a0acfa7962923"},
      {"Encode2, one character", Scrambler::TwoPass, "x", 0,
       "6614d5b1087e843a8d0f75af0769aefc14da06b5c4e51e146a46a06fa3"},
      {"Encode2, two", Scrambler::TwoPass, "ab", 0, "2973964b15e51568d1ec42bf551486e8df39ec07111f4f333b4b468fcb"},
      {"Encode2, three, seeded", Scrambler::TwoPass, "abc", 0x12345678,
       "594bf25d2c042fec6a92e77b0c734992c6ab25d436c4be038904d37bdc"},
      {"Encode2, six", Scrambler::TwoPass, "secret", 0, "91ca07a46a2dfe9a421c989523ac081267dcd7bb3da7870c6e27165d3d"},
      {"Encode2, thirteen, seeded", Scrambler::TwoPass, "ServPassword1", 0xDEADBEEF,
       "b722eae607bcab28c2cd5c6fc0bd4d0f3543ee77445f8c60cf3469f1d8"},
      {"Decode2 of plain text, one character", Scrambler::TwoPassInverse, "x", 0,
       "41c0954c4eeda70f252ba2d8221287f04928a432dca89a7b2e65efa849"},
      {"Decode2 of plain text, thirteen, seeded", Scrambler::TwoPassInverse, "ServPassword1", 0xDEADBEEF,
       "60607b46b09953a5d9ee94918e5e4a6de34fd8c4a673651cb4e07cf119"},
  };
  return cases;
}

struct ScrambledNoise {
  std::string key;
  uint32_t base;
  uint32_t symmetricCrc;  // CRC-32 of the noise through EncodeDecode
  uint32_t twoPassCrc;    // through Encode2
};

// 1,000 bytes of noise (codec_samples::LcgBytes(1000, 5)) scrambled, by CRC-32.
inline Bytes ScrambleNoise() { return codec_samples::LcgBytes(1000, 5); }
inline const std::vector<ScrambledNoise>& ScrambledNoiseCrcs() {
  static const std::vector<ScrambledNoise> cases = {
      {"x", 0x1234, 0x3cdb654a, 0x93ee7336},
      {"ab", 0x1234, 0x77d7b003, 0x18f60f57},
      {"abc", 0x1234, 0x2dc8755c, 0x7adfd720},
      {"ServPassword1", 0x1234, 0x3a411797, 0xfd3303eb},
      {std::string(300, 'k'), 77, 0xe007a68b, 0xf113459a},  // cut to 255
  };
  return cases;
}

// The kitchen display packet scrambler: 16 zero bytes scrambled with restaurant code 1 and the built-in seed
// addend, which the display units share with the sender.
inline constexpr uint32_t kVduSeedAddend = 0x6A09E667;
inline const Bytes& VduZerosScrambledWithRestCode1() {
  static const Bytes bytes{0x13, 0xCC, 0xBA, 0xB5, 0x3A, 0x02, 0xDA, 0xC8,
                           0x21, 0x96, 0xDF, 0x75, 0xE2, 0x64, 0xDF, 0x20};
  return bytes;
}

// A display packet laid out field by field: an order from unit 61, session 0x01020304, order 0x0A0B, waiter "WBX",
// time 0x00112233, day 9,000, with one slot: cltCombo (3), code 12345 and its text "1234", two portions, print
// group 7, names "AB" and "C". Every byte no field covers is zero.
inline Bytes VduSamplePacket() {
  Bytes bytes(9071, 0);
  const auto put = [&](size_t at, std::initializer_list<int> values) {
    for (int v : values) bytes[at++] = static_cast<uint8_t>(v);
  };
  put(0, {0x6F, 0x23});                  // 9,071
  put(2, {5, 61});                       // order, UnitNum
  put(4, {0x04, 0x03, 0x02, 0x01});      // StartSession
  put(8, {0x0B, 0x0A});                  // ExtraOrderID
  put(10, {3, 'W', 'B', 'X'});           // Waiter
  put(61, {0x33, 0x22, 0x11, 0x00});     // time of day
  put(65, {0x28, 0x23, 0, 0});           // day 9,000
  put(69, {1, 0});                       // one slot
  put(71, {120, 3, 0x39, 0x30});         // slot length, cltCombo, 12345
  put(75, {4, '1', '2', '3', '4'});      // code text
  put(80, {0, 0, 0, 0, 0, 0, 0, 0x40});  // 2.0
  put(88, {7, 0});                       // PrintGroup
  put(90, {2, 'A', 'B', 1, 'C'});        // DishName, AltDishName
  return bytes;
}

// One byte of the sample packet changed so that its fields no longer hold together; a display refuses each.
struct VduSpoilt {
  const char* what;
  size_t at;
  uint8_t value;
};
inline const std::vector<VduSpoilt>& VduSpoiltBytes() {
  static const std::vector<VduSpoilt> cases = {
      {"length field", 0, 0x70},
      {"waiter length above 50", 10, 51},
      {"dish count above 74", 69, 75},
      {"slot length byte", 71, 119},
      {"code text above 4", 75, 5},
      {"dish name past the slot", 90, 102},
      {"alternative name past the slot", 93, 99},
  };
  return cases;
}

// The packet channel between the order server and the card server. Its session key is four 16-bit words: w0 and
// w1 from the opening side's challenge, w2 and w3 from the answering side's.
struct ChannelKey {
  uint16_t w0, w1, w2, w3;
};

struct ChannelScrambled {
  const char* name;
  ChannelKey key;
  Bytes plain;
  Bytes scrambled;
  uint16_t plainSum;      // the frame checksum of the plain bytes
  uint16_t scrambledSum;  // and of the scrambled ones
};

// A 22-byte buffer (words only, the last 5-byte block short) with steps whose low bit is clear, and 13 bytes (an
// odd last byte) with key words at the ends of their range.
inline const std::vector<ChannelScrambled>& ChannelScrambledSamples() {
  static const std::vector<ChannelScrambled> cases = {
      {"even steps, 22 bytes",
       {0xA1B2, 0xC3D4, 0xE5F6, 0x0718},
       Bytes{'c', 'a', 'r', 'd', ' ', '1', '0', '0', '0', ' ', 'f',
             'o', 'r', ' ', 'v', 'i', 's', 'i', 't', ' ', '1', '5'},
       {0xb2, 0x39, 0xbf, 0x5e, 0xb8, 0xdf, 0xc7, 0xed, 0x5c, 0x88, 0x9c,
        0x17, 0x86, 0xbe, 0x35, 0x17, 0xab, 0x2e, 0x46, 0xfd, 0xbb, 0xbc},
       0x99FC,
       0x5E90},
      {"odd length, 13 bytes",
       {0x0001, 0x8000, 0xFFFF, 0x1234},
       Bytes{'G', 'a', 't', 'e', '_', '0', 'C', '4', 'D', '5', 'E', 0x00, 0x7F},
       {0x44, 0x0b, 0x83, 0x19, 0xa9, 0x5d, 0x9f, 0x6b, 0x76, 0x60, 0x54, 0xa9, 0xf5},
       0xFBA6,
       0x930F},
  };
  return cases;
}

// One handshake, byte for byte: the opening side's challenge C (C[0] is 2) and name, the answering side's
// challenge D, the key they agree, and the four frames in the order they travel.
struct ChannelHandshake {
  Bytes openerChallenge;
  std::string name;
  Bytes answerChallenge;
  ChannelKey key;
  Bytes hello;   // handshake I: 35, C, the counted name in 17 bytes
  Bytes answer;  // 34, C scrambled with the whole key, D
  Bytes proof;   // handshake II: 18, D scrambled
  Bytes accept;  // 3 and one byte
};

inline const ChannelHandshake& ChannelHandshakeSample() {
  static const ChannelHandshake sample = {
      {0x02, 0x3C, 0xA5, 0x5A, 0xC3, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA},
      "Gate_0C4D5E",
      {0x0F, 0xF0, 0x96, 0x69, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC},
      {0xA53C, 0xC35A, 0xF00F, 0x6996},
      {0x23, 0x00, 0x02, 0x3c, 0xa5, 0x5a, 0xc3, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76,
       0x87, 0x98, 0xa9, 0xba, 0x0b, 0x47, 0x61, 0x74, 0x65, 0x5f, 0x30, 0x43, 0x34, 0x44,
       0x35, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x22, 0x00, 0xe8, 0x19, 0x40, 0xc4, 0x6c, 0x20, 0x9d, 0xe2, 0xed, 0x9a, 0x45, 0x67,
       0x95, 0x21, 0xe3, 0xe9, 0x0f, 0xf0, 0x96, 0x69, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
       0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc},
      {0x12, 0x00, 0x4d, 0xb9, 0xc8, 0x36, 0xdd, 0xb0, 0x2d, 0x72, 0x7d, 0x2c, 0xd5, 0xf7, 0x26, 0xb2, 0x73, 0x7b},
      {0x03, 0x00, 0x00},
  };
  return sample;
}

struct ChannelFrame {
  const char* name;
  uint8_t seq;
  bool last;
  bool compressed;
  Bytes payload;
  Bytes frame;  // length, scrambled header and payload, checksum
};

// Data frames under the sample handshake's key: the card dialogue's first request and the greeting answer, a frame
// that is not the last of its message, a compressed one (the packed form of "AAAA") and a card request.
inline const std::vector<ChannelFrame>& ChannelFrames() {
  static const std::vector<ChannelFrame> cases = {
      {"greeting request", 1, true, false, {0x01}, {0x08, 0x00, 0xe0, 0xe4, 0x15, 0xf0, 0x36, 0x6f}},
      {"greeting answer", 1, true, false, {'K', 'D', 'R', 'N'},
       {0x0b, 0x00, 0xe0, 0xe4, 0x17, 0x40, 0x74, 0x31, 0x07, 0xb3, 0xf0}},
      {"second frame, more to come", 2, false, false, {'h', 'o', 'l', 'd', 'e', 'r'},
       {0x0d, 0x00, 0xe3, 0x8c, 0x18, 0x2a, 0xcc, 0x01, 0xb6, 0x73, 0x69, 0x27, 0xc7}},
      {"compressed", 1, true, true, {0x41, 0x06, 0x06, 0x01, 0x08},
       {0x0c, 0x00, 0xe0, 0xe4, 0x1f, 0xf6, 0x84, 0xc7, 0xa3, 0x8c, 0x67, 0xc9}},
      {"card 1000", 1, true, false, {0x05, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x13, 0x00, 0xe0, 0xe4, 0x15, 0x15, 0x94, 0xb7, 0x9b, 0x50, 0xda, 0xfa, 0x19, 0xb2, 0x58, 0x64, 0x98, 0x48,
        0xae}},
  };
  return cases;
}

}  // namespace known_answers
