// The progress dialog and the status interface's sink that forwards to it.
#include "client/screens/ProgressDlg.h"

#include <thread>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/core/Registration.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/WaiterSession.h"
#include "client/screens/ScreenShell.h"

using namespace gui;

namespace {

constexpr int kSynchronisationText = 15;  // "Synchronization."
constexpr int kTransmissionErrorText = 23;  // "Data transmition error."
constexpr UINT kStartDelayMs = 100;
constexpr UINT kSecondMs = 1000;
// Posted by the watcher once every worker the dialog started has ended.
constexpr UINT kWorkersEnded = 1102;

// The open progress dialog, which the sink forwards to; null while none is open.
std::mutex g_currentLock;
CProgressDlg* g_current = nullptr;

HWND CurrentWindow() {
  std::lock_guard<std::mutex> hold(g_currentLock);
  return g_current ? g_current->hwnd : nullptr;
}

class CProgressSink : public IStatusSink {
 public:
  void ShowError(std::u16string_view text) override { Send(CProgressDlg::kShowError, text); }
  void ShowInfo(std::u16string_view text) override { Send(CProgressDlg::kShowInfo, text); }
  void SetLine(std::u16string_view text) override {
    std::lock_guard<std::mutex> hold(g_currentLock);
    if (g_current) g_current->SetLine(text);
  }
  void Close(int code) override {
    if (code != 0) return;
    std::lock_guard<std::mutex> hold(g_currentLock);
    if (g_current) g_current->Close();
  }
  void Beep(EStatusBeep sound) override {
    MessageBeep(sound == EStatusBeep::Asterisk ? MB_ICONASTERISK : MB_ICONEXCLAMATION);
  }

 private:
  // Waits until the waiter has confirmed the box. A window that is gone answers at once.
  static void Send(UINT command, std::u16string_view text) {
    HWND dialog = CurrentWindow();
    if (!dialog) return;
    const std::u16string copy(text);
    SendMessage(dialog, WM_COMMAND, command, reinterpret_cast<LPARAM>(&copy));
  }
};

// The sink lives for the program's life, so a worker's call under way never meets a sink that is gone.
void InstallSink() {
  static CProgressSink sink;
  if (GetStatusSink() != &sink) SetStatusSink(&sink);
}

void WaitForWorkers() {
  if (g_pSession) g_pSession->WaitForWorkers();
}

}  // namespace

CProgressDlg::CProgressDlg(Action action, int timeoutSeconds) : m_TimeoutSeconds(timeoutSeconds), m_Action(action) {}

CProgressDlg::~CProgressDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (m_Font) DeleteObject(m_Font);
}

void CProgressDlg::Run(HWND owner) {
  InstallSink();
  {
    std::lock_guard<std::mutex> hold(g_currentLock);
    g_current = this;
  }
  DoModal(owner, kTemplate);
  {
    std::lock_guard<std::mutex> hold(g_currentLock);
    g_current = nullptr;
  }
  // Normally the watcher has seen every worker end before the dialog closed; after a quit request it may not have.
  if (m_Watcher.joinable()) m_Watcher.join();
}

std::u16string CProgressDlg::StatusText() const {
  std::lock_guard<std::mutex> hold(m_TextLock);
  return m_StatusText;
}

void CProgressDlg::SetLine(std::u16string_view text) {
  {
    std::lock_guard<std::mutex> hold(m_TextLock);
    m_StatusText = text;
  }
  PostMessage(hwnd, WM_COMMAND, kSetLine, 0);
}

void CProgressDlg::Close() { PostMessage(hwnd, WM_COMMAND, kClose, 0); }

// Activated, it covers the screen below the task bar's place.
void CProgressDlg::OnActivate(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE) return;
  HideTaskBarOnActivate(hwnd, state);
  const RECT work = GetWorkArea();
  MoveWindow(hwnd, 0, work.top, ScreenWidth(), ScreenHeight() - work.top, 1);
}

void CProgressDlg::OnInitDialog() {
  SetKeyTargetWindow(hwnd);
  ClearClipChildren(hwnd);
  m_State = kRunning;
  RECT area{0, 0, ScreenWidth(), ScreenHeight()};
  if (HWND parent = GetParent(hwnd)) GetClientRect(parent, &area);
  const int w = area.Width();
  const int h = area.Height();
  MoveWindow(hwnd, 0, 0, w, h, 0);
  CChildWindow status;
  const RECT line{0, h / 3, w, h / 3 + h / 3};
  HWND control = status.Create(WC_STATIC, hwnd, &line, u"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, kStatusId);
  m_Font = SetControlFont(control, Hr(16), FW_BOLD);
  {
    std::lock_guard<std::mutex> hold(m_TextLock);
    m_StatusText = GetString(kSynchronisationText);
  }
  SetDlgItemText(hwnd, kStatusId, StatusText().c_str());
  SetTimer(hwnd, kStartTimer, kStartDelayMs, nullptr);
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  if (id == kStartTimer) {
    ShowFullScreen(hwnd);
    KillTimer(hwnd, kStartTimer);
    m_Elapsed = 0;
    SetTimer(hwnd, kCountTimer, kSecondMs, nullptr);
    StartAction();
    return;
  }
  if (id == kCountTimer) CountSecond();
}

void CProgressDlg::StartAction() {
  if (!g_pSession) {
    m_bWorkersEnded = true;
    return;
  }
  if (m_Action == kRegistration) {
    g_pSession->StartRegistrationThread(m_WaiterCode);
  } else {
    g_pSession->StartSyncThread(m_bAfterOrder);
  }
  m_bStarted = true;
  // The dialog stays until every worker it started has ended: the registration, and the synchronisation that a
  // registration starts, hold the session and change the tables that the screens show once it has gone.
  const HWND dialog = hwnd;
  m_Watcher = std::thread([dialog] {
    WaitForWorkers();
    PostMessage(dialog, WM_COMMAND, kWorkersEnded, 0);
  });
}

void CProgressDlg::CountSecond() {
  ++m_Elapsed;
  if (m_Elapsed == m_TimeoutSeconds + 1) {
    SetLine(GetString(kTransmissionErrorText));
    return;
  }
  if (m_Elapsed < m_TimeoutSeconds + 2) return;
  KillTimer(hwnd, kCountTimer);
  m_State = kTimedOut;
  RequestEnd();
}

void CProgressDlg::OnCommand(WORD id, WORD, LPARAM lParam) {
  switch (id) {
    case kShowError:
      m_State = kErrorShown;
      KillTimer(hwnd, kCountTimer);
      ShowMessageBox(GetString(kTitleError), reinterpret_cast<const std::u16string*>(lParam));
      return;
    case kShowInfo:
      KillTimer(hwnd, kCountTimer);
      ShowMessageBox(GetString(kTitleMessage), reinterpret_cast<const std::u16string*>(lParam));
      return;
    case kSetLine:
      SetDlgItemText(hwnd, kStatusId, StatusText().c_str());
      return;
    case kClose:
      KillTimer(hwnd, kCountTimer);
      RequestEnd();
      return;
    case kWorkersEnded:
      // Once the workers have ended nothing can close the dialog any more: a worker that showed an error, or an
      // information, and ended without closing it must not keep the waiter waiting.
      m_bWorkersEnded = true;
      RequestEnd();
      return;
    default:
      return;
  }
}

void CProgressDlg::ShowMessageBox(std::u16string title, const std::u16string* text) {
  if (!text) return;
  MessageBox(hwnd, text->c_str(), title.c_str(), MB_OK);
  SetKeyTargetWindow(hwnd);
}

void CProgressDlg::RequestEnd() {
  m_bEndRequested = true;
  EndWhenDone();
}

void CProgressDlg::EndWhenDone() {
  if (m_bEndRequested && (m_bWorkersEnded || !m_bStarted)) EndDialog(0);
}

int RunRegistrationDialog(std::u16string_view waiterCode, HWND) {
  CProgressDlg dialog(CProgressDlg::kRegistration, kRegistrationTimeout);
  dialog.SetWaiterCode(waiterCode);
  dialog.Run(GetActiveWindow());
  if (!g_pSession) return 0;
  const bool loggedIn = dialog.State() == CProgressDlg::kRunning && !g_pSession->m_WaiterCode.empty();
  // The main screen follows at once; any other end leaves nobody logged in, so no poll asks for his messages.
  g_pSession->EndLogin(loggedIn);
  return loggedIn ? 1 : 0;
}

void RunSyncDialog(HWND, bool afterOrder) {
  CProgressDlg dialog(CProgressDlg::kSynchronisation, kSyncTimeout);
  dialog.SetAfterOrder(afterOrder);
  dialog.Run(GetActiveWindow());
}
