// The handheld's CARD: applies a discount card, and optionally a promo code, to an open visit. The card server is
// asked whether the card may be used and whose it is; the POS server then applies the card to the visit and sets
// the promo code on its order. The handheld learns the holder's name or why the card was refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/Clock.h"

class TSessionRequest;

// The most bytes of a CARD answer, its closing "\n\r" included.
inline constexpr std::size_t kCardAnswerBytes = 255;
// The order identifier the discount step names: the card and the promo code belong to the whole visit.
inline constexpr int32_t kCardOrderIdent = 256;

// A CARD request: card number ":" promo code ":" visit identifier.
struct TCardRequest {
  int64_t cardNo = 0;  // decoded: the handheld adds the day's year, month and day to the number
  std::string promo;
  std::string visit;  // the visit identifier, as a decimal number
};

// Splits and decodes the request text with the local date `today`. Raises std::invalid_argument when the card
// number or the visit identifier is not a decimal number (the message never shows the card number).
TCardRequest ParseCardRequest(const std::string& text, const os::DateTime& today);

// "1\n" + holder + "\n\r" when applied, else "2\n" + reason + "\n\r"; the text is cut, never inside a character,
// so that the whole stays within kCardAnswerBytes and keeps its closing "\n\r".
std::string CardAnswer(bool applied, const std::string& text);

// A card number with all but its last four digits hidden, and a promo code hidden whole, for the log and the
// names of the dump files.
std::string MaskCardNumber(const std::string& cardNo);
std::string MaskPromoCode(const std::string& promo);

// Handler of CARD.
void GetCardData(TSessionRequest& request);

// The discount step (run by SetDiscount under the reference-data lock): ApplyPersonalCard for the visit, then,
// when a promo code is given, UpdateOrder with it. 0 applied; 1 the POS server refused the card; 2 it refused the
// promo code (the card stays applied); -1 a request could not be delivered.
int32_t Set_Discount(const std::string& cardno, const std::string& promo, const std::string& visitid);

// After Set_Discount returned -1 on this thread: whether the card request itself was the one not delivered (the
// card is not applied) or the promo code's (the card is).
bool LastDiscountFailedOnCard();

// Plugs CARD into the command table and installs the discount step.
void RegisterCardHandlers();
