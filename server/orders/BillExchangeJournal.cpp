// The journal of checks saved in part by a bill exchange that then failed.
#include "server/orders/BillExchangeJournal.h"

#include <algorithm>

TSaveJournal::TLineMark TSaveJournal::MarkOf(const TNCheckLine& line) {
  return {line.Flag, line.Shifr, line.iQnt, line.ParShifr, line.Seat, line.Session, line.iPrice, line.Name};
}

std::vector<TSaveJournal::TLineMark> TSaveJournal::MarksOf(const TNCheck& check, int begin, int end) {
  std::vector<TLineMark> marks;
  end = std::min(end, check.FCheckLines.Count());
  for (int i = std::max(begin, 0); i < end; ++i) marks.push_back(MarkOf(*check.FCheckLines.GetItem(i)));
  return marks;
}

TSaveStart TSaveJournal::Start(const std::string& waiter, const TNCheck& check) {
  const int stored = std::max<int>(0, check.FStoredLines);
  std::lock_guard<std::mutex> lock(m_journal.lock);
  Bound();
  const auto it = m_journal.entries.find(KeyOf(waiter, check));
  if (it == m_journal.entries.end()) return {stored, false, std::nullopt};
  TEntry& entry = it->second;
  const int saved = static_cast<int>(entry.saved.size());
  const auto matches = [&](const std::vector<TLineMark>& marks, int from) {
    if (check.FCheckLines.Count() < from + static_cast<int>(marks.size())) return false;
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (!(MarkOf(*check.FCheckLines.GetItem(from + static_cast<int>(i))) == marks[i])) return false;
    return true;
  };
  if (entry.storedLines != check.FStoredLines || !matches(entry.saved, stored)) {
    m_journal.entries.erase(it);
    return {stored, false, std::nullopt};
  }
  if (entry.unsure && !matches(entry.unsureLines, stored + saved)) {
    // The handheld no longer sends the lines of the possibly saved session: they are not sent again either way.
    entry.unsure.reset();
    entry.unsureLines.clear();
    if (entry.saved.empty()) {
      m_journal.entries.erase(it);
      return {stored, false, std::nullopt};
    }
  }
  return {stored + saved, entry.lastDraft, entry.unsure};
}

void TSaveJournal::Saved(const std::string& waiter, const TNCheck& check, int end, bool draft) {
  const int stored = std::max<int>(0, check.FStoredLines);
  end = std::min(end, check.FCheckLines.Count());
  if (end <= stored) return;
  TEntry entry;
  entry.storedLines = check.FStoredLines;
  entry.saved = MarksOf(check, stored, end);
  entry.lastDraft = draft;
  Put(KeyOf(waiter, check), std::move(entry));
}

void TSaveJournal::Unsure(const std::string& waiter, const TNCheck& check, TUnsureSession session) {
  const int stored = std::max<int>(0, check.FStoredLines);
  session.begin = std::max(session.begin, stored);
  session.end = std::min(session.end, check.FCheckLines.Count());
  if (session.end <= session.begin) return;
  TEntry entry;
  entry.storedLines = check.FStoredLines;
  {
    std::lock_guard<std::mutex> lock(m_journal.lock);
    const auto it = m_journal.entries.find(KeyOf(waiter, check));
    if (it != m_journal.entries.end()) entry.lastDraft = it->second.lastDraft;
  }
  entry.saved = MarksOf(check, stored, session.begin);
  entry.unsureLines = MarksOf(check, session.begin, session.end);
  entry.unsure = std::move(session);
  Put(KeyOf(waiter, check), std::move(entry));
}

void TSaveJournal::NotSaved(const std::string& waiter, const TNCheck& check) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  const auto it = m_journal.entries.find(KeyOf(waiter, check));
  if (it == m_journal.entries.end()) return;
  it->second.unsure.reset();
  it->second.unsureLines.clear();
  if (it->second.saved.empty()) m_journal.entries.erase(it);
}

void TSaveJournal::Put(const TKey& key, TEntry entry) {
  entry.stamp = TJournalStamp{};
  std::lock_guard<std::mutex> lock(m_journal.lock);
  m_journal.Insert(key, std::move(entry));
  Bound();
}

void TSaveJournal::Bound() {
  BoundJournal(
      m_journal.entries, TJournalClock::now(), "The journal of saved lines", m_journal.overLimitLogged, m_journal.oldest,
      [](const TEntry& entry) { return entry.unsure.has_value(); },
      [](const TKey& key, const TEntry&) {
        return "the possibly saved session of waiter " + std::get<0>(key) + " on visit " +
               std::to_string(std::get<1>(key)) + " order " + std::to_string(std::get<2>(key));
      });
}

TSaveJournal& SaveJournal() {
  // Never destroyed: a session still saving when the process ends must not touch a freed journal.
  static TSaveJournal* journal = new TSaveJournal;
  return *journal;
}
