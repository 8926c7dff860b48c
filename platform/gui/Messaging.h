// Sending and posting messages, the message loop, window procedures, timers and the clock they run on.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gui/Messages.h"
#include "platform/gui/Types.h"

namespace gui {

// Same thread: the window procedure is called at once. Another thread: the message waits in that thread's queue
// and the caller waits until it has been handled, serving messages sent to its own windows meanwhile.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// To a window: its thread's posted queue; to null: the calling thread's queue; HWND_BROADCAST: every top-level.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL InSendMessage();
UINT RegisterWindowMessage(LPCWSTR name);

// Delivery order of GetMessage and PeekMessage: messages sent from other threads are handled first (inside the
// call), then posted messages, then input, then the quit request, then painting, then timers.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
// Delivers every message that waits now, without waiting for more; false when it met a quit request, which stays
// posted for the loop that owns it.
bool DispatchPending();
// GetMessage, TranslateMessage and DispatchMessage until the quit request; answers its exit code.
int RunMessageLoop();

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers deliver WM_TIMER at the lowest priority; one pending WM_TIMER per timer at most.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds of the window system's clock: the steady clock, or a clock that a test moves by hand.
DWORD GetTickCount();
std::uint64_t ClockNow();
void SetManualClock(bool manual);
void AdvanceManualClock(std::uint64_t ms);

// Hooks of the idle moment of a message loop: called when a thread's loop has nothing to deliver and would wait.
// Answers true when it did something (the loop then looks again). Used by the test driver.
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);
// Waits up to ms of real time for something to arrive for the calling thread; answers whether it did.
BOOL WaitForMessageFor(DWORD ms);
// Clock time at which the calling thread's next timer falls due; UINT64_MAX when it has none.
std::uint64_t NextTimerDue();

}  // namespace gui
