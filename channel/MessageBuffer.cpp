// Paged message buffer of the channel.
#include "channel/MessageBuffer.h"

#include <algorithm>
#include <cstring>

namespace marrow {
namespace {
// The page list grows its capacity 64 entries at a time rather than by doubling.
constexpr size_t kPageListStep = 64;
}

MessageBuffer::MessageBuffer(size_t limit) : limit_(limit) {}

void MessageBuffer::Reset() {
    // The first page is kept so the next message's first 4,089 bytes need no allocation.
    if (pages_.size() > 1)
        pages_.resize(1);
    size_ = 0;
}

bool MessageBuffer::Append(const uint8_t* p, size_t n) {
    // Checking room before copying means a failed append leaves nothing behind. size_ never passes
    // limit_, so the subtraction cannot wrap.
    if (n > limit_ - size_)
        return false;
    while (n > 0) {
        // Position 5,000 falls on page 1 at offset 911. A page is added only when the position
        // reaches the end of the list.
        const size_t page = size_ / kPageSize;
        const size_t offset = size_ % kPageSize;
        if (page == pages_.size()) {
            if (pages_.size() == pages_.capacity())
                pages_.reserve(pages_.size() + kPageListStep);
            pages_.push_back(std::make_unique<uint8_t[]>(kPageSize));
        }
        const size_t take = std::min(n, kPageSize - offset);
        std::memcpy(pages_[page].get() + offset, p, take);
        p += take;
        n -= take;
        size_ += take;
    }
    return true;
}

void MessageBuffer::CopyTo(uint8_t* dst) const {
    size_t left = size_;
    // dst needs room for Size() bytes. Every page is full except the last, and an empty message
    // touches no page.
    for (size_t page = 0; left > 0; ++page) {
        const size_t take = std::min(left, kPageSize);
        std::memcpy(dst, pages_[page].get(), take);
        dst += take;
        left -= take;
    }
}

}  // namespace marrow
