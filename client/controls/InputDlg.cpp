// The one-line text input dialog.
#include "client/controls/InputDlg.h"

#include <algorithm>

#include "client/controls/ControlHelpers.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr int kEmptyTemplate = 201;

// The height of the window's frame and caption, which the requested height must hold besides the controls.
int NonClientHeight(HWND hwnd) {
  RECT window;
  RECT client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  return window.Height() - client.Height();
}

}  // namespace

CInputDlg::CInputDlg(HWND parent, int left, int top, int width, int height, int maxLength, std::u16string title,
                     std::u16string initialText)
    : parent_(parent),
      rect_{left, top, left + width, top + height},
      maxLength_(maxLength),
      title_(std::move(title)),
      text_(std::move(initialText)) {}

CInputDlg::~CInputDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

INT_PTR CInputDlg::Run() { return DoModal(parent_, kEmptyTemplate); }

int CInputDlg::EditWidth() const { return editWidth_; }

BOOL CInputDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_INITDIALOG:
      OnInitDialog();
      result = 1;
      return 1;
    case WM_DRAWITEM:
      OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      result = 1;
      return 1;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_SETFOCUS:
      // The edit's notification, told apart from the dialog's own focus message by its identifier.
      if (wParam != kEditId || !edit_ || GetFocus() != edit_->hwnd) return 0;
      OnEditFocus();
      return 1;
    case WM_FRQ_KEYBOARD:
      if (wParam == KBD_ENTER) EndWithOk();
      return 1;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 1;
    case WM_CTLCOLORDLG:
      // White like the client's screens, which the picture buttons' corners are drawn for.
      result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      return 1;
    case WM_DESTROY:
      OnDestroy();
      return 1;
    default:
      return 0;
  }
}

// The controls are placed by the dialog's client width: placed by its outer width they would run under the frame
// on the right.
void CInputDlg::OnInitDialog() {
  const int e = Hr(20);
  const SIZE button = GetBitmapResourceSize(ByLayout(228u, 230u));
  SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) | LONG_PTR(WS_POPUP | WS_CAPTION));
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | LONG_PTR(WS_EX_DLGMODALFRAME));
  SetWindowText(hwnd, title_.c_str());
  const int outerWidth = rect_.Width();
  MoveWindow(hwnd, rect_.left, rect_.top, outerWidth, ScreenHeight(), 0);  // tall enough to measure the frame
  if (rect_.bottom == rect_.top) {
    // The frame and caption take what they take on this screen; the buttons are never cut off below.
    const int controls = button.cy + (e + 15) + 5;
    rect_.bottom = rect_.top + std::max(Hr(25), NonClientHeight(hwnd)) + controls;
  }
  RECT parentRect{0, 0, ScreenWidth(), ScreenHeight()};
  if (parent_) GetWindowRect(parent_, &parentRect);
  MoveWindow(hwnd, parentRect.left + (parentRect.Width() - outerWidth) / 2,
             parentRect.top + (parentRect.Height() - rect_.Height()) / 2, outerWidth, rect_.Height(), 1);

  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.Width();
  editWidth_ = width - e - 15;
  edit_ = std::make_unique<CEditBox>(hwnd, kEditId, editLeft_, editTop_, editWidth_, e, Hr(18), FW_BOLD);
  if (maxLength_ >= 0) SendMessage(edit_->hwnd, EM_LIMITTEXT, WPARAM(maxLength_), 0);
  cancel_ = std::make_unique<CFRQBmpBtn>();
  cancel_->CreateBitmapButton(hwnd, kCancelId, 5, e + 15, button.cx, button.cy, ByLayout(204u, 205u));
  ok_ = std::make_unique<CFRQBmpBtn>();
  ok_->CreateBitmapButton(hwnd, kOkId, width - button.cx - 5, e + 15, button.cx, button.cy, ByLayout(228u, 230u));
  clear_ = std::make_unique<CBitmapSkinButton>();
  clear_->CreateButton(hwnd, kClearId, width - e - 5, 5, e, e, false, false, false, false);
  clear_->LoadStateBitmaps(2011, 2010, 0, 0);

  edit_->SetText(text_);
}

// The edit takes the focus with the caret after the text, as if tapped just right of it.
void CInputDlg::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE || !edit_) return;
  const LPARAM point = MAKELPARAM(EditWidth() + 4, 6);
  PostMessage(edit_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessage(edit_->hwnd, WM_LBUTTONUP, 0, point);
}

void CInputDlg::OnEditFocus() { CKeyboardDlg::ShowKeyboard(edit_->hwnd); }

void CInputDlg::OnCommand(UINT id) {
  switch (id) {
    case kOkId:
      EndWithOk();
      break;
    case kCancelId:
      EndWithCancel();
      break;
    case kClearId:
      edit_->DeleteBack(true);
      SetFocus(edit_->hwnd);
      break;
    default:
      break;
  }
}

void CInputDlg::OnDrawItem(DRAWITEMSTRUCT* dis) {
  switch (dis->CtlID) {
    case kOkId:
      ok_->DrawBitmap(dis);
      break;
    case kCancelId:
      cancel_->DrawBitmap(dis);
      break;
    case kClearId:
      clear_->DrawItem(dis);
      break;
    default:
      break;
  }
}

void CInputDlg::EndWithOk() {
  CKeyboardDlg::HideKeyboard();
  text_ = edit_->Text();
  EndDialog(0);
}

void CInputDlg::EndWithCancel() {
  CKeyboardDlg::HideKeyboard();
  EndDialog(-1);
}

void CInputDlg::OnDestroy() {
  for (WindowImpl* button : {static_cast<WindowImpl*>(ok_.get()), static_cast<WindowImpl*>(cancel_.get()),
                             static_cast<WindowImpl*>(clear_.get())}) {
    if (button && IsWindow(button->hwnd)) DestroyWindow(button->hwnd);
  }
}
