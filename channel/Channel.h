// One end of a packet channel over a connected TCP socket: the handshake of either side, and whole messages cut
// into frames or put together from them. The library's exports keep one of these; the channel tests' scripted peers
// keep one per connection (the card server simulator has an answering side of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "channel/Frame.h"
#include "channel/MessageBuffer.h"
#include "channel/Scrambler.h"

namespace marrow {

// Fills p with bytes from the system's random source.
void RandomBytes(uint8_t* p, size_t n);

// "Gate_" and six upper-case hexadecimal digits of a random number.
std::string NewChannelName();

class Channel {
public:
    explicit Channel(int fd = -1);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int Fd() const { return fd_; }
    void Close();

    const SessionKey& Key() const { return key_; }

    // The opening side: sends handshake I with the channel name, checks the answer, proves the key.
    bool OpenerHandshake(const std::string& name);
    // The answering side: checks handshake I, answers with its half of the key, checks the proof, accepts.
    // peerName receives the opening side's channel name.
    bool AnswererHandshake(std::string* peerName = nullptr);

    // Sends n bytes as one message in plain frames; a message of 0 bytes sends nothing.
    bool SendMessage(const uint8_t* p, size_t n);
    // Sends one data frame as it is given (payload 1 to 4,089 bytes).
    bool SendFrame(uint8_t seq, bool last, bool compressed, const uint8_t* payload, size_t n);

    // Receives frames until the last frame of a message; the message is then in Message().
    // Fails on a receive failure, a damaged frame, a compressed payload that cannot be expanded whole, or a
    // message past the size limit.
    bool ReceiveMessage();
    const MessageBuffer& Message() const { return message_; }
    void ResetMessage() { message_.Reset(); }

private:
    int fd_;
    SessionKey key_;
    FrameBuffer frame_{};
    MessageBuffer message_;
    std::unique_ptr<uint8_t[]> expansion_;  // made at the first compressed frame
};

}  // namespace marrow
