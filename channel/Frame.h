// Frames of the packet channel: the length-prefixed data frames with their scrambled header and checksum, and the
// frames of the two-step handshake that agrees the session key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "channel/Scrambler.h"

namespace marrow {

constexpr size_t kFrameMax = 4096;      // total length, the two length bytes included
constexpr size_t kFrameMin = 3;
constexpr size_t kFrameOverhead = 7;    // length, sequence, last flag, compressed flag, checksum
constexpr size_t kPayloadMax = kFrameMax - kFrameOverhead;  // 4,089
constexpr uint8_t kLastFrame = 0x55;
constexpr uint8_t kMoreFrames = 0xAA;

constexpr size_t kChallengeSize = 16;
constexpr size_t kNameField = 17;       // a length byte, up to 16 characters, zero bytes
constexpr size_t kHelloLength = 2 + kChallengeSize + kNameField;  // handshake I: 35
constexpr size_t kHelloReplyLength = 2 + 2 * kChallengeSize;       // the answer to it: 34
constexpr size_t kProofLength = 2 + kChallengeSize;                // handshake II: 18
constexpr size_t kAcceptLength = 3;                                 // the final answer
constexpr uint8_t kHelloVersion = 2;    // first byte of the opening side's challenge

using Challenge = std::array<uint8_t, kChallengeSize>;
using FrameBuffer = std::array<uint8_t, kFrameMax>;

// Writes the 16-bit total length at the start of a frame.
void PutFrameLength(uint8_t* frame, size_t length);
size_t FrameLength(const uint8_t* frame);

// Builds a data frame of payload[0..n) (1 to 4,089 bytes) into frame; returns its total length n + 7.
size_t BuildDataFrame(const SessionKey& key, uint8_t seq, bool last, bool compressed, const uint8_t* payload,
                      size_t n, uint8_t* frame);

struct DataFrame {
    uint8_t seq = 0;
    bool last = false;
    bool compressed = false;
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// Checks the checksum of a received data frame of total length len and unscrambles it in place.
// False when the frame is too short to hold a payload or its checksum does not match.
bool OpenDataFrame(const SessionKey& key, uint8_t* frame, size_t len, DataFrame& out);

// The halves of the session key as the two sides draw them.
void KeyFromChallenge(const Challenge& c, SessionKey& key);         // w0, w1 from the opening side's C[1..4]
void KeyFromAnswerChallenge(const Challenge& d, SessionKey& key);   // w2, w3 from the answering side's D[0..3]

// Challenge C scrambled with the whole key: what the answering side proves it holds the key with, and likewise
// for the opening side with D.
Challenge ProveChallenge(const SessionKey& key, const Challenge& c);

// Handshake I: 35, C[0..15], the channel name as a counted 17-byte field.
size_t BuildHello(const Challenge& c, const std::string& name, uint8_t* frame);
// The name carried in handshake I (its length byte bounded by the field).
std::string HelloName(const uint8_t* frame);

}  // namespace marrow
