// Start-up, main loop and end of the order server process.
#include "server/app/ServerApp.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "platform/os/WindowPresence.h"
#include "server/app/MainFormView.h"
#include "server/app/ServerHooks.h"
#include "server/app/TmpCleaner.h"
#include "server/foundation/ErrorComments.h"
#include "server/foundation/Listener.h"
#include "server/foundation/Log.h"
#include "server/foundation/MemoryReuse.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VersionResponder.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/Session.h"
#include "server/refdata/RefreshThread.h"

void InitServerUnits() {
  ResetSettings();       // settings defaults
  InitListenerState();   // the listener's address table and session counter
  ReadErros();           // error comments of Orbelin.ini, before the log opens
  // The POS transport's lock, the open-order cache and the reference lists are ready without a call.
  InitLog();             // WBX7.LOG, and "." as the decimal separator
  ReadWaiterTexts();     // the waiter's texts of WBX7.po, after the log opens (it logs a translation refused)
  ResetHandlers();
  RegisterAllHandlers(); // the handheld command table
  if (ServerHooks().UnitsInitialised) ServerHooks().UnitsInitialised();
}

void TMainLoop::PostClose() {
  {
    std::lock_guard guard(m_lock);
    m_close = true;
  }
  m_wake.notify_all();
}

void TMainLoop::Run() {
  std::unique_lock lock(m_lock);
  m_wake.wait(lock, [this] { return m_close; });
}

namespace {

TMainLoop g_headlessLoop;

// How long the end of the process waits for handheld sessions inside a command.
constexpr std::chrono::seconds kSessionsEndTime{5};

// Closes the main window, on screen or not, from any thread: its close box, SIGTERM, a close request of another
// process.
void CloseMainWindow() {
  TMainFormView::RequestClose();
  g_headlessLoop.PostClose();
}

[[noreturn]] void EndProcess(int code) {
  // Sessions that outlived the wait may still be dumping: every dump made so far is written, and one made from now
  // on holds its session until the process has ended.
  EndDumps();
  CloseLog();
  std::_Exit(code);
}

// Without a window on screen a message box has nobody to close it: its text goes to the log and to stderr.
void ShowHeadlessMessage(const std::string& text) {
  SaveMessage(text);
  std::cerr << text << std::endl;
}

}  // namespace

int RunServer() {
  KeepFreedMemoryForReuse();
  // Handheld and POS sockets report a closed peer as an error, never as a signal.
  ::signal(SIGPIPE, SIG_IGN);
  // SIGTERM closes the window as a close request from another process does.
  platform::WatchCloseSignals([] { CloseMainWindow(); });

  InitServerUnits();
  try {
    static TClearTMPThread cleaner;
    cleaner.Start();
    CreateDirs();
    ReadSettings();
    ReadStartupKeys();
    // The version responder takes the port as WBX7.ini gives it, before the registry fallback of the main window.
    StartVerThread(g_WBX.iPortNumber + 1);
    StartRefReadThread();

    TMainFormServices services;
    services.StartListener = [] { CallListen(VQ7DataThreadFunc); };
    services.PortResolved = [] { ReleaseListenPort(); };
    services.WindowExists = [](const std::string& caption) { return platform::WindowExists(caption); };
    services.ExitProcess = [](int code) { EndProcess(code); };
    // With a display the window is on screen; without one the server runs headless and its messages go to the log.
    const bool display = StartMainFormDisplay();
    services.ShowMessage = display ? ShowMainFormMessage : ShowHeadlessMessage;
    TKestrelMain form(services);
    // The window is registered from its creation, under the caption the model gives it, so that a close request (or
    // the watchdog's look for it) finds it while FormCreate still waits in a message box.
    platform::WindowPresence presence(form.Caption, [] { CloseMainWindow(); });
    std::unique_ptr<TMainFormView> view;
    if (display) view = std::make_unique<TMainFormView>(form);
    form.OnChange = [&presence, &form, showInView = form.OnChange] {
      if (showInView) showInView();
      if (presence.Caption() != form.Caption) presence.SetCaption(form.Caption);
    };
    form.FormCreate();

    if (view) {
      view->Run();
    } else {
      g_headlessLoop.Run();
    }
    form.FormClose();
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error: abnormal application termination - ") + e.what());
    EndProcess(1);
  }
  // No handheld is taken on any more; the sessions that wait for their handheld end now, and those inside a command
  // are given a few seconds to answer it. One still waiting for the POS server then ends with the process.
  StopListening();
  EndOpenSessions();
  if (!WaitForSessionsToEnd(kSessionsEndTime))
    SaveMessage("Exit: " + std::to_string(RunningSessions()) +
                " handheld session(s) still waiting for the POS server end with the process");
  StopVerThread();
  EndProcess(0);
}
