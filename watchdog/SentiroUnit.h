// The watchdog's main form as a model: its settings, its one-second check that keeps the order server running,
// restarts it and closes it at set times, its menus and its notification-area icon. A view (a real window, or none
// when the watchdog runs headless) shows the fields and calls the handlers; the model itself needs no window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/Clock.h"

namespace SentiroLayout {
inline constexpr const char* kCaption = "Sentiro7";
inline constexpr const char* kCloseMenu = "&Close";     // main menu, shortcut Ctrl+C
inline constexpr const char* kClosePopup = "Close";     // notification-area menu
inline constexpr const char* kRestartMenu = "Restart WBX";
inline constexpr int kTimerInterval = 1000;             // ms
}  // namespace SentiroLayout

// The memo's texts name WBX7 whatever the configured title is.
inline constexpr const char* kWindowFoundText = "Window WBX7 was found.";
inline constexpr const char* kCallForServerText = "Call for WBX7.EXE";
// The server's program, started by its full path from the watchdog's own folder.
inline constexpr const char* kServerProgram = "WBX7";
// The registered message a restarted task bar sends to every top-level window.
inline constexpr const char* kTaskbarCreatedMessage = "TaskbarCreated";

// The notification-area icon as the watchdog registers it.
struct TNotifyIconData {
  uint32_t cbSize = 88;
  uint32_t uID = 0xDEDB;              // 57051
  uint32_t uFlags = 7;                // message, icon and tip
  uint32_t uCallbackMessage = 0x401;  // the form's notification message
  std::string szTip;                  // the form's caption, at most 63 characters
};
inline constexpr std::size_t kNotifyTipLimit = 63;

// A "hh:mm" or "hh:mm:ss" time of day as the settings give it.
struct TTimeOfDay {
  int hour = 0, minute = 0, second = 0;
};
// Reads a time text (hours 0-23, minutes and seconds 0-59, one or two digits each); nothing when it is not one.
std::optional<TTimeOfDay> ParseTimeText(std::string_view text);

// What the form needs from the machine and the screen. The program gives the real ones; tests give their own. Any
// left empty does nothing (WindowExists: no window; Now: the system clock).
struct TSentiroServices {
  std::function<bool(const std::string&)> WindowExists;  // a top-level window with this caption exists
  std::function<void(const std::string&)> CloseWindow;   // a close request to every window with this caption
  std::function<void()> StartServer;                     // starts WBX7 from the watchdog's folder
  std::function<void(std::chrono::milliseconds)> Sleep;  // the main thread pauses
  std::function<os::DateTime()> Now;                     // the local date and time
  std::function<void()> EndProgram;                      // the watchdog's message loop ends
  std::function<void(const std::string&)> ShowError;    // a creation error the user reads
  // The notification area and the window, for a view.
  std::function<uint32_t(const std::string&)> RegisterWindowMessage;
  std::function<void(const TNotifyIconData&)> AddNotifyIcon;
  std::function<void()> BringToFront;
  std::function<void()> OpenPopupAtCursor;
  std::function<void()> Repaint;
};

class TForm1 {
 public:
  // Mouse events of the notification-area icon the form reacts to.
  enum class TTrayEvent { LeftDoubleClick, RightButtonUp, Other };

  explicit TForm1(TSentiroServices services);

  // --- what the view shows ---
  std::string Caption = SentiroLayout::kCaption;
  bool Visible = false;    // created hidden and minimised
  bool Minimised = true;
  std::string Memo1;       // the last check's result
  bool TimerEnabled = false;
  // Set when the form's creation failed on a setting: the watchdog then does nothing more.
  std::string CreateError;
  std::function<void()> OnChange;

  // --- fields ---
  bool bRestart = false;
  bool bWaitRestart = false;
  bool bRestartDone = false;
  uint32_t iRestartHour = 0, iRestartMin = 0;
  int32_t iWaitSeconds = 0;
  int32_t iWaitCount = 0;
  bool bClose = false;
  uint32_t iCloseHour = 0, iCloseMin = 0;
  TNotifyIconData IconData;
  uint32_t iTaskbarMsg = 0;
  std::string sTitle = "WBX7";

  // --- handlers ---
  // Registers the task bar message, adds the icon, reads WBX7.ini at iniPath, runs one check and enables the timer.
  void FormCreate(const std::string& iniPath);
  // One tick of the timer.
  void TimerTimer();
  // The icon's notification message with its mouse event.
  void OnNotifyIcon(TTrayEvent event);
  // A window message the form did not handle itself: the task bar's restart adds the icon again.
  void OnWindowMessage(uint32_t message);
  void miCloseClick() { RequestClose(); }
  void CloseMIClick() { RequestClose(); }
  // Closes the server; the next check starts it again.
  void RestartWBXMIClick();
  void RestartWBXPMIClick() { RestartWBXMIClick(); }
  // The form is about to close (menu, popup, another process, the system): the server is closed first.
  bool FormCloseQuery();

  // The watchdog has ended (close time, or the form closed).
  bool Ended() const { return m_ended; }
  // A view plugs its parts (icon, foreground, pop-up, repaint, end of the loop) in here before FormCreate.
  TSentiroServices& Services() { return m_services; }

 private:
  void ReadSettings(const std::string& iniPath);
  void ResumeWait(const os::DateTime& now, const TTimeOfDay& restart);
  bool ServerWindowExists() const;
  void CloseServerWindow();
  void StartServer();
  void ShowMemo(const char* text);
  void AddIcon();
  void RequestClose();
  void End();
  os::DateTime Now() const;

  TSentiroServices m_services;
  // The current wait was resumed at start-up, not begun by a close of ours: a server window that is there when it
  // runs out is a server that was started meanwhile, not one that refuses to close.
  bool m_resumedWait = false;
  bool m_ended = false;
};
