// The channel's frame scrambler and checksum.
#include "channel/Scrambler.h"

namespace marrow {
namespace {

constexpr size_t kRotateBlock = 5;
constexpr unsigned kRotateBits = 3;

template <typename Op>
void RunningKey(uint8_t* p, size_t n, uint16_t start, uint16_t step, Op op) {
    uint16_t k = start;
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const uint16_t word = static_cast<uint16_t>(p[i] | (p[i + 1] << 8));
        const uint16_t result = op(word, k);
        p[i] = static_cast<uint8_t>(result);
        p[i + 1] = static_cast<uint8_t>(result >> 8);
        k = static_cast<uint16_t>(k + step);
    }
    if (i < n)
        p[i] = static_cast<uint8_t>(op(p[i], k));
}

void RotateBlocks(uint8_t* p, size_t n, bool left) {
    for (size_t at = 0; at < n; at += kRotateBlock) {
        // Bytes are handled in groups of five, each read as one big-endian 40-bit number, with a
        // shorter last group: 12 bytes form groups of 5, 5 and 2.
        const size_t len = n - at < kRotateBlock ? n - at : kRotateBlock;
        const unsigned bits = static_cast<unsigned>(len * 8);
        const uint64_t mask = (uint64_t{1} << bits) - 1;
        uint64_t v = 0;
        for (size_t i = 0; i < len; ++i)
            v = (v << 8) | p[at + i];
        // A right rotation by 3 is done as a left rotation by the width less 3, which is 37 bits
        // for a full group.
        const unsigned by = left ? kRotateBits : bits - kRotateBits;
        v = ((v << by) | (v >> (bits - by))) & mask;
        for (size_t i = len; i-- > 0;) {
            p[at + i] = static_cast<uint8_t>(v);
            v >>= 8;
        }
    }
}

}  // namespace

void AddRunningKey(uint8_t* p, size_t n, uint16_t start, uint16_t step) {
    RunningKey(p, n, start, step, [](uint16_t v, uint16_t k) { return static_cast<uint16_t>(v + k); });
}

void SubRunningKey(uint8_t* p, size_t n, uint16_t start, uint16_t step) {
    RunningKey(p, n, start, step, [](uint16_t v, uint16_t k) { return static_cast<uint16_t>(v - k); });
}

void RotateBlocksLeft(uint8_t* p, size_t n) { RotateBlocks(p, n, true); }

void RotateBlocksRight(uint8_t* p, size_t n) { RotateBlocks(p, n, false); }

void EncodeBlock(const SessionKey& key, uint8_t* p, size_t n) {
    // Or-ing the step with 1 makes it odd, so k changes from word to word even when w1 is zero.
    AddRunningKey(p, n, key.w0, static_cast<uint16_t>(key.w1 | 1));
    RotateBlocksLeft(p, n);
    SubRunningKey(p, n, key.w2, static_cast<uint16_t>(key.w3 | 1));
}

void DecodeBlock(const SessionKey& key, uint8_t* p, size_t n) {
    // The three steps of EncodeBlock are undone in reverse order, each by its inverse.
    AddRunningKey(p, n, key.w2, static_cast<uint16_t>(key.w3 | 1));
    RotateBlocksRight(p, n);
    SubRunningKey(p, n, key.w0, static_cast<uint16_t>(key.w1 | 1));
}

uint16_t FrameChecksum(const uint8_t* p, size_t n) {
    // The checksum sums little-endian words from a fixed start of 0x9A41, and an odd last byte is
    // added on its own.
    uint16_t sum = 0x9A41;
    size_t i = 0;
    for (; i + 1 < n; i += 2)
        sum = static_cast<uint16_t>(sum + (p[i] | (p[i + 1] << 8)));
    if (i < n)
        sum = static_cast<uint16_t>(sum + p[i]);
    return sum;
}

}  // namespace marrow
