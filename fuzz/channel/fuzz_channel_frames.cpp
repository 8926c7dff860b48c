// Frames from a card server are outside input: every received frame is opened, expanded when marked compressed and
// added to the message, so a hostile sequence must never read or write out of bounds or pass the message limit.
// The checksum of each frame is put right first so that the fuzzer reaches the payload handling.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "channel/Expand.h"
#include "channel/Frame.h"
#include "channel/MessageBuffer.h"
#include "channel/Scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const marrow::SessionKey key{0x1234, 0x5678, 0x9ABC, 0xDEF0};
    marrow::MessageBuffer message(1 << 20);
    static std::unique_ptr<uint8_t[]> expansion = std::make_unique<uint8_t[]>(marrow::kExpansionMax);
    marrow::FrameBuffer frame{};
    while (size >= 2) {
        const size_t len = marrow::FrameLength(data);
        if (len < marrow::kFrameMin || len > marrow::kFrameMax || len > size)
            break;
        std::memcpy(frame.data(), data, len);
        data += len;
        size -= len;
        if (len > marrow::kFrameOverhead) {
            const uint16_t sum = marrow::FrameChecksum(frame.data() + 2, len - 4);
            frame[len - 2] = static_cast<uint8_t>(sum);
            frame[len - 1] = static_cast<uint8_t>(sum >> 8);
        }
        marrow::DataFrame opened;
        if (!marrow::OpenDataFrame(key, frame.data(), len, opened))
            break;
        const uint8_t* bytes = opened.payload;
        size_t n = opened.size;
        if (opened.compressed) {
            if (!marrow::ExpandPayload(opened.payload, opened.size, expansion.get(), n))
                break;
            if (n > marrow::kExpansionMax)
                __builtin_trap();
            bytes = expansion.get();
        }
        if (!message.Append(bytes, n))
            break;
        if (message.Size() > (1 << 20))
            __builtin_trap();
        if (opened.last) {
            std::vector<uint8_t> copy(message.Size());
            message.CopyTo(copy.data());
            message.Reset();
        }
    }
    return 0;
}
