// The packet channel's handshake and message exchange, for the opening and the answering side.
#include "channel/Channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "channel/Expand.h"
#include "channel/Socket.h"

namespace marrow {

void RandomBytes(uint8_t* p, size_t n) {
    // The system's random source, not the process's generator, which belongs to the program that loaded us.
    static thread_local std::random_device source;
    // Each call to the source gives an unsigned int, and only its low byte is kept, so there is
    // one call per output byte.
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(source());
}

std::string NewChannelName() {
    uint8_t r[3];
    RandomBytes(r, sizeof r);
    char name[16];
    // The three random bytes form one 24-bit number printed as six digits, so bytes 1A, 2B and 3C
    // give "Gate_1A2B3C". These eleven characters and the terminator fit the 16-byte buffer and
    // the name field of handshake I.
    std::snprintf(name, sizeof name, "Gate_%06X", static_cast<unsigned>(r[0] << 16 | r[1] << 8 | r[2]));
    return name;
}

Channel::Channel(int fd) : fd_(fd) {}

Channel::~Channel() { Close(); }

void Channel::Close() {
    CloseSocket(fd_);
    fd_ = -1;
}

bool Channel::OpenerHandshake(const std::string& name) {
    message_.Reset();
    Challenge c;
    RandomBytes(c.data(), c.size());
    c[0] = kHelloVersion;
    // Clearing the key leaves w2 and w3 at zero until the answer supplies them, so no word of an
    // earlier session mixes in.
    key_ = SessionKey{};
    KeyFromChallenge(c, key_);

    const size_t helloLength = BuildHello(c, name, frame_.data());
    if (!SendAll(fd_, frame_.data(), helloLength))
        return false;

    size_t len = 0;
    if (!ReceiveFrame(fd_, frame_.data(), len) || len != kHelloReplyLength)
        return false;
    Challenge d;
    // The 34-byte answer holds the proof of C at bytes 2 to 17 and the answering side's challenge
    // D at bytes 18 to 33.
    std::memcpy(d.data(), frame_.data() + 2 + kChallengeSize, kChallengeSize);
    KeyFromAnswerChallenge(d, key_);
    // The proof is checked only after D has completed the key, because the answering side
    // scrambles C with all four words.
    const Challenge expected = ProveChallenge(key_, c);
    if (!std::equal(expected.begin(), expected.end(), frame_.begin() + 2))
        return false;

    const Challenge proof = ProveChallenge(key_, d);
    PutFrameLength(frame_.data(), kProofLength);
    std::memcpy(frame_.data() + 2, proof.data(), proof.size());
    if (!SendAll(fd_, frame_.data(), kProofLength))
        return false;

    // Only the final frame's length is checked, not its content byte.
    return ReceiveFrame(fd_, frame_.data(), len) && len == kAcceptLength;
}

bool Channel::AnswererHandshake(std::string* peerName) {
    message_.Reset();
    size_t len = 0;
    if (!ReceiveFrame(fd_, frame_.data(), len) || len != kHelloLength)
        return false;
    Challenge c;
    std::memcpy(c.data(), frame_.data() + 2, kChallengeSize);
    if (peerName)
        *peerName = HelloName(frame_.data());
    Challenge d;
    RandomBytes(d.data(), d.size());
    key_ = SessionKey{};
    // Both halves are drawn before anything is sent, so the proof of C below already uses the
    // whole key, as the opening side expects.
    KeyFromChallenge(c, key_);
    KeyFromAnswerChallenge(d, key_);

    const Challenge proof = ProveChallenge(key_, c);
    PutFrameLength(frame_.data(), kHelloReplyLength);
    std::memcpy(frame_.data() + 2, proof.data(), proof.size());
    std::memcpy(frame_.data() + 2 + kChallengeSize, d.data(), d.size());
    if (!SendAll(fd_, frame_.data(), kHelloReplyLength))
        return false;

    if (!ReceiveFrame(fd_, frame_.data(), len) || len != kProofLength)
        return false;
    const Challenge expected = ProveChallenge(key_, d);
    if (!std::equal(expected.begin(), expected.end(), frame_.begin() + 2))
        return false;

    PutFrameLength(frame_.data(), kAcceptLength);
    frame_[2] = 0;
    return SendAll(fd_, frame_.data(), kAcceptLength);
}

bool Channel::SendFrame(uint8_t seq, bool last, bool compressed, const uint8_t* payload, size_t n) {
    // The frame is built in frame_, the same buffer the handshake and ReceiveMessage use, so each
    // send overwrites whatever was there.
    const size_t len = BuildDataFrame(key_, seq, last, compressed, payload, n, frame_.data());
    return SendAll(fd_, frame_.data(), len);
}

bool Channel::SendMessage(const uint8_t* p, size_t n) {
    // Every message goes out from the caller's bytes alone: nothing left over from an earlier read or a failed
    // send can travel with it.
    message_.Reset();
    uint8_t seq = 0;
    while (n > 0) {
        const size_t take = std::min(n, kPayloadMax);
        // Sequence numbers count the frames of one message from 1. A 10,000-byte message goes out
        // as frames of 4,089, 4,089 and 1,822 bytes, numbered 1 to 3, and only the third is marked
        // last.
        ++seq;
        if (!SendFrame(seq, take == n, false, p, take))
            return false;
        p += take;
        n -= take;
    }
    return true;
}

bool Channel::ReceiveMessage() {
    message_.Reset();
    for (;;) {
        size_t len = 0;
        DataFrame frame;
        if (!ReceiveFrame(fd_, frame_.data(), len) || !OpenDataFrame(key_, frame_.data(), len, frame))
            break;
        const uint8_t* bytes = frame.payload;
        size_t size = frame.size;
        if (frame.compressed) {
            // The 65,520-byte expansion area is made once and reused for later compressed frames.
            // The expanded bytes are appended to the message before the next frame can overwrite
            // them.
            if (!expansion_)
                expansion_ = std::make_unique<uint8_t[]>(kExpansionMax);
            if (!ExpandPayload(frame.payload, frame.size, expansion_.get(), size))
                break;
            bytes = expansion_.get();
        }
        if (!message_.Append(bytes, size))
            break;
        if (frame.last)
            return true;
    }
    // Any failure drops what was gathered so far, so Message() is empty after a false return.
    message_.Reset();
    return false;
}

}  // namespace marrow
