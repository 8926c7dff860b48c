// The waiters' notes of what they ordered.
#include "tools/waiter/Notes.h"

namespace waiter {

// Looks the table up without adding an empty note for an unknown table, as Table does, so a const
// caller can ask about any table.
const TTableNote* TOrderNotes::Find(const std::string& table) const {
  const auto it = tables_.find(table);
  return it == tables_.end() ? nullptr : &it->second;
}

TNoteDish* TOrderNotes::FindDish(const std::string& table, std::int32_t dish) {
  auto it = tables_.find(table);
  if (it == tables_.end()) return nullptr;
  // Searches from the back, so when a table holds several lines of the same dish, the most
  // recently noted one is returned.
  for (auto d = it->second.dishes.rbegin(); d != it->second.dishes.rend(); ++d)
    if (d->id == dish) return &*d;
  return nullptr;
}

bool TOrderNotes::Remove(const std::string& table, std::int32_t dish) {
  TNoteDish* found = FindDish(table, dish);
  if (!found) return false;
  // FindDish succeeded, so the table exists and indexing adds nothing; the erase position is the
  // found dish's offset in the vector's storage.
  std::vector<TNoteDish>& dishes = tables_[table].dishes;
  dishes.erase(dishes.begin() + (found - dishes.data()));
  return true;
}

bool TOrderNotes::Move(const std::string& from, const std::string& to, std::int32_t dish) {
  TNoteDish* found = FindDish(from, dish);
  if (!found) return false;
  // Copied before Remove, because erasing from the vector invalidates the found pointer.
  const TNoteDish moved = *found;
  Remove(from, dish);
  // Indexing creates the destination table's note when it has none yet; the dish goes to the end
  // of its list.
  tables_[to].dishes.push_back(moved);
  return true;
}

}  // namespace waiter
