// The waiters' notes of what they ordered.
#include "tools/waiter/Notes.h"

namespace waiter {

const TTableNote* TOrderNotes::Find(const std::string& table) const {
  const auto it = tables_.find(table);
  return it == tables_.end() ? nullptr : &it->second;
}

}  // namespace waiter
