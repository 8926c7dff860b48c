// The order commands of the handheld: new and open orders, payment, seats and the price request, each one request
// and one answer over a connection of its own.
#include "client/core/Commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/Registration.h"
#include "client/core/ServerConnection.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"

namespace {

constexpr std::size_t kSeatLabelMax = 4;
constexpr std::size_t kErrorTextMax = 255;
constexpr int kMaxGuests = 10;

std::int32_t ToInt(std::string_view text) { return std::atoi(std::string(text).c_str()); }

// A whole number as the server writes one: a sign at most, then digits only.
bool IsDecimal(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The working list's order that the screen's order is, found by its key (a table's other orders may have the same
// name), or null when the list holds it no more.
CTableOrder* FindOrder(CWaiterSession& session, const CTableOrder& order) {
  return session.m_pTables ? session.m_pTables->FindSame(order) : nullptr;
}

std::u16string MessageText(int index) { return GetString(index); }

// The connection of a finished command goes away with its answer.
void EndCommand(CWaiterSession& session) { session.m_pConnection.reset(); }

// The request sent back as its answer (what WBX7 does when its answer writer fails, and for a command it does not
// know): no answer at all, whatever it would read as.
bool IsEchoOf(std::string_view answer, std::string_view request) { return answer == request; }

// The orders (visit, order) the working list holds.
std::vector<std::pair<std::int32_t, std::int32_t>> HeldOrders(const CWaiterSession& session) {
  std::vector<std::pair<std::int32_t, std::int32_t>> held;
  for (int i = 0; session.m_pTables && i < session.m_pTables->Size(); ++i) {
    const CTableOrder* t = session.m_pTables->At(i);
    if (t && t->state != 0) held.emplace_back(t->visitId, t->orderId);
  }
  return held;
}

bool Holds(const std::vector<std::pair<std::int32_t, std::int32_t>>& orders, std::int32_t visit, std::int32_t order) {
  return std::find(orders.begin(), orders.end(), std::make_pair(visit, order)) != orders.end();
}

using TUnanswered = CUnansweredNewOrder;

// The waiter's tables as the server lists them, asked with a SYNC that carries no bill (the first pass's question,
// which changes nothing on the server). 0 with a good answer; otherwise the failure's message, shown through
// StatusShowError.
int AskServerView(CWaiterSession& session, TSyncAnswerCheck& answer) {
  const int failure = ExchangeRequest(session, MakeRequestPacket("SYNC", {}, session.m_WaiterCode), true);
  if (failure) return failure;
  const CServerConnection& connection = *session.m_pConnection;
  answer = CheckSyncAnswer(std::string_view(connection.AnswerData(), connection.AnswerDataLength()));
  session.m_pConnection->SendEndAndClose();
  session.m_pConnection.reset();
  if (answer.good) return 0;
  StatusShowError(MessageText(MSG_NO_ANSWER));
  return MSG_NO_ANSWER;
}

// The order that an unanswered NEWORD of `unanswered.table` may have made, asked with a SYNC that carries no bill
// (the first pass's question, which changes nothing on the server): an order the server lists for the waiter on that
// table (its name stands for the table or one of its further orders, by the names the order server gives orders, or
// is the table asked for) whose key was not held when the NEWORD went and is not held now. Of several such, the one
// the server made last (the highest visit, then order) is taken. The answer's `ok` says whether there is one;
// `failure` is set when the server's view could not be had.
TNewOrderAnswer FindListedOrder(CWaiterSession& session, const TUnanswered& unanswered) {
  TNewOrderAnswer found;
  TSyncAnswerCheck answer;
  found.failure = AskServerView(session, answer);
  if (found.failure) return found;
  const tablename::TTableNames names =
      session.m_pHallPlans ? PlanTableNames(*session.m_pHallPlans) : tablename::TTableNames();
  const std::vector<std::pair<std::int32_t, std::int32_t>> held = HeldOrders(session);
  for (const TSyncAnswerTable& listed : answer.tables) {
    const bool onTable = listed.name == unanswered.table || names.TableOf(listed.name) == unanswered.table;
    if (!onTable || (listed.visit == 0 && listed.order == 0) ||
        Holds(unanswered.ordersBefore, listed.visit, listed.order) || Holds(held, listed.visit, listed.order))
      continue;
    if (found.ok && std::make_pair(listed.visit, listed.order) < std::make_pair(found.visit, found.order)) continue;
    found.ok = true;
    found.visit = listed.visit;
    found.order = listed.order;
    found.tableName = listed.name;
  }
  return found;
}

void Forget(std::vector<TUnanswered>& tables, std::string_view table) {
  std::erase_if(tables, [table](const TUnanswered& u) { return u.table == table; });
}

// A NEWORD of the table that went unanswered; the orders held before the first such request stay the ones to pass
// over.
void Remember(std::vector<TUnanswered>& tables, std::string_view table,
              std::vector<std::pair<std::int32_t, std::int32_t>> before) {
  for (const TUnanswered& u : tables)
    if (u.table == table) return;
  tables.push_back({std::string(table), std::move(before)});
}

// A NEWORD request and its answer, as both senders share them; a failed request also closes the progress dialog.
// A table or labels text that would shift the request's fields is refused before anything is sent. When an earlier
// NEWORD of the same table was never answered, the server may have made that order: the order it lists is taken
// instead of making another (its prices then come with OPENO).
TNewOrderAnswer NewOrderExchange(CWaiterSession& session, std::string_view table, int guests,
                                 std::string_view seatLabels, bool prices) {
  TNewOrderAnswer answer;
  if (HoldsRequestSeparator(table) || seatLabels.find(';') != std::string_view::npos) {
    answer.error = WideToUtf8String(GetString(kTextSeparatorRefusal));
    return answer;
  }
  std::vector<TUnanswered>& unanswered = session.m_UnansweredNewOrders;
  const auto earlier =
      std::find_if(unanswered.begin(), unanswered.end(), [table](const TUnanswered& u) { return u.table == table; });
  if (earlier != unanswered.end()) {
    answer = FindListedOrder(session, *earlier);
    if (answer.failure) {
      StatusClose(0);
      return answer;
    }
    if (answer.ok) {
      Forget(unanswered, table);
      session.SaveUnsentWork();
      return answer;
    }
  }
  // What the working list holds before the request: the order a lost answer stood for is none of these.
  const std::vector<std::pair<std::int32_t, std::int32_t>> before = HeldOrders(session);
  char text[512];
  std::snprintf(text, sizeof text, "%.*s;%s;%d;%.*s", static_cast<int>(table.size()), table.data(),
                session.m_WaiterCode.c_str(), guests, static_cast<int>(seatLabels.size()), seatLabels.data());
  const int failure = ExchangeRequest(session, MakeTextRequest("NEWORD", text, {}), true);
  if (failure) {
    StatusClose(0);
    answer = TNewOrderAnswer();
    answer.failure = failure;
    // Sent and not answered: the order may exist on the server.
    if (failure == MSG_NO_ANSWER) {
      Remember(unanswered, table, before);
      session.SaveUnsentWork();
    }
    return answer;
  }
  if (IsEchoOf(AnswerText(*session.m_pConnection), text)) {
    EndCommand(session);
    StatusShowError(MessageText(MSG_NO_ANSWER));
    StatusClose(0);
    answer = TNewOrderAnswer();
    answer.failure = MSG_NO_ANSWER;
    // The server took the request and may have made the order: kept for a restart as the other failures are.
    Remember(unanswered, table, before);
    session.SaveUnsentWork();
    return answer;
  }
  answer = ReadNewOrderAnswer(AnswerText(*session.m_pConnection), prices);
  EndCommand(session);
  if (answer.faulty) {
    Remember(unanswered, table, before);
  } else {
    Forget(unanswered, table);
  }
  // Kept for a restart: a retry then takes the order the server may have made.
  session.SaveUnsentWork();
  return answer;
}

// A status command (PAYORD, ADDPLS, CLSPLS): 1 for status 0; the failure message or the server's text otherwise.
struct TStatusResult {
  int ok = 0;
  int failure = 0;    // the request step's message, or 0
  std::string error;  // the server's refusal (UTF-8)
};

TStatusResult StatusExchange(CWaiterSession& session, std::string_view command, const std::string& text) {
  TStatusResult result;
  result.failure = ExchangeRequest(session, MakeTextRequest(command, text, {}), false);
  if (result.failure) return result;
  const std::string_view answer = AnswerText(*session.m_pConnection);
  // The request sent back would read as a refusal with the request for its reason.
  int status = IsEchoOf(answer, text) ? -1 : ReadStatusAnswer(answer, result.error);
  EndCommand(session);
  if (status < 0) {
    // An answer without a status is no answer.
    result.failure = MSG_NO_ANSWER;
    result.error.clear();
    StatusShowError(MessageText(MSG_NO_ANSWER));
    return result;
  }
  result.ok = status == 0;
  return result;
}

// The order's visit and order as the status commands send them.
std::string OrderPrefix(const CTableOrder& order, const std::string& waiterCode) {
  return std::to_string(order.visitId) + ";" + std::to_string(order.orderId) + ";" + waiterCode + ";";
}

}  // namespace

// ---- request step and answer readers ----

int ExchangeRequest(CWaiterSession& session, std::vector<char> packet, bool setRequestTime) {
  auto fail = [&](int message) {
    session.m_pConnection.reset();
    // A synchronisation that goes on after this step (a failed price request does not stop it) knows from its
    // status run that the lost connection has been told.
    StatusShowError(MessageText(message));
    return message;
  };
  if (!session.m_pConnection) session.m_pConnection.emplace();
  if (!session.m_pConnection->Request(std::move(packet))) {
    session.OnConnectionLost();
    return fail(MSG_NOT_SENT);
  }
  if (setRequestTime) session.m_LastRequestTime = os::Now();
  if (!session.m_pConnection->Receive()) return fail(MSG_NO_ANSWER);
  if (session.m_pConnection->IsRefusal()) return fail(kTextServerRefused);
  if (session.m_pConnection->IsErrorAnswer()) return fail(MSG_NO_ANSWER);
  return 0;
}

std::string_view AnswerText(const CServerConnection& connection) {
  const char* data = connection.AnswerData();
  if (!data) return {};
  return std::string_view(data, strnlen(data, connection.AnswerDataLength()));
}

bool TFieldReader::Next(std::string_view& field) {
  std::size_t end = rest_.find(';');
  if (end == std::string_view::npos) return false;
  field = rest_.substr(0, end);
  rest_.remove_prefix(end + 1);
  return true;
}

bool TFieldReader::NextInt(std::int32_t& value) {
  std::string_view field;
  if (!Next(field)) return false;
  value = ToInt(field);
  return true;
}

bool TFieldReader::NextPairs(PriceList& pairs) {
  std::int32_t count = 0;
  if (!NextInt(count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    PriceList::value_type pair;
    if (!NextInt(pair.first) || !NextInt(pair.second)) return false;
    pairs.push_back(pair);
  }
  return true;
}

std::string ServerErrorText(std::string_view text) {
  const std::size_t err = text.find("ERR:");
  if (err == std::string_view::npos) return std::string(text);
  text.remove_prefix(err + 4);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

int ReadStatusAnswer(std::string_view answer, std::string& error) {
  std::size_t first = answer.find(';');
  if (first == std::string_view::npos) return -1;
  // A garbled status is no status: read as a number it could say 0, a payment taken.
  std::string_view digits = answer.substr(0, first);
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return -1;
  int status = ToInt(answer.substr(0, first));
  if (status < 0) return -1;
  if (status == 0) return 0;
  std::size_t err = answer.find("ERR:", first + 1);
  if (err == std::string_view::npos) {
    error = std::string(answer);
  } else {
    std::string_view rest = answer.substr(err);
    error = ServerErrorText(rest.substr(0, rest.find(';')));
  }
  return status;
}

TNewOrderAnswer ReadNewOrderAnswer(std::string_view answer, bool prices) {
  TNewOrderAnswer result;
  // A status, visit or order that is no number is a garbled answer, which may stand for an order that was made.
  auto faulty = [&] {
    result = TNewOrderAnswer();
    result.faulty = true;
    result.error = WideToUtf8String(MessageText(MSG_NO_ANSWER));
    return result;
  };
  std::size_t first = answer.find(';');
  std::string_view status = answer.substr(0, first);
  if (!IsDecimal(status)) return faulty();
  if (ToInt(status) != 0) {
    std::string_view second = first == std::string_view::npos ? std::string_view() : answer.substr(first + 1);
    second = second.substr(0, second.find(';'));
    result.error = second.find("ERR:") != std::string_view::npos ? ServerErrorText(second) : std::string(status);
    return result;
  }
  TFieldReader fields(answer.substr(first == std::string_view::npos ? answer.size() : first + 1));
  std::string_view visit, order, name;
  if (!fields.Next(visit) || !fields.Next(order) || !fields.Next(name) || !IsDecimal(visit) || !IsDecimal(order))
    return faulty();
  result.visit = ToInt(visit);
  result.order = ToInt(order);
  result.tableName = std::string(name);
  result.ok = true;
  // A price list cut short would leave the dishes past the cut without a price: the answer is faulty, and the
  // order the server made is taken up again by the next attempt, its prices asked with OPENO.
  if (prices && !ReadPriceText(fields.Rest(), result.dishPrices, result.modifierPrices)) return faulty();
  return result;
}

bool ReadPriceText(std::string_view text, PriceList& dishPrices, PriceList& modifierPrices) {
  TFieldReader fields(text);
  PriceList dishes, modifiers;
  if (!fields.NextPairs(dishes)) return false;
  // After the dishes: nothing (the POS gave no modifier list), the "0" of "0;0" (no price list at all), or a
  // modifier list that reads whole.
  const std::string_view rest = fields.Rest();
  const bool noModifierList = rest.empty() || (rest == "0" && dishes.empty());
  if (!noModifierList && !fields.NextPairs(modifiers)) return false;
  dishPrices.insert(dishPrices.end(), dishes.begin(), dishes.end());
  modifierPrices.insert(modifierPrices.end(), modifiers.begin(), modifiers.end());
  return true;
}

bool ReadPriceAnswer(std::string_view answer, PriceList& dishPrices,
                     PriceList& modifierPrices) {
  TFieldReader fields(answer);
  PriceList dishes, modifiers;
  // "0;0" has no ";" after its second count: the server's word for "no price list".
  if (!fields.NextPairs(dishes) || !fields.NextPairs(modifiers)) return false;
  dishPrices = std::move(dishes);
  modifierPrices = std::move(modifiers);
  return true;
}

bool HoldsRequestSeparator(std::string_view text) { return text.find_first_of(";|") != std::string_view::npos; }

std::string WithoutRequestSeparators(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != ';' && c != '|') clean += c;
  return clean;
}

// ---- the commands ----

int CWaiterSession::CreateOrder(std::string_view table, int guests, std::string_view seatLabels, std::int32_t& visit,
                                std::int32_t& order, std::string& tableName, std::string& error,
                                PriceList& dishPrices, PriceList& modifierPrices) {
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  TNewOrderAnswer answer = NewOrderExchange(*this, table, guests, seatLabels, true);
  visit = answer.visit;
  order = answer.order;
  // No progress dialog is open here: the reason goes back to the main screen, which shows it.
  error = answer.failure ? WideToUtf8String(MessageText(answer.failure)) : answer.error;
  if (!answer.ok) return 0;
  tableName = answer.tableName;
  dishPrices.insert(dishPrices.end(), answer.dishPrices.begin(), answer.dishPrices.end());
  modifierPrices.insert(modifierPrices.end(), answer.modifierPrices.begin(), answer.modifierPrices.end());
  return 1;
}

int CWaiterSession::SendNewTableOrder(std::string_view table, int guests, std::string_view seatLabels,
                                      std::int32_t& visit, std::int32_t& order, std::string& tableName,
                                      std::string& error) {
  TNewOrderAnswer answer = NewOrderExchange(*this, table, guests, seatLabels, false);
  visit = answer.visit;
  order = answer.order;
  error = answer.error;
  if (!answer.ok) return 0;
  tableName = answer.tableName;
  return 1;
}

int CWaiterSession::OpenOrder(std::int32_t& visit, std::int32_t& order, PriceList& dishPrices,
                              PriceList& modifierPrices, std::u16string* failure) {
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  std::string text = std::to_string(visit) + ";" + std::to_string(order);
  if (const int message = ExchangeRequest(*this, MakeTextRequest("OPENO", text, {}), true)) {
    StatusClose(0);
    if (failure) *failure = MessageText(message);
    return 0;
  }
  const std::string answer(AnswerText(*m_pConnection));
  EndCommand(*this);
  TFieldReader fields(answer);
  std::int32_t newVisit = 0, newOrder = 0;
  if (fields.NextInt(newVisit) && fields.NextInt(newOrder)) {
    // A price list cut short would leave dishes without a price: none is taken, and the order, still without
    // prices, asks again when it is next opened.
    if (!ReadPriceText(fields.Rest(), dishPrices, modifierPrices)) {
      StatusShowError(MessageText(MSG_NO_ANSWER));
      if (failure) *failure = MessageText(kTextPricesCut);
      return 0;
    }
    visit = newVisit;
    order = newOrder;
  }
  // Otherwise an answer without the error bit counts as success, whatever it holds.
  return 1;
}

int CWaiterSession::PayOrder(const CTableOrder& order, std::int32_t sum, std::string& error, EPayment* outcome) {
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  EPayment ignored;
  EPayment& paid = outcome ? *outcome : ignored;
  paid = EPayment::NoOrder;
  CTableOrder* table = FindOrder(*this, order);
  if (!table) return 0;
  m_StatusText.clear();
  TStatusResult result = StatusExchange(*this, "PAYORD", OrderPrefix(*table, m_WaiterCode) + std::to_string(sum) + ";");
  if (result.failure) {
    StatusClose(0);
    // The order dialog shows the error text, and no progress dialog is there to show the failure's message. A
    // payment that was sent and never answered may have been taken by the POS server: the waiter is told so, not
    // that the link is lost, so that he checks the sum due before paying it a second time.
    // A payment the server refused for its address's share never reached the POS server.
    const bool refused = result.failure == kTextServerRefused;
    paid = result.failure == MSG_NOT_SENT || refused ? EPayment::NotSent : EPayment::Unknown;
    error = WideToUtf8String(
        MessageText(refused ? kTextServerRefused : paid == EPayment::NotSent ? MSG_NOT_SENT : kTextPaymentUnknown));
    return 0;
  }
  error = result.error;
  paid = result.ok ? EPayment::Taken : EPayment::Refused;
  return result.ok;
}

int CWaiterSession::IsOrderListed(std::int32_t visit, std::int32_t order) {
  // A server that exports bills keeps no orders and lists none.
  if (g_bExportMode) return -1;
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  TSyncAnswerCheck answer;
  if (AskServerView(*this, answer)) return -1;
  for (const TSyncAnswerTable& listed : answer.tables)
    if (listed.visit == visit && listed.order == order) return 1;
  return 0;
}

int CWaiterSession::AddSeat(const CTableOrder& order, std::string_view labelUtf8, std::u16string& error) {
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  error.clear();
  CTableOrder* table = FindOrder(*this, order);
  if (!table) return 0;
  // A separator in the label would shift the request's fields and the seat labels of later answers.
  if (HoldsRequestSeparator(labelUtf8)) {
    error = GetString(kTextSeparatorRefusal);
    return 0;
  }
  TStatusResult result = StatusExchange(*this, "ADDPLS", OrderPrefix(*table, m_WaiterCode) + std::string(labelUtf8));
  if (result.failure) {
    error = MessageText(result.failure);
    return 0;
  }
  if (!result.ok) {
    error = Utf8ToWideString(result.error).substr(0, kErrorTextMax);
    return 0;
  }
  if (table->guests < kMaxGuests) {
    std::u16string label = Utf8ToWideString(labelUtf8).substr(0, kSeatLabelMax);
    CopyWide(table->seatLabels[table->guests], kSeatLabelMax + 1, label);
  }
  ++table->guests;
  if (table->closedSeats.size() < static_cast<std::size_t>(table->guests))
    table->closedSeats.resize(static_cast<std::size_t>(table->guests), false);
  return 1;
}

int CWaiterSession::CloseSeat(const CTableOrder& order, int seat, std::u16string& error) {
  std::lock_guard<std::recursive_mutex> hold(m_Lock);
  error.clear();
  CTableOrder* table = FindOrder(*this, order);
  if (!table) return 0;
  TStatusResult result =
      StatusExchange(*this, "CLSPLS", OrderPrefix(*table, m_WaiterCode) + std::to_string(seat));
  if (result.failure) {
    error = MessageText(result.failure);
    return 0;
  }
  if (!result.ok) {
    error = Utf8ToWideString(result.error).substr(0, kErrorTextMax);
    return 0;
  }
  if (seat >= 1 && static_cast<std::size_t>(seat) <= table->closedSeats.size())
    table->closedSeats[static_cast<std::size_t>(seat - 1)] = true;
  return 1;
}

int CWaiterSession::RequestPrices(std::string_view priceTableCode, PriceList& dishPrices,
                                  PriceList& modifierPrices) {
  if (ExchangeRequest(*this, MakeTextRequest("LMNU33", priceTableCode, {}), true) != 0) {
    StatusClose(0);
    return 0;
  }
  PriceList dishes, modifiers;
  bool read = ReadPriceAnswer(AnswerText(*m_pConnection), dishes, modifiers);
  EndCommand(*this);
  // Without a price list the menu keeps the prices and availability it has.
  if (!read) return 0;
  dishPrices.insert(dishPrices.end(), dishes.begin(), dishes.end());
  modifierPrices.insert(modifierPrices.end(), modifiers.begin(), modifiers.end());
  m_DishPrices = std::move(dishes);
  m_ModifierPrices = std::move(modifiers);
  return 1;
}
