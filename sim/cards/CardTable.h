// The card server simulator's card table: which cards exist, their status, holder and lock status.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace cards {

struct Card {
    int64_t number = 0;
    uint8_t status = 0;   // 0 for a card the server knows; 12 to 19 a refusal; other values a read error
    uint8_t lock = 0;     // 0 when the card may be used
    std::string holder;   // UTF-8
};

using CardTable = std::map<int64_t, Card>;

// Reads a table of lines "number;status;lock;holder" (UTF-8; blank lines and lines starting with '#' skipped).
// Raises std::runtime_error naming the file and line when the file cannot be read or a line is malformed.
CardTable LoadCardTable(const std::string& path);

}  // namespace cards
