// The card server's end of the packet channel: scrambler, frames, handshake and messages.
#include "sim/cards/CardLink.h"

#include <algorithm>
#include <random>

#include "sim/poswire/Lzw.h"

namespace cards {
namespace {

constexpr size_t kHelloSize = 35;        // 2 + challenge + counted 17-byte name
constexpr size_t kAnswerSize = 34;       // 2 + proof + our challenge
constexpr size_t kProofSize = 18;        // 2 + proof
constexpr size_t kNameRoom = 16;
constexpr size_t kDataOverhead = 7;      // length, sequence, last flag, packed flag, checksum
constexpr uint8_t kLast = 0x55;
constexpr uint8_t kMore = 0xAA;

// Reads the little-endian 16-bit word at p: bytes {0x34, 0x12} give 0x1234.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] + 256 * p[1]); }

void PutWord(uint8_t* p, unsigned value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Adds (sign +1) or subtracts (sign -1) a key that starts at start and grows by step, word by word; a lone last
// byte takes the key's low byte.
void RunKey(std::span<uint8_t> b, unsigned start, unsigned step, int sign) {
    // The key runs modulo 65536, and the added value wraps inside each 16-bit word: with start
    // 0x0102 and step 3 on 5 bytes, the two words get 0x0102 and 0x0105 added and the fifth byte
    // gets 0x08, the low byte of 0x0108.
    unsigned k = start & 0xFFFF;
    const size_t words = b.size() / 2;
    for (size_t w = 0; w < words; ++w) {
        PutWord(&b[2 * w], static_cast<unsigned>(Word(&b[2 * w]) + sign * static_cast<int>(k)));
        k = (k + step) & 0xFFFF;
    }
    if (b.size() % 2 == 1)
        b.back() = static_cast<uint8_t>(b.back() + sign * static_cast<int>(k & 0xFF));
}

// Each block of 5 bytes (the last may be shorter) is one bit string, first byte highest; rotating it by 3 bits
// takes into each byte the bits that spill over from its neighbour in the block, wrapping at the block's ends.
void Rotate(std::span<uint8_t> b, bool left) {
    // Rotating left moves the top three bits of a block's first byte into the bottom of its last:
    // {0x80, 0, 0, 0, 0} becomes {0, 0, 0, 0, 0x04}, and a one-byte block rotates within itself.
    // The right rotation undoes the left only over the same 5-byte blocks.
    for (size_t at = 0; at < b.size(); at += 5) {
        const std::span<uint8_t> block = b.subspan(at, std::min<size_t>(5, b.size() - at));
        const size_t n = block.size();
        uint8_t was[5];
        std::copy(block.begin(), block.end(), was);
        for (size_t i = 0; i < n; ++i) {
            block[i] = left ? static_cast<uint8_t>(was[i] << 3 | was[(i + 1) % n] >> 5)
                            : static_cast<uint8_t>(was[i] >> 3 | was[(i + n - 1) % n] << 5);
        }
    }
}

LinkChallenge RandomChallenge() {
    static thread_local std::random_device source;
    LinkChallenge c;
    for (uint8_t& byte : c)
        byte = static_cast<uint8_t>(source());
    return c;
}

// The proof of a challenge is that challenge scrambled with the session key, so only a side
// holding the same key produces the same 16 bytes.
LinkChallenge Proof(const LinkKey& key, LinkChallenge c) {
    LinkScramble(key, c);
    return c;
}

}  // namespace

void LinkScramble(const LinkKey& key, std::span<uint8_t> bytes) {
    // Each step is forced odd by the |1; LinkUnscramble runs these three steps in reverse order
    // with opposite signs and rotation, so its w2 and w3 stage comes first.
    RunKey(bytes, key.w0, key.w1 | 1u, +1);
    Rotate(bytes, true);
    RunKey(bytes, key.w2, key.w3 | 1u, -1);
}

void LinkUnscramble(const LinkKey& key, std::span<uint8_t> bytes) {
    RunKey(bytes, key.w2, key.w3 | 1u, +1);
    Rotate(bytes, false);
    RunKey(bytes, key.w0, key.w1 | 1u, -1);
}

uint16_t LinkChecksum(std::span<const uint8_t> bytes) {
    // Adds the bytes as little-endian words onto a fixed seed, a lone last byte counting as it is,
    // and keeps the low 16 bits of the sum. It covers the scrambled bytes, so OpenLinkFrame checks
    // it before unscrambling.
    unsigned sum = 0x9A41;
    for (size_t i = 0; i < bytes.size(); i += 2)
        sum += i + 1 < bytes.size() ? Word(&bytes[i]) : bytes[i];
    return static_cast<uint16_t>(sum);
}

std::vector<uint8_t> LinkFrame(const LinkKey& key, uint8_t seq, bool last, bool packed,
                               std::span<const uint8_t> payload) {
    // The length word counts the whole frame: a 10-byte payload gives a 17-byte frame with 17 in
    // its first two bytes. Only the header and payload between the length and the checksum are
    // scrambled.
    std::vector<uint8_t> frame(payload.size() + kDataOverhead);
    PutWord(frame.data(), static_cast<unsigned>(frame.size()));
    frame[2] = seq;
    frame[3] = last ? kLast : kMore;
    frame[4] = packed ? 1 : 0;
    std::copy(payload.begin(), payload.end(), frame.begin() + 5);
    const std::span<uint8_t> body(frame.data() + 2, frame.size() - 4);
    LinkScramble(key, body);
    PutWord(frame.data() + frame.size() - 2, LinkChecksum(body));
    return frame;
}

bool OpenLinkFrame(const LinkKey& key, std::span<const uint8_t> frame, LinkData& out) {
    // More than 7 bytes, so at least one payload byte follows the length, the three header bytes
    // and the checksum.
    if (frame.size() <= kDataOverhead || frame.size() > kLinkFrameMax)
        return false;
    std::vector<uint8_t> body(frame.begin() + 2, frame.end() - 2);
    if (LinkChecksum(body) != Word(&frame[frame.size() - 2]))
        return false;
    LinkUnscramble(key, body);
    out.seq = body[0];
    out.last = body[1] == kLast;
    out.packed = body[2] != 0;
    out.payload.assign(body.begin() + 3, body.end());
    return true;
}

bool ReadLinkHello(std::span<const uint8_t> frame, LinkHello& hello) {
    if (frame.size() != kHelloSize || Word(frame.data()) != kHelloSize)
        return false;
    std::copy_n(frame.begin() + 2, hello.challenge.size(), hello.challenge.begin());
    const uint8_t* name = &frame[2 + hello.challenge.size()];
    hello.name.assign(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], kNameRoom));
    return true;
}

LinkKey LinkKeyOf(const LinkChallenge& opener, const LinkChallenge& ours) {
    // Words start at byte 1 of the opener's challenge but at byte 0 of ours: opener bytes 1 to 4
    // of {0x11, 0x22, 0x33, 0x44} give w0 0x2211 and w1 0x4433.
    return {Word(&opener[1]), Word(&opener[3]), Word(&ours[0]), Word(&ours[2])};
}

std::vector<uint8_t> LinkHelloAnswer(const LinkKey& key, const LinkChallenge& opener, const LinkChallenge& ours) {
    std::vector<uint8_t> frame(kAnswerSize);
    PutWord(frame.data(), kAnswerSize);
    // The proof on the opener's challenge is made with the key, so the key must be derived before
    // this answer is built.
    const LinkChallenge proof = Proof(key, opener);
    std::copy(proof.begin(), proof.end(), frame.begin() + 2);
    std::copy(ours.begin(), ours.end(), frame.begin() + 2 + proof.size());
    return frame;
}

bool LinkProofHolds(const LinkKey& key, const LinkChallenge& ours, std::span<const uint8_t> frame) {
    if (frame.size() != kProofSize || Word(frame.data()) != kProofSize)
        return false;
    const LinkChallenge proof = Proof(key, ours);
    return std::equal(proof.begin(), proof.end(), frame.begin() + 2);
}

std::vector<uint8_t> LinkAccept() { return {3, 0, 0}; }

bool CardLink::ReadFrame(std::vector<uint8_t>& frame) {
    // One deadline covers both reads, so a whole frame must arrive within 5 seconds of the call.
    const os::Deadline deadline = os::Deadline::In(kLinkWaitMs);
    frame.assign(2, 0);
    if (!socket_.RecvExactly(frame.data(), 2, deadline))
        return false;
    const size_t length = Word(frame.data());
    if (length < 3 || length > kLinkFrameMax)
        return false;
    frame.resize(length);
    return socket_.RecvExactly(frame.data() + 2, length - 2, deadline);
}

bool CardLink::Write(const std::vector<uint8_t>& frame) {
    return socket_.SendAll(frame.data(), frame.size(), os::Deadline::Never());
}

bool CardLink::Handshake(std::string* openerName) { return Handshake(RandomChallenge(), openerName); }

bool CardLink::Handshake(const LinkChallenge& ours, std::string* openerName) {
    std::vector<uint8_t> frame;
    LinkHello hello;
    if (!ReadFrame(frame) || !ReadLinkHello(frame, hello))
        return false;
    if (openerName)
        *openerName = hello.name;
    // Stored in key_ for every later frame of this connection; it is set even when the rest of the
    // handshake then fails.
    key_ = LinkKeyOf(hello.challenge, ours);
    return Write(LinkHelloAnswer(key_, hello.challenge, ours)) && ReadFrame(frame) &&
           LinkProofHolds(key_, ours, frame) && Write(LinkAccept());
}

bool CardLink::Receive(std::vector<uint8_t>& message) {
    message.clear();
    std::vector<uint8_t> frame;
    LinkData data;
    // Frames are read until one carries the last marker; each packed payload is unpacked on its
    // own, and the joined message may not exceed 65536 bytes.
    do {
        if (!ReadFrame(frame) || !OpenLinkFrame(key_, frame, data))
            return false;
        if (!data.packed) {
            message.insert(message.end(), data.payload.begin(), data.payload.end());
        } else {
            std::vector<uint8_t> unpacked;
            if (poswire::LzwUnpack(data.payload, unpacked) != poswire::LzwStatus::Ok ||
                unpacked.size() > kLinkUnpackedMax)
                return false;
            message.insert(message.end(), unpacked.begin(), unpacked.end());
        }
        if (message.size() > kLinkMessageMax)
            return false;
    } while (!data.last);
    return true;
}

bool CardLink::Send(std::span<const uint8_t> message, bool packed) {
    uint8_t seq = 0;
    for (size_t at = 0; at < message.size();) {
        const std::span<const uint8_t> part = message.subspan(at, std::min(kLinkPayloadMax, message.size() - at));
        at += part.size();
        const bool last = at == message.size();
        ++seq;
        // The channel's packed frames carry the same LZW codes as the POS transport's packed bodies.
        const std::vector<uint8_t> squeezed = packed ? poswire::LzwPack(part) : std::vector<uint8_t>{};
        // An empty packed result, or one larger than a frame's payload, sends that part plain with
        // the packed flag clear.
        const bool fits = !squeezed.empty() && squeezed.size() <= kLinkPayloadMax;
        if (!Write(fits ? LinkFrame(key_, seq, last, true, squeezed) : LinkFrame(key_, seq, last, false, part)))
            return false;
    }
    return true;
}

}  // namespace cards
