// The proof of a shift: the POS server's orders, read over the POS transport as the order server reads them, set
// against what the waiters noted (every dish once with its modifiers or components, its seat and its course) and
// against the bills the portable printers printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/waiter/Handheld.h"
#include "tools/waiter/Notes.h"

namespace waiter {

// One line of a POS order as the proof reads it.
struct TPosDish {
  std::int32_t id = 0;
  bool combo = false;
  std::int32_t quantity = 0;
  std::int32_t seat = 0;
  std::int32_t course = 0;  // the session's course code, 0 when it names none
  bool draft = false;
  std::vector<std::int32_t> modifiers;  // sorted; a combo's component dishes with their modifiers
  std::int64_t amount = 0;               // hundredths, modifiers included
  std::int32_t uni = 0;                  // the line's identifier on the POS server
  std::int32_t session = 0;              // its course session
};

struct TPosOrder {
  std::int32_t visit = 0;
  std::int32_t order = 0;
  std::string table;
  std::string waiter;
  bool open = false;
  bool bill = false;         // the pre-check was printed
  std::int64_t toPay = 0;    // hundredths
  std::string card;          // the discount card applied, empty for none
  std::string promo;         // the promo code set, empty for none
  std::vector<TPosDish> dishes;
  std::int64_t Total() const;
};

struct TPosServer {
  TAddress address;
  std::string key;  // the transport's scrambler key ([VQ7SERV] ServPWD of the order server)
};

// Every order the POS server holds, open and closed; false with `error` when it cannot be asked.
bool ReadPosOrders(const TPosServer& server, std::vector<TPosOrder>& orders, std::string& error);
// The cashier takes the whole sum due of an order at the POS server (PayOrder), as a guest who pays at the till.
bool PayAtPos(const TPosServer& server, const TPosOrder& order, const std::string& cashierCode, std::string& error);
// The waiter's order of a table: the open one, else the last closed one; null when there is none.
const TPosOrder* FindPosOrder(const std::vector<TPosOrder>& orders, const std::string& table,
                              const std::string& waiterCode);

// What differs between the noted order and the POS order: every noted dish must be there once, as noted (a held
// dish in a draft session), and nothing else. `activeCourse` is the order server's [DRAFTTODO] ActiveCourseCode,
// the course of dishes saved before any separator.
std::vector<std::string> CompareWithPos(const TTableNote& note, const TPosOrder& order, std::int32_t activeCourse);
// What differs between a printed bill and the noted order: each dish's line (its name cut to the bill's name
// column, then its quantity) and the sum at the bottom equal to `total` (hundredths).
std::vector<std::string> CompareWithBill(const TTableNote& note, const TPrintedBill& bill, std::int64_t total,
                                         std::size_t nameWidth = 19);

// A POS order in a few lines, for the narration.
std::string DescribePosOrder(const TPosOrder& order);

}  // namespace waiter
