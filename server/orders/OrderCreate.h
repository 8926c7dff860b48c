// Creating an order on a table (NEWORD, NWORD, NORDWP) and the prices of an open order (OPENO).
//
// Before an order is created the server refuses a table that another waiter serves (or whose service cannot be
// checked), a table on no hall plan, and a waiter whom the POS server does not list for the table. Two requests
// for one table are checked and created one after the other, so two waiters cannot both take a free table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "server/orders/BufOrders.h"

class TSessionRequest;

// Texts of the create answers, each following "ERR:" (the handheld shows them to the waiter).
inline constexpr const char* kTableInServiceText = "The table is in service already";
inline constexpr const char* kTableNotFoundText = "The table was not found";
inline constexpr const char* kWaiterCannotServeText = "The waiter can not serve the selected table";
inline constexpr const char* kGuestCountText = "Guest quantity can not be less than 1 or greater 99.";
inline constexpr const char* kServiceCheckFailedText = "The service of the table could not be checked: ";
inline constexpr const char* kWaiterListUnreadableText = "The waiter list of the table could not be read";
inline constexpr const char* kCreateOutcomeUnknownText =
    "The cash server's answer was lost and whether it created the order is unknown. Look at the table before "
    "creating it again";

// Guests an order may have.
inline constexpr int32_t kMinOrderGuests = 1;
inline constexpr int32_t kMaxOrderGuests = kMaxOrderLabels;

// Handler of NEWORD (withPrices true) and of NWORD and NORDWP (false). The table field is a table's code, or a further
// order's name of a table ("5.1", "Table 5.2"), which makes a further order on that table; the POS server is given
// the table's code. The answer names the order as every synchronisation will (AnswerNames of BillExchange.h): the
// first open order of a table by the table's name, a further one by that name, a full stop and its number.
void VQ7CreateOrder(TSessionRequest& request, bool withPrices);
// Handler of OPENO. Raises when the visit or order identifier is not a number.
void VQ7OpenOrder(TSessionRequest& request);
// Plugs the four commands into the command table.
void RegisterOrderCreateHandlers();

// Checks the table and the waiter and creates the order. `result` begins with "ERR" when the order was refused or
// not created, and with "OK:" followed by the visit and order identifiers when it was. Labels past those given are
// empty. When the create request's reply is lost, the waiter's orders on the table are read back: an order that
// appeared there is the one created (and answered as such); kCreateOutcomeUnknownText when that cannot be told.
void CreateOrder(const std::string& TableCode, const std::string& Waiter, const std::string& Guests,
                 const std::array<std::string, kOrderLabelSlots>& Labels, std::string& VisitID, std::string& OrderID,
                 std::string& TableName, std::string& result);

// Whether another waiter serves the table.
enum class TTableService {
  Free,         // nobody else has an open order on it
  OtherWaiter,  // another waiter has
  Unknown,      // the POS server could not be asked, or answered an error or something unreadable
};
// Visit and order identifiers of orders on one table.
using TOrdersOnTable = std::set<std::pair<int32_t, int32_t>>;
// `reason` says why the answer is Unknown. `ownOnTable`, when given, receives the waiter's own orders on the table
// as read for the check (nothing when they could not be read).
TTableService TestTableServOtherWaiter(const std::string& TableCode, const std::string& Waiter, std::string& reason,
                                       std::optional<TOrdersOnTable>* ownOnTable = nullptr);

// The price text for an open order (visit and order 0 or -1: the waiter's menu prices): dish count, dish
// identifier and price pairs, modifier count and pairs, each followed by ";"; "0;0" when the POS server cannot
// give them.
std::string LoadPrices(int32_t VisitID, int32_t OrderID, const std::string& Waiter);
