// The bill exchange with the handhelds: SYNC saves the new lines of the bills a handheld sends, clears the sessions
// and prints the pre-checks it asks for, and answers with every open order of the waiter as the POS server now
// holds it; SYNCDR only answers. In export mode ([EXTSAVE] Dir) SYNC hands the bills to the bill export instead and
// asks the POS server nothing.
//
// Both hold the reference-data lock g_vq7CS for their whole run, POS requests included, so one bill exchange runs
// at a time; the open-order cache lock is taken inside, after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/orders/BillExchangeModel.h"
#include "server/orders/VQ7Orders.h"

class TSessionRequest;

// Handler of SYNC. Raises (after releasing the lock) when WaiterNum is not a decimal number.
void VQ7SynchroTables(TSessionRequest& request);
// Handler of SYNCDR.
void VQ7SynchroDraftTables(TSessionRequest& request);
// Plugs both into the command table.
void RegisterBillExchangeHandlers();

// Refills `orders` with the waiter's open orders after bringing the open-order cache up to date. A refresh of the
// cache that fails is logged (the waiter's orders the cache cannot complete are read whole from the POS server).
// False, with `orders` emptied and the reason in `error`, when the waiter's orders or the lines of one of them
// cannot be read: an answer then must not say the waiter has no such orders or lines.
bool ReadTables(const std::string& waiterCode, TVQ7OrderList& orders, std::string* error = nullptr);

// The order among the waiter's orders, or null.
const TVQ7Order* FindOrder(const TVQ7OrderList& orders, int32_t visit, int32_t order);

// The names the orders go by in every answer, in the list's order: the first open order of a table after its table
// by the rule of common/TableName.h over the tables of the hall plans (read first when none are loaded), each
// further one by that name, a full stop and the number it keeps while open (OrderNames.h).
std::vector<std::string> AnswerNames(const TVQ7OrderList& orders);

// One answer per order, as SYNC (draft false) or SYNCDR (draft true) gives them, each named by AnswerNames.
// `waiterCode`: for SYNC, the waiter whose saved lines the journal may vouch for in each order's last-update text
// (common/SavedLinesMark.h); empty for SYNCDR.
void FillAnswers(const TVQ7OrderList& orders, bool draft, TAnswerList& answers, const std::string& waiterCode = {});

// The sound of [SOUNDS] SaveNewOrder, played after a SYNC that brought a new bill was answered; the argument is the
// setting's value. By default the terminal bell on the server's console.
using TNewOrderSound = std::function<void(int32_t type)>;
void SetNewOrderSound(TNewOrderSound sound);

// How long the bill exchange has held g_vq7CS since the process started, over how many exchanges.
struct TBillExchangeLockTime {
  uint64_t exchanges = 0;
  std::chrono::nanoseconds held{0};
};
TBillExchangeLockTime BillExchangeLockTime();
