// Notification-area icons on a hidden window that receives their callback messages.
#include "platform/forms/NotifyIcon.h"

#include "platform/forms/Control.h"
#include "platform/gui/Gui.h"

namespace forms {

using namespace gui;

namespace {

// Builds the shell record that the add, delete and modify calls each send; the shell identifies
// the icon by window and id, so all three calls must carry the same pair.
NOTIFYICONDATA Record(HWND window, UINT id, UINT callback, const std::string& tip) {
  NOTIFYICONDATA data;
  data.hWnd = window;
  data.uID = id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callback;
  data.hIcon = LoadIcon(GetModuleHandle(nullptr), 1);
  std::u16string wide = Utf8ToWide(tip);
  // The tip is cut to 63 UTF-16 units so that the terminating zero at index n still fits: a
  // 100-unit tip keeps units 0 to 62 and gets its zero at 63.
  std::size_t n = std::min<std::size_t>(wide.size(), 63);
  std::copy_n(wide.data(), n, data.szTip);
  data.szTip[n] = 0;
  return data;
}

}  // namespace

NotifyIcon::NotifyIcon(UINT id, UINT callbackMessage, const std::string& tip)
    : id_(id), callback_(callbackMessage), taskbarCreated_(RegisterWindowMessage(u"TaskbarCreated")), tip_(tip) {
  window_ = CreateWindowEx(0, PlainWindowClass(u"FormsNotifyIcon"), u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The object pointer is stored before the procedure is swapped in, so Proc can find its object
  // from the first message it handles.
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotifyIcon::Proc));
}

NotifyIcon::~NotifyIcon() {
  Remove();
  if (IsWindow(window_)) DestroyWindow(window_);
}

bool NotifyIcon::Add() {
  NOTIFYICONDATA data = Record(window_, id_, callback_, tip_);
  return Shell_NotifyIcon(NIM_ADD, &data) != 0;
}

void NotifyIcon::Remove() {
  NOTIFYICONDATA data = Record(window_, id_, callback_, tip_);
  Shell_NotifyIcon(NIM_DELETE, &data);
}

void NotifyIcon::SetTip(const std::string& tip) {
  tip_ = tip;
  NOTIFYICONDATA data = Record(window_, id_, callback_, tip_);
  Shell_NotifyIcon(NIM_MODIFY, &data);
}

void NotifyIcon::ShowMenu() {
  POINT p = GetCursorPos();
  menu_.Popup(p.x, p.y);
}

LRESULT NotifyIcon::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<NotifyIcon*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  // The shell's callback carries the icon id in wParam and the pointer message in lParam, which is
  // handed to OnPointer as it is.
  if (self && msg == self->callback_ && UINT(wParam) == self->id_) {
    if (self->OnPointer) self->OnPointer(UINT(lParam));
    return 0;
  }
  // The message id comes from RegisterWindowMessage in the constructor; when it arrives the icon
  // is added again before the handler runs.
  if (self && msg == self->taskbarCreated_) {
    self->Add();
    if (self->OnTaskbarCreated) self->OnTaskbarCreated();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace forms
