// The requests a waiter makes without a screen of the handheld, over the handheld protocol.
#include "tools/waiter/Desk.h"

#include <optional>
#include <vector>

#include "platform/os/Clock.h"
#include "sim/handheld/HandheldClient.h"

namespace waiter {

namespace {

// This wait, 30 seconds, is given to the connection to the order server and to its answer.
constexpr int kAnswerWaitMs = 30000;

}  // namespace

// Each call opens its own connection and does not reuse one, so a desk request never shares a
// session with a handheld.
bool TProtocolDesk::Ask(const std::string& command, const std::string& data, const std::string& waiterCode,
                        std::string& answer, std::string& error) {
  handheld::TConnectOptions options;
  options.host = server_.host;
  options.port = server_.port;
  options.timeoutMs = kAnswerWaitMs;
  handheld::THandheldConnection connection;
  if (!connection.Connect(options)) {
    error = command + ": the order server does not answer: " + connection.LastError();
    return false;
  }
  handheld::TRequest request;
  request.command = command;
  request.data = data;
  request.waiter = waiterCode;
  const std::optional<handheld::TReply> reply = connection.Request(request);
  if (!reply) {
    error = command + ": no answer: " + connection.LastError();
    return false;
  }
  // The connection is ended only once a reply has arrived; the reply's data text is what callers
  // parse.
  connection.End();
  answer = reply->DataText();
  return true;
}

bool TProtocolDesk::AskOk(const std::string& command, const std::string& data, const std::string& waiterCode,
                          std::string& error) {
  std::string answer;
  if (!Ask(command, data, waiterCode, answer, error)) return false;
  // The rfind at position 0 is a prefix test. For example, "0;..." passes, while "1;..." or an
  // empty answer fails with the whole answer in the error.
  if (answer.rfind("0;", 0) == 0) return true;
  error = command + " refused: " + answer;
  return false;
}

bool TProtocolDesk::FindOrder(const std::string& waiterCode, const std::string& table, TPosOrder& order,
                              std::string& error) {
  // All of the POS server's orders are read again on every call, so the visit and order numbers
  // are current when each request is built.
  std::vector<TPosOrder> orders;
  if (!ReadPosOrders(pos_, orders, error)) return false;
  const TPosOrder* found = FindPosOrder(orders, table, waiterCode);
  if (!found || !found->open) {
    error = "waiter " + waiterCode + " has no open order of table " + table + " on the POS server";
    return false;
  }
  order = *found;
  return true;
}

bool TProtocolDesk::FindLine(const TPosOrder& order, std::int32_t dish, TPosDish& line, std::string& error) {
  // The search runs from the back, so when a dish appears on two lines, the later one is used.
  for (auto it = order.dishes.rbegin(); it != order.dishes.rend(); ++it) {
    if (it->id == dish) {
      line = *it;
      return true;
    }
  }
  error = "table " + order.table + " has no dish " + std::to_string(dish) + " on the POS server";
  return false;
}

bool TProtocolDesk::ApplyCard(const std::string& waiterCode, const std::string& table, std::int64_t card,
                              const std::string& promo, std::string& holder, std::string& error) {
  TPosOrder order;
  if (!FindOrder(waiterCode, table, order, error)) return false;
  // The handheld sends the card number plus the sum of today's year, month and day.
  const os::DateTime today = os::Now();
  // The year, month and day are added as numbers, not joined as text. A card 1000 on day d of
  // month m in year y goes out as 1000+y+m+d, followed by the promo and the visit.
  const std::string data = std::to_string(card + today.year + today.month + today.day) + ":" + promo + ":" +
                           std::to_string(order.visit);
  std::string answer;
  if (!Ask("CARD", data, waiterCode, answer, error)) return false;
  // The reply holds a status, a newline, then a text. For "1\nX\n", end is 3, so substr(2, 1)
  // gives "X". With no second newline the rest is taken, and an answer of two bytes or fewer gives
  // an empty text.
  const std::size_t end = answer.find('\n', 2);
  const std::string text = answer.size() > 2 ? answer.substr(2, end == std::string::npos ? end : end - 2) : "";
  // Only a reply that begins with "1\n" is an acceptance; otherwise the same text serves as the
  // refusal reason.
  if (answer.rfind("1\n", 0) != 0) {
    error = "the card was refused: " + text;
    return false;
  }
  holder = text;
  return true;
}

bool TProtocolDesk::FireHeldCourses(const std::string& waiterCode, const std::string& table, std::string& error) {
  TPosOrder order;
  if (!FindOrder(waiterCode, table, order, error)) return false;
  // The waiter code goes both in the data, after the visit and order numbers, and in the request's
  // waiter field.
  return AskOk("DFT2AC", std::to_string(order.visit) + ";" + std::to_string(order.order) + ";" + waiterCode, waiterCode,
               error);
}

bool TProtocolDesk::TransferDish(const std::string& waiterCode, const std::string& fromTable,
                                 const std::string& toTable, std::int32_t dish, std::string& error) {
  TPosOrder from, to;
  TPosDish line;
  // Both tables must have an open order of this waiter. The first step that fails stops the chain
  // and leaves its own error.
  if (!FindOrder(waiterCode, fromTable, from, error) || !FindOrder(waiterCode, toTable, to, error) ||
      !FindLine(from, dish, line, error))
    return false;
  // The line's unique number and full quantity are sent, so the whole line moves rather than part
  // of it.
  return AskOk("DSHTR",
               std::to_string(from.visit) + ";" + std::to_string(from.order) + ";" + std::to_string(to.visit) + ";" +
                   std::to_string(to.order) + ";" + waiterCode + ";" + std::to_string(line.uni) + ";0;" +
                   std::to_string(line.quantity),
               waiterCode, error);
}

bool TProtocolDesk::VoidSentDish(const std::string& waiterCode, const std::string& table, std::int32_t dish,
                                 const std::string& voidCode, std::string& error) {
  TPosOrder order;
  TPosDish line;
  if (!FindOrder(waiterCode, table, order, error) || !FindLine(order, dish, line, error)) return false;
  // The line's session and seat come from the POS server's copy of the line, and its full quantity
  // voids it whole.
  return AskOk("DELDSH",
               std::to_string(order.visit) + ";" + std::to_string(order.order) + ";" + std::to_string(line.session) +
                   ";" + waiterCode + ";" + std::to_string(line.uni) + ";" + std::to_string(line.seat) + ";" +
                   voidCode + ";" + std::to_string(line.quantity),
               waiterCode, error);
}

}  // namespace waiter
