// The library's five exports over the one channel of the process.
#include "channel/MarrowGate.h"

#include <memory>
#include <string>
#include <string_view>

#include "channel/Channel.h"
#include "channel/Socket.h"

namespace {

struct Gate {
    std::unique_ptr<marrow::Channel> channel;  // present while a connection stands
    bool open = false;
    std::string name;
};

Gate& TheGate() {
    static Gate gate;
    return gate;
}

int32_t OpenChannel(std::string_view address) {
    Gate& gate = TheGate();
    const marrow::Connection connection = marrow::ConnectTo(address, CHANEL_BAD_ADDRESS);
    // When no socket is connected, connection.error is handed back unchanged as ChanelOpen's
    // result.
    if (connection.fd < 0)
        return connection.error;
    gate.channel = std::make_unique<marrow::Channel>(connection.fd);
    gate.name = marrow::NewChannelName();
    if (!gate.channel->OpenerHandshake(gate.name)) {
        // Dropping the channel closes its socket through Channel's destructor, and open stays
        // false.
        gate.channel.reset();
        return CHANEL_HANDSHAKE;
    }
    gate.open = true;
    return CHANEL_OK;
}

}  // namespace

extern "C" {

int32_t ChanelOpen(const unsigned char* Addr) {
    ChanelClose();
    if (Addr == nullptr)
        return CHANEL_BAD_ADDRESS;
    try {
        // The address text is the Addr[0] bytes that follow the count byte, at most 255.
        return OpenChannel(std::string_view(reinterpret_cast<const char*>(Addr + 1), Addr[0]));
    } catch (...) {
        // No exception may cross the C boundary, so any exception, a failed allocation for one,
        // ends as CHANEL_OPEN_FAILED with no channel kept.
        TheGate().channel.reset();
        return CHANEL_OPEN_FAILED;
    }
}

int32_t ChanelWrite(const void* Buf, uint16_t Size) {
    Gate& gate = TheGate();
    if (!gate.open)
        return CHANEL_NOT_OPEN;
    // Size is 16 bits, so one message is at most 65,535 bytes, or 17 frames. A null Buf passes
    // only with Size 0, which sends nothing and returns CHANEL_OK.
    if (Size > 0 && Buf == nullptr)
        return CHANEL_NOT_SENT;
    try {
        return gate.channel->SendMessage(static_cast<const uint8_t*>(Buf), Size) ? CHANEL_OK : CHANEL_NOT_SENT;
    } catch (...) {
        return CHANEL_NOT_SENT;
    }
}

int32_t ChanelRead(void* Buf, int32_t* Size) {
    Gate& gate = TheGate();
    if (!gate.open)
        return CHANEL_NOT_OPEN;
    try {
        if (!gate.channel->ReceiveMessage())
            return CHANEL_NOT_RECEIVED;
        const marrow::MessageBuffer& message = gate.channel->Message();
        // The room is checked only after receiving, so a message too long for Buf is not kept for
        // a later call, and the next ChanelRead waits for a new one. For example, *Size 100 with a
        // 150-byte message gives CHANEL_TOO_LONG and leaves *Size at 100.
        if (Size == nullptr || *Size < 0 || message.Size() > static_cast<size_t>(*Size) ||
            (message.Size() > 0 && Buf == nullptr))
            return CHANEL_TOO_LONG;
        message.CopyTo(static_cast<uint8_t*>(Buf));
        *Size = static_cast<int32_t>(message.Size());
        return CHANEL_OK;
    } catch (...) {
        return CHANEL_NOT_RECEIVED;
    }
}

void ChanelClose(void) {
    Gate& gate = TheGate();
    // Closing when nothing is open does nothing, which lets ChanelOpen call this before every
    // open.
    if (!gate.open)
        return;
    gate.open = false;
    gate.channel.reset();
}

const char* AboutDll(void) { return "One Marrow chanel. Ver 1.01"; }

}  // extern "C"
