// Building and opening the channel's frames.
#include "channel/Frame.h"

#include <algorithm>
#include <cstring>

namespace marrow {

void PutFrameLength(uint8_t* frame, size_t length) {
    // The length is little-endian, low byte first, so a total of 4,096 is written as 00 10.
    frame[0] = static_cast<uint8_t>(length);
    frame[1] = static_cast<uint8_t>(length >> 8);
}

size_t FrameLength(const uint8_t* frame) { return static_cast<size_t>(frame[0] | (frame[1] << 8)); }

size_t BuildDataFrame(const SessionKey& key, uint8_t seq, bool last, bool compressed, const uint8_t* payload,
                      size_t n, uint8_t* frame) {
    // A 10-byte payload gives a 17-byte frame: two length bytes, seq, the last flag, the
    // compressed flag, the payload and two checksum bytes.
    const size_t length = n + kFrameOverhead;
    frame[2] = seq;
    frame[3] = last ? kLastFrame : kMoreFrames;
    frame[4] = compressed ? 1 : 0;
    std::memcpy(frame + 5, payload, n);
    const size_t scrambled = n + 3;  // header and payload, bytes 2 to 4 + n
    // The header bytes are scrambled together with the payload, so seq and the flags can be read
    // only after unscrambling.
    EncodeBlock(key, frame + 2, scrambled);
    // The checksum covers the scrambled bytes, which lets the receiver check it before
    // unscrambling.
    const uint16_t sum = FrameChecksum(frame + 2, scrambled);
    frame[5 + n] = static_cast<uint8_t>(sum);
    frame[6 + n] = static_cast<uint8_t>(sum >> 8);
    PutFrameLength(frame, length);
    return length;
}

bool OpenDataFrame(const SessionKey& key, uint8_t* frame, size_t len, DataFrame& out) {
    // A frame of 7 bytes or fewer carries no payload and is rejected, as is one longer than the
    // 4,096-byte buffer.
    if (len <= kFrameOverhead || len > kFrameMax)
        return false;
    const size_t scrambled = len - 4;  // bytes 2 to len - 3
    const uint16_t stored = static_cast<uint16_t>(frame[len - 2] | (frame[len - 1] << 8));
    if (FrameChecksum(frame + 2, scrambled) != stored)
        return false;
    DecodeBlock(key, frame + 2, scrambled);
    out.seq = frame[2];
    // Any byte other than the last-frame marker counts as more frames to come.
    out.last = frame[3] == kLastFrame;
    out.compressed = frame[4] != 0;
    // The payload points into the caller's frame buffer and stays valid only until that buffer is
    // reused.
    out.payload = frame + 5;
    out.size = len - kFrameOverhead;
    return true;
}

void KeyFromChallenge(const Challenge& c, SessionKey& key) {
    // C[0] is the version byte, so the key words start at C[1]; each word is little-endian.
    key.w0 = static_cast<uint16_t>(c[1] | (c[2] << 8));
    key.w1 = static_cast<uint16_t>(c[3] | (c[4] << 8));
}

void KeyFromAnswerChallenge(const Challenge& d, SessionKey& key) {
    key.w2 = static_cast<uint16_t>(d[0] | (d[1] << 8));
    key.w3 = static_cast<uint16_t>(d[2] | (d[3] << 8));
}

Challenge ProveChallenge(const SessionKey& key, const Challenge& c) {
    Challenge proof = c;
    EncodeBlock(key, proof.data(), proof.size());
    return proof;
}

size_t BuildHello(const Challenge& c, const std::string& name, uint8_t* frame) {
    PutFrameLength(frame, kHelloLength);
    std::memcpy(frame + 2, c.data(), c.size());
    uint8_t* field = frame + 2 + kChallengeSize;
    std::memset(field, 0, kNameField);
    // The field is zeroed first and a longer name is cut to 16 bytes, so every byte after the name
    // is zero.
    const size_t n = std::min(name.size(), kNameField - 1);
    field[0] = static_cast<uint8_t>(n);
    std::memcpy(field + 1, name.data(), n);
    return kHelloLength;
}

std::string HelloName(const uint8_t* frame) {
    const uint8_t* field = frame + 2 + kChallengeSize;
    // A length byte above 16 from the peer is bounded, so the read stays inside the 17-byte field.
    const size_t n = std::min<size_t>(field[0], kNameField - 1);
    return std::string(reinterpret_cast<const char*>(field + 1), n);
}

}  // namespace marrow
