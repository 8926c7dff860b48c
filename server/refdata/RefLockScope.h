// The reference-data lock held for a whole service call, with the "Enter" and "Leave" lines around it.
#pragma once

#include <mutex>
#include <string>

#include "server/foundation/Log.h"
#include "server/refdata/VQ7info.h"

// Logs "Enter <name>" and takes g_vq7CS; on leaving releases the lock and logs "Leave <name>", also when an
// exception passes through.
class TRefLockScope {
 public:
  explicit TRefLockScope(const char* name) : m_name(name) {
    SaveMessage(std::string("Enter ") + m_name);
    m_lock = std::unique_lock<std::recursive_mutex>(g_vq7CS);
  }
  ~TRefLockScope() {
    m_lock.unlock();
    SaveMessage(std::string("Leave ") + m_name);
  }
  TRefLockScope(const TRefLockScope&) = delete;
  TRefLockScope& operator=(const TRefLockScope&) = delete;

 private:
  const char* m_name;
  std::unique_lock<std::recursive_mutex> m_lock;
};
