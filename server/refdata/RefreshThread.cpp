// The refresh thread of the shared reference lists.
#include "server/refdata/RefreshThread.h"

#include <chrono>
#include <memory>

#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/VQ7info.h"

namespace {

// Guards only the hall-plan hook slot. CallReadPlans copies the hook out under this mutex and runs
// the copy after releasing it, so SetReadPlansHook can replace the hook while a loading is
// running.
std::mutex g_hookLock;

ReadPlansFunc& ReadPlansSlot() {
  static ReadPlansFunc hook;
  return hook;
}

// Owns the process's refresh thread and stops it when the process ends. A thread still inside a POS request after
// the wait keeps its object (released, never freed) and ends with the process; the shared lists it would swap
// into are never destroyed.
struct RefreshThreadHolder {
  std::mutex lock;
  std::unique_ptr<TRefReadThread> thread;
  ~RefreshThreadHolder() {
    // StopWithin detaches the thread when it times out. Releasing the pointer then leaves the
    // object alive, so the detached thread still has a valid `this` until the process ends.
    if (thread && !thread->StopWithin(std::chrono::seconds(2))) (void)thread.release();
  }
};

RefreshThreadHolder& Holder() {
  static RefreshThreadHolder holder;
  return holder;
}

}  // namespace

void SetReadPlansHook(ReadPlansFunc hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  ReadPlansSlot() = std::move(hook);
}

// With no hook installed it returns before taking g_vq7CS. Exceptions from the hook pass to the
// caller, which is ReadAndSwap.
void CallReadPlans() {
  ReadPlansFunc hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = ReadPlansSlot();
  }
  if (!hook) return;
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  hook();
}

// The count starts at the interval, so the first Tick reads at once. For example, with
// RefUpdateTime 60 the count is 60, and the test 60 > 60 is false.
TRefReadThread::TRefReadThread() : m_iTimeCount(g_VQ7SERV.iRefUpdateTime) {}

TRefReadThread::~TRefReadThread() { Stop(); }

bool TRefReadThread::Tick() {
  // The interval is read again on each tick, so a changed setting takes effect at the next tick.
  const int32_t interval = g_VQ7SERV.iRefUpdateTime;
  if (interval > m_iTimeCount) {
    ++m_iTimeCount;
    return false;
  }
  // After a successful read the next read comes on the 61st tick with interval 60: ticks raise the
  // count 0→60, and the tick that finds 60 reads.
  m_iTimeCount = 0;
  bool ok = false;
  try {
    ok = ReadAndSwap();
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error: reference refresh: ") + e.what() + "; the reference data keeps what it had");
  } catch (...) {
    SaveMessage("Error: reference refresh failed; the reference data keeps what it had");
  }
  // Setting the count to the interval makes the very next tick try again. Clearing the lists drops
  // anything half read. Tick returns true for every attempted read, whatever its outcome.
  if (!ok) {
    m_iTimeCount = interval;
    m_staff.Clear();
    m_menu.Clear();
  }
  return true;
}

bool TRefReadThread::ReadAndSwap() {
  try {
    // A hall-plan failure that is a std::exception is only logged and does not fail the read. Any
    // other exception reaches Tick's catch-all.
    CallReadPlans();
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error: hall plans: ") + e.what());
  }
  // Evaluation short-circuits: the menu is not read when the staff read fails.
  if (!ReadPersonal(m_staff) || !Read_Menu(m_menu)) return false;
  {
    std::lock_guard<std::mutex> stopLock(m_stopLock);
    if (m_stop) return false;  // the process is ending: nobody will read the new lists
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    const auto start = std::chrono::steady_clock::now();
    // Both lists are swapped in under one hold of g_vq7CS, so readers never see new staff with an
    // old menu. The timing covers only the swap.
    SwapInStaff(m_staff);
    SwapInMenuLists(m_menu);
    m_lastSwapNs.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  }
  // The previous shared contents are freed here, after the lock is left.
  m_staff.Clear();
  m_menu.Clear();
  return true;
}

void TRefReadThread::Start() {
  // A running thread makes this call do nothing. After Stop has joined, the thread is no longer
  // joinable, so Start launches a new one with the flags reset.
  if (m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_stop = false;
    m_finished = false;
  }
  m_thread = std::thread([this] { Execute(); });
}

void TRefReadThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_stop = true;
  }
  m_stopSignal.notify_all();
  // The join is skipped when Stop runs on the refresh thread itself, because a thread cannot join
  // itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool TRefReadThread::StopWithin(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(m_stopLock);
  m_stop = true;
  m_stopSignal.notify_all();
  if (!m_thread.joinable()) return true;
  // The predicate waits for m_finished, which Execute sets when its loop ends. A timeout detaches
  // the thread instead of blocking.
  if (!m_stopSignal.wait_for(lock, wait, [this] { return m_finished; })) {
    m_thread.detach();
    return false;
  }
  // The lock is released before joining, so the exiting thread is never waiting on it.
  lock.unlock();
  m_thread.join();
  return true;
}

void TRefReadThread::Execute() {
  std::unique_lock<std::mutex> lock(m_stopLock);
  while (!m_stop) {
    lock.unlock();
    Tick();
    lock.lock();
    // The predicate covers spurious wakeups and a stop set before the wait began. A cycle
    // therefore lasts about one second plus the time Tick takes.
    m_stopSignal.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_stop; });
  }
  m_finished = true;
  m_stopSignal.notify_all();
}

void StartRefReadThread() {
  RefreshThreadHolder& holder = Holder();
  std::lock_guard<std::mutex> lock(holder.lock);
  // The holder lock makes concurrent starts create a single thread.
  if (holder.thread) return;
  holder.thread = std::make_unique<TRefReadThread>();
  holder.thread->Start();
}

void StopRefReadThread() {
  RefreshThreadHolder& holder = Holder();
  std::lock_guard<std::mutex> lock(holder.lock);
  // The stopped object stays in the holder: g_RefReadThread still returns it, and a later
  // StartRefReadThread does nothing because thread is set.
  if (holder.thread) holder.thread->Stop();
}

TRefReadThread* g_RefReadThread() {
  RefreshThreadHolder& holder = Holder();
  std::lock_guard<std::mutex> lock(holder.lock);
  // The pointer is handed out after the lock is released. The object lives until the holder's
  // destructor runs at process end.
  return holder.thread.get();
}
