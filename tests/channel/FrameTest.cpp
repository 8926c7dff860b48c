// Data frames and handshake frames against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "channel/Expand.h"
#include "channel/Frame.h"
#include "common/KnownAnswers.h"

using marrow::SessionKey;
using Bytes = std::vector<uint8_t>;

namespace {

const SessionKey kKey{1, 2, 3, 4};

Bytes Build(const SessionKey& key, uint8_t seq, bool last, bool compressed, const Bytes& payload) {
    marrow::FrameBuffer frame{};
    const size_t len = marrow::BuildDataFrame(key, seq, last, compressed, payload.data(), payload.size(), frame.data());
    return Bytes(frame.begin(), frame.begin() + static_cast<long>(len));
}

}  // namespace

TEST(DataFrame, OneByteFrameAsWorkedOutByHand) {
    // Header 01 55 00 and payload 41 scramble to 0F A8 1A 08; the checksum 9A41 + A80F + 081A = 4A6A follows,
    // and the total length is 1 + 7.
    EXPECT_EQ(Build(kKey, 1, true, false, {0x41}), (Bytes{0x08, 0x00, 0x0F, 0xA8, 0x1A, 0x08, 0x6A, 0x4A}));
}

TEST(DataFrame, CompressedFrameAsWorkedOutByHand) {
    // Payload 41 00 02 is the packed form of "A". Header 01 55 01 and payload: add (1, 3) gives 02 55 05 41 07 02;
    // the 5-byte block rotates to 12 A8 2A 08 38 and the 1-byte block 02 to 10; subtracting (3, 5) gives
    // 0F A8 22 08 2B 10; checksum 9A41 + A80F + 0822 + 102B = 5A9D.
    const Bytes wire{0x0A, 0x00, 0x0F, 0xA8, 0x22, 0x08, 0x2B, 0x10, 0x9D, 0x5A};
    EXPECT_EQ(Build(kKey, 1, true, true, {0x41, 0x00, 0x02}), wire);

    Bytes frame = wire;
    marrow::DataFrame opened;
    ASSERT_TRUE(marrow::OpenDataFrame(kKey, frame.data(), frame.size(), opened));
    EXPECT_TRUE(opened.compressed);
    Bytes expansion(marrow::kExpansionMax);
    size_t size = 0;
    ASSERT_TRUE(marrow::ExpandPayload(opened.payload, opened.size, expansion.data(), size));
    EXPECT_EQ(Bytes(expansion.begin(), expansion.begin() + static_cast<long>(size)), Bytes{0x41});
}

TEST(DataFrame, FullFrameOf4089BytesIs4096Long) {
    const Bytes frame = Build(kKey, 1, true, false, Bytes(4089, 0));
    ASSERT_EQ(frame.size(), 4096u);
    // The running key over zero words: 5502, then 1 + 3i for word i; the first 5-byte block 02 55 04 00 07
    // rotates to 12 A8 20 00 38, less 3, 8, 13 ... word by word.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 12),
              (Bytes{0x00, 0x10, 0x0F, 0xA8, 0x18, 0x00, 0x2B, 0x00, 0x3E, 0x00, 0x51, 0x00}));
    // 4,092 scrambled bytes end in a 2-byte block (rotated as 16 bits), then the checksum.
    EXPECT_EQ(Bytes(frame.end() - 8, frame.end()), (Bytes{0xA6, 0x97, 0xB9, 0x90, 0xCC, 0x97, 0x17, 0x57}));

    Bytes copy = frame;
    marrow::DataFrame opened;
    ASSERT_TRUE(marrow::OpenDataFrame(kKey, copy.data(), copy.size(), opened));
    EXPECT_EQ(opened.seq, 1);
    EXPECT_TRUE(opened.last);
    EXPECT_FALSE(opened.compressed);
    EXPECT_EQ(Bytes(opened.payload, opened.payload + opened.size), Bytes(4089, 0));
}

TEST(DataFrame, OpensWhatItBuilds) {
    const SessionKey key{0xA1B2, 0xC3D4, 0xE5F6, 0x0718};
    struct Case {
        uint8_t seq;
        bool last, compressed;
        size_t size;
    };
    const Case cases[] = {{1, true, false, 1}, {2, false, false, 2}, {255, true, true, 4088}, {7, false, true, 4089}};
    for (const Case& c : cases) {
        Bytes payload(c.size);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i * 7 + c.seq);
        Bytes frame = Build(key, c.seq, c.last, c.compressed, payload);
        marrow::DataFrame opened;
        ASSERT_TRUE(marrow::OpenDataFrame(key, frame.data(), frame.size(), opened));
        EXPECT_EQ(opened.seq, c.seq);
        EXPECT_EQ(opened.last, c.last);
        EXPECT_EQ(opened.compressed, c.compressed);
        EXPECT_EQ(Bytes(opened.payload, opened.payload + opened.size), payload);
    }
}

TEST(DataFrame, RefusesDamageAndFramesWithoutPayload) {
    const Bytes good = Build(kKey, 1, true, false, {0x41, 0x42, 0x43});
    for (size_t at = 2; at < good.size(); ++at) {
        Bytes damaged = good;
        damaged[at] ^= 0x10;
        marrow::DataFrame opened;
        EXPECT_FALSE(marrow::OpenDataFrame(kKey, damaged.data(), damaged.size(), opened)) << "byte " << at;
    }
    // A 7-byte frame would carry no payload: its checksum is not even looked at.
    Bytes empty{0x07, 0x00, 0x01, 0x55, 0x00, 0x00, 0x00};
    const uint16_t sum = marrow::FrameChecksum(empty.data() + 2, 3);
    empty[5] = static_cast<uint8_t>(sum);
    empty[6] = static_cast<uint8_t>(sum >> 8);
    marrow::DataFrame opened;
    EXPECT_FALSE(marrow::OpenDataFrame(kKey, empty.data(), empty.size(), opened));
}

TEST(Handshake, HelloCarriesTheChallengeAndTheCountedName) {
    marrow::Challenge c{};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>(0x10 + i);
    marrow::FrameBuffer frame{};
    ASSERT_EQ(marrow::BuildHello(c, "Gate_00A1FF", frame.data()), 35u);
    const Bytes expected{35, 0,    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                         0x1C, 0x1D, 0x1E, 0x1F, 11,  'G',  'a',  't',  'e',  '_',  '0',  '0',  'A',  '1',
                         'F',  'F',  0,    0,    0,    0,    0};
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 35), expected);
    EXPECT_EQ(marrow::HelloName(frame.data()), "Gate_00A1FF");

    marrow::SessionKey key;
    marrow::KeyFromChallenge(c, key);
    EXPECT_EQ(key.w0, 0x1211);  // C[1] + 256 x C[2]
    EXPECT_EQ(key.w1, 0x1413);
    marrow::KeyFromAnswerChallenge(c, key);
    EXPECT_EQ(key.w2, 0x1110);  // D[0] + 256 x D[1]
    EXPECT_EQ(key.w3, 0x1312);
}

// The handshake and frames the card server simulator's own code is held to as well, byte for byte.
TEST(Handshake, GivesTheSharedKnownExchange) {
    const auto& h = known_answers::ChannelHandshakeSample();
    marrow::Challenge c, d;
    std::copy(h.openerChallenge.begin(), h.openerChallenge.end(), c.begin());
    std::copy(h.answerChallenge.begin(), h.answerChallenge.end(), d.begin());

    marrow::FrameBuffer frame{};
    ASSERT_EQ(marrow::BuildHello(c, h.name, frame.data()), h.hello.size());
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + static_cast<long>(h.hello.size())), h.hello);
    EXPECT_EQ(marrow::HelloName(h.hello.data()), h.name);

    SessionKey key;
    marrow::KeyFromChallenge(c, key);
    marrow::KeyFromAnswerChallenge(d, key);
    EXPECT_EQ((std::vector<uint16_t>{key.w0, key.w1, key.w2, key.w3}),
              (std::vector<uint16_t>{h.key.w0, h.key.w1, h.key.w2, h.key.w3}));

    Bytes answer{static_cast<uint8_t>(marrow::kHelloReplyLength), 0};
    const marrow::Challenge onC = marrow::ProveChallenge(key, c);
    answer.insert(answer.end(), onC.begin(), onC.end());
    answer.insert(answer.end(), d.begin(), d.end());
    EXPECT_EQ(answer, h.answer);

    Bytes proof{static_cast<uint8_t>(marrow::kProofLength), 0};
    const marrow::Challenge onD = marrow::ProveChallenge(key, d);
    proof.insert(proof.end(), onD.begin(), onD.end());
    EXPECT_EQ(proof, h.proof);
    EXPECT_EQ(h.accept.size(), marrow::kAcceptLength);
}

TEST(DataFrame, GivesTheSharedKnownFrames) {
    const auto& k = known_answers::ChannelHandshakeSample().key;
    const SessionKey key{k.w0, k.w1, k.w2, k.w3};
    for (const auto& f : known_answers::ChannelFrames()) {
        EXPECT_EQ(Build(key, f.seq, f.last, f.compressed, f.payload), f.frame) << f.name;
        Bytes frame = f.frame;
        marrow::DataFrame opened;
        ASSERT_TRUE(marrow::OpenDataFrame(key, frame.data(), frame.size(), opened)) << f.name;
        EXPECT_EQ(opened.seq, f.seq) << f.name;
        EXPECT_EQ(opened.last, f.last) << f.name;
        EXPECT_EQ(opened.compressed, f.compressed) << f.name;
        EXPECT_EQ(Bytes(opened.payload, opened.payload + opened.size), f.payload) << f.name;
    }
}
