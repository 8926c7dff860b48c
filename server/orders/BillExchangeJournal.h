// What a bill exchange saved on the POS server before it failed, so that the handheld's next SYNC, which sends the
// same lines again (it learns that lines are stored only from a successful answer), does not save them twice.
//
// A SYNC saves a check's new lines one course session at a time. When a later session, a later check or the
// pre-check fails, the handheld gets only the error text and keeps its lines as unsent. The journal remembers, per
// waiter and order, the handheld's stored-line count and the new lines that did reach the POS server; the next SYNC
// whose check states the same count does not send them again. The same holds after a
// successful exchange whose answer the handheld never read. An entry ends when a check states another stored count
// (once the handheld has had the answer its stored count moves on), or by the journal's bounds (JournalLimits.h).
//
// A session whose reply was lost and whose outcome could not be read back either stays in the entry as possibly
// saved, with what it takes to recognise it on the POS server: the handheld's next SYNC reads the order back before
// anything of the order is saved again, whatever that SYNC carries (edited quantities, lines removed or added, a
// new stored count), and the lines the session holds are matched with the check's as the saved ones are.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/SavedLinesMark.h"
#include "server/orders/BillExchangeModel.h"
#include "server/orders/JournalLimits.h"

// A session sent whose outcome is not known: how to find it among the order's sessions.
struct TUnsureSession {
  bool draft = false;                                // its draft flag
  std::vector<int32_t> sessionsBefore;               // the order's sessions before it was sent
  std::vector<std::pair<int32_t, int32_t>> items;    // its dishes and combos in order: id, quantity
  bool late = false;                                 // the wait for its reply ran out: it may still be applied
  TJournalClock::time_point sent;                    // when it was sent
};

// Where a check's saving starts.
struct TSaveStart {
  // Per line of the check: on the POS server already, saved by an earlier exchange of the same lines.
  std::vector<bool> onPos;
  // Possibly saved by an earlier exchange: the order is read back before anything of the check is sent.
  std::optional<TUnsureSession> unsure;
  // The check states the stored count the earlier exchange saw: the handheld has had no answer since, so lines it
  // sends may be ones the unsure session holds.
  bool sameStoredCount = false;

  // Whether any of the check's new lines is still to be saved.
  bool LinesToSave(const TNCheck& check) const;
};

class TSaveJournal {
 public:
  // The check's new lines start at its FStoredLines. While the check still states the stored count of an earlier
  // exchange, the lines that exchange saved are matched with the check's new lines, dish by dish in any order (the
  // same item, whatever its quantity, modifiers or seat now: a waiter may have edited, moved or entered again a line
  // the handheld still counts as unsent), and the matched ones are on the POS server. A possibly saved session
  // stands whatever the check carries, until the order is read back.
  TSaveStart Start(const std::string& waiter, const TNCheck& check);
  // The check's lines marked in `onPos` are on the POS server.
  void Saved(const std::string& waiter, const TNCheck& check, const std::vector<bool>& onPos);
  // A session was sent, and whether the POS server applied it cannot be known now (the lines in `onPos` are saved).
  void Unsure(const std::string& waiter, const TNCheck& check, const std::vector<bool>& onPos,
              TUnsureSession session);
  // The possibly saved session was read back (saved or not): it no longer stands.
  void Settled(const std::string& waiter, const TNCheck& check);
  // What the waiter's exchanges saved of the order after the stored count their checks stated, for the mark of the
  // answer (SavedLinesMark.h); nothing when nothing was saved, or while a session of it is possibly saved.
  std::optional<savedlines::TMark> SavedBy(const std::string& waiter, int32_t visit, int32_t order);

  std::size_t Size() const { return m_journal.Size(); }
  void Clear() { m_journal.Clear(); }
  // Makes every entry older by `by`, as if that much time had passed. For tests.
  void AgeForTests(TJournalClock::duration by) { m_journal.Age(by); }

 private:
  struct TEntry {
    int16_t storedLines = 0;
    std::vector<int32_t> saved;  // the dishes and combos of the check on the POS server, in order
    std::optional<TUnsureSession> unsure;
    TJournalStamp stamp;
  };
  using TKey = std::tuple<std::string, int32_t, int32_t>;  // waiter, visit, order

  static TKey KeyOf(const std::string& waiter, const TNCheck& check) {
    return {waiter, check.FVisitID, check.FOrderID};
  }
  void Put(const TKey& key, TEntry entry);
  // Applies the journal's bounds; a possibly saved session keeps its entry beyond them.
  void Bound();

  TJournalEntries<TKey, TEntry> m_journal;
};

// Marks in `onPos` (one entry per line of the check) the check's new lines, from its FStoredLines on, that `held`
// (the identifiers of dishes and combos on the POS server) stand for, matched as a multiset: each held identifier is
// taken once, by any not yet marked dish or combo of the check with that identifier, whatever the order of the lines,
// and that line is marked with its modifiers and components. So lines reordered, or a dish deleted and entered again
// behind another, are never saved twice, while a dish added beyond those held stays unmarked and is sent. A waiter's
// edit of a line's quantity, modifiers or seat keeps it the same line; a line removed leaves its identifier untaken.
void MarkLinesHeld(const TNCheck& check, const std::vector<int32_t>& held, std::vector<bool>& onPos);

// The server's journal.
TSaveJournal& SaveJournal();
