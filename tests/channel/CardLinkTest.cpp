// The card server simulator's own end of the packet channel against the known answers that the channel library is
// held to as well: its scrambler, its frames and a whole handshake with one message each way, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/KnownAnswers.h"
#include "platform/os/Socket.h"
#include "sim/cards/CardLink.h"

using Bytes = std::vector<uint8_t>;
namespace ka = known_answers;

namespace {

cards::LinkKey KeyOf(const ka::ChannelKey& k) { return {k.w0, k.w1, k.w2, k.w3}; }

cards::LinkChallenge ChallengeOf(const Bytes& bytes) {
    cards::LinkChallenge c{};
    std::copy(bytes.begin(), bytes.end(), c.begin());
    return c;
}

const ka::ChannelFrame& Frame(const std::string& name) {
    for (const ka::ChannelFrame& f : ka::ChannelFrames())
        if (f.name == name)
            return f;
    throw std::runtime_error("no known frame " + name);
}

Bytes Receive(os::Socket& s, size_t n) {
    Bytes b(n);
    if (!s.RecvExactly(b.data(), n, os::Deadline::In(10000)))
        b.clear();
    return b;
}

bool Send(os::Socket& s, const Bytes& b) { return s.SendAll(b.data(), b.size(), os::Deadline::In(10000)); }

// The simulator's link on one end of a socket pair, running the steps given on a thread of its own; the test plays
// the opening side with the known bytes on the other end.
class KnownExchange : public ::testing::Test {
protected:
    template <typename Steps>
    void Start(Steps steps) {
        os::Socket answerer;
        ASSERT_TRUE(os::Socket::Pair(opener_, answerer));
        link_ = std::make_unique<cards::CardLink>(std::move(answerer));
        simulator_ = std::thread([this, steps] { steps(*link_); });
    }
    // Hangs up the opening side, which ends any wait of the simulator's, and waits for it.
    void Finish() {
        opener_.ShutdownBoth();
        if (simulator_.joinable())
            simulator_.join();
    }
    void TearDown() override { Finish(); }

    os::Socket opener_;
    std::unique_ptr<cards::CardLink> link_;
    std::thread simulator_;
};

}  // namespace

TEST(CardLinkScrambler, GivesTheSharedKnownAnswers) {
    for (const ka::ChannelScrambled& c : ka::ChannelScrambledSamples()) {
        Bytes b = c.plain;
        cards::LinkScramble(KeyOf(c.key), b);
        EXPECT_EQ(b, c.scrambled) << c.name;
        cards::LinkUnscramble(KeyOf(c.key), b);
        EXPECT_EQ(b, c.plain) << c.name;
        EXPECT_EQ(cards::LinkChecksum(c.plain), c.plainSum) << c.name;
        EXPECT_EQ(cards::LinkChecksum(c.scrambled), c.scrambledSum) << c.name;
    }
}

TEST(CardLinkFrames, GiveTheSharedKnownFramesAndOpenThem) {
    const cards::LinkKey key = KeyOf(ka::ChannelHandshakeSample().key);
    for (const ka::ChannelFrame& f : ka::ChannelFrames()) {
        EXPECT_EQ(cards::LinkFrame(key, f.seq, f.last, f.compressed, f.payload), f.frame) << f.name;
        cards::LinkData data;
        ASSERT_TRUE(cards::OpenLinkFrame(key, f.frame, data)) << f.name;
        EXPECT_EQ(data.seq, f.seq) << f.name;
        EXPECT_EQ(data.last, f.last) << f.name;
        EXPECT_EQ(data.packed, f.compressed) << f.name;
        EXPECT_EQ(data.payload, f.payload) << f.name;
    }
}

TEST(CardLinkFrames, RefuseDamageAndFramesWithoutPayload) {
    const cards::LinkKey key = KeyOf(ka::ChannelHandshakeSample().key);
    const Bytes good = Frame("greeting answer").frame;
    cards::LinkData data;
    for (size_t at = 2; at < good.size(); ++at) {
        Bytes damaged = good;
        damaged[at] ^= 0x01;
        EXPECT_FALSE(cards::OpenLinkFrame(key, damaged, data)) << "byte " << at;
    }
    // Seven bytes hold a header and a checksum but no payload.
    Bytes empty = cards::LinkFrame(key, 1, true, false, Bytes{0x00});
    empty.erase(empty.begin() + 5);
    empty[0] = 7;
    EXPECT_FALSE(cards::OpenLinkFrame(key, empty, data));
}

TEST_F(KnownExchange, HandshakeAndOneMessageEachWayGoByteForByte) {
    const ka::ChannelHandshake& h = ka::ChannelHandshakeSample();
    std::string name;
    Bytes request, holder;
    Start([&](cards::CardLink& link) {
        if (!link.Handshake(ChallengeOf(h.answerChallenge), &name) || !link.Receive(request))
            return;
        const Bytes& answer = Frame("greeting answer").payload;
        if (link.Send(answer, false))
            link.Receive(holder);
    });

    ASSERT_TRUE(Send(opener_, h.hello));
    EXPECT_EQ(Receive(opener_, h.answer.size()), h.answer);
    ASSERT_TRUE(Send(opener_, h.proof));
    EXPECT_EQ(Receive(opener_, h.accept.size()), h.accept);

    ASSERT_TRUE(Send(opener_, Frame("greeting request").frame));
    EXPECT_EQ(Receive(opener_, Frame("greeting answer").frame.size()), Frame("greeting answer").frame);
    // A message of two frames, the second packed: "holder" then the expansion of the packed "AAAA".
    ASSERT_TRUE(Send(opener_, Frame("second frame, more to come").frame));
    ASSERT_TRUE(Send(opener_, Frame("compressed").frame));
    simulator_.join();

    EXPECT_EQ(name, h.name);
    const cards::LinkKey key = link_->Key();
    EXPECT_EQ((std::vector<uint16_t>{key.w0, key.w1, key.w2, key.w3}),
              (std::vector<uint16_t>{h.key.w0, h.key.w1, h.key.w2, h.key.w3}));
    EXPECT_EQ(request, Frame("greeting request").payload);
    EXPECT_EQ(std::string(holder.begin(), holder.end()), "holderAAAA");
}

TEST_F(KnownExchange, HandshakeFailsOnAWrongHelloLengthOrProof) {
    const ka::ChannelHandshake& h = ka::ChannelHandshakeSample();
    struct Case {
        const char* what;
        size_t at;  // the byte spoilt in hello followed by proof
    };
    const Case cases[] = {{"hello length", 0}, {"proof length", h.hello.size()}, {"proof byte", h.hello.size() + 9}};
    for (const Case& c : cases) {
        bool shook = true;
        Start([&](cards::CardLink& link) { shook = link.Handshake(ChallengeOf(h.answerChallenge), nullptr); });
        Bytes both = h.hello;
        both.insert(both.end(), h.proof.begin(), h.proof.end());
        both[c.at] ^= 0x01;
        Send(opener_, both);
        Finish();
        EXPECT_FALSE(shook) << c.what;
    }
}
