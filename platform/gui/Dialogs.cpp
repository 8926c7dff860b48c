// Dialogs: templates by number, the dialog class and its default procedure, modal loops, the dialog manager's keys.
#include <algorithm>
#include <map>

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/GdiCore.h"
#include "platform/gui/Resources.h"

namespace gui::core {

namespace {

// Keyed by the instance as an integer together with the template number. All access goes through
// the window mutex.
std::map<std::pair<std::uintptr_t, int>, DialogTemplate>& Templates() {
  static std::map<std::pair<std::uintptr_t, int>, DialogTemplate> templates;
  return templates;
}

std::uintptr_t TemplateKey(HINSTANCE instance) {
  // A null instance is keyed as the module handle, so registering with null and looking up with
  // the module handle find the same template.
  return reinterpret_cast<std::uintptr_t>(instance ? instance : GetModuleHandle(nullptr));
}

HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, 0); }

// The saved focus is used only while it is still a child that is enabled and visible. Otherwise
// focus goes to the first tab stop, and it stays untouched when there is none.
void RestoreDialogFocus(HWND dialog) {
  HWND saved;
  {
    Lock lock(Mutex());
    Window* w = Find(dialog);
    if (!w) return;
    saved = w->dialogFocus;
  }
  if (!saved || !IsChild(dialog, saved) || !IsWindowEnabled(saved) || !IsWindowVisible(saved)) {
    saved = FirstTabStop(dialog);
  }
  if (saved) SetFocus(saved);
}

// GetFocus runs before the lock is taken. Only a focus inside the dialog replaces the saved one.
void SaveDialogFocus(HWND dialog) {
  HWND focus = GetFocus();
  Lock lock(Mutex());
  Window* w = Find(dialog);
  if (w && focus && IsChild(dialog, focus)) w->dialogFocus = focus;
}

LRESULT DefaultDialogHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      // The dialog itself is asked for its background brush through WM_CTLCOLORDLG. A null answer
      // falls back to the button face brush.
      auto brush = reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(hdc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE:
      // Closing is turned into a click on IDCANCEL, so the dialog procedure decides whether to
      // end. The control handle is null when there is no cancel button.
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        SaveDialogFocus(hwnd);
      } else {
        RestoreDialogFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreDialogFocus(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// DWL_MSGRESULT is reset before each call so that an answer from an earlier message is not
// returned. A nonzero return means handled. For the messages in DialogAnswersDirectly the return
// value is the answer; for others the answer is the stored DWL_MSGRESULT. A 0 from a procedure
// that destroyed its dialog stops here, before the default handling touches the gone window.
LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWL_DLGPROC));
  if (proc) {
    SetWindowLongPtr(hwnd, DWL_MSGRESULT, 0);
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    if (r) return DialogAnswersDirectly(msg) ? r : GetWindowLongPtr(hwnd, DWL_MSGRESULT);
    if (!IsWindow(hwnd)) return 0;
  }
  return DefaultDialogHandling(hwnd, msg, wParam, lParam);
}

// A window that no longer exists counts as ended, so the modal loop stops. result is written only
// for a window that ended through EndDialog.
bool DialogEnded(HWND dialog, INT_PTR* result) {
  Lock lock(Mutex());
  Window* w = Find(dialog);
  if (!w) return true;
  if (w->dialogEnded && result) *result = w->dialogResult;
  return w->dialogEnded;
}

}  // namespace

void RegisterDialogClass() {
  // The dialog class and the message box class share the dialog procedure and three pointer-sized
  // extra words per window. Each class is flagged as a system class after it is registered.
  for (const char16_t* name : {WC_DIALOG, WC_MESSAGEBOX}) {
    WNDCLASS wc;
    wc.lpfnWndProc = DialogClassProc;
    wc.cbWndExtra = 3 * sizeof(LONG_PTR);
    wc.lpszClassName = name;
    RegisterClass(wc);
    Lock lock(Mutex());
    if (ClassRecord* c = FindClass(name)) c->system = true;
  }
}

}  // namespace gui::core

namespace gui {

using namespace core;

void RegisterDialogTemplate(HINSTANCE instance, int id, const DialogTemplate& dialogTemplate) {
  Lock lock(Mutex());
  // Registering the same instance and number again replaces the earlier template.
  Templates()[{TemplateKey(instance), id}] = dialogTemplate;
}

// An unknown number gives a visible pop-up as large as the screen, with no caption and no
// controls.
DialogTemplate FindDialogTemplate(HINSTANCE instance, int id) {
  Lock lock(Mutex());
  auto it = Templates().find({TemplateKey(instance), id});
  if (it != Templates().end()) return it->second;
  DialogTemplate empty;
  empty.style = WS_POPUP | WS_VISIBLE;
  empty.cx = GetSystemMetrics(SM_CXSCREEN);
  empty.cy = GetSystemMetrics(SM_CYSCREEN);
  return empty;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                               LPARAM initParam) {
  DWORD style = t.style;
  // A style with neither WS_CHILD nor WS_POPUP is made a pop-up. A pop-up's owner is moved up to
  // its top-level ancestor.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_POPUP;
  if (owner && !(style & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);
  int x = t.x;
  int y = t.y;
  // DS_CENTER centres over the owner's window rectangle, or over the screen without an owner. For
  // example, a 240x320 screen and a 200x100 dialog give x 20 and y 110.
  if (style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    x = area.left + (area.Width() - t.cx) / 2;
    y = area.top + (area.Height() - t.cy) / 2;
  }
  // Created hidden whatever the template says. Showing waits until WM_INITDIALOG has run and the
  // dialog has not ended.
  HWND dialog = CreateWindowEx(t.exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0),
                               t.className.empty() ? WC_DIALOG : t.className.c_str(),
                               t.caption.c_str(), style & ~WS_VISIBLE, x, y, t.cx, t.cy, owner, nullptr, instance,
                               nullptr);
  if (!dialog) return nullptr;
  {
    Lock lock(Mutex());
    if (Window* w = Find(dialog)) w->isDialog = true;
  }
  // The procedure is installed after CreateWindowEx returns, so the messages sent during creation
  // get only the default handling.
  SetWindowLongPtr(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const auto& item : t.items) {
    HWND c = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, item.x,
                            item.y, item.cx, item.cy, dialog, ControlId(UINT_PTR(item.id)), instance, nullptr);
    // Each control is made a child whatever its template style says, and is given the default GUI
    // font.
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  HWND first = FirstTabStop(dialog);
  // wParam carries the first tab stop. A nonzero answer asks for the focus to go there, and the
  // first tab stop is also saved as the dialog's focus. A procedure that destroys the dialog here
  // makes the call return null.
  LRESULT setFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dialog)) return nullptr;
  if (setFocus && first) {
    Lock lock(Mutex());
    if (Window* w = Find(dialog)) w->dialogFocus = first;
  }
  // Visibility comes from the template's own style, because the window was created without
  // WS_VISIBLE. A dialog ended during WM_INITDIALOG is never shown.
  if ((t.style & WS_VISIBLE) && !DialogEnded(dialog, nullptr)) ShowWindow(dialog, SW_SHOW);
  if (setFocus && first && IsWindow(first) && GetActiveWindow() == dialog) SetFocus(first);
  return dialog;
}

HWND CreateDialogParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam) {
  return CreateDialogIndirectParam(instance, FindDialogTemplate(instance, templateId), owner, proc, initParam);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                               LPARAM initParam) {
  // The template is copied without WS_VISIBLE, so the dialog is shown here only after checking
  // whether it already ended. A creation failure returns -1.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  DialogTemplate hidden = t;
  hidden.style &= ~WS_VISIBLE;
  HWND dialog = CreateDialogIndirectParam(instance, hidden, owner, proc, initParam);
  if (!dialog) return -1;
  // The owner is disabled only if it was enabled, and only then enabled again, so an owner that
  // was already disabled stays disabled.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  INT_PTR result = 0;
  if (!DialogEnded(dialog, &result)) {
    if (ownerWasEnabled) EnableWindow(owner, 0);
    ShowWindow(dialog, SW_SHOW);
    {
      Lock lock(Mutex());
      Window* w = Find(dialog);
      HWND focus = w ? w->dialogFocus : nullptr;
      // The lock is released before SetFocus, which sends messages of its own.
      lock.unlock();
      if (focus && IsWindow(focus)) SetFocus(focus);
    }
    MSG msg;
    // EndDialog's WM_NULL wakes GetMessage, so the ended flag is checked again after every
    // message. IsDialogMessage dispatches whatever it does not handle itself.
    while (!DialogEnded(dialog, &result)) {
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // A quit request ends every modal loop on its way out and stays for the outer loop.
        PostQuitMessage(int(msg.wParam));
        result = 0;
        break;
      }
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // The owner is enabled again before the dialog is hidden and destroyed. A dialog that already
  // destroyed itself is skipped.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, 1);
  if (IsWindow(dialog)) {
    ShowWindow(dialog, SW_HIDE);
    DestroyWindow(dialog);
  }
  return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam) {
  return DialogBoxIndirectParam(instance, FindDialogTemplate(instance, templateId), owner, proc, initParam);
}

// Only marks the dialog as ended and keeps the result, without destroying it. The posted WM_NULL
// gives a waiting modal loop a message to return with, so that it sees the flag.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  {
    Lock lock(Mutex());
    Window* w = Find(dialog);
    if (!w) return 0;
    w->dialogEnded = true;
    w->dialogResult = result;
  }
  PostMessage(dialog, WM_NULL, 0, 0);
  return 1;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order;
  // Only direct children count, in enumeration order. For the previous item the list is simply
  // reversed.
  EnumChildWindows(dialog, [&](HWND h) {
    if (GetParent(h) == dialog) order.push_back(h);
    return true;
  });
  if (order.empty()) return nullptr;
  if (previous) std::reverse(order.begin(), order.end());
  auto usable = [](HWND h) {
    return (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h);
  };
  auto start = std::find(order.begin(), order.end(), control);
  // Starts after the given control, or at the first child when the control is null or not a direct
  // child. The search wraps around once. For example, with children A, B, C and control B, forward
  // tries C, A, then B itself.
  std::size_t begin = start == order.end() ? 0 : std::size_t(start - order.begin()) + 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    HWND h = order[(begin + i) % order.size()];
    if (usable(h)) return h;
  }
  return nullptr;
}

// The control is returned unchanged when it is not a direct child or no other member of its group
// is visible and enabled.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> order;
  EnumChildWindows(dialog, [&](HWND h) {
    if (GetParent(h) == dialog) order.push_back(h);
    return true;
  });
  auto it = std::find(order.begin(), order.end(), control);
  if (it == order.end()) return control;
  // The group runs from the control with WS_GROUP at or before this one to the next WS_GROUP.
  std::size_t index = std::size_t(it - order.begin());
  std::size_t first = index;
  while (first > 0 && !(GetWindowLong(order[first], GWL_STYLE) & WS_GROUP)) --first;
  std::size_t last = index;
  while (last + 1 < order.size() && !(GetWindowLong(order[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  std::size_t count = last - first + 1;
  for (std::size_t step = 1; step < count; ++step) {
    // Moves cyclically inside the group and skips the control itself. For example, with a group at
    // indexes 2 to 5 and the control at 3, previous gives k 0 (index 2) and forward gives k 2
    // (index 4).
    std::size_t k = previous ? (index - first + count - step) % count : (index - first + step) % count;
    HWND h = order[first + k];
    if (IsWindowVisible(h) && IsWindowEnabled(h)) return h;
  }
  return control;
}

// Returns 0 only for a null or dead dialog, a null message, or a message for a window outside the
// dialog. Every other message is handled or dispatched here and answers 1, so the caller must not
// dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!dialog || !msg || !IsWindow(dialog)) return 0;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return 0;
  if (msg->message == WM_KEYDOWN) {
    // The focused target is asked which keys it keeps. DLGC_WANTALLKEYS makes every key below fall
    // through to normal dispatch.
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (wantsAll || (code & DLGC_WANTTAB)) break;
        // Shift held means backwards, since GetKeyState is negative while a key is down. A control
        // that reports DLGC_HASSETSEL gets all of its text selected on arrival.
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
          SetFocus(next);
          if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
        }
        return 1;
      case VK_RETURN: {
        if (wantsAll) break;
        int id = IDOK;
        HWND button = nullptr;
        EnumChildWindows(dialog, [&](HWND h) {
          // The first child button whose type is BS_DEFPUSHBUTTON supplies the command id. Without
          // one, the id is IDOK and the button is whatever child has that id.
          if (SameClassName(ClassNameOf(h), WC_BUTTON) && (GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            button = h;
            return false;
          }
          return true;
        });
        if (button) id = GetDlgCtrlID(button);
        if (!button) button = GetDlgItem(dialog, id);
        // A disabled button swallows Enter without sending a command.
        if (button && !IsWindowEnabled(button)) return 1;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 1;
      }
      case VK_ESCAPE:
        if (wantsAll) break;
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 1;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (wantsAll || (code & DLGC_WANTARROWS)) break;
        // Left and Up move to the previous item in the group. A radio button reached this way is
        // clicked, so the check follows the focus.
        if (HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
          SetFocus(next);
          if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
        }
        return 1;
      default:
        break;
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return 1;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefaultDialogHandling(dialog, msg, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : 0;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(GetWindowText(c, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Signed values are reinterpreted as int, so 0xFFFFFFFF is shown as "-1". The ASCII digits are
  // widened one by one to UTF-16.
  std::string s = isSigned ? std::to_string(int(value)) : std::to_string(value);
  std::u16string w(s.begin(), s.end());
  return SetDlgItemText(dialog, id, w.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  HWND c = GetDlgItem(dialog, id);
  std::u16string text = c ? WindowText(c) : std::u16string();
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  long long value = 0;
  std::size_t digits = 0;
  // Accumulation stops once the value reaches 2^32, which keeps the long long from overflowing on
  // long digit strings. Characters after the digits are ignored, so "12ab" reads as 12.
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 0x100000000LL) {
    value = value * 10 + (text[i] - u'0');
    ++i;
    ++digits;
  }
  // A signed value is limited to 0x7FFFFFFF in size, so "-2147483648" fails. No digits at all
  // fails too, and a failure returns 0.
  bool ok = digits > 0 && value <= (isSigned ? 0x7FFFFFFFLL : 0xFFFFFFFFLL);
  if (translated) *translated = ok ? 1 : 0;
  if (!ok) return 0;
  // A negative value is returned in two's complement. For example, "-42" gives 0xFFFFFFD6.
  return UINT(negative ? -value : value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  // Answers 1 even when the control does not exist.
  SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
  return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  // Every number in the range is set, and numbers without a control are skipped by
  // SendDlgItemMessage. A checkId outside the range leaves all of them unchecked.
  for (int id = firstId; id <= lastId; ++id) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return 1;
}

}  // namespace gui
