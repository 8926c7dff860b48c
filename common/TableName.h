// The name that ties an order to its table between the handheld and the order server. The handheld knows its
// orders by name only; the order server names them in every answer by the POS server's name for the table, and
// the bill exchange's table fields hold 11 characters. So the order server gives the POS name when it fits and the
// table's code when it does not, and the handheld takes every name that fits: both ends then name an order alike
// from its creation through every synchronisation, whatever the length of the table's name on the POS server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tablename {

// Characters of the bill exchange's table fields.
inline constexpr std::size_t kChars = 11;
// The UTF-8 bytes that many characters may take.
inline constexpr std::size_t kBytes = kChars * 4;

// Characters (code points) of UTF-8 text, and of UTF-16 text.
std::size_t Characters(std::string_view utf8);
std::size_t Characters(std::u16string_view utf16);
// The first `count` characters of UTF-8 text.
std::string FirstCharacters(std::string_view utf8, std::size_t count);

// A name that fits the table fields: 1 to kChars characters.
bool Fits(std::string_view utf8);
bool Fits(std::u16string_view utf16);

// The name of an order of the table: the POS server's name for the table when it fits, else the table's code when
// that fits, else the first kChars characters of the name.
std::string OfOrder(std::string_view posName, std::string_view code);

}  // namespace tablename
