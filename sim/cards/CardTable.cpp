// Reading the card table of the card server simulator.
#include "sim/cards/CardTable.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cards {
namespace {

// Succeeds only when the whole text is one number of type T. from_chars must consume every
// character, so "12x", "" and " 12" all fail, and a value out of T's range fails through ec.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Cuts at most count - 1 separators, so the last field keeps the rest of the line: with count 4,
// "5;0;0;Ann;Lee" gives "5", "0", "0" and "Ann;Lee". A line with fewer separators yields fewer
// fields, and LoadCardTable rejects it.
std::vector<std::string_view> SplitFields(std::string_view line, size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const size_t at = line.find(';');
        if (at == std::string_view::npos)
            break;
        fields.push_back(line.substr(0, at));
        line.remove_prefix(at + 1);
    }
    fields.push_back(line);  // the holder may itself hold ';'
    return fields;
}

}  // namespace

CardTable LoadCardTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read card table " + path);
    CardTable table;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Drops the carriage return of CRLF files so that it does not end up in the holder.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string_view> f = SplitFields(line, 4);
        Card card;
        unsigned status = 0;
        unsigned lock = 0;
        // Status and lock are read as unsigned and checked against 255 before they are narrowed to
        // uint8_t.
        if (f.size() != 4 || !ParseNumber(f[0], card.number) || !ParseNumber(f[1], status) ||
            !ParseNumber(f[2], lock) || status > 255 || lock > 255)
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": expected number;status;lock;holder");
        card.status = static_cast<uint8_t>(status);
        card.lock = static_cast<uint8_t>(lock);
        card.holder = std::string(f[3]);
        // A repeated card number replaces the card of the earlier line.
        table[card.number] = card;
    }
    return table;
}

}  // namespace cards
