// A channel message as it is put together from frames: pages of 4,089 bytes, so that a growing message is never
// copied whole, and an upper bound so that a peer that never sends the last frame cannot use up memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace marrow {

constexpr size_t kPageSize = 4089;
constexpr size_t kMessageLimit = size_t{16} << 20;  // 16 MiB

class MessageBuffer {
public:
    explicit MessageBuffer(size_t limit = kMessageLimit);

    // Frees every page but the first; the message becomes empty.
    void Reset();
    // Appends n bytes; false (and nothing appended) when the message would pass the limit.
    bool Append(const uint8_t* p, size_t n);
    size_t Size() const { return size_; }
    size_t Pages() const { return pages_.size(); }
    void CopyTo(uint8_t* dst) const;

private:
    std::vector<std::unique_ptr<uint8_t[]>> pages_;
    size_t size_ = 0;
    size_t limit_;
};

}  // namespace marrow
