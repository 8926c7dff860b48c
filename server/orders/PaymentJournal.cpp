// The journal of payments whose outcome the handheld has not learnt.
#include "server/orders/PaymentJournal.h"

// The journal is bounded before the lookup, so an entry removed by the bounds is not found. A copy
// is returned, taken under the lock.
std::optional<TPaymentEntry> TPaymentJournal::Find(const TPaymentKey& key) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  Bound();
  const auto it = m_journal.entries.find(key);
  if (it == m_journal.entries.end()) return std::nullopt;
  return it->second;
}

void TPaymentJournal::PossiblyPaid(const TPaymentKey& key, const TOrderHead& before, bool late,
                                   const os::DateTime& at) {
  TPaymentEntry entry;
  entry.possiblyPaid = true;
  entry.before = before;
  entry.late = late;
  entry.at = at;
  Put(key, entry);
}

// possiblyPaid stays false, which marks the payment as taken but unheard. `before` and `late` keep
// their defaults.
void TPaymentJournal::PaidUnheard(const TPaymentKey& key, const os::DateTime& at) {
  TPaymentEntry entry;
  entry.at = at;
  Put(key, entry);
}

// Erasing a key the journal does not hold changes nothing, and no bounding is done here.
void TPaymentJournal::Resolved(const TPaymentKey& key) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  m_journal.entries.erase(key);
}

void TPaymentJournal::Put(const TPaymentKey& key, TPaymentEntry entry) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  m_journal.Insert(key, std::move(entry));
  Bound();
}

// Both callers hold m_journal.lock. The first lambda picks out the possibly-paid entries. The
// second describes an entry for the log from key fields 3, 0, 1 and 2 (amount, waiter, visit,
// order); the seat is not shown.
void TPaymentJournal::Bound() {
  BoundJournal(
      m_journal.entries, TJournalClock::now(), "The journal of payments", m_journal.overLimitLogged, m_journal.oldest,
      [](const TPaymentEntry& entry) { return entry.possiblyPaid; },
      [](const TPaymentKey& key, const TPaymentEntry&) {
        return "the possible payment of " + std::to_string(std::get<3>(key)) + " by waiter " + std::get<0>(key) +
               " on visit " + std::to_string(std::get<1>(key)) + " order " + std::to_string(std::get<2>(key));
      });
}

TPaymentJournal& PaymentJournal() {
  // Never destroyed: a session still paying when the process ends must not touch a freed journal.
  static TPaymentJournal* journal = new TPaymentJournal;
  return *journal;
}
