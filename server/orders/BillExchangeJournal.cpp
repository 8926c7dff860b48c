// The journal of checks saved in part by a bill exchange that then failed.
#include "server/orders/BillExchangeJournal.h"

#include <algorithm>
#include <map>

namespace {

bool IsDishOrCombo(const TNCheckLine& line) { return line.Flag == DishType::Bludo || line.Flag == DishType::Combo; }

// The end (exclusive) of the line group that starts at `first`: a dish or combo with the modifiers and components
// after it, or a line of its own.
int GroupEnd(const TNCheck& check, int first) {
  int end = first + 1;
  if (!IsDishOrCombo(*check.FCheckLines.GetItem(first))) return end;
  while (end < check.FCheckLines.Count()) {
    const TNCheckLine& line = *check.FCheckLines.GetItem(end);
    if (IsDishOrCombo(line) || line.Flag == DishType::Divider) break;
    ++end;
  }
  return end;
}

int FirstNewLine(const TNCheck& check) { return std::clamp<int>(check.FStoredLines, 0, check.FCheckLines.Count()); }

// The identifiers of the groups of new lines marked in `onPos`, in order.
std::vector<int32_t> HeldItems(const TNCheck& check, const std::vector<bool>& onPos) {
  std::vector<int32_t> held;
  for (int i = FirstNewLine(check); i < check.FCheckLines.Count(); i = GroupEnd(check, i)) {
    const TNCheckLine& line = *check.FCheckLines.GetItem(i);
    if (line.Flag != DishType::Divider && static_cast<std::size_t>(i) < onPos.size() && onPos[i])
      held.push_back(line.Shifr);
  }
  return held;
}

}  // namespace

void MarkLinesHeld(const TNCheck& check, const std::vector<int32_t>& held, std::vector<bool>& onPos) {
  onPos.resize(static_cast<std::size_t>(check.FCheckLines.Count()), false);
  // The held dishes still to be taken, by identifier: a multiset, so that the order of the lines does not matter.
  std::map<int32_t, int> untaken;
  for (const int32_t id : held) ++untaken[id];
  for (int i = FirstNewLine(check); i < check.FCheckLines.Count();) {
    const int end = GroupEnd(check, i);
    const TNCheckLine& line = *check.FCheckLines.GetItem(i);
    if (line.Flag != DishType::Divider && !onPos[i]) {
      const auto found = untaken.find(line.Shifr);
      if (found != untaken.end() && found->second > 0) {
        --found->second;
        for (int j = i; j < end; ++j) onPos[j] = true;
      }
    }
    i = end;
  }
}

bool TSaveStart::LinesToSave(const TNCheck& check) const {
  for (int i = FirstNewLine(check); i < check.FCheckLines.Count(); ++i)
    if (static_cast<std::size_t>(i) >= onPos.size() || !onPos[i]) return true;
  return false;
}

TSaveStart TSaveJournal::Start(const std::string& waiter, const TNCheck& check) {
  TSaveStart start;
  start.onPos.assign(static_cast<std::size_t>(check.FCheckLines.Count()), false);
  std::lock_guard<std::mutex> lock(m_journal.lock);
  Bound();
  const auto it = m_journal.entries.find(KeyOf(waiter, check));
  if (it == m_journal.entries.end()) return start;
  TEntry& entry = it->second;
  start.unsure = entry.unsure;
  if (entry.storedLines != check.FStoredLines) {
    // The handheld has had an answer since: what it sends now is new. Only a possibly saved session still stands,
    // to be read back before the order is saved.
    if (!entry.unsure) {
      m_journal.entries.erase(it);
    } else {
      entry.saved.clear();
    }
    return start;
  }
  start.sameStoredCount = true;
  MarkLinesHeld(check, entry.saved, start.onPos);
  return start;
}

void TSaveJournal::Saved(const std::string& waiter, const TNCheck& check, const std::vector<bool>& onPos) {
  std::vector<int32_t> saved = HeldItems(check, onPos);
  if (saved.empty()) return;
  // Entries are built whole: assigned member by member, GCC 12's optimiser takes the optional's empty payload for
  // uninitialised and warns in every optimised build.
  TEntry entry{check.FStoredLines, std::move(saved), std::nullopt, TJournalStamp{}};
  Put(KeyOf(waiter, check), std::move(entry));
}

void TSaveJournal::Unsure(const std::string& waiter, const TNCheck& check, const std::vector<bool>& onPos,
                          TUnsureSession session) {
  TEntry entry{check.FStoredLines, HeldItems(check, onPos), std::move(session), TJournalStamp{}};
  Put(KeyOf(waiter, check), std::move(entry));
}

void TSaveJournal::Settled(const std::string& waiter, const TNCheck& check) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  const auto it = m_journal.entries.find(KeyOf(waiter, check));
  if (it == m_journal.entries.end()) return;
  it->second.unsure.reset();
  if (it->second.saved.empty()) m_journal.entries.erase(it);
}

std::optional<savedlines::TMark> TSaveJournal::SavedBy(const std::string& waiter, int32_t visit, int32_t order) {
  std::lock_guard<std::mutex> lock(m_journal.lock);
  const auto it = m_journal.entries.find(TKey{waiter, visit, order});
  if (it == m_journal.entries.end() || it->second.unsure || it->second.saved.empty()) return std::nullopt;
  return savedlines::TMark{it->second.storedLines, static_cast<int32_t>(it->second.saved.size())};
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
