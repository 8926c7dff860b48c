// What a bill exchange saved on the POS server before it failed, so that the handheld's next SYNC, which sends the
// same lines again (it learns that lines are stored only from a successful answer), does not save them twice.
//
// A SYNC saves a check's new lines one course session at a time. When a later session, a later check or the
// pre-check fails, the handheld gets only the error text and keeps its lines as unsent. The journal remembers, per
// waiter and order, the handheld's stored-line count and the new lines that did reach the POS server; the next SYNC
// whose check states the same count and carries the same lines there starts after them. The same holds after a
// successful exchange whose answer the handheld never read. An entry ends when a check no longer matches it (once
// the handheld has had the answer its stored count moves on), or by the journal's bounds (JournalLimits.h).
//
// A session whose reply was lost and whose outcome could not be read back either stays in the entry as possibly
// saved, with what it takes to recognise it on the POS server: the handheld's next SYNC reads the order back before
// anything of the check is sent again.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "server/orders/BillExchangeModel.h"
#include "server/orders/JournalLimits.h"

// A session sent whose outcome is not known: its lines, and how to find it among the order's sessions.
struct TUnsureSession {
  int begin = 0, end = 0;                            // the check's lines it holds, `end` exclusive
  bool draft = false;                                // its draft flag
  std::vector<int32_t> sessionsBefore;               // the order's sessions before it was sent
  std::vector<std::pair<int32_t, int32_t>> items;    // its dishes and combos in order: id, quantity
  bool late = false;                                 // the wait for its reply ran out: it may still be applied
  std::chrono::steady_clock::time_point sent;        // when it was sent
};

// Where a check's saving starts.
struct TSaveStart {
  int line = 0;                // index of the first line to save
  bool previousDraft = false;  // draft flag of the last session saved before it (false when none was)
  std::optional<TUnsureSession> unsure;  // possibly saved, starting at `line`: to be read back before sending
};

class TSaveJournal {
 public:
  // The check's new lines start at its FStoredLines, or after the lines an earlier exchange already saved when the
  // check still states the same count and carries those lines unchanged. An entry the check does not match is
  // dropped.
  TSaveStart Start(const std::string& waiter, const TNCheck& check);
  // The check's lines up to `end` (exclusive, counted from the check's first line) are on the POS server; the last
  // session saved had the draft flag `draft`.
  void Saved(const std::string& waiter, const TNCheck& check, int end, bool draft);
  // The session holding the check's lines `session.begin` to `session.end` was sent, and whether the POS server
  // applied it cannot be known now (the lines before it are saved).
  void Unsure(const std::string& waiter, const TNCheck& check, TUnsureSession session);
  // The possibly saved session was read back and is not on the POS server.
  void NotSaved(const std::string& waiter, const TNCheck& check);

  std::size_t Size() const { return m_journal.Size(); }
  void Clear() { m_journal.Clear(); }
  // Makes every entry older by `by`, as if that much time had passed. For tests.
  void AgeForTests(TJournalClock::duration by) { m_journal.Age(by); }

 private:
  // The fields of a line that say what was ordered.
  struct TLineMark {
    DishType Flag;
    int32_t Shifr, iQnt, ParShifr, Seat, Session;
    int64_t iPrice;
    std::string Name;
    friend bool operator==(const TLineMark&, const TLineMark&) = default;
  };
  struct TEntry {
    int16_t storedLines = 0;
    std::vector<TLineMark> saved;  // the check's lines from storedLines on that are on the POS server
    bool lastDraft = false;
    std::vector<TLineMark> unsureLines;      // the lines after `saved` that may be on the POS server
    std::optional<TUnsureSession> unsure;
    TJournalStamp stamp;
  };
  using TKey = std::tuple<std::string, int32_t, int32_t>;  // waiter, visit, order

  static TKey KeyOf(const std::string& waiter, const TNCheck& check) {
    return {waiter, check.FVisitID, check.FOrderID};
  }
  static TLineMark MarkOf(const TNCheckLine& line);
  static std::vector<TLineMark> MarksOf(const TNCheck& check, int begin, int end);
  void Put(const TKey& key, TEntry entry);
  // Applies the journal's bounds; a possibly saved session keeps its entry beyond them.
  void Bound();

  TJournalEntries<TKey, TEntry> m_journal;
};

// The server's journal.
TSaveJournal& SaveJournal();
