// The payments whose outcome the handheld that asked for them has not learnt, so that the same payment asked again
// (the waiter, or the handheld, trying once more after a lost answer) is not applied a second time.
//
// A handheld's payment carries no identity of its own: the same waiter paying the same amount on the same order
// (and seat) is taken for the same payment while the journal holds it. An entry is one of two:
// - possibly paid: the POS server's reply was lost and the order, read back, did not tell whether it took the
//   payment. The same payment asked again reads the order back first, and is sent again only when the order shows
//   it was not taken; an entry that stays unresolved is never dropped by the journal's bounds (JournalLimits.h).
// - paid, the answer not heard: the POS server took it, but the handheld had hung up before the answer went out
//   (it gave up waiting). The same payment asked again within kPaymentRetryWindow is answered as taken and not
//   sent again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "server/orders/JournalLimits.h"

// How long a payment the handheld never heard was taken is matched with the same payment asked again. A handheld
// that lost an answer asks again within seconds; a waiter paying the same amount again on purpose later is a new
// payment.
inline constexpr std::chrono::minutes kPaymentRetryWindow{5};

// What the POS server's list of a waiter's open orders says of one order.
struct TOrderHead {
  bool listed = false;
  std::optional<int64_t> version;  // absent when the list gives none
  std::optional<int64_t> toPay;
};

// One payment as the handheld asks for it: waiter, visit, order, amount (as the POS server counts it), seat (-1:
// the whole order).
using TPaymentKey = std::tuple<std::string, int32_t, int32_t, int64_t, int32_t>;

struct TPaymentEntry {
  bool possiblyPaid = false;  // else: paid, the answer not heard
  TOrderHead before;          // possibly paid: the order before the payment was sent
  bool late = false;          // possibly paid: the wait for the reply ran out; the POS server may apply it later
  TJournalStamp stamp;        // when the payment was sent
};

class TPaymentJournal {
 public:
  // The entry of the payment, when the journal holds one that still counts.
  std::optional<TPaymentEntry> Find(const TPaymentKey& key);
  // The payment was sent and whether the POS server took it cannot be told now.
  void PossiblyPaid(const TPaymentKey& key, const TOrderHead& before, bool late);
  // The payment was taken, and the handheld had hung up before it could hear so.
  void PaidUnheard(const TPaymentKey& key);
  // The payment's outcome is known to the handheld now.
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
