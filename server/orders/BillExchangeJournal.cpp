// The journal of checks saved in part by a bill exchange that then failed.
#include "server/orders/BillExchangeJournal.h"

#include <algorithm>

TSaveJournal::TLineMark TSaveJournal::MarkOf(const TNCheckLine& line) {
  return {line.Flag, line.Shifr, line.iQnt, line.ParShifr, line.Seat, line.Session, line.iPrice, line.Name};
}

TSaveStart TSaveJournal::Start(const std::string& waiter, const TNCheck& check) {
  const int stored = std::max<int>(0, check.FStoredLines);
  std::lock_guard<std::mutex> lock(m_lock);
  DropOld(std::chrono::steady_clock::now());
  const auto it = m_entries.find(KeyOf(waiter, check));
  if (it == m_entries.end()) return {stored, false};
  const TEntry& entry = it->second;
  const int saved = static_cast<int>(entry.saved.size());
  bool same = entry.storedLines == check.FStoredLines && check.FCheckLines.Count() >= stored + saved;
  for (int i = 0; same && i < saved; ++i) same = MarkOf(*check.FCheckLines.GetItem(stored + i)) == entry.saved[i];
  if (!same) {
    m_entries.erase(it);
    return {stored, false};
  }
  return {stored + saved, entry.lastDraft};
}

void TSaveJournal::Saved(const std::string& waiter, const TNCheck& check, int end, bool draft) {
  const int stored = std::max<int>(0, check.FStoredLines);
  end = std::min(end, check.FCheckLines.Count());
  if (end <= stored) return;
  TEntry entry;
  entry.storedLines = check.FStoredLines;
  for (int i = stored; i < end; ++i) entry.saved.push_back(MarkOf(*check.FCheckLines.GetItem(i)));
  entry.lastDraft = draft;
  entry.when = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries[KeyOf(waiter, check)] = std::move(entry);
  while (m_entries.size() > kSaveJournalLimit) {
    auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                   [](const auto& a, const auto& b) { return a.second.when < b.second.when; });
    m_entries.erase(oldest);
  }
}

std::size_t TSaveJournal::Size() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_entries.size();
}

void TSaveJournal::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries.clear();
}

void TSaveJournal::DropOld(std::chrono::steady_clock::time_point now) {
  std::erase_if(m_entries, [now](const auto& e) { return now - e.second.when > kSaveJournalKeep; });
}

TSaveJournal& SaveJournal() {
  // Never destroyed: a session still saving when the process ends must not touch a freed journal.
  static TSaveJournal* journal = new TSaveJournal;
  return *journal;
}
