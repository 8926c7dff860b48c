// The payments that reached the POS server without the handheld that asked for them learning what became of them,
// so that the same payment asked again is neither applied a second time unseen nor told "paid" for money taken by
// another request.
//
// A handheld's payment carries no identity of its own: the same waiter paying the same amount on the same order
// (and seat) is taken for the same payment while the journal holds it. An entry is one of two:
// - possibly paid: the POS server's reply was lost and the order, read back, did not tell whether it took the
//   payment. The same payment asked again reads the order back first and is sent only when the order shows it was
//   not taken; an entry that stays unresolved is never dropped by the journal's bounds (JournalLimits.h).
// - taken, the answer not heard: the POS server took it, but the handheld had hung up before the answer went out.
// The same payment asked again while the journal holds it is refused once with what the POS server holds; asked
// after that refusal, it is a new payment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "platform/os/Clock.h"
#include "server/orders/JournalLimits.h"

// What the POS server says of one order: its entry in the waiter's list of open orders, and what its lines show
// as paid and due in a payment's scope (the whole order, or one seat).
struct TOrderHead {
  bool listed = false;
  std::string tableCode;              // the list's, while listed
  std::optional<int64_t> version;     // absent when the list gives none
  std::optional<int64_t> toPay;       // the list's sum to pay, while listed
  bool linesRead = false;             // the POS server gave the order's lines (it gives those of a closed order too)
  int64_t paid = 0;                   // paid on the scope's lines
  int64_t linesDue = 0;               // the scope's lines' amounts less what is paid on them

  // What is still due in the scope: for the whole order its sum to pay (a card's discount is off it), for a seat
  // its lines' unpaid part; absent when unknown.
  std::optional<int64_t> Due(bool bySeat) const {
    if (!bySeat) return toPay;
    if (!linesRead) return std::nullopt;
    return linesDue;
  }
};

// One payment as the handheld asks for it: waiter, visit, order, amount (as the POS server counts it), seat (-1:
// the whole order).
using TPaymentKey = std::tuple<std::string, int32_t, int32_t, int64_t, int32_t>;

struct TPaymentEntry {
  bool possiblyPaid = false;  // else: taken, the answer not heard
  TOrderHead before;          // possibly paid: the order before the payment was sent
  bool late = false;          // possibly paid: the wait for the reply ran out; the POS server may apply it later
  os::DateTime at;            // local time the payment was sent (possibly paid) or taken, for the waiter
  TJournalStamp stamp;        // when it was sent or taken
};

class TPaymentJournal {
 public:
  // The entry of the payment, when the journal holds one.
  std::optional<TPaymentEntry> Find(const TPaymentKey& key);
  // The payment was sent at `at` and whether the POS server took it cannot be told now.
  void PossiblyPaid(const TPaymentKey& key, const TOrderHead& before, bool late, const os::DateTime& at);
  // The payment was taken at `at`, and the handheld had hung up before it could hear so.
  void PaidUnheard(const TPaymentKey& key, const os::DateTime& at);
  // The handheld has been told what became of the payment.
  void Resolved(const TPaymentKey& key);

  std::size_t Size() const { return m_journal.Size(); }
  void Clear() { m_journal.Clear(); }
  // Makes every entry older by `by`, as if that much time had passed. For tests.
  void AgeForTests(TJournalClock::duration by) { m_journal.Age(by); }

 private:
  void Put(const TPaymentKey& key, TPaymentEntry entry);
  void Bound();

  TJournalEntries<TPaymentKey, TPaymentEntry> m_journal;
};

// The server's journal of payments.
TPaymentJournal& PaymentJournal();
