// Saving a handheld's check on the POS server: the sessions it asks to clear, then its new lines as one SaveOrder
// request per course session; and printing an order's pre-check with PrintBill.
//
// A session request, as one line (shown here with breaks):
//
//   <?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="SaveOrder" deferred="0">
//     <Order visit="12" orderIdent="1"/>
//     <Session isDraft="0"><Station id="15" /><Author code="1002" /><Course code="1"/>
//       <Dish id="1001" quantity="1000" seat="1"><Modi id="5002" openName="no salt"/></Dish>
//       <Combo id="1190" quantity="1000"><Component id="1183"/></Combo>
//     </Session></VQ7CMD></VQ7Query>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/orders/BillExchangeModel.h"

// Sends the requests that save one check, the waiter number being the author of each. `result` ends as "OK:" and
// the last session identifier, or "ERR:" and what failed; only a clean success of every request returns true.
// A failed session stops the check there (the sessions before it stay saved and are noted in SaveJournal() under
// `waiterCode`); a failed clear does not stop it, but the check then ends with that clear's error. Lines that
// SaveJournal() finds on the POS server already are not sent, and a session of nothing else is not sent at all.
// A session request whose reply is lost (no reply, a cut or unreadable one) may still have been applied: the order
// is then read back, and a session the order did not hold before (`knownSessions`, the order's sessions before
// this check; read from the POS server when null) with exactly the sent dishes counts as confirmed, so the handheld
// is never told to send again what is already saved. When the order cannot be read back either, the session is kept
// in SaveJournal() as possibly saved and the check ends with kSaveOutcomeUnknownText; the next SaveOrder of that
// order reads the order back before it sends anything, whatever lines it carries. Nothing is sent while the order's sessions before saving
// cannot be read (kOrderNotReadText): a lost reply could not be judged.
bool SaveOrder(const TNCheck& check, int32_t waiterNumber, const std::string& waiterCode, std::string& result,
               const std::vector<int32_t>* knownSessions = nullptr);

// Asks the POS server to print the order's pre-check. False, with `message` "ERR: " and the reason, when it was not
// printed: refused, not reachable, or no readable answer.
bool PrintPreCheck(int32_t waiterNumber, int32_t visitID, int32_t orderID, std::string& message);

// Texts of the answers, each following "ERR:".
inline constexpr const char* kServerConnectionErrorText = "Server connection error";
inline constexpr const char* kWrongParameterListText = "Wrong parameter list";
inline constexpr const char* kUnknownErrorText = "Unknown error";
inline constexpr const char* kSessionNotConfirmedText = "The POS server did not confirm the saved session";
inline constexpr const char* kUnreadableReplyText = "The reply of the POS server could not be read";
inline constexpr const char* kSaveOutcomeUnknownText =
    "Whether the POS server saved the lines cannot be known yet; they are checked before they are sent again";
inline constexpr const char* kOrderNotReadText = "The order could not be read from the POS server; nothing was sent";
