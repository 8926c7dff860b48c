// The mark by which the order server tells a handheld, in a SYNC answer, that the lines it finds on an order are its
// own waiter's: the server's journal of saved sessions holds what that waiter's handheld saved of the order after
// the stored count its check stated, and no session of it is in doubt. The mark takes the place of the TABL
// record's last-update text, which a handheld keeps and sends back and nothing else reads; a server that knows
// nothing writes the usual "123456789", which no mark can be mistaken for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace savedlines {

struct TMark {
  std::int32_t storedLines = 0;  // the stored count of the checks that saved them
  std::int32_t dishes = 0;       // the dishes and combos saved after it, in the order's lines
};

// "J" + the stored count + "." + the dishes, at most 11 characters (the handheld's tables file keeps 11); the count
// of dishes is cut to what fits. Empty when the stored count is out of range.
std::string Write(const TMark& mark);
// The mark of a last-update text; nothing for any other text.
std::optional<TMark> Read(std::string_view text);

}  // namespace savedlines
