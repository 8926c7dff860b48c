// The frame scrambler and checksum against values worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "channel/Scrambler.h"
#include "common/KnownAnswers.h"

using marrow::SessionKey;
using Bytes = std::vector<uint8_t>;

TEST(RunningKey, AddsARisingKeyToEachWordAndItsLowByteToAnOddLastByte) {
    Bytes b(5, 0);
    marrow::AddRunningKey(b.data(), b.size(), 0x0102, 0x0101);
    // words 0x0102 and 0x0203, then the low byte of 0x0304
    EXPECT_EQ(b, (Bytes{0x02, 0x01, 0x03, 0x02, 0x04}));
    marrow::SubRunningKey(b.data(), b.size(), 0x0102, 0x0101);
    EXPECT_EQ(b, Bytes(5, 0));
}

TEST(RunningKey, SubtractsModulo65536) {
    Bytes b(5, 0);
    marrow::SubRunningKey(b.data(), b.size(), 0x0102, 0x0101);
    EXPECT_EQ(b, (Bytes{0xFE, 0xFE, 0xFD, 0xFD, 0xFC}));
}

TEST(RunningKey, KeyWrapsModulo65536) {
    Bytes b{0x01, 0x00, 0x00, 0x00};
    marrow::AddRunningKey(b.data(), b.size(), 0xFFFF, 2);
    // 0x0001 + 0xFFFF = 0x0000; then k = 0x0001
    EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x01, 0x00}));
}

TEST(RotateBlocks, RotatesFiveByteBlocksAndAShortLastBlockAsBigEndianBitStrings) {
    struct Case {
        Bytes in, left;
    };
    const Case cases[] = {
        {{0x80, 0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x00, 0x0C}},  // the top bit wraps to bit 2
        {{0x80, 0x00, 0x00, 0x00, 0x01, 0x81}, {0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},  // a 1-byte last block
        {{0x80, 0x01}, {0x00, 0x0C}},                                      // one 16-bit block
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, {0x91, 0xA2, 0xB3, 0xC4, 0xD0, 0xE6, 0xF5}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Bytes b = c.in;
        marrow::RotateBlocksLeft(b.data(), b.size());
        EXPECT_EQ(b, c.left);
        marrow::RotateBlocksRight(b.data(), b.size());
        EXPECT_EQ(b, c.in);
    }
}

TEST(EncodeBlock, ScramblesAFrameHeaderAsWorkedOutByHand) {
    // key 1, 2, 3, 4: add (1, 3) gives 02 55 04 41; rotating the 4-byte block 0x02550441 left by 3 gives
    // 0x12A82208; subtracting (3, 5) gives 0F A8 1A 08.
    const SessionKey key{1, 2, 3, 4};
    Bytes b{0x01, 0x55, 0x00, 0x41};
    marrow::EncodeBlock(key, b.data(), b.size());
    EXPECT_EQ(b, (Bytes{0x0F, 0xA8, 0x1A, 0x08}));
    marrow::DecodeBlock(key, b.data(), b.size());
    EXPECT_EQ(b, (Bytes{0x01, 0x55, 0x00, 0x41}));
}

TEST(EncodeBlock, UsesTheStepsWithTheirLowBitSet) {
    // Steps w1 and w3 are even here; used as they stand, they would give other bytes.
    const SessionKey key{0x1234, 0xBEEE, 0x0F0F, 0xA5A4};
    Bytes b{1, 2, 3, 4, 5, 6, 7};
    marrow::EncodeBlock(key, b.data(), b.size());
    EXPECT_EQ(b, (Bytes{0x99, 0x92, 0x82, 0xF3, 0x60, 0x56, 0x46}));
}

TEST(EncodeBlock, DecodeBlockRestoresAnyLength) {
    std::mt19937 random(7);
    const SessionKey keys[] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0x8001, 0x1234, 0x7FFE, 0xABCD}};
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 4092, 4093, 65535};
    for (const SessionKey& key : keys) {
        for (const size_t n : lengths) {
            Bytes original(n);
            for (uint8_t& byte : original)
                byte = static_cast<uint8_t>(random());
            Bytes b = original;
            marrow::EncodeBlock(key, b.data(), b.size());
            if (n >= 4) {
                EXPECT_NE(b, original) << "length " << n;
            }
            marrow::DecodeBlock(key, b.data(), b.size());
            EXPECT_EQ(b, original) << "length " << n << " key " << key.w0;
        }
    }
}

TEST(FrameChecksum, SumsLittleEndianWordsFrom9A41) {
    struct Case {
        Bytes in;
        uint16_t sum;
    };
    const Case cases[] = {
        {{}, 0x9A41},
        {{0x01, 0x02}, 0x9C42},
        {{0x01, 0x02, 0x03}, 0x9C45},        // the odd last byte alone
        {{0xFF, 0xFF}, 0x9A40},              // modulo 2^16
        {{0x0F, 0xA8, 0x1A, 0x08}, 0x4A6A},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marrow::FrameChecksum(c.in.data(), c.in.size()), c.sum);
}

// The values the card server simulator's own scrambler is held to as well.
TEST(EncodeBlock, GivesTheSharedKnownAnswers) {
    for (const auto& c : known_answers::ChannelScrambledSamples()) {
        const SessionKey key{c.key.w0, c.key.w1, c.key.w2, c.key.w3};
        Bytes b = c.plain;
        marrow::EncodeBlock(key, b.data(), b.size());
        EXPECT_EQ(b, c.scrambled) << c.name;
        marrow::DecodeBlock(key, b.data(), b.size());
        EXPECT_EQ(b, c.plain) << c.name;
        EXPECT_EQ(marrow::FrameChecksum(c.plain.data(), c.plain.size()), c.plainSum) << c.name;
        EXPECT_EQ(marrow::FrameChecksum(c.scrambled.data(), c.scrambled.size()), c.scrambledSum) << c.name;
    }
}
