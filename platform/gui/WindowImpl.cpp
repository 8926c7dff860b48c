// Binding objects to windows and dialogs, superclass registration, and reflected notifications.
#include "platform/gui/WindowImpl.h"

#include <unordered_map>

#include "platform/gui/Controls.h"
#include "platform/gui/Core.h"
#include "platform/gui/System.h"

namespace gui {

namespace {

// Which object a window belongs to. The first message of a new window binds it to the object being created.
std::unordered_map<std::uintptr_t, WindowImpl*>& WindowObjects() {
  static std::unordered_map<std::uintptr_t, WindowImpl*> objects;
  return objects;
}

std::unordered_map<std::uintptr_t, DialogImpl*>& DialogObjects() {
  static std::unordered_map<std::uintptr_t, DialogImpl*> objects;
  return objects;
}

thread_local WindowImpl* g_creatingWindow = nullptr;
thread_local DialogImpl* g_creatingDialog = nullptr;

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

WindowImpl* FindWindowObject(HWND hwnd) {
  core::Lock lock(core::Mutex());
  auto it = WindowObjects().find(Key(hwnd));
  return it == WindowObjects().end() ? nullptr : it->second;
}

DialogImpl* FindDialogObject(HWND hwnd) {
  core::Lock lock(core::Mutex());
  auto it = DialogObjects().find(Key(hwnd));
  return it == DialogObjects().end() ? nullptr : it->second;
}

// The control a notification came from.
HWND ReflectionTarget(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsControlColourMessage(msg)) return lParam ? reinterpret_cast<HWND>(lParam) : nullptr;
  switch (msg) {
    case WM_COMMAND:
      return lParam ? reinterpret_cast<HWND>(lParam) : nullptr;
    case WM_NOTIFY:
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      return mis && mis->CtlType != ODT_MENU ? GetDlgItem(parent, int(mis->CtlID)) : nullptr;
    }
    case WM_COMPAREITEM:
      return lParam ? reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
      return lParam ? reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return lParam ? reinterpret_cast<HWND>(lParam) : nullptr;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) return reinterpret_cast<HWND>(lParam);
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

// Copies the base class's registration, swaps in the new name and procedure, and keeps the base
// procedure in info.baseProc so unhandled messages can reach it. For example, name MyButton on
// base BUTTON gives a class that looks like BUTTON but sends its messages to proc first.
bool RegisterSuperclass(SuperclassInfo& info, WNDPROC proc) {
  WNDCLASS base;
  // A window system started again (tests do) has forgotten the classes of the last run.
  if (info.registered && GetClassInfo(nullptr, info.name, &base)) return true;
  // When the base class is unknown, info is left untouched and the caller gets false.
  if (!GetClassInfo(nullptr, info.baseName, &base)) return false;
  // Saved before wc is built, because wc.lpfnWndProc is overwritten with proc below.
  info.baseProc = base.lpfnWndProc;
  WNDCLASS wc = base;
  wc.lpszClassName = info.name;
  wc.lpfnWndProc = proc;
  wc.style |= info.extraClassStyle;
  if (info.background) wc.hbrBackground = info.background;
  WNDCLASS existing;
  // A class already registered under this name counts as success, because RegisterClass returns 0
  // for a duplicate name.
  if (!GetClassInfo(nullptr, info.name, &existing) && !RegisterClass(wc)) return false;
  info.registered = true;
  return true;
}

// Removes every map entry that points to this object, found by value rather than by hwnd, so a
// later message for that handle finds no object and goes to DefWindowProc.
WindowImpl::~WindowImpl() {
  core::Lock lock(core::Mutex());
  for (auto it = WindowObjects().begin(); it != WindowObjects().end();) {
    it = it->second == this ? WindowObjects().erase(it) : std::next(it);
  }
}

WNDPROC WindowImpl::GetWindowProc() { return WindowProc; }

void WindowImpl::OnFinalMessage(HWND) {}

HWND WindowImpl::Create(SuperclassInfo& cls, HWND parent, const RECT& rect, LPCWSTR text, DWORD style, DWORD exStyle,
                        UINT id, void* createParam) {
  // StartWindowProc becomes the class procedure, so each new window's first message goes there and
  // binds the window to the object.
  if (!RegisterSuperclass(cls, StartWindowProc)) return nullptr;
  // Set before creation, so messages the object leaves during creation still reach the base class.
  defaultProc_ = cls.baseProc;
  // The first message arrives inside CreateWindowEx, so the object must be published before the
  // call.
  g_creatingWindow = this;
  HWND created = CreateWindowEx(exStyle, cls.name, text, style, rect.left, rect.top, rect.Width(), rect.Height(),
                                parent, ControlId(id), nullptr, createParam);
  // Cleared again in case creation failed before any message reached StartWindowProc, so the next
  // window on this thread does not bind to this object.
  g_creatingWindow = nullptr;
  return created;
}

BOOL WindowImpl::SubclassWindow(HWND window) {
  // Refuses an invalid window, and also an object that is already bound (hwnd set).
  if (!IsWindow(window) || hwnd) return 0;
  hwnd = window;
  {
    core::Lock lock(core::Mutex());
    // Bound before the procedure is swapped, so the first message through WindowProc already finds
    // the object.
    WindowObjects()[Key(window)] = this;
  }
  // SetWindowLongPtr answers the previous procedure, which becomes the fallback for everything the
  // object leaves.
  defaultProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC,
                                                             reinterpret_cast<LONG_PTR>(GetWindowProc())));
  return 1;
}

HWND WindowImpl::UnsubclassWindow() {
  HWND old = hwnd;
  if (!old) return nullptr;
  // The previous procedure goes back before the entry is erased, so no message arrives for a
  // window with no object and no procedure of its own.
  SetWindowLongPtr(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
  {
    core::Lock lock(core::Mutex());
    WindowObjects().erase(Key(old));
  }
  hwnd = nullptr;
  return old;
}

LRESULT WindowImpl::DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (defaultProc_) return CallWindowProc(defaultProc_, hwnd, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A window of the class created other than through Create finds no pending object and gets plain
// DefWindowProc for every message.
LRESULT WindowImpl::StartWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowImpl* self = g_creatingWindow;
  if (!self) return DefWindowProc(window, msg, wParam, lParam);
  // Cleared at once, so a window created while this first message is handled does not bind to the
  // same object.
  g_creatingWindow = nullptr;
  self->hwnd = window;
  {
    core::Lock lock(core::Mutex());
    WindowObjects()[Key(window)] = self;
  }
  // Later messages go straight to the object's procedure; this function sees only the first one.
  SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->GetWindowProc()));
  // The first message (normally WM_NCCREATE) goes through the same procedure, so an override of
  // GetWindowProc receives it too.
  return CallWindowProc(self->GetWindowProc(), window, msg, wParam, lParam);
}

LRESULT WindowImpl::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowImpl* self = FindWindowObject(window);
  if (!self) return DefWindowProc(window, msg, wParam, lParam);
  LRESULT result = 0;
  // False from ProcessWindowMessage means unhandled; the base or previous procedure then computes
  // the result.
  if (!self->ProcessWindowMessage(window, msg, wParam, lParam, result, 0)) {
    WNDPROC fallback = self->defaultProc_;
    result = fallback ? CallWindowProc(fallback, window, msg, wParam, lParam) : DefWindowProc(window, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    // The object may delete itself in OnFinalMessage: nothing touches it afterwards.
    self = FindWindowObject(window);
    if (self) {
      {
        core::Lock lock(core::Mutex());
        WindowObjects().erase(Key(window));
      }
      // hwnd is cleared only if it still names this window, so an object already bound to another
      // window keeps that binding.
      if (self->hwnd == window) self->hwnd = nullptr;
      self->OnFinalMessage(window);
    }
  }
  return result;
}

DialogImpl::~DialogImpl() {
  core::Lock lock(core::Mutex());
  for (auto it = DialogObjects().begin(); it != DialogObjects().end();) {
    it = it->second == this ? DialogObjects().erase(it) : std::next(it);
  }
}

DLGPROC DialogImpl::GetDialogProc() { return DialogProc; }

void DialogImpl::OnFinalMessage(HWND) {}

// The thread-local object is set before DialogBoxParam because the dialog's first messages arrive
// inside it; the answer is the value given to EndDialog.
INT_PTR DialogImpl::DoModal(HWND owner, int templateId, LPARAM initParam, HINSTANCE instance) {
  g_creatingDialog = this;
  INT_PTR result = DialogBoxParam(instance, templateId, owner, StartDialogProc, initParam);
  g_creatingDialog = nullptr;
  return result;
}

HWND DialogImpl::Create(HWND owner, int templateId, LPARAM initParam, HINSTANCE instance) {
  g_creatingDialog = this;
  HWND created = CreateDialogParam(instance, templateId, owner, StartDialogProc, initParam);
  g_creatingDialog = nullptr;
  return created;
}

BOOL DialogImpl::EndDialog(INT_PTR result) { return gui::EndDialog(hwnd, result); }

LRESULT DialogImpl::StartDialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogImpl* self = g_creatingDialog;
  // A zero answer tells the dialog manager the message was not handled, so it does its default
  // processing.
  if (!self) return 0;
  g_creatingDialog = nullptr;
  self->hwnd = window;
  {
    core::Lock lock(core::Mutex());
    DialogObjects()[Key(window)] = self;
  }
  // Later messages skip this function and go straight to the object's dialog procedure.
  SetWindowLongPtr(window, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(self->GetDialogProc()));
  return self->GetDialogProc()(window, msg, wParam, lParam);
}

LRESULT DialogImpl::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogImpl* self = FindDialogObject(window);
  if (!self) return 0;
  LRESULT result = 0;
  // The handled flag is kept before the WM_NCDESTROY branch, which may end with the object
  // deleting itself.
  BOOL handled = self->ProcessWindowMessage(window, msg, wParam, lParam, result, 0);
  if (msg == WM_NCDESTROY) {
    self = FindDialogObject(window);
    if (self) {
      {
        core::Lock lock(core::Mutex());
        DialogObjects().erase(Key(window));
      }
      if (self->hwnd == window) self->hwnd = nullptr;
      self->OnFinalMessage(window);
    }
    // WM_NCDESTROY always answers 0, after the object has been unbound and told.
    return 0;
  }
  if (!handled) return 0;
  // For messages that DialogAnswersDirectly names, the result itself is the answer. For all others
  // the result goes to DWL_MSGRESULT, and 1 says the message was handled.
  if (DialogAnswersDirectly(msg)) return result;
  // The handler may have destroyed the dialog, so the result is stored only while the window
  // exists.
  if (IsWindow(window)) SetWindowLongPtr(window, DWL_MSGRESULT, result);
  return 1;
}

bool ReflectNotifications(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // For example, a button's WM_COMMAND, with the button's handle in lParam, is sent back to the
  // button as OCM__BASE + WM_COMMAND, and the button's answer becomes the parent's result.
  HWND child = ReflectionTarget(parent, msg, wParam, lParam);
  // With no target, or a control already destroyed, the answer is false and the parent handles the
  // message itself.
  if (!child || !IsWindow(child)) return false;
  result = SendMessage(child, OCM__BASE + msg, wParam, lParam);
  return true;
}

LRESULT DefaultReflectionHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A reflected message falls back to the default processing of the original message.
  if (IsReflectedMessage(msg)) return DefWindowProc(hwnd, msg - OCM__BASE, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int OwnerDrawItemHeight(HWND control, const MEASUREITEMSTRUCT* mis) {
  // Menu items have no control font, so they take the system menu height.
  if (mis && mis->CtlType == ODT_MENU) return GetSystemMetrics(SM_CYMENU);
  auto font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
  HDC hdc = GetDC(control);
  // The control's font is selected into its DC and then restored. A control with no font is
  // measured with the DC's current font.
  HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  if (old) SelectObject(hdc, old);
  ReleaseDC(control, hdc);
  return tm.tmHeight;
}

}  // namespace gui
