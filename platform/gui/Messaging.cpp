// Thread queues, sending and posting, the order in which a loop receives messages, timers and the clock.
#include <algorithm>
#include <chrono>

#include "platform/gui/Core.h"

namespace gui::core {

namespace {

// One process-wide instance; every field is read and written with Mutex() held.
struct MessagingState {
  std::unordered_map<std::thread::id, ThreadQueue*> queues;
  std::vector<Timer> timers;
  bool manualClock = false;
  std::uint64_t manualNow = 0;
  // Registered names map to numbers handed out counting up from nextRegistered.
  std::unordered_map<std::u16string, UINT> registered;
  UINT nextRegistered = 0xC000;
  IdleHook idleHook;
  // Only the thread that set the idle hook runs it.
  std::thread::id idleThread;
  // Thread timers (no window) get ids counting up from here; the caller's id is not used.
  UINT_PTR nextThreadTimer = 0x7FFF0000;
};

MessagingState& S() {
  static MessagingState state;
  return state;
}

// Milliseconds since the first call, on the steady clock, so it never runs backwards.
std::uint64_t SteadyMs() {
  static const auto start = std::chrono::steady_clock::now();
  return std::uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A thread's queue goes away with the thread, unless windows of the thread are still alive (then it stays, so
// their pointers hold; the thread's windows should have been destroyed first).
struct QueueOwner {
  ThreadQueue* queue = nullptr;
  // Each send still waiting on this queue is marked done and its sender woken, so no sender blocks
  // forever on a thread that has ended; the result stays whatever the SentMessage held.
  ~QueueOwner() {
    if (!queue) return;
    Lock lock(Mutex());
    for (SentMessage* sm : queue->incoming) {
      sm->done = true;
      if (sm->sender) Wake(sm->sender);
    }
    queue->incoming.clear();
    // The queue is deleted only when no top-level window still points at it.
    S().queues.erase(queue->thread);
    auto& timers = S().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [this](const Timer& t) { return t.queue == queue; }),
                 timers.end());
    bool used = false;
    for (Window* w : TopLevels()) used = used || w->queue == queue;
    if (!used) delete queue;
  }
};

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (filter && m.hwnd != filter) {
    Window* f = Find(filter);
    Window* w = Find(m.hwnd);
    bool inside = false;
    // The filter window matches its own messages and those of any descendant: the walk goes up the
    // parent chain from the message's window. If the filter handle is unknown, f is null, the loop
    // never runs and nothing matches.
    for (; w && f; w = w->parent) inside = inside || w == f;
    if (!inside) return false;
  }
  // Both bounds 0 mean any message; otherwise the range is inclusive, so min = max = WM_TIMER
  // takes only timers.
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

void CompleteSent(SentMessage* sm, LRESULT result) {
  sm->result = result;
  sm->done = true;
  if (sm->sender) Wake(sm->sender);
}

// Sources are tried in a fixed order: sent messages (run on the spot), posted messages in arrival
// order, input, the quit request, paint, then due timers. A later source is looked at only when
// every earlier one has nothing matching.
bool Retrieve(ThreadQueue* q, Lock& lock, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  for (;;) {
    ProcessIncoming(q);
    // The backend is polled without the lock; if polling delivered sent messages, the loop
    // restarts so they run before anything else.
    if (q->backendThread) {
      if (Backend* b = ActiveBackendObject()) {
        lock.unlock();
        b->Poll();
        lock.lock();
      }
      if (!q->incoming.empty()) continue;
    }
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!Matches(*it, filter, min, max)) continue;
      *out = *it;
      // A look without remove leaves the message in place.
      if (remove) q->posted.erase(it);
      return true;
    }
    MSG input;
    // Input is taken only by unfiltered retrieval: a filtered look must not swallow another window's tap.
    if (!filter && min == 0 && max == 0 && HasInputFor(q)) {
      lock.unlock();
      bool got = NextInput(q, &input, remove);
      lock.lock();
      if (got && Matches(input, filter, min, max)) {
        *out = input;
        return true;
      }
      // Input that became no message (a hook took it) may have posted something: look again.
      if (got || remove) continue;
    }
    // WM_QUIT is made from the flag only after posted messages and input are drained; a message
    // range does not hide it, only a window filter does.
    if (q->quit && !filter) {
      *out = MakeMessage(nullptr, WM_QUIT, WPARAM(q->quitCode), 0);
      // A peek without remove leaves the flag set, so the next GetMessage still ends the loop.
      if (remove) q->quit = false;
      return true;
    }
    // WM_PAINT is made on demand, not queued; the window keeps asking until it is painted.
    if (Window* w = NextWindowToPaint(q)) {
      MSG paint = MakeMessage(w->handle, WM_PAINT, 0, 0);
      if (Matches(paint, filter, min, max)) {
        *out = paint;
        return true;
      }
    }
    MSG timer;
    // The first look does not reschedule, so a due timer that fails the filter keeps its place;
    // only the second call advances it.
    if (NextTimer(q, &timer, false) && Matches(timer, filter, min, max)) {
      NextTimer(q, out, remove);
      return true;
    }
    // PeekMessage ends here with nothing found; GetMessage waits and scans again.
    if (!wait) return false;
    WaitForWork(q, lock);
  }
}

}  // namespace

MSG MakeMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = w;
  m.lParam = l;
  // The time comes from Now, so it follows the manual clock when that is on, cut to 32 bits.
  m.time = DWORD(Now());
  m.pt = GetCursorPos();
  return m;
}

ThreadQueue* CurrentQueue() {
  // The queue is made on the thread's first call and torn down by QueueOwner when the thread
  // exits; the lock is taken only to create it.
  static thread_local QueueOwner owner;
  if (owner.queue) return owner.queue;
  Lock lock(Mutex());
  auto* q = new ThreadQueue;
  q->thread = std::this_thread::get_id();
  S().queues[q->thread] = q;
  owner.queue = q;
  return q;
}

ThreadQueue* QueueOf(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  return w ? w->queue : nullptr;
}

void Wake(ThreadQueue* queue) {
  if (!queue) return;
  // Waiters compare this counter with the value they saw before waiting, so a wake that lands
  // before the wait starts is not lost.
  queue->wakeups++;
  queue->wake.notify_all();
  if (queue->backendThread) {
    if (Backend* b = ActiveBackendObject()) b->Wake(queue);
  }
}

void WakeAll() {
  Lock lock(Mutex());
  for (auto& [id, q] : S().queues) Wake(q);
}

std::uint64_t Now() {
  Lock lock(Mutex());
  // With the manual clock on, time stands still until AdvanceManualClock.
  return S().manualClock ? S().manualNow : SteadyMs();
}

bool ClockIsManual() {
  Lock lock(Mutex());
  return S().manualClock;
}

const IdleHook& CurrentIdleHook() { return S().idleHook; }

// The procedure is looked up under the lock and called without it, so it may send, post or destroy
// windows; an unknown window gives 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void ProcessIncoming(ThreadQueue* q) {
  // The caller holds the lock exactly once; it is let go while the procedure runs.
  while (!q->incoming.empty()) {
    SentMessage* sm = q->incoming.front();
    q->incoming.pop_front();
    // inSend counts nesting, so InSendMessage is true during any sent message, however deep.
    q->inSend++;
    Mutex().unlock();
    LRESULT r = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
    Mutex().lock();
    q->inSend--;
    CompleteSent(sm, r);
  }
}

// Picks the earliest overdue timer of this queue; its procedure rides in lParam.
bool NextTimer(ThreadQueue* q, MSG* out, bool remove) {
  std::uint64_t now = Now();
  Timer* best = nullptr;
  for (Timer& t : S().timers) {
    if (t.queue != q || t.due > now) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *out = MakeMessage(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
  // The next due time counts from now, not from the missed due time, so a late timer does not fire
  // in bursts: interval 100, due 1000, taken at 1250, next due 1350.
  if (remove) best->due = now + best->interval;
  return true;
}

// UINT64_MAX when the queue has no timers; WaitOnQueue then waits with no deadline.
std::uint64_t NextTimerDue(ThreadQueue* q) {
  std::uint64_t due = UINT64_MAX;
  for (const Timer& t : S().timers) {
    if (t.queue == q) due = std::min(due, t.due);
  }
  return due;
}

// Takes no lock itself.
void RemoveTimersOf(HWND hwnd) {
  auto& timers = S().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
               timers.end());
}

// Posted messages for the window are dropped, and sends to it are completed with 0 so blocked
// senders return.
void DropMessagesOf(HWND hwnd) {
  for (auto& [id, q] : S().queues) {
    auto& posted = q->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    auto& incoming = q->incoming;
    for (auto it = incoming.begin(); it != incoming.end();) {
      if ((*it)->hwnd == hwnd) {
        CompleteSent(*it, 0);
        it = incoming.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// Waits on the queue's condition until woken or the deadline passes.
void WaitOnQueue(ThreadQueue* queue, Lock& lock, std::uint64_t deadline) {
  std::uint64_t seen = queue->wakeups;
  auto woken = [&] { return queue->wakeups != seen; };
  // Under the manual clock a real-time deadline means nothing, so it waits until woken; advancing
  // the clock wakes every queue.
  if (deadline == UINT64_MAX || ClockIsManual()) {
    queue->wake.wait(lock, woken);
    return;
  }
  std::uint64_t now = Now();
  // A deadline already passed returns at once.
  if (deadline <= now) return;
  queue->wake.wait_for(lock, std::chrono::milliseconds(deadline - now), woken);
}

void Backend::Wait(ThreadQueue* queue, Lock& lock, std::uint64_t deadline) { WaitOnQueue(queue, lock, deadline); }

void Backend::Wake(ThreadQueue*) {}

// Returns without sleeping whenever there may be work, so the caller must scan again after it
// returns.
void WaitForWork(ThreadQueue* q, Lock& lock) {
  Backend* backend = ActiveBackendObject();
  if (q->backendThread && backend) {
    lock.unlock();
    backend->Present();
    lock.lock();
  }
  if (S().idleHook && S().idleThread == q->thread) {
    IdleHook hook = S().idleHook;
    std::uint64_t seen = q->wakeups;
    lock.unlock();
    bool did = hook();
    lock.lock();
    // If the hook did work or something woke the queue meanwhile, the caller rescans rather than
    // sleeping.
    if (did || q->wakeups != seen) return;
  }
  // Checked again after the hook, as the lock was let go while it ran.
  if (!q->incoming.empty() || !q->posted.empty() || q->quit || HasInputFor(q)) return;
  std::uint64_t deadline = NextTimerDue(q);
  if (q->backendThread && backend) {
    backend->Wait(q, lock, deadline);
  } else {
    WaitOnQueue(q, lock, deadline);
  }
}

// Queues, registered message numbers and the timer id counter survive; only timers, the hook, the
// clock mode and each queue's posted messages, quit, focus and backend flag are cleared.
void ResetMessaging() {
  Lock lock(Mutex());
  S().timers.clear();
  S().idleHook = nullptr;
  S().manualClock = false;
  for (auto& [id, q] : S().queues) {
    q->posted.clear();
    q->quit = false;
    q->focus = nullptr;
    q->active = nullptr;
    q->backendThread = false;
  }
}

}  // namespace gui::core

namespace gui {

using namespace core;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    EnumWindows([&](HWND h) {
      tops.push_back(h);
      return true;
    });
    // The top-level list is copied first, then each window is sent to in turn; the answer is
    // always 0.
    for (HWND h : tops) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  ThreadQueue* target = w->queue;
  ThreadQueue* self = CurrentQueue();
  // On the window's own thread the procedure is called directly, skipping the queue.
  if (target == self) {
    lock.unlock();
    return CallProc(hwnd, msg, wParam, lParam);
  }
  // The record lives on the sender's stack; the target completes it and wakes the sender, and the
  // loop below does not return until done is set.
  SentMessage sm;
  sm.hwnd = hwnd;
  sm.msg = msg;
  sm.wParam = wParam;
  sm.lParam = lParam;
  sm.sender = self;
  target->incoming.push_back(&sm);
  Wake(target);
  while (!sm.done) {
    // While waiting, messages sent to this thread are run, so two threads sending to each other do
    // not deadlock.
    if (!self->incoming.empty()) {
      ProcessIncoming(self);
      continue;
    }
    std::uint64_t seen = self->wakeups;
    // Wakes on completion or on any other wake, then looks at its own incoming sends again.
    self->wake.wait(lock, [&] { return sm.done || self->wakeups != seen; });
  }
  return sm.result;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    EnumWindows([&](HWND h) {
      tops.push_back(h);
      return true;
    });
    for (HWND h : tops) PostMessage(h, msg, wParam, lParam);
    return 1;
  }
  Lock lock(Mutex());
  ThreadQueue* q;
  // A null window posts to the calling thread's queue; DispatchMessage does nothing with a message
  // that has no window unless it is a timer with a procedure.
  if (!hwnd) {
    q = CurrentQueue();
  } else {
    Window* w = Find(hwnd);
    if (!w) return 0;
    q = w->queue;
  }
  q->posted.push_back(MakeMessage(hwnd, msg, wParam, lParam));
  Wake(q);
  return 1;
}

BOOL InSendMessage() {
  Lock lock(Mutex());
  return CurrentQueue()->inSend > 0;
}

// The same name always yields the same number; a null name gives 0.
UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name) return 0;
  Lock lock(Mutex());
  auto& reg = S().registered;
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  UINT id = S().nextRegistered++;
  reg[name] = id;
  return id;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  Retrieve(q, lock, msg, hwnd, filterMin, filterMax, true, true);
  // Returns 0 only for WM_QUIT; msg is filled either way.
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  return Retrieve(q, lock, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? 1 : 0;
}

// Returns at once if anything is waiting; otherwise it waits once and may return on any wake.
BOOL WaitMessage() {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  MSG m;
  if (Retrieve(q, lock, &m, nullptr, 0, 0, false, false)) return 1;
  WaitForWork(q, lock);
  return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a procedure calls it instead of the window procedure, with the current tick as
  // the last argument.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  // After PaintFrame, the window procedure gets WM_PAINT only if an update region or erase is
  // still pending.
  if (msg->message == WM_PAINT) {
    PaintFrame(msg->hwnd);
    bool stillNeeds;
    {
      Lock lock(Mutex());
      Window* w = Find(msg->hwnd);
      stillNeeds = w && ((w->update && !cairo_region_is_empty(w->update)) || w->erase);
    }
    if (!stillNeeds) return 0;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  q->quit = true;
  q->quitCode = exitCode;
  Wake(q);
}

bool DispatchPending() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // WM_QUIT is put back, so an outer GetMessage loop still ends.
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The exit code from PostQuitMessage, carried in WM_QUIT's wParam.
  return int(msg.wParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    q = w->queue;
  } else {
    // A thread timer gets a fresh id from the counter; the caller's id is ignored.
    id = S().nextThreadTimer++;
  }
  // An elapse of 0 becomes 1 ms.
  UINT interval = std::max<UINT>(elapseMs, 1);
  for (Timer& t : S().timers) {
    // The same window and id restarts the existing timer with the new interval and procedure
    // instead of adding a second one.
    if (hwnd && t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.proc = proc;
      t.due = Now() + interval;
      Wake(q);
      return id;
    }
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.interval = interval;
  t.proc = proc;
  t.due = Now() + interval;
  t.queue = q;
  S().timers.push_back(t);
  Wake(q);
  return hwnd ? (id ? id : 1) : id;
}

// Matches window and id exactly; a thread timer is killed with a null window and the id SetTimer
// returned.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Lock lock(Mutex());
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return 0;
  timers.erase(it);
  return 1;
}

DWORD GetTickCount() { return DWORD(Now()); }

std::uint64_t ClockNow() { return Now(); }

void SetManualClock(bool manual) {
  Lock lock(Mutex());
  // Turning the manual clock on starts it at the real elapsed time, so time does not jump back;
  // turning it on again while on keeps the current value.
  if (manual && !S().manualClock) S().manualNow = SteadyMs();
  S().manualClock = manual;
  WakeAll();
}

void AdvanceManualClock(std::uint64_t ms) {
  Lock lock(Mutex());
  S().manualNow += ms;
  WakeAll();
}

BOOL WaitForMessageFor(DWORD ms) {
  Lock lock(Mutex());
  ThreadQueue* q = CurrentQueue();
  std::uint64_t seen = q->wakeups;
  MSG m;
  // A message sent from another thread counts as an arrival: the look below handles it on the spot and would
  // leave nothing in the queue to say that something came.
  if (!q->incoming.empty() || HasInputFor(q) || Retrieve(q, lock, &m, nullptr, 0, 0, false, false)) return 1;
  // Waits in real time even under the manual clock; any wake in that time counts as an arrival.
  q->wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return q->wakeups != seen; });
  return q->wakeups != seen ? 1 : 0;
}

std::uint64_t NextTimerDue() {
  Lock lock(Mutex());
  return core::NextTimerDue(CurrentQueue());
}

// Replaces any earlier hook and binds it to the calling thread.
void SetIdleHook(IdleHook hook) {
  Lock lock(Mutex());
  S().idleHook = std::move(hook);
  S().idleThread = std::this_thread::get_id();
}

}  // namespace gui
