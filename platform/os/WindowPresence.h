// Which top-level windows exist, by caption, across processes, and a way to ask one of them to close: the order
// server looks for its watchdog this way, and the watchdog finds, closes and restarts the server.
//
// A registered window is a small file in a shared folder (its caption, the owner's pid and the name of an abstract
// unix datagram socket the owner listens on). A window counts as present only while its owner still answers on that
// socket, so the file of a crashed process is found stale, removed and ignored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The shared folder of the registry: $T7_WINDOW_REGISTRY when set (tests give each run its own), otherwise a folder
// per user under $XDG_RUNTIME_DIR or /tmp.
std::string WindowRegistryDir();

// One registered top-level window. The caption is what other processes look for; the close handler runs on the
// registration's own listening thread each time another process asks the window to close, so it should only post the
// request to the thread that owns the window.
class WindowPresence {
 public:
  WindowPresence(std::string caption, std::function<void()> onCloseRequest);
  ~WindowPresence();
  WindowPresence(const WindowPresence&) = delete;
  WindowPresence& operator=(const WindowPresence&) = delete;

  // A new caption, as when a window's text is set after it was created.
  void SetCaption(std::string caption);
  std::string Caption() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// True when a live window with exactly this caption is registered by any process.
bool WindowExists(std::string_view caption);

// Asks every live window with this caption to close; returns how many were asked.
int RequestWindowClose(std::string_view caption);

// SIGTERM and SIGINT as close requests of the program's window: blocks them in the calling thread (and so in every
// thread it starts afterwards; call it before starting any) and runs onClose on a thread of its own each time one
// arrives, so no signal handler ever interrupts another thread's work.
void WatchCloseSignals(std::function<void()> onClose);

}  // namespace platform
