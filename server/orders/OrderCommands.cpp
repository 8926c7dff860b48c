// The nine commands a handheld sends about an order that is already open: what each asks of the POS server and
// what the waiter is answered.
#include "server/orders/OrderCommands.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/Clock.h"
#include "server/foundation/Log.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/BillExchange.h"
#include "server/orders/BufOrders.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderCreate.h"
#include "server/orders/PaymentJournal.h"
#include "server/orders/VQ7Orders.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/VQ7info.h"
#include "server/refdata/WaiterInfo.h"

namespace {

// The handheld shows labels of the first ten seats only; the seats after them go by their numbers.
constexpr int kLabelledSeats = 10;
constexpr int32_t kRightsTables = 1000;

// A command that cannot go on: `answer` is what the waiter is told.
struct TRefused {
  std::string answer;
};

// Runs a command's work and answers with what it returns, or with the refusal it raised.
template <class Work>
void Serve(TSessionRequest& request, Work&& work) {
  std::string answer;
  try {
    answer = work(request.DataText());
  } catch (TRefused& refused) {
    answer = std::move(refused.answer);
  }
  request.Reply(answer);
}

// ---- the request's fields ----

// The first `count` fields of the request text (cut to kOrderCommandTextLen bytes): the text is split at its first
// count-1 semicolons, so the last field is all that follows and may itself hold ";". Missing fields are empty.
std::vector<std::string> Fields(const std::string& text, std::size_t count) {
  const std::string cut = CutBytes(text, kOrderCommandTextLen);
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() + 1 < count) {
    const std::size_t semicolon = cut.find(';', at);
    if (semicolon == std::string::npos) break;
    fields.push_back(cut.substr(at, semicolon - at));
    at = semicolon + 1;
  }
  fields.push_back(at <= cut.size() ? cut.substr(at) : std::string());
  fields.resize(count);
  return fields;
}

int32_t Number(const std::string& field, const char* what) {
  int32_t value = 0;
  if (!TryDecimal(field, value)) throw TRefused{WaiterAnswer(std::string("1;ERR:The ") + what + " is not a number")};
  return value;
}

// The payment amount as the POS server counts it: the handheld's amount times the price scale.
int64_t PosAmount(const std::string& field) {
  int64_t amount = 0;
  if (!TryDecimal64(field, amount)) throw TRefused{WaiterAnswer("1;ERR:The amount is not a number")};
  int64_t scaled = 0;
  if (__builtin_mul_overflow(amount, g_iPriceScale, &scaled)) throw TRefused{WaiterAnswer(kAmountTooLargeAnswer)};
  return scaled;
}

// ---- the POS exchange shared by every command ----

// How one kind of request is named in the log.
struct TPosWork {
  const char* errorPrefix;
  const char* unknownErrorLine;
};

constexpr TPosWork kPayOrder{"Error on PayOrder: ", "Error on PayOrder: Unknown error"};
constexpr TPosWork kChangeCourse{"Error on ChangeSessionCourse: ", "Error on ChangeSessionCourse: Unknown error"};
constexpr TPosWork kCloseSeat{"Error on CloseSeat: ", "Error on CloseSeat: Unknown error"};
constexpr TPosWork kWaiterOrders{"Error on GetOrderList: ", "Error on GetOrderList: Unknown error"};
// Every command sent by the shared sender logs under these names, whatever it was; log readers know them so.
constexpr TPosWork kShared{"Error on DelDish: ", "Error on DelDisht: Unknown error"};

struct TPosOutcome {
  bool delivered = false;
  bool ok = false;
  bool mayHaveRun = false;  // not ok, yet the POS server may have done what was asked: the reply was lost
  bool mayStillRun = false; // the wait for the reply ran out: the POS server may not even be done with it yet
  std::string answer;       // the refusal when not ok
};

// Dumps the request, sends it, dumps the reply (kept in `reply`) and judges it.
TPosOutcome Exchange(const TPosWork& work, const std::string& request, const std::string& dumpName,
                     const std::string& replyDumpName, VQ7Reply& reply) {
  TPosOutcome outcome;
  SaveVQ7XML(dumpName, request, 0);
  std::string text;
  std::string error;
  if (!VQ7Call2(request, reply, error, &text)) {
    SaveMessage(work.errorPrefix + error);
    outcome.mayHaveRun = LastRequestWentOut();
    outcome.mayStillRun = outcome.mayHaveRun && ReplyTimedOut(error);
    outcome.answer = WaiterAnswer(kConnectionErrorAnswer);
    return outcome;
  }
  outcome.delivered = true;
  SaveVQ7XML(replyDumpName, text, 0);
  if (!reply.Loaded()) {
    outcome.mayHaveRun = true;
    outcome.answer = WaiterAnswer(kXmlInfoErrorAnswer);
  } else if (reply.IsOk()) {
    outcome.ok = true;
  } else if (reply.HasErrorText()) {
    SaveMessage(work.errorPrefix + reply.ErrorText());
    outcome.answer = "1;ERR:" + reply.ErrorForWaiter();
  } else {
    SaveMessage(work.unknownErrorLine);
    outcome.answer = WaiterAnswer(kUnknownErrorAnswer);
  }
  return outcome;
}

TPosOutcome Exchange(const TPosWork& work, const std::string& request, const std::string& dumpName,
                     const std::string& replyDumpName) {
  VQ7Reply reply;
  return Exchange(work, request, dumpName, replyDumpName, reply);
}

// ---- who may act on which order ----

bool WaiterKnown(const std::string& code) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  return !code.empty() && g_VQ7PersonalList.GetByCode(code) != nullptr;
}

std::optional<int64_t> Number64(const pugi::xml_node& node, const char* name) {
  int64_t value = 0;
  if (!TryDecimal64(node.attribute(name).value(), value)) return std::nullopt;
  return value;
}

// Asks the POS server for the waiter's open orders and finds the order among them; the POS server's outcome when it
// gave no list.
TPosOutcome ReadOrderHead(const std::string& waiter, int32_t visit, int32_t order, TOrderHead& head) {
  const std::string request =
      VQ7Request("GetOrderList").Attr("OnlyOpened", "1").Open("Waiter").Attr("code", waiter).Close().Xml();
  VQ7Reply reply;
  TPosOutcome outcome =
      Exchange(kWaiterOrders, request, "TMP\\CallForWaiterOrders", "TMP\\CallForWaiterOrdersRes", reply);
  head = TOrderHead{};
  if (!outcome.ok) return outcome;
  const auto is = [](const pugi::xml_node& node, const char* name, int32_t wanted) {
    int32_t value = 0;
    return TryDecimal(node.attribute(name).value(), value) && value == wanted;
  };
  for (const pugi::xml_node& v : reply.Root().children("Visit")) {
    if (std::strcmp(v.attribute("Finished").value(), "1") == 0 || !is(v, "VisitID", visit)) continue;
    for (const pugi::xml_node& o : v.child("Orders").children("Order")) {
      if (!is(o, "OrderID", order)) continue;
      head.listed = true;
      head.tableCode = o.attribute("TableCode").value();
      head.version = Number64(o, "Version");
      head.toPay = Number64(o, "ToPaySum");
      return outcome;
    }
  }
  return outcome;
}

void CheckWaiter(const std::string& waiter) {
  if (WaiterKnown(waiter)) return;
  SaveMessage("Order command refused: the waiter is not on the staff list");
  throw TRefused{WaiterAnswer(kWaiterNotFoundAnswer)};
}

// Refuses unless the waiter is on the staff list and the POS server lists the order among the waiter's open orders
// now. A handheld could otherwise pay, void or move dishes on any order of the restaurant by naming its numbers.
// Returns what the list says of the order.
TOrderHead CheckWaiterOrder(const std::string& waiter, int32_t visit, int32_t order) {
  CheckWaiter(waiter);
  TOrderHead head;
  TPosOutcome outcome = ReadOrderHead(waiter, visit, order, head);
  if (!outcome.ok) throw TRefused{std::move(outcome.answer)};
  if (head.listed) return head;
  SaveMessage("Order command refused: visit " + std::to_string(visit) + " order " + std::to_string(order) +
              " is not among the waiter's open orders");
  throw TRefused{WaiterAnswer(kOrderClosedAnswer)};
}

// Payments of one order run one at a time, so that what a payment whose reply was lost reads back is its own
// doing (as far as the handhelds of this server go).
class TOrderPayment {
 public:
  TOrderPayment(int32_t visit, int32_t order) : m_order(visit, order) {
    std::unique_lock lock(s_lock);
    s_free.wait(lock, [this] { return !s_paying.contains(m_order); });
    s_paying.insert(m_order);
  }
  ~TOrderPayment() {
    {
      std::lock_guard lock(s_lock);
      s_paying.erase(m_order);
    }
    s_free.notify_all();
  }
  TOrderPayment(const TOrderPayment&) = delete;
  TOrderPayment& operator=(const TOrderPayment&) = delete;

 private:
  std::pair<int32_t, int32_t> m_order;
  static inline std::mutex s_lock;
  static inline std::condition_variable s_free;
  static inline std::set<std::pair<int32_t, int32_t>> s_paying;
};

// The shared sender: refuses unless the POS server took the request.
void CallVQ7(const std::string& request, const std::string& dumpName) {
  TPosOutcome outcome = Exchange(kShared, request, dumpName, dumpName + "Res");
  if (!outcome.ok) throw TRefused{std::move(outcome.answer)};
}

// "0;" and the order's sum still to pay as the refreshed cache has it; "0;" alone when the waiter's orders no longer
// hold the order (it was closed).
std::string WithSumToPay(const std::string& waiter, int32_t visit, int32_t order) {
  UpdateOrders();
  const std::unique_ptr<TBufOrderList> orders = GetWaiterOrders(waiter);
  const TBufOrder* found = orders->GetOrderByVisitOrderIDs(visit, order);
  return found ? "0;" + std::to_string(found->SumToPay) : std::string("0;");
}


// Station of the request: by identifier when one is set, else by code.
void AddStation(VQ7Request& request, const std::string& id, const std::string& code) {
  request.Open("Station");
  if (!id.empty()) {
    request.Attr("id", id);
  } else {
    request.Attr("code", code);
  }
  request.Close();
}

void AddOrder(VQ7Request& request, XmlName element, int32_t visit, int32_t order,
              VQ7Request::EmptyEnd end = VQ7Request::EmptyEnd::Tight) {
  request.Open(element).Attr("visit", visit).Attr("orderIdent", order).Close(end);
}

// ---- the commands ----

// ---- payments ----

enum class TPaid { Taken, NotTaken, Unknown };

// What the order's lines show in a payment's scope (seat -1: every line), read from the POS server now; it gives the
// lines of a closed order too. Left unread when the POS server does not hold the order or cannot be asked.
void ReadPaidOnLines(int32_t visit, int32_t order, int32_t seat, TOrderHead& head) {
  TBufOrder read;
  head.linesRead = ReadOrderNow(visit, order, read);
  head.paid = 0;
  head.linesDue = 0;
  if (!head.linesRead) return;
  for (const TBufOrderItem& line : read.OrderItems) {
    if (line.Parent != 0 || (seat >= 0 && line.Seat != seat)) continue;
    const int64_t paid = std::max<int64_t>(line.Paid, 0);  // -1 stands for a paid amount of 0
    head.paid += paid;
    head.linesDue += line.Amount - paid;
  }
}

// The waiter's list entry of the order and what its lines show in the payment's scope.
TPosOutcome ReadOrderForPayment(const std::string& waiter, int32_t visit, int32_t order, int32_t seat,
                                TOrderHead& head) {
  TPosOutcome outcome = ReadOrderHead(waiter, visit, order, head);
  if (outcome.ok) ReadPaidOnLines(visit, order, seat, head);
  return outcome;
}

// What the order as read now says of a payment of `amount` sent when it was `before`, judged only by what has been
// paid on the order itself (on the seat, for a seat payment), never by its sum to pay, which a voided dish lowers
// as well, nor by its leaving the open orders, as all of them do when the POS server starts afresh. Taken when the
// paid amount grew by the payment, or, for a payment above what was due, by what was due up to the payment (the rest
// is change), whether the order is still open or closed with it; not taken when nothing more is paid on the order
// and it is still open, unless the POS server may still be at it; anything else is unknown: an order the POS server
// no longer holds, one closed without this payment on it, a growth by another amount. `why` says which, for the log.
TPaid JudgePayment(const TOrderHead& before, const TOrderHead& after, int64_t amount, bool bySeat, bool mayStillRun,
                   std::string& why) {
  if (!before.linesRead) {
    why = "what had been paid on the order before it was sent cannot be told: whether it is paid is unknown";
    return TPaid::Unknown;
  }
  if (!after.linesRead) {
    why = after.listed ? "the order's lines cannot be read: whether it is paid is unknown"
                       : "the POS server does not hold the order any more (was it started afresh?): whether it is "
                         "paid is unknown";
    return TPaid::Unknown;
  }
  if (before.listed && after.listed && before.tableCode != after.tableCode) {
    why = "the POS server holds another order under its numbers (was it started afresh?): whether it is paid is "
          "unknown";
    return TPaid::Unknown;
  }
  const std::string scope = bySeat ? "the seat" : "the order";
  const int64_t growth = after.paid - before.paid;
  const std::optional<int64_t> due = before.Due(bySeat);
  const bool tookDue = due && *due > 0 && amount > *due && growth >= *due && growth <= amount;
  const std::string grew = "the amount paid on " + scope + " grew from " + std::to_string(before.paid) + " to " +
                           std::to_string(after.paid);
  if (growth != 0 && (growth == amount || tookDue)) {
    why = grew + (after.listed ? "" : ", and the order is closed") + ": the payment was taken";
    return TPaid::Taken;
  }
  if (growth == 0 && after.listed) {
    if (mayStillRun) {
      why = "nothing more is paid on " + scope +
            ", but the POS server may still be at it: whether it is paid is unknown";
      return TPaid::Unknown;
    }
    why = "nothing more is paid on " + scope + ": the payment was not taken";
    return TPaid::NotTaken;
  }
  why = growth == 0 ? "the order was closed without this payment on it (by someone else?): whether it is paid is "
                      "unknown"
                    : grew + ", not by the payment's amount" +
                          (after.listed ? "" : ", and the order was closed (by someone else?)") +
                          ": whether it is paid is unknown";
  return TPaid::Unknown;
}

// The answer of a payment found taken: "0;" and what the order has left to pay, "0;" alone when it is closed.
std::string TakenAnswer(const TOrderHead& after) {
  UpdateOrders();
  return after.listed && after.toPay ? "0;" + std::to_string(*after.toPay) : std::string("0;");
}

// A sum as the waiter reads it: the POS server's amount in the handheld's hundredths, as currency units.
std::string Money(int64_t posAmount) {
  const int64_t hundredths = ScalePrice(posAmount);
  const uint64_t magnitude = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", hundredths < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return text;
}

std::string ClockTime(const os::DateTime& at) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", at.hour % 100, at.minute % 100);
  return text;
}

// What the order holds now, for the waiter; for a seat payment what the seat owes first.
std::string StillDue(const TOrderHead& now, int32_t seat) {
  std::string order;
  if (!now.listed) {
    order = WaiterText(now.linesRead ? "The order is closed" : "The cash server does not list this order any more");
  } else if (!now.toPay) {
    order = WaiterText("What is still due on it is unknown");
  } else if (*now.toPay <= 0) {
    order = WaiterText("Nothing is due on it");
  } else {
    order = WaiterText("{amount} is still due", {{"amount", Money(*now.toPay)}});
  }
  if (seat < 0 || !now.listed || !now.linesRead) return order;
  return WaiterText("Seat {seat} owes {amount}", {{"seat", std::to_string(seat)}, {"amount", Money(now.linesDue)}}) +
         ". " + order;
}

// One payment as the handheld asked for it.
struct TPayment {
  std::string waiter;
  int32_t visit = 0;
  int32_t order = 0;
  int64_t amount = 0;  // as the POS server counts it
  int32_t seat = -1;   // -1: the whole order
  TPaymentKey key;

  bool BySeat() const { return seat >= 0; }
  std::string Named() const {
    return "the payment of " + std::to_string(amount) + " on visit " + std::to_string(visit) + " order " +
           std::to_string(order) + (BySeat() ? " seat " + std::to_string(seat) : std::string());
  }
};

std::string PaymentUnknownAnswer() { return WaiterAnswer(kPaymentUnknownAnswer); }

// A payment whose reply was lost may have been taken. The order is read back and judged (JudgePayment); the
// waiter is told what the POS server did, or kPaymentUnknownAnswer when that cannot be learnt, rather than told it
// failed (and paying again) or told it succeeded. An unknown outcome goes into the journal of payments, so that the
// same payment asked again is judged again before anything is sent. `taken` tells whether it was taken.
std::string PaymentAfterLostReply(const TPayment& p, const TOrderHead& before, const TPosOutcome& paid,
                                  const os::DateTime& sentAt, bool& taken) {
  const std::string what = "PayOrder: the reply for visit " + std::to_string(p.visit) + " order " +
                           std::to_string(p.order) + " was lost; ";
  const std::string kept = "; the same payment asked again is checked before anything is sent";
  TOrderHead after;
  const TPosOutcome read = ReadOrderForPayment(p.waiter, p.visit, p.order, p.seat, after);
  if (!read.ok) {
    SaveMessage(what + "the order could not be read back (" + read.answer + "): whether it is paid is unknown" + kept);
    PaymentJournal().PossiblyPaid(p.key, before, paid.mayStillRun, sentAt);
    return PaymentUnknownAnswer();
  }
  std::string why;
  switch (JudgePayment(before, after, p.amount, p.BySeat(), paid.mayStillRun, why)) {
    case TPaid::Taken:
      SaveMessage(what + why);
      taken = true;
      return TakenAnswer(after);
    case TPaid::NotTaken:
      SaveMessage(what + why);
      return paid.answer;
    case TPaid::Unknown:
      break;
  }
  SaveMessage(what + why + kept);
  PaymentJournal().PossiblyPaid(p.key, before, paid.mayStillRun, sentAt);
  return PaymentUnknownAnswer();
}

// A refusal of a payment held back that tells the waiter what the POS server holds. It is given once: the journal
// lets the payment go when the handheld is there to hear it, and the same payment asked after it is a new one.
std::string HeldBack(const TPayment& p, const TSessionRequest& asked, const std::string& text) {
  if (asked.HandheldWaiting()) {
    PaymentJournal().Resolved(p.key);
  } else {
    SaveMessage("PayOrder: the handheld hung up before it heard why " + p.Named() + " was held back; it is told so "
                "when it asks again");
  }
  return "1;ERR:" + text;
}

// The same payment asked again while the journal holds it: refused with what became of it when it was or may have
// been taken, and not sent. Nothing when the order shows it was not taken: it is sent now.
std::optional<std::string> PaymentAskedAgain(const TPayment& p, const TPaymentEntry& earlier,
                                             const TSessionRequest& asked) {
  const std::string what = "PayOrder: " + p.Named() + " was asked again; ";
  TOrderHead now;
  const TPosOutcome read = ReadOrderForPayment(p.waiter, p.visit, p.order, p.seat, now);
  if (!read.ok) {
    SaveMessage(what + "the order could not be read (" + read.answer + "): it is not sent");
    return earlier.possiblyPaid ? PaymentUnknownAnswer() : read.answer;
  }
  const std::string amount = Money(p.amount);
  const std::string at = ClockTime(earlier.at);
  const std::string due = StillDue(now, p.seat);
  if (!earlier.possiblyPaid) {
    SaveMessage(what + "it was taken before, when the handheld had stopped waiting for the answer: it is not sent, "
                "and the waiter is told so");
    return HeldBack(p, asked,
                    WaiterText("A payment of {amount} on this order was taken at {time} while the handheld was not "
                               "waiting for its answer. {due}",
                               {{"amount", amount}, {"time", at}, {"due", due}}));
  }
  const bool mayStillRun = earlier.late && TJournalClock::now() - earlier.stamp.when < LateSettle();
  std::string why;
  switch (JudgePayment(earlier.before, now, p.amount, p.BySeat(), mayStillRun, why)) {
    case TPaid::Taken:
      SaveMessage(what + "its outcome was unknown, now " + why + "; it is not sent, and the waiter is told so");
      return HeldBack(p, asked,
                      WaiterText("A payment of {amount} on this order was taken at {time}, but its answer was lost. "
                                 "{due}",
                                 {{"amount", amount}, {"time", at}, {"due", due}}));
    case TPaid::NotTaken:
      SaveMessage(what + "its outcome was unknown, now " + why + "; it is sent now");
      PaymentJournal().Resolved(p.key);
      return std::nullopt;
    case TPaid::Unknown:
      break;
  }
  if (mayStillRun) {
    // Sending it now could pay twice: the one sent may still be taken.
    SaveMessage(what + "its outcome is unknown, " + why + "; it is not sent");
    return "1;ERR:" + WaiterText("A payment of {amount} on this order sent at {time} may still be taken by the POS "
                                 "server. {due}. Ask again in a minute",
                                 {{"amount", amount}, {"time", at}, {"due", due}});
  }
  SaveMessage(what + "its outcome is unknown, " + why + "; it is not sent, and the waiter is told so");
  return HeldBack(p, asked,
                  WaiterText("Whether the payment of {amount} on this order sent at {time} was taken is unknown. "
                             "{due}. Check it at the cash desk. Asked again, it is sent as a new payment",
                             {{"amount", amount}, {"time", at}, {"due", due}}));
}

std::string PayOffOrder(const std::string& text, const TSessionRequest& asked) {
  if (g_PAYOFF.sReceiptMaketCode.empty() || g_PAYOFF.sPaymentCode.empty()) return WaiterAnswer(kPayOffSettingsAnswer);
  const std::vector<std::string> f = Fields(text, 5);
  TPayment p;
  p.visit = Number(f[0], "visit");
  p.order = Number(f[1], "order");
  p.waiter = f[2];
  p.amount = PosAmount(f[3]);
  const bool bySeat = !f[4].empty();
  const int32_t seat = bySeat ? Number(f[4], "seat") : 0;
  if (bySeat && seat < 0) throw TRefused{WaiterAnswer("1;ERR:The seat is not a number")};
  p.seat = bySeat ? seat : -1;
  p.key = {p.waiter, p.visit, p.order, p.amount, p.seat};
  const TOrderPayment paying(p.visit, p.order);
  if (const std::optional<TPaymentEntry> earlier = PaymentJournal().Find(p.key)) {
    CheckWaiter(p.waiter);
    if (std::optional<std::string> answer = PaymentAskedAgain(p, *earlier, asked)) return *answer;
  }
  TOrderHead before = CheckWaiterOrder(p.waiter, p.visit, p.order);
  // What has been paid on it before, to judge the payment by should its reply be lost.
  ReadPaidOnLines(p.visit, p.order, p.seat, before);
  // A handheld that stopped waiting asks again: paying for it now would pay twice.
  if (!asked.HandheldWaiting()) {
    SaveMessage("PayOrder: the handheld hung up before " + p.Named() + " was sent; it is not sent");
    return WaiterAnswer(kHandheldGoneAnswer);
  }

  VQ7Request request("PayOrder", VQ7Request::Encoding::Upper);
  if (bySeat) {
    request.Attr("calcBySeats", "1").Attr("seat", seat);
  } else {
    request.Attr("calcBySeats", "0");
  }
  AddStation(request, g_VQ7SERV.sPayStationID, g_VQ7SERV.sPayStationCode);
  request.Open("Cashier").Attr("code", p.waiter).Close();
  request.Open("ReceiptMaket").Attr("code", g_PAYOFF.sReceiptMaketCode).Close();
  AddOrder(request, "Order", p.visit, p.order, VQ7Request::EmptyEnd::Blank);
  request.Open("Payment").Attr("code", g_PAYOFF.sPaymentCode).Attr("amount", p.amount).Close();
  const os::DateTime sentAt = os::Now();
  const TPosOutcome outcome = Exchange(kPayOrder, request.Xml(), "TMP\\CallForPayOrder", "TMP\\CallForPayOrderRes");
  if (!outcome.ok && !outcome.mayHaveRun) return outcome.answer;
  bool taken = outcome.ok;
  std::string answer;
  try {
    answer = outcome.ok ? WithSumToPay(p.waiter, p.visit, p.order)
                        : PaymentAfterLostReply(p, before, outcome, sentAt, taken);
  } catch (const std::exception&) {
    // The handheld gets no answer and will ask again: a taken payment must not be paid a second time unseen then.
    if (taken) PaymentJournal().PaidUnheard(p.key, sentAt);
    throw;
  }
  if (taken && !asked.HandheldWaiting()) {
    SaveMessage("PayOrder: " + p.Named() + " was taken, but the handheld hung up before it could hear so; the same "
                "payment asked again is refused once with what the POS server holds");
    PaymentJournal().PaidUnheard(p.key, sentAt);
  }
  return answer;
}

std::string ChangeOrderCources(const std::string& text) {
  const std::vector<std::string> f = Fields(text, 3);
  const int32_t visit = Number(f[0], "visit");
  const int32_t order = Number(f[1], "order");
  const std::string& waiter = f[2];
  CheckWaiterOrder(waiter, visit, order);

  const os::DateTime now = os::Now();
  const std::string suffix = std::to_string(visit) + "_" + std::to_string(now.hour) + "_" +
                             std::to_string(now.minute) + "_" + std::to_string(now.second);
  const auto requestFrom = [&](const std::string* courseCode) {
    VQ7Request request("ChangeSessionCourse", VQ7Request::Encoding::Upper);
    request.Attr("isDraft", "0");
    request.Open("Employee").Attr("code", waiter).Close();
    AddOrder(request, "Order", visit, order);
    if (courseCode) request.Open("CourseFrom").Attr("code", *courseCode).Close();
    return request.Xml();
  };

  const int32_t courses = GetCourceNumber();
  if (courses == 0) {
    const TPosOutcome outcome = Exchange(kChangeCourse, requestFrom(nullptr),
                                         "TMP\\CallForChangeSessionCourse" + suffix, "TMP\\ChangeSessionCourseRes" + suffix);
    return outcome.ok ? "0;" : outcome.answer;
  }
  // Every draft course is tried; the answer says "0;" only when each of them was moved.
  bool anyDraft = false;
  bool undelivered = false;
  for (int32_t k = 0; k < courses; ++k) {
    std::string code;
    bool draft = false;
    bool delayCooking = false;
    if (!GetCourceInfo(k, code, draft, delayCooking) || !draft) continue;
    anyDraft = true;
    const std::string course = suffix + "_" + std::to_string(k + 1);
    const TPosOutcome outcome = Exchange(kChangeCourse, requestFrom(&code), "TMP\\CallForChangeSessionCourse" + course,
                                         "TMP\\ChangeSessionCourseRes" + course);
    if (!outcome.delivered) {
      undelivered = true;
      continue;
    }
    if (!outcome.ok) return outcome.answer;
  }
  if (!anyDraft) return WaiterAnswer(kNoDraftCourseAnswer);
  return undelivered ? WaiterAnswer(kConnectionErrorAnswer) : "0;";
}

// The seat list of CLSPLS.
std::string SeatList(const TVQ7Order& order) {
  std::string list;
  for (int i = 0; i < std::min(order.LabelsNumber, kMaxOrderLabels); ++i) {
    list += i < kLabelledSeats ? order.Labels[i] : std::to_string(i + 1);
    list += '\n';
    list += order.SeatClosed[static_cast<std::size_t>(i)] ? '1' : '0';
    list += "\n\r";
  }
  return list;
}

std::string CloseSeat(const std::string& text) {
  const std::vector<std::string> f = Fields(text, 4);
  const int32_t visit = Number(f[0], "visit");
  const int32_t order = Number(f[1], "order");
  const std::string& waiter = f[2];
  const int32_t seat = Number(f[3], "seat");
  CheckWaiterOrder(waiter, visit, order);

  VQ7Request request("CloseSeat", VQ7Request::Encoding::Upper);
  request.Attr("seat", seat);
  AddStation(request, g_VQ7SERV.sStationID, g_VQ7SERV.sStationCode);
  request.Open("Cashier").Attr("code", waiter).Close();
  AddOrder(request, "Order", visit, order, VQ7Request::EmptyEnd::Blank);
  const TPosOutcome outcome = Exchange(kCloseSeat, request.Xml(), "TMP\\CallForCloseSeat", "TMP\\CallForCloseSeatRes");
  if (!outcome.ok) return outcome.answer;
  // The seat is closed; when the refreshed list no longer holds the order there is no seat list to give.
  TVQ7OrderList orders;
  ReadTables(waiter, orders);
  const TVQ7Order* found = FindOrder(orders, visit, order);
  return "0;" + (found ? SeatList(*found) : std::string());
}

std::string AddSeat(const std::string& text) {
  const std::vector<std::string> f = Fields(text, 4);
  const int32_t visit = Number(f[0], "visit");
  const int32_t order = Number(f[1], "order");
  const std::string& waiter = f[2];
  const std::string& label = f[3];
  CheckWaiterOrder(waiter, visit, order);

  TVQ7OrderList orders;
  std::string error;
  if (!ReadTables(waiter, orders, &error)) return "1;ERR:" + error;
  const TVQ7Order* found = FindOrder(orders, visit, order);
  if (!found) return WaiterAnswer(kOrderClosedAnswer);
  const int labels = std::min(found->LabelsNumber, kMaxOrderLabels);
  // The order's guest list is sent whole, and the cache keeps no more labels than this: guests past them would be
  // lost.
  if (labels >= kMaxOrderGuests) return "1;ERR:" + WaiterText(kGuestCountText);
  for (int i = 0; i < std::min(labels, kLabelledSeats); ++i)
    if (found->Labels[i] == label) return WaiterAnswer(kSeatLabelInUseAnswer);

  VQ7Request request("UpdateOrder");
  AddOrder(request, "Order", visit, order);
  request.Open("Guests");
  for (int i = 0; i < labels; ++i) {
    request.Open("Guest");
    if (i < kLabelledSeats) request.Attr("GuestLabel", found->Labels[i]);
    request.Close(VQ7Request::EmptyEnd::Blank);
  }
  if (labels < kLabelledSeats) {
    request.Open("Guest").Attr("GuestLabel", label).Close(VQ7Request::EmptyEnd::Blank);
  } else {
    request.Open("Guest").Close(VQ7Request::EmptyEnd::Tight);
  }
  request.Close();
  CallVQ7(request.Xml(), "TMP\\CallForAddSeat");
  return "0;";
}

// The line DELDSH and DSHST name: visit;order;session;waiter;dish;seat, then what the command adds.
struct TOrderLine {
  int32_t visit = 0;
  int32_t order = 0;
  int32_t session = 0;
  std::string waiter;
  int32_t dish = 0;
  int32_t seat = 0;
};

TOrderLine OrderLine(const std::vector<std::string>& f) {
  TOrderLine line;
  line.visit = Number(f[0], "visit");
  line.order = Number(f[1], "order");
  line.session = Number(f[2], "session");
  line.waiter = f[3];
  line.dish = Number(f[4], "dish");
  line.seat = Number(f[5], "seat");
  return line;
}

// A SaveOrder request that edits the line, its Dish element left open.
VQ7Request EditLineRequest(const TOrderLine& line) {
  VQ7Request request("SaveOrder");
  AddOrder(request, "Order", line.visit, line.order);
  request.Open("Session").Attr("uni", line.session);
  request.Open("Dish").Attr("uni", line.dish).Attr("seat", line.seat);
  return request;
}

std::string DelDish(const std::string& text) {
  const std::vector<std::string> f = Fields(text, 8);
  const TOrderLine line = OrderLine(f);
  const std::string& voidCode = f[6];
  const int32_t quantity = Number(f[7], "quantity");
  CheckWaiterOrder(line.waiter, line.visit, line.order);

  VQ7Request request = EditLineRequest(line);
  request.Open("Void").Attr("code", voidCode).Attr("quantity", quantity).Close();
  CallVQ7(request.Xml(), "TMP\\CallForDelDish");
  return WithSumToPay(line.waiter, line.visit, line.order);
}

std::string EditDishSeat(const std::string& text) {
  const TOrderLine line = OrderLine(Fields(text, 6));
  CheckWaiterOrder(line.waiter, line.visit, line.order);
  CallVQ7(EditLineRequest(line).Xml(), "TMP\\CallForEditDishSeat");
  return "0;";
}

std::string MoveDish(const std::string& text) {
  const std::vector<std::string> f = Fields(text, 8);
  const int32_t fromVisit = Number(f[0], "visit");
  const int32_t fromOrder = Number(f[1], "order");
  const int32_t toVisit = Number(f[2], "visit");
  const int32_t toOrder = Number(f[3], "order");
  const std::string& waiter = f[4];
  const int32_t dish = Number(f[5], "dish");
  const int32_t quantity = Number(f[7], "quantity");
  // The dish leaves one of the waiter's orders; where it goes may be a colleague's table, which the POS server
  // judges by the employee named in the request.
  CheckWaiterOrder(waiter, fromVisit, fromOrder);

  VQ7Request request("TransferDishes");
  AddOrder(request, "OrderSource", fromVisit, fromOrder);
  AddOrder(request, "OrderDest", toVisit, toOrder);
  request.Open("Employee").Attr("code", waiter).Close();
  request.Open("Dishes").Open("Dish").Attr("uni", dish).Attr("quantity", quantity).Close();
  CallVQ7(request.Xml(), "TMP\\CallForMoveDish");
  return WithSumToPay(waiter, fromVisit, fromOrder);
}

std::string CloseEmptyVisit(const std::string& text) {
  const int32_t visit = Number(Fields(text, 3)[0], "visit");
  CallVQ7(VQ7Request("CloseVisit").Attr("VisitID", visit).Xml(), "TMP\\CallForCloseVisit");
  return "0;";
}

std::string UserRights(const std::string& text) {
  const std::string code = CutBytes(text, kOrderCommandTextLen);
  std::array<int32_t, 3> rights{};
  std::vector<int32_t> tables(kRightsTables, 0);
  int32_t tableCount = kRightsTables;
  try {
    if (!GetWaiterRights(code, rights, tableCount, tables.data())) return WaiterAnswer(kWaiterNotFoundAnswer);
  } catch (const RefValueError& e) {
    // A hall plan whose table code is no number: the waiter is told, the session goes on.
    SaveMessage(std::string("User rights: ") + e.what());
    return std::string("1;ERR:") + e.what();
  }
  std::string answer = "0;" + std::to_string(rights[0]) + "," + std::to_string(rights[1]) + "," +
                       std::to_string(rights[2]) + ";";
  for (int32_t i = 0; i < tableCount; ++i) {
    if (i > 0) answer += ',';
    answer += std::to_string(tables[static_cast<std::size_t>(i)]);
  }
  return answer + ";";
}

}  // namespace

void VQ7PayOffOrder(TSessionRequest& request) {
  Serve(request, [&request](const std::string& text) { return PayOffOrder(text, request); });
}
void VQ7ChangeOrderCources(TSessionRequest& request) { Serve(request, ChangeOrderCources); }
void VQ7CloseSeat(TSessionRequest& request) { Serve(request, CloseSeat); }
void VQ7AddSeat(TSessionRequest& request) { Serve(request, AddSeat); }
void VQ7DelDish(TSessionRequest& request) { Serve(request, DelDish); }
void VQ7EditDishSeat(TSessionRequest& request) { Serve(request, EditDishSeat); }
void VQ7MoveDish(TSessionRequest& request) { Serve(request, MoveDish); }
void VQ7CloseEmptyVisit(TSessionRequest& request) { Serve(request, CloseEmptyVisit); }
void VQ7UserRights(TSessionRequest& request) { Serve(request, UserRights); }

void RegisterOrderCommandHandlers() {
  RegisterHandler("PAYORD", VQ7PayOffOrder);
  RegisterHandler("DFT2AC", VQ7ChangeOrderCources);
  RegisterHandler("CLSPLS", VQ7CloseSeat);
  RegisterHandler("ADDPLS", VQ7AddSeat);
  RegisterHandler("DELDSH", VQ7DelDish);
  RegisterHandler("DSHST", VQ7EditDishSeat);
  RegisterHandler("DSHTR", VQ7MoveDish);
  RegisterHandler("CLSEV", VQ7CloseEmptyVisit);
  RegisterHandler("RIGHTS", VQ7UserRights);
}
