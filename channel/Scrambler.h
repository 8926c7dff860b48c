// The channel's own frame scrambler: running-key sums and 5-byte block rotations keyed by the session key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marrow {

// The 8-byte session key: w0 and w1 come from the opening side, w2 and w3 from the answering side.
struct SessionKey {
    uint16_t w0 = 0;
    uint16_t w1 = 0;
    uint16_t w2 = 0;
    uint16_t w3 = 0;
};

// Adds (or subtracts) a running key to each little-endian 16-bit word: k starts at start and grows by step after
// each word; an odd last byte takes the low byte of k.
void AddRunningKey(uint8_t* p, size_t n, uint16_t start, uint16_t step);
void SubRunningKey(uint8_t* p, size_t n, uint16_t start, uint16_t step);

// Rotates every 5-byte block (the last may be shorter), read as one big-endian bit string, by 3 bits.
void RotateBlocksLeft(uint8_t* p, size_t n);
void RotateBlocksRight(uint8_t* p, size_t n);

void EncodeBlock(const SessionKey& key, uint8_t* p, size_t n);
void DecodeBlock(const SessionKey& key, uint8_t* p, size_t n);  // undoes EncodeBlock with the same key

// 16-bit sum of the little-endian words (and an odd last byte), starting at 0x9A41; detects damage only.
uint16_t FrameChecksum(const uint8_t* p, size_t n);

}  // namespace marrow
