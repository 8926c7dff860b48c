// CARD: the card dialogue with the card server, then the discount step on the POS server, and the answer.
#include "server/orders/Cards.h"

#include <stdexcept>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/CardDialogue.h"
#include "server/orders/Dispatcher.h"
#include "server/refdata/RefLists.h"
#include "server/refdata/VQ7info.h"

namespace {

constexpr const char* kApplied = "1\n";
constexpr const char* kRefused = "2\n";
constexpr const char* kAnswerEnd = "\n\r";

// Which request of the last discount step on this thread could not be delivered.
thread_local bool t_failedOnCard = false;

// The code page of the card server's texts: the server's own single-byte code page.
const std::string& CardCodePage() { return g_WBX.sCodePage; }

VQ7Request ApplyCardRequest(const std::string& cardno, const std::string& visitid) {
  VQ7Request request("ApplyPersonalCard");
  request.Attr("orderIdent", kCardOrderIdent).Attr("visit", visitid).Attr("CardCode", cardno);
  if (!g_VQ7SERV.sStationID.empty())
    request.Open("Station").Attr("id", g_VQ7SERV.sStationID).Close(VQ7Request::EmptyEnd::Blank);
  else
    request.Open("Station").Attr("code", g_VQ7SERV.sStationCode).Close(VQ7Request::EmptyEnd::Blank);
  request.Open("Interface").Attr("code", g_Kadrion.sInterface).Close();
  request.Open("Cashier").Attr("code", g_Kadrion.sCashier).Close();
  return request;
}

VQ7Request PromoCodeRequest(const std::string& promo, const std::string& visitid) {
  VQ7Request request("UpdateOrder");
  request.Attr("promoCode", promo);
  request.Open("Order").Attr("visit", visitid).Attr("orderIdent", kCardOrderIdent).Close();
  return request;
}

// One request of the discount step: dumped (with the card number and promo code hidden), sent, its reply kept in
// TMP. False when it could not be delivered.
bool SendDiscountRequest(const VQ7Request& request, const VQ7Request& forDump, const std::string& dumpName,
                         const std::string& replyName, const char* command, VQ7Reply& reply) {
  SaveVQ7XML(dumpName, forDump.Xml(), 0);
  std::string error;
  if (VQ7CallToFile(request.Xml(), os::MapPath("TMP\\" + os::SafeComponent(replyName, 200)), reply, error))
    return true;
  SaveMessage(std::string("Error: CallVQ7XMLRPC on CMD=\"") + command + "\": " + error);
  return false;
}

void LogRefusal(const char* command, const VQ7Reply& reply) {
  SaveMessage(std::string("Error on ") + command + ": " +
              (reply.HasErrorText() ? reply.ErrorText() : "status \"" + reply.Status() + "\""));
}

// The answer to a request whose card and visit were read.
std::string AnswerCard(const TCardRequest& card) {
  const TCardCheck check = AskCardServer(g_Kadrion.sAddr, card.cardNo, CardCodePage());
  if (!check.usable) return CardAnswer(false, check.reason);

  int32_t result = -1;
  try {
    result = SetDiscount(std::to_string(card.cardNo), card.promo, card.visit);
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error on GetCardData: ") + e.what());
    return CardAnswer(false, cardreason::kServerUnavailable);
  }
  switch (result) {
    case 0: return CardAnswer(true, check.holder);
    case 1: return CardAnswer(false, cardreason::kNotApplied);
    case 2: return CardAnswer(false, cardreason::kPromoNotSet);
    default:
      // Never report a card as applied when a request of the step did not get through.
      return CardAnswer(false, LastDiscountFailedOnCard() ? cardreason::kNotApplied : cardreason::kPromoNotSet);
  }
}

}  // namespace

TCardRequest ParseCardRequest(const std::string& text, const os::DateTime& today) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  const std::string cardField = text.substr(0, first);
  const std::string promo = first == std::string::npos ? std::string() : text.substr(first + 1, second - first - 1);
  const std::string visitField = second == std::string::npos ? std::string() : text.substr(second + 1);

  int64_t encoded = 0;
  if (!TryDecimal64(cardField, encoded)) throw std::invalid_argument("the card number is not a decimal number");
  int32_t visit = 0;
  if (!TryDecimal(visitField, visit))
    throw std::invalid_argument("the visit identifier \"" + CutBytes(visitField, 40) + "\" is not a decimal number");

  TCardRequest request;
  const int64_t dateSum = int64_t{today.year} + today.month + today.day;
  if (__builtin_sub_overflow(encoded, dateSum, &request.cardNo))
    throw std::invalid_argument("the card number is out of range");
  request.promo = promo;
  request.visit = std::to_string(visit);
  return request;
}

std::string CardAnswer(bool applied, const std::string& text) {
  const std::string head = applied ? kApplied : kRefused;
  const std::size_t room = kCardAnswerBytes - head.size() - std::char_traits<char>::length(kAnswerEnd);
  // A refusal's reason is the system's own text, which a restaurant may translate; a holder's name is not.
  return head + CutBytes(applied ? text : WaiterText(text), room) + kAnswerEnd;
}

std::string MaskCardNumber(const std::string& cardNo) {
  constexpr std::size_t kShown = 4;
  std::string masked = cardNo;
  for (std::size_t i = 0; i + kShown < masked.size(); ++i)
    if (masked[i] != '-') masked[i] = '*';
  return masked;
}

std::string MaskPromoCode(const std::string& promo) { return promo.empty() ? std::string() : "***"; }

void GetCardData(TSessionRequest& request) {
  const TCardRequest card = ParseCardRequest(request.DataText(), os::Now());
  if (g_LOG.bCardInfo)
    SaveMessage("GetCardData: cardno " + MaskCardNumber(std::to_string(card.cardNo)) + " promo " +
                MaskPromoCode(card.promo) + " visitid " + card.visit);
  request.Reply(AnswerCard(card));
}

int32_t Set_Discount(const std::string& cardno, const std::string& promo, const std::string& visitid) {
  const std::string masked = MaskCardNumber(cardno);
  const std::string suffix = visitid + "_" + masked;

  t_failedOnCard = true;
  VQ7Reply reply;
  if (!SendDiscountRequest(ApplyCardRequest(cardno, visitid), ApplyCardRequest(masked, visitid),
                           "TMP\\call_ApplayPC_" + suffix, "ApplayPC_" + suffix + ".xml", "ApplyPersonalCard", reply))
    return -1;
  if (!reply.IsOk()) {
    LogRefusal("ApplyPersonalCard", reply);
    return 1;
  }

  // An empty promo code changes nothing on the visit, so it is not sent.
  if (promo.empty()) return 0;
  t_failedOnCard = false;
  if (!SendDiscountRequest(PromoCodeRequest(promo, visitid), PromoCodeRequest(MaskPromoCode(promo), visitid),
                           "TMP\\call_UpdateOrder_promo_" + suffix, "UpdateOrder_" + suffix + ".xml", "UpdateOrder",
                           reply))
    return -1;
  if (!reply.IsOk()) {
    LogRefusal("UpdateOrder", reply);
    return 2;
  }
  return 0;
}

bool LastDiscountFailedOnCard() { return t_failedOnCard; }

void RegisterCardHandlers() {
  RegisterHandler("CARD", GetCardData);
  SetSetDiscountHook(Set_Discount);
}
