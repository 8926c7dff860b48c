// The messages of the card dialogue as the card server sees them: the three requests of the order server and the
// replies the simulator gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cards/CardTable.h"

namespace cards {

constexpr uint8_t kGreetingRequest = 0x01;   // 1 byte
constexpr uint8_t kProtocolRequest = 0x02;   // 0x02, protocol number (16-bit), 0x01
constexpr uint8_t kCardInfoRequest = 0x05;   // 0x05, card number (64-bit signed), three zero bytes
constexpr uint16_t kCardProtocol = 29;

// The value the simulator answers the greeting with, as a little-endian 32-bit number ("KDRN").
constexpr uint32_t kGreetingAnswer = 0x4E52444B;

constexpr uint8_t kStatusNoSuchCard = 12;
constexpr uint8_t kBadRequest = 0xFF;       // first byte of the reply to a request the simulator does not know

constexpr size_t kGreetingRequestSize = 1;
constexpr size_t kProtocolRequestSize = 4;
constexpr size_t kCardInfoRequestSize = 12;

// What one request asked, for the log and the reply.
struct Request {
    enum class Kind { Greeting, Protocol, CardInfo, Unknown } kind = Kind::Unknown;
    uint16_t protocol = 0;
    int64_t card = 0;
};

Request ParseRequest(const std::vector<uint8_t>& message);

// The card information reply: status, and for status 0 the holder's name (counted, in the code page codePage, cut
// to 255 bytes) and the lock status. An unknown card gets status 12.
std::vector<uint8_t> CardInfoReply(const CardTable& table, int64_t number, const std::string& codePage);

// The greeting answer and the reply to the protocol request.
std::vector<uint8_t> GreetingReply(uint32_t greeting);
std::vector<uint8_t> ProtocolReply(uint16_t protocol);

// The card number with all but its last four digits hidden, for log lines.
std::string MaskCardNumber(int64_t number);

}  // namespace cards
