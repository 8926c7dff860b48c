// The card server's own end of the packet channel: it answers the order server's handshake, reads its messages
// frame by frame and sends replies plain or packed. Written apart from the channel library the order server links,
// so that a framing, scrambling or checksum mistake in either shows against the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os/Socket.h"

namespace cards {

constexpr size_t kLinkFrameMax = 4096;     // a frame's total length, its two length bytes included
constexpr size_t kLinkPayloadMax = 4089;   // a data frame's payload: the frame less length, header and checksum
constexpr size_t kLinkUnpackedMax = 65520; // what one packed payload may expand to
constexpr size_t kLinkMessageMax = 65536;  // a request of the order server is a few bytes; more is refused
constexpr int kLinkWaitMs = 5000;          // how long a frame may take to come

using LinkChallenge = std::array<uint8_t, 16>;

// The 8-byte session key: w0 and w1 from the opening side's challenge, w2 and w3 from the card server's.
struct LinkKey {
    uint16_t w0 = 0;
    uint16_t w1 = 0;
    uint16_t w2 = 0;
    uint16_t w3 = 0;
};

// The channel's scrambler, in place, and the checksum a data frame carries over its scrambled bytes.
void LinkScramble(const LinkKey& key, std::span<uint8_t> bytes);
void LinkUnscramble(const LinkKey& key, std::span<uint8_t> bytes);
uint16_t LinkChecksum(std::span<const uint8_t> bytes);

// A whole data frame: length, scrambled header and payload (1 to 4,089 bytes), checksum.
std::vector<uint8_t> LinkFrame(const LinkKey& key, uint8_t seq, bool last, bool packed,
                               std::span<const uint8_t> payload);

// A data frame taken apart, its payload still packed when it came packed.
struct LinkData {
    uint8_t seq = 0;
    bool last = false;
    bool packed = false;
    std::vector<uint8_t> payload;
};
// False for a frame too short to hold a payload or whose checksum does not match.
bool OpenLinkFrame(const LinkKey& key, std::span<const uint8_t> frame, LinkData& out);

// The handshake as the answering side sees it. Handshake I carries the opening side's challenge and its channel
// name; the answer proves the key on that challenge and carries the card server's own; handshake II proves the key
// on the card server's challenge; a 3-byte frame accepts.
struct LinkHello {
    LinkChallenge challenge{};
    std::string name;
};
bool ReadLinkHello(std::span<const uint8_t> frame, LinkHello& hello);
LinkKey LinkKeyOf(const LinkChallenge& opener, const LinkChallenge& ours);
std::vector<uint8_t> LinkHelloAnswer(const LinkKey& key, const LinkChallenge& opener, const LinkChallenge& ours);
bool LinkProofHolds(const LinkKey& key, const LinkChallenge& ours, std::span<const uint8_t> frame);
std::vector<uint8_t> LinkAccept();

// One accepted connection of the card server.
class CardLink {
public:
    explicit CardLink(os::Socket socket) : socket_(std::move(socket)) {}

    // Answers the handshake with a random challenge of its own, or with the one given; openerName receives the
    // opening side's channel name.
    bool Handshake(std::string* openerName);
    bool Handshake(const LinkChallenge& ours, std::string* openerName);

    // Waits for one whole message, unpacking the frames that came packed.
    bool Receive(std::vector<uint8_t>& message);
    // Sends one message in frames of at most 4,089 bytes. Packed: each frame's bytes go packed, unless their packed
    // form would not fit a frame, in which case that frame goes plain. A message of 0 bytes sends nothing.
    bool Send(std::span<const uint8_t> message, bool packed);

    const LinkKey& Key() const { return key_; }

private:
    bool ReadFrame(std::vector<uint8_t>& frame);
    bool Write(const std::vector<uint8_t>& frame);

    os::Socket socket_;
    LinkKey key_;
};

}  // namespace cards
