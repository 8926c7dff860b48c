// The request step the handheld's commands share, and the readers of the order commands' answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/MenuModel.h"
#include "client/core/WaiterSession.h"

class CServerConnection;

// Messages the request step shows (GetString indexes).
inline constexpr int MSG_NOT_SENT = 68;   // "Please, enter good connection zone."
inline constexpr int MSG_NO_ANSWER = 69;  // "Cash server connection was not found. Call technical support."

// Sends `packet` on the session's connection (made when the session has none) and receives the answer. 0 when an
// answer without the error bit arrived: the session's connection then holds it. Otherwise the message index of the
// failure (MSG_NOT_SENT, MSG_NO_ANSWER, or kTextServerRefused for the server's NOCOM, which made nothing), after the
// connection was deleted, the waiting and sync-after-registration flags cleared and the message shown through
// StatusShowError. With `setRequestTime` the session's last request time is taken once the request is sent.
int ExchangeRequest(CWaiterSession& session, std::vector<char> packet, bool setRequestTime);

// The answer's data as text: up to its first zero byte, never beyond the data that arrived.
std::string_view AnswerText(const CServerConnection& connection);

// Fields each ended by ";", read one after the other.
class TFieldReader {
 public:
  explicit TFieldReader(std::string_view text) : rest_(text) {}
  // The next field; false (and nothing taken) when no ";" ends it.
  bool Next(std::string_view& field);
  bool NextInt(std::int32_t& value);
  // A count and as many (identifier, price) pairs, appended to `pairs`; false when the text ends first (the pairs
  // read so far stay appended).
  bool NextPairs(PriceList& pairs);
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// A server's error text as the waiter reads it: "ERR:" in front, and the blanks after it, are the protocol's, never
// shown.
std::string ServerErrorText(std::string_view text);

// The answers of PAYORD, ADDPLS and CLSPLS: the status before the first ";" (-1 when there is no ";" or the status
// is not a decimal number of at least 0); for a
// non-zero status `error` gets the text between "ERR:" and the next ";" when "ERR:" follows the first ";", else the
// whole answer.
int ReadStatusAnswer(std::string_view answer, std::string& error);

// A NEWORD answer. On status 0: visit, order and table name, then (with `prices`) the two price lists.
struct TNewOrderAnswer {
  bool ok = false;
  std::int32_t visit = 0;
  std::int32_t order = 0;
  std::string tableName;
  std::string error;  // on refusal: the second field's text after "ERR:" when it holds one, else the status text
  PriceList dishPrices, modifierPrices;
  // Status 0 without its fields: the server may have made the order all the same. The error is message 69's text.
  bool faulty = false;
  // The request step's message when no answer was read (MSG_NOT_SENT, MSG_NO_ANSWER), else 0.
  int failure = 0;
};
// A price list cut short makes the answer faulty.
TNewOrderAnswer ReadNewOrderAnswer(std::string_view answer, bool prices);

// The price text of an order (dish count and pairs, modifier count and pairs), appended to the two lists when it
// reads whole; "0;0" (no price list) and a text that ends after the dishes are whole. False, with the lists left
// as they were, for a text cut inside a list.
bool ReadPriceText(std::string_view text, PriceList& dishPrices, PriceList& modifierPrices);

// An LMNU33 answer: false for "0;0" (the server has no price list) and for a text that ends before its lists do;
// the lists are then left empty.
bool ReadPriceAnswer(std::string_view answer, PriceList& dishPrices,
                     PriceList& modifierPrices);

// True when a text sent as a field of a ";"- or "|"-separated request would break its fields.
bool HoldsRequestSeparator(std::string_view text);
// The text without ";" and "|", for fields the waiter cannot be asked about at the time they are sent.
std::string WithoutRequestSeparators(std::string_view text);
