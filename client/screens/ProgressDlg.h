// The progress dialog: a full-screen modal dialog that starts the registration or a synchronisation on its worker
// thread, shows the worker's status line, counts a time-out, and closes when the worker says so or the time is up.
// The worker reaches it only through the status interface (StatusShowError, StatusShowInfo, StatusSetLine,
// StatusClose), which does nothing while no progress dialog is open.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "client/screens/ScreenShell.h"

class CProgressDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 243;
  static constexpr gui::UINT kStatusId = 1004;
  // Commands the status interface sends or posts.
  static constexpr gui::UINT kShowError = 1000;
  static constexpr gui::UINT kShowInfo = 1001;
  static constexpr gui::UINT kSetLine = 1004;
  static constexpr gui::UINT kClose = 1101;
  // Timers.
  static constexpr gui::UINT_PTR kStartTimer = 1;
  static constexpr gui::UINT_PTR kCountTimer = 2;

  enum Action : std::int32_t { kRegistration = 0, kSynchronisation = 1 };
  enum State : std::int32_t { kRunning = 1, kErrorShown = -1, kTimedOut = 2 };

  CProgressDlg(Action action, int timeoutSeconds);
  ~CProgressDlg() override;

  void SetWaiterCode(std::u16string_view code) { m_WaiterCode = code; }
  void SetAfterOrder(bool afterOrder) { m_bAfterOrder = afterOrder; }
  // Runs modally over the owner as the current progress dialog; returns once it has closed and its worker (when
  // one was started) has ended.
  void Run(gui::HWND owner);

  std::int32_t State() const { return m_State; }
  std::u16string StatusText() const;
  int ElapsedSeconds() const { return m_Elapsed; }

  // Called by the status interface from the worker's thread (the error and information boxes come as commands
  // sent with the text).
  void SetLine(std::u16string_view text);
  void Close();

 private:
  void OnInitDialog() override;
  void OnTimer(gui::UINT_PTR id) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM lParam) override;
  void OnActivate(gui::WPARAM state) override;
  void StartAction();
  void CountSecond();
  void ShowMessageBox(std::u16string title, const std::u16string* text);
  // Ends the dialog once the end is asked for (close, time-out) and the workers it started have ended.
  void RequestEnd();
  void EndWhenDone();

  std::int32_t m_State = kRunning;
  std::u16string m_WaiterCode;
  mutable std::mutex m_TextLock;
  std::u16string m_StatusText;
  int m_TimeoutSeconds;
  bool m_bAfterOrder = false;
  Action m_Action;
  int m_Elapsed = 0;
  bool m_bStarted = false;
  bool m_bEndRequested = false;
  bool m_bWorkersEnded = false;
  std::thread m_Watcher;  // waits for the workers and tells the dialog
  gui::HFONT m_Font = nullptr;
};

// Runs the registration for the waiter code in a progress dialog (60 seconds at most); 1 when it ended without an
// error message and before the time-out, else 0.
int RunRegistrationDialog(std::u16string_view waiterCode, gui::HWND parent);
// Runs a synchronisation in a progress dialog (20 seconds at most); the session's last synchronisation result says
// how it went.
void RunSyncDialog(gui::HWND parent, bool afterOrder);

// Time-outs in seconds.
inline constexpr int kRegistrationTimeout = 60;
inline constexpr int kSyncTimeout = 20;
