// What a waiter asks of the order server for which the handheld has no screen: a discount card with a promo code,
// moving a dish to another table, sending a held-back course to the kitchen, voiding a dish that was sent. Each
// goes over the handheld protocol as a handheld sends it (the scriptable handheld's client), for the order the POS
// server holds for the table.
#pragma once

#include <cstdint>
#include <string>

#include "tools/waiter/Handheld.h"
#include "tools/waiter/PosOrders.h"

namespace waiter {

class TProtocolDesk {
 public:
  TProtocolDesk(TAddress orderServer, TPosServer pos) : server_(std::move(orderServer)), pos_(std::move(pos)) {}

  // CARD: the card (sent with today's date added, as the handheld encodes it) and the promo code on the visit of
  // the waiter's table; `holder` gets the card holder's name. False with the server's reason in `error`.
  bool ApplyCard(const std::string& waiterCode, const std::string& table, std::int64_t card, const std::string& promo,
                 std::string& holder, std::string& error);
  // DFT2AC: the table's held-back (draft) courses go to the kitchen.
  bool FireHeldCourses(const std::string& waiterCode, const std::string& table, std::string& error);
  // DSHTR: the dish's last line moves whole from one table's order to another's.
  bool TransferDish(const std::string& waiterCode, const std::string& fromTable, const std::string& toTable,
                    std::int32_t dish, std::string& error);
  // DELDSH: the dish's last line, sent already, is voided whole with the void reason's code.
  bool VoidSentDish(const std::string& waiterCode, const std::string& table, std::int32_t dish,
                    const std::string& voidCode, std::string& error);

 private:
  bool FindOrder(const std::string& waiterCode, const std::string& table, TPosOrder& order, std::string& error);
  bool FindLine(const TPosOrder& order, std::int32_t dish, TPosDish& line, std::string& error);
  // Sends one request on a connection of its own; the answer's text, or false with `error`.
  bool Ask(const std::string& command, const std::string& data, const std::string& waiterCode, std::string& answer,
           std::string& error);
  // Asks and wants an answer that begins with "0;".
  bool AskOk(const std::string& command, const std::string& data, const std::string& waiterCode, std::string& error);

  TAddress server_;
  TPosServer pos_;
};

}  // namespace waiter
