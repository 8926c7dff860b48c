// An icon in the notification area with its tip and pop-up menu. The notification area records it; the desktop
// (or a test, through gui::ClickNotificationIcon) plays the user's clicks, which arrive here as pointer messages.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/PopupMenu.h"
#include "platform/gui/Types.h"

namespace forms {

class NotifyIcon {
 public:
  // id and callbackMessage as the shell record carries them.
  NotifyIcon(gui::UINT id, gui::UINT callbackMessage, const std::string& tip);
  ~NotifyIcon();
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // Adds the icon to the notification area (again after the task bar was re-created); false when it was there.
  bool Add();
  void Remove();
  void SetTip(const std::string& tip);
  gui::HWND Window() const { return window_; }
  gui::UINT Id() const { return id_; }
  PopupMenu& Menu() { return menu_; }
  // Shows the pop-up menu at the pointer.
  void ShowMenu();

  // A pointer event on the icon: WM_LBUTTONDBLCLK, WM_RBUTTONUP and the like.
  std::function<void(gui::UINT pointerMessage)> OnPointer;
  // The task bar came back (its registered message arrived); the icon has been added again.
  std::function<void()> OnTaskbarCreated;

 private:
  static gui::LRESULT Proc(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam);
  gui::HWND window_ = nullptr;
  gui::UINT id_;
  gui::UINT callback_;
  gui::UINT taskbarCreated_;
  std::string tip_;
  PopupMenu menu_;
};

}  // namespace forms
