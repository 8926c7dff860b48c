// Reading the order server's card requests and building the simulator's replies.
#include "sim/cards/CardMessages.h"

#include "platform/os/CodePage.h"

namespace cards {
namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLittleEndian(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    // Builds the value from the highest byte down: bytes {0x1D, 0x00} give 29.
    for (int i = bytes; i-- > 0;)
        value = value << 8 | p[i];
    return value;
}

}  // namespace

Request ParseRequest(const std::vector<uint8_t>& m) {
    Request r;
    // Both the size and the first byte must match; anything else stays Kind::Unknown with protocol
    // and card 0.
    if (m.size() == kGreetingRequestSize && m[0] == kGreetingRequest) {
        r.kind = Request::Kind::Greeting;
    } else if (m.size() == kProtocolRequestSize && m[0] == kProtocolRequest) {
        r.kind = Request::Kind::Protocol;
        r.protocol = static_cast<uint16_t>(GetLittleEndian(&m[1], 2));
    } else if (m.size() == kCardInfoRequestSize && m[0] == kCardInfoRequest) {
        r.kind = Request::Kind::CardInfo;
        r.card = static_cast<int64_t>(GetLittleEndian(&m[1], 8));
    }
    return r;
}

std::vector<uint8_t> CardInfoReply(const CardTable& table, int64_t number, const std::string& codePage) {
    const auto found = table.find(number);
    if (found == table.end())
        return {kStatusNoSuchCard};
    const Card& card = found->second;
    // A nonzero status is sent alone, with no name or lock byte.
    if (card.status != 0)
        return {card.status};
    std::string name = os::FromUtf8(card.holder, codePage);
    // The count before the name is a single byte, hence the 255-byte cut, made after conversion to
    // the code page.
    if (name.size() > 255)
        name.resize(255);
    std::vector<uint8_t> reply{0, static_cast<uint8_t>(name.size())};
    reply.insert(reply.end(), name.begin(), name.end());
    reply.push_back(card.lock);
    return reply;
}

std::vector<uint8_t> GreetingReply(uint32_t greeting) {
    std::vector<uint8_t> reply;
    PutLittleEndian(reply, greeting, 4);
    return reply;
}

std::vector<uint8_t> ProtocolReply(uint16_t protocol) {
    std::vector<uint8_t> reply{kProtocolRequest};
    PutLittleEndian(reply, protocol, 2);
    // The last byte is 1 only when the requested protocol is 29.
    reply.push_back(protocol == kCardProtocol ? 1 : 0);
    return reply;
}

std::string MaskCardNumber(int64_t number) {
    std::string digits = std::to_string(number);
    const size_t shown = 4;
    // Keeps the last four characters: 1234567890 gives ******7890, and a number of four or fewer
    // digits shows whole. A minus sign is never starred.
    for (size_t i = 0; i + shown < digits.size(); ++i)
        if (digits[i] != '-')
            digits[i] = '*';
    return digits;
}

}  // namespace cards
