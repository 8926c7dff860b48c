// The bounds of the server's journals of what reached the POS server without the handheld learning it (saved lines,
// payments), and the one rule by which entries leave them for those bounds.
//
// An entry older than kJournalKeep goes, and the oldest go while more than kJournalLimit are held; an entry whose
// outcome is still unresolved (the POS server may or may not have applied what it stands for) is exempt from both:
// dropping it would let the handheld's next attempt apply the same thing a second time. It is kept beyond the
// bounds, logged once, until an exchange resolves it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

inline constexpr std::chrono::hours kJournalKeep{12};
inline constexpr std::size_t kJournalLimit = 4096;

// The journals' clock: the steady clock, which a test stops and moves on instead of waiting (the journals' bounds,
// the time a late request has to reach the POS server).
struct TJournalClock {
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;

  static time_point now() {
    const duration::rep stopped = s_stoppedAt.load();
    if (stopped != 0) return time_point(duration(stopped));
    return std::chrono::steady_clock::now() + duration(s_advanced.load());
  }
  // Stops the clock where it is: it moves only when a test moves it on. For tests.
  static void StopForTests() { s_stoppedAt = now().time_since_epoch().count(); }
  // Moves the clock on by `by`. For tests.
  static void AdvanceForTests(duration by) {
    if (s_stoppedAt.load() != 0) {
      s_stoppedAt += by.count();
    } else {
      s_advanced += by.count();
    }
  }
  // Back to the steady clock. For tests.
  static void ResetForTests() {
    s_stoppedAt = 0;
    s_advanced = 0;
  }

 private:
  static inline std::atomic<duration::rep> s_stoppedAt{0};  // 0: running
  static inline std::atomic<duration::rep> s_advanced{0};
};

// How long after it was sent a request whose reply ran late may still reach the POS server: twice the wait for a
// reply. Until then the order's not showing it proves nothing.
inline TJournalClock::duration LateSettle() {
  return std::chrono::seconds(2 * std::max(1, g_VQ7SERV.iRecvTimeout));
}

// When an entry was last written, and whether its being kept past the bounds was logged.
struct TJournalStamp {
  TJournalClock::time_point when = TJournalClock::now();
  bool keptLogged = false;
};

// Applies the bounds to `entries`, a map whose values have a `stamp` (TJournalStamp). `unresolved(value)` says
// whether an entry is exempt; `describe(key, value)` names it in the log line. `overLimitLogged` is the journal's
// own note that it holds more than kJournalLimit entries, so that this is logged once until it holds fewer again.
// `oldest` is a time no entry's stamp is before (TJournalEntries keeps it): the entries are looked through for their
// age only when one may be past kJournalKeep, so that a journal of many young entries costs its users nothing.
template <class Map, class Unresolved, class Describe>
void BoundJournal(Map& entries, TJournalClock::time_point now, const char* journal, bool& overLimitLogged,
                  TJournalClock::time_point& oldest, Unresolved unresolved, Describe describe) {
  const auto keep = [&](auto& entry, const char* why) {
    if (entry.second.stamp.keptLogged) return;
    entry.second.stamp.keptLogged = true;
    SaveMessage(std::string(journal) + ": " + describe(entry.first, entry.second) + " is " + why +
                ", but its outcome is still unknown: it is kept until it is learnt");
  };
  if (now - oldest > kJournalKeep) {
    TJournalClock::time_point least = now;
    for (auto it = entries.begin(); it != entries.end();) {
      if (now - it->second.stamp.when <= kJournalKeep) {
        least = std::min(least, it->second.stamp.when);
        ++it;
      } else if (!unresolved(it->second)) {
        it = entries.erase(it);
      } else {
        keep(*it, "older than the journal keeps its entries");
        least = std::min(least, it->second.stamp.when);
        ++it;
      }
    }
    oldest = least;
  }
  while (entries.size() > kJournalLimit) {
    auto oldest = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (!unresolved(it->second) && (oldest == entries.end() || it->second.stamp.when < oldest->second.stamp.when))
        oldest = it;
    if (oldest == entries.end()) break;
    entries.erase(oldest);
  }
  if (entries.size() <= kJournalLimit) {
    overLimitLogged = false;
    return;
  }
  if (overLimitLogged) return;
  overLimitLogged = true;
  SaveMessage(std::string(journal) + " holds " + std::to_string(entries.size()) + " entries, more than its limit of " +
              std::to_string(kJournalLimit) + ": each of them still waits for its outcome to be learnt, so none is "
              "dropped");
}

// A journal's entries (values with a `stamp`) under their lock.
template <class Key, class Entry>
struct TJournalEntries {
  mutable std::mutex lock;
  std::map<Key, Entry> entries;
  bool overLimitLogged = false;
  // No entry's stamp is before this (see BoundJournal).
  TJournalClock::time_point oldest{};

  // Puts an entry in, replacing one of the same key; the caller holds `lock`.
  void Insert(const Key& key, Entry entry) {
    oldest = std::min(oldest, entry.stamp.when);
    entries[key] = std::move(entry);
  }

  std::size_t Size() const {
    std::lock_guard<std::mutex> guard(lock);
    return entries.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
  }
  // Makes every entry older by `by`, as if that much time had passed. For tests.
  void Age(TJournalClock::duration by) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto& [key, entry] : entries) entry.stamp.when -= by;
    oldest -= by;
  }
};
