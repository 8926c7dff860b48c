// The status interface of the progress dialog: how the commands, the registration, the bill exchange and the
// message beeper report to the waiter from their threads, the core knowing no windows. The screens install one sink for the program's life, which forwards to the progress
// dialog that is open and does nothing while none is (a background message poll then reports to nobody). Without a
// sink every call does nothing.
#pragma once

#include <string_view>

// The sounds of the device's speaker.
enum class EStatusBeep { Asterisk, Exclamation };

class IStatusSink {
 public:
  virtual ~IStatusSink() = default;
  // An error message box ("Error"); returns once the waiter confirmed it. The dialog then stops its time-out.
  virtual void ShowError(std::u16string_view text) = 0;
  // An information message box ("Message"); returns once the waiter confirmed it.
  virtual void ShowInfo(std::u16string_view text) = 0;
  // The dialog's status line.
  virtual void SetLine(std::u16string_view text) = 0;
  // Ends the dialog (code 0; other codes do nothing).
  virtual void Close(int code) = 0;
  // A sound of the device's speaker, whether a dialog is open or not (the beeper of waiting server messages).
  virtual void Beep(EStatusBeep sound) {}
};

// Installs the sink (null removes it). Calls come from worker threads and are not serialised here; a sink that is
// removed must stay alive until calls already under way have returned, which a sink kept for the program's life
// does by itself.
void SetStatusSink(IStatusSink* sink);
IStatusSink* GetStatusSink();

void StatusShowError(std::u16string_view text);
void StatusShowInfo(std::u16string_view text);
void StatusSetLine(std::u16string_view text);
void StatusClose(int code);
void StatusBeep(EStatusBeep sound);

// One run of a worker (a registration, a synchronisation) as the status interface sees it. While one lives on a
// thread, StatusClose(0) from that thread is held back; when it goes, the dialog is closed once if a close was asked
// for meanwhile, so the progress dialog (and with it the screens that edit the tables) comes back only after the
// worker has finished with the tables. It also notes whether an error box was shown on the thread meanwhile, by
// whatever step, so that a run that fails after one of its steps has told the waiter why does not tell him again.
// Runs nest: an inner one is part of the outer.
class TStatusRun {
 public:
  TStatusRun();
  ~TStatusRun();
  TStatusRun(const TStatusRun&) = delete;
  TStatusRun& operator=(const TStatusRun&) = delete;

  // Whether an error box was shown on this thread since the outermost run began.
  static bool ErrorShown();

 private:
  bool outer_;
};
