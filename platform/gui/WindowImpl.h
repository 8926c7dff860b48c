// Window objects: binding a C++ object to its window (classes based on a system class, subclassed windows,
// dialogs), the reflection of child notifications to the child at the number plus 0x2000, and owner drawing.
#pragma once

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messaging.h"
#include "platform/gui/Window.h"

namespace gui {

// The registration record of a class based on a system class: it keeps the system class's procedure, which gets
// every message the object leaves unhandled. Registered once per run, on first use.
struct SuperclassInfo {
  const char16_t* name = nullptr;      // the new class
  const char16_t* baseName = nullptr;  // BUTTON, STATIC, EDIT, COMBOBOX, SysListView32, ...
  UINT extraClassStyle = 0;
  HBRUSH background = nullptr;  // null keeps the base class's
  WNDPROC baseProc = nullptr;   // filled at registration
  bool registered = false;
};

// A window whose messages reach an object. The four virtual operations come in this order, as the client's
// classes expect: ProcessWindowMessage, the destructor, GetWindowProc, OnFinalMessage.
class WindowImpl {
 public:
  virtual BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) = 0;
  virtual ~WindowImpl();
  virtual WNDPROC GetWindowProc();
  virtual void OnFinalMessage(HWND hwnd);

  // Creates the window from a class based on a system class (registering the class on first use).
  HWND Create(SuperclassInfo& cls, HWND parent, const RECT& rect, LPCWSTR text, DWORD style, DWORD exStyle = 0,
              UINT id = 0, void* createParam = nullptr);
  // Routes an existing window's messages to this object; its previous procedure handles what the object leaves.
  BOOL SubclassWindow(HWND window);
  HWND UnsubclassWindow();
  // The processing the object did not do: the base class's or the window's previous procedure.
  LRESULT DefaultProcessing(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND hwnd = nullptr;

 protected:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT StartWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  WNDPROC defaultProc_ = nullptr;
};

// A dialog whose messages reach an object: ProcessWindowMessage, the destructor, GetDialogProc, OnFinalMessage.
class DialogImpl {
 public:
  virtual BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) = 0;
  virtual ~DialogImpl();
  virtual DLGPROC GetDialogProc();
  virtual void OnFinalMessage(HWND hwnd);

  // Runs the dialog from a template number modally (nested loops are fine) and answers its end result.
  INT_PTR DoModal(HWND owner, int templateId, LPARAM initParam = 0, HINSTANCE instance = nullptr);
  // Creates the dialog modeless.
  HWND Create(HWND owner, int templateId, LPARAM initParam = 0, HINSTANCE instance = nullptr);
  BOOL EndDialog(INT_PTR result);

  HWND hwnd = nullptr;

 protected:
  static LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT StartDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Registers a class based on a system class once; false when the base class does not exist.
bool RegisterSuperclass(SuperclassInfo& info, WNDPROC proc);

// A parent's reflection of its controls' notifications (commands, notifications, owner drawing, colours, scrolling)
// back to the control that sent them, at the message number plus 0x2000. True when the message was reflected.
bool ReflectNotifications(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// What a control does with a reflected message it leaves alone: the default procedure for the message less 0x2000.
LRESULT DefaultReflectionHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Answers the reflected owner-draw messages of a control that draws itself: drawing calls Derived::DrawItem;
// measuring gives the menu font's height for menus and the control font's text height otherwise; deleting and
// comparing are accepted and do nothing. Derived may provide its own MeasureItem, CompareItem or DeleteItem.
template <class Derived>
class OwnerDrawHandler {
 public:
  bool HandleOwnerDraw(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    auto* self = static_cast<Derived*>(this);
    switch (msg) {
      case OCM_DRAWITEM:
        self->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        result = 1;
        return true;
      case OCM_MEASUREITEM:
        self->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        result = 1;
        return true;
      case OCM_COMPAREITEM:
        result = self->CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lParam));
        return true;
      case OCM_DELETEITEM:
        self->DeleteItem(reinterpret_cast<DELETEITEMSTRUCT*>(lParam));
        result = 1;
        return true;
      default:
        return false;
    }
  }

  void MeasureItem(MEASUREITEMSTRUCT* mis) { mis->itemHeight = UINT(DefaultItemHeight(static_cast<Derived*>(this)->hwnd, mis)); }
  int CompareItem(COMPAREITEMSTRUCT*) { return 0; }
  void DeleteItem(DELETEITEMSTRUCT*) {}

  static int DefaultItemHeight(HWND control, const MEASUREITEMSTRUCT* mis);
};

int OwnerDrawItemHeight(HWND control, const MEASUREITEMSTRUCT* mis);

template <class Derived>
int OwnerDrawHandler<Derived>::DefaultItemHeight(HWND control, const MEASUREITEMSTRUCT* mis) {
  return OwnerDrawItemHeight(control, mis);
}

}  // namespace gui
