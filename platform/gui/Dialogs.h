// Dialogs: templates by number, modal and modeless dialogs, the dialog manager's keys, and the message box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Messages.h"
#include "platform/gui/Types.h"

namespace gui {

// A control of a dialog template, in pixels relative to the dialog's client area.
struct DialogItemTemplate {
  std::u16string className;
  std::u16string text;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::u16string caption;
  std::vector<DialogItemTemplate> items;
  std::u16string className;  // empty: the standard dialog class
};

// A template number that was never registered stands for an empty template: a visible pop-up without controls,
// which the dialog sizes and fills itself.
void RegisterDialogTemplate(HINSTANCE instance, int id, const DialogTemplate& dialogTemplate);
DialogTemplate FindDialogTemplate(HINSTANCE instance, int id);

// The owner is disabled while a modal dialog runs; loops nest as deep as dialogs open dialogs.
INT_PTR DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM initParam);
HWND CreateDialogParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// Tab and arrow navigation between controls; Enter and Escape as the OK and Cancel commands.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Messages a dialog procedure answers with its return value itself (colours, comparisons, the start), not through
// DWL_MSGRESULT.
constexpr bool DialogAnswersDirectly(UINT msg) {
  return IsControlColourMessage(msg) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM ||
         msg == WM_INITDIALOG;
}
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// The message box, drawn by the window system.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Class name of the message box window, so that tests and tools can find an open one.
inline constexpr const char16_t* WC_MESSAGEBOX = u"MessageBox";

// Every message box, told once it is shown (answer 0) and again when it closed with its answer.
struct MessageBoxRecord {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
  int answer = 0;
};
using MessageBoxObserver = std::function<void(const MessageBoxRecord&)>;
void SetMessageBoxObserver(MessageBoxObserver observer);

// Where the message box takes the texts of its buttons (IDOK, IDYES, ...): asked for each box, so that they follow
// the language the program shows at the time. Without a source, or for an empty answer, the button keeps the window
// system's own English text. A null source goes back to those.
using MessageBoxLabelSource = std::function<std::u16string(int buttonId)>;
void SetMessageBoxLabelSource(MessageBoxLabelSource source);

}  // namespace gui
