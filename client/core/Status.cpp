// The one status sink of the program: the open progress dialog, or nobody.
#include "client/core/Status.h"

#include <atomic>

namespace {

std::atomic<IStatusSink*> g_sink{nullptr};

// The thread's close held back by a TStatusRun: 0 none in force, 1 in force, 2 in force and asked for.
thread_local int t_heldClose = 0;
// An error box was shown on the thread while its run is in force.
thread_local bool t_errorShown = false;

// Runs `call` on the sink when there is one. No lock is held during the call: an error box waits for the waiter,
// and the user-interface thread must stay free to show it.
template <typename Call>
void WithSink(Call call) {
  if (IStatusSink* sink = g_sink.load()) call(*sink);
}

}  // namespace

void SetStatusSink(IStatusSink* sink) { g_sink.store(sink); }

IStatusSink* GetStatusSink() { return g_sink.load(); }

void StatusShowError(std::u16string_view text) {
  if (t_heldClose) t_errorShown = true;
  WithSink([&](IStatusSink& sink) { sink.ShowError(text); });
}

void StatusShowInfo(std::u16string_view text) {
  WithSink([&](IStatusSink& sink) { sink.ShowInfo(text); });
}

void StatusSetLine(std::u16string_view text) {
  WithSink([&](IStatusSink& sink) { sink.SetLine(text); });
}

void StatusBeep(EStatusBeep sound) {
  WithSink([&](IStatusSink& sink) { sink.Beep(sound); });
}

void StatusClose(int code) {
  if (code == 0 && t_heldClose) {
    t_heldClose = 2;
    return;
  }
  WithSink([&](IStatusSink& sink) { sink.Close(code); });
}

TStatusRun::TStatusRun() : outer_(t_heldClose == 0) {
  if (!outer_) return;
  t_heldClose = 1;
  t_errorShown = false;
}

TStatusRun::~TStatusRun() {
  if (!outer_) return;
  bool asked = t_heldClose == 2;
  t_heldClose = 0;
  t_errorShown = false;
  if (asked) StatusClose(0);
}

bool TStatusRun::ErrorShown() { return t_errorShown; }
