// The X server's side of the display tests: what it really shows of a program's windows, read back over a connection
// of the test's own, the requests a task bar or a user's hand sends about them, and a small window manager that
// answers those requests as a desktop's would. Xlib stays inside the .cpp so that its macros never meet the window
// system's names.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

using XWindowId = unsigned long;

// A picture of a window read from the X server, pixels as 0xRRGGBB.
struct XPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool Empty() const { return pixels.empty(); }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  // True when the centre and the four corners (two pixels in) all have the colour.
  bool FilledWith(std::uint32_t rgb) const;
};

class XServerView {
 public:
  // Connects to $DISPLAY; X errors (windows that go while asked about) are ignored from here on. One view serves a
  // whole test program: connections made right after others closed may be refused for a while.
  XServerView();
  ~XServerView();
  XServerView(const XServerView&) = delete;
  XServerView& operator=(const XServerView&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // The top-level window whose title (UTF-8) is the text; 0 when there is none.
  XWindowId FindTopLevel(const std::string& title);
  bool Viewable(XWindowId window);
  bool Size(XWindowId window, int* width, int* height);
  // What the window shows now; empty while it is not on the screen.
  XPicture Read(XWindowId window);

  // As a task bar does: asks the window manager to iconify the window, or to map it again.
  void Iconify(XWindowId window);
  void Restore(XWindowId window);
  // As a user dragging the window's frame does.
  void Resize(XWindowId window, int width, int height);

 private:
  void* display_ = nullptr;  // Display*
};

// A window manager of the simplest kind (no frames): maps what asks to be mapped, applies what asks to be moved or
// resized, and iconifies on request by unmapping the window and marking it iconic and hidden, as desktops do.
class TestWindowManager {
 public:
  TestWindowManager() = default;
  ~TestWindowManager() { Stop(); }
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;

  // False when it cannot connect or another window manager runs.
  bool Start();
  void Stop();

 private:
  void Run();

  void* display_ = nullptr;  // Display*, used by the manager's thread only once it runs
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace xtest
