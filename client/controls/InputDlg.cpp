// The one-line text input dialog.
#include "client/controls/InputDlg.h"

#include <algorithm>

#include "client/controls/ControlHelpers.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/controls/TextMeasure.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr int kEmptyTemplate = 201;
constexpr int kTitleMargin = 3;  // between the caption's ends and its text, normal layout

// The height of the window's frame, which the requested height must hold besides the caption and the controls.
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

// ---- Geometry: the caption's line on top, the edit and its clear button under it, Cancel and OK below.

RECT CInputDlg::TitleRect() const {
  RECT client;
  GetClientRect(hwnd, &client);
  return RECT{0, 0, client.right, titleHeight_};
}

RECT CInputDlg::TitleTextRect() const {
  RECT text = TitleRect();
  InflateRect(&text, -Hr(kTitleMargin), 0);
  return text;
}

// The caption's font starts as large as the system's caption text (a cell of 7/10 of the caption's height) and
// shrinks, down to the smallest label font, until the title stands whole: a long title on a narrow dialog (the seat
// label's new name, in Russian) would otherwise be cut.
int CInputDlg::FitTitleFont() const {
  const int start = titleHeight_ * 7 / 10;
  HDC hdc = GetDC(hwnd);
  HFONT base = CreateControlFont(start, FW_BOLD);
  HGDIOBJ old = SelectObject(hdc, base);
  int height = 0;
  {
    CDcTextMeasure measure(hdc);
    height = FitOneLine(measure, TitleTextRect().Width(), start, SmallestLabelFont(), FW_BOLD, title_);
  }
  SelectObject(hdc, old);
  DeleteObject(base);
  ReleaseDC(hwnd, hdc);
  return height ? height : SmallestLabelFont();
}

// The frame takes what it takes on this screen, the caption's line its own height: the buttons are never cut off
// below. The dialog is centred on its parent.
void CInputDlg::PlaceDialog(int controlsHeight) {
  const int outerWidth = rect_.Width();
  MoveWindow(hwnd, rect_.left, rect_.top, outerWidth, ScreenHeight(), 0);  // tall enough to measure the frame
  if (rect_.bottom == rect_.top) {
    rect_.bottom = rect_.top + std::max(Hr(25), NonClientHeight(hwnd) + titleHeight_) + controlsHeight;
  }
  RECT parentRect{0, 0, ScreenWidth(), ScreenHeight()};
  if (parent_) GetWindowRect(parent_, &parentRect);
  MoveWindow(hwnd, parentRect.left + (parentRect.Width() - outerWidth) / 2,
             parentRect.top + (parentRect.Height() - rect_.Height()) / 2, outerWidth, rect_.Height(), 1);
}

// The controls are placed by the dialog's client width: placed by its outer width they would run under the frame
// on the right.
void CInputDlg::CreateControls() {
  const int e = Hr(20);
  const SIZE button = GetBitmapResourceSize(ByLayout(228u, 230u));
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.Width();
  const int top = titleHeight_;
  editWidth_ = width - e - 15;
  edit_ = std::make_unique<CEditBox>(hwnd, kEditId, editLeft_, top + editTop_, editWidth_, e, Hr(18), FW_BOLD);
  if (maxLength_ >= 0) SendMessage(edit_->hwnd, EM_LIMITTEXT, WPARAM(maxLength_), 0);
  cancel_ = std::make_unique<CFRQBmpBtn>();
  cancel_->CreateBitmapButton(hwnd, kCancelId, 5, top + e + 15, button.cx, button.cy, ByLayout(204u, 205u));
  ok_ = std::make_unique<CFRQBmpBtn>();
  ok_->CreateBitmapButton(hwnd, kOkId, width - button.cx - 5, top + e + 15, button.cx, button.cy,
                          ByLayout(228u, 230u));
  clear_ = std::make_unique<CBitmapSkinButton>();
  clear_->CreateButton(hwnd, kClearId, width - e - 5, top + 5, e, e, false, false, false, false);
  clear_->LoadStateBitmaps(2011, 2010, 0, 0);
}

// ---- Handlers.

// The dialog draws its caption itself, so that the title can take a smaller font where the system's would cut it;
// the window keeps the title as its text.
void CInputDlg::OnInitDialog() {
  const int e = Hr(20);
  const SIZE button = GetBitmapResourceSize(ByLayout(228u, 230u));
  SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) | LONG_PTR(WS_POPUP));
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | LONG_PTR(WS_EX_DLGMODALFRAME));
  SetWindowText(hwnd, title_.c_str());
  titleHeight_ = GetSystemMetrics(SM_CYCAPTION);
  PlaceDialog(button.cy + (e + 15) + 5);
  CreateControls();
  titleFontHeight_ = FitTitleFont();
  edit_->SetText(text_);
}

// The edit takes the focus with the caret after the text, as if tapped just right of it.
void CInputDlg::OnActivate(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE || !edit_) return;
  const LPARAM point = MAKELPARAM(editWidth_ + 4, 6);
  PostMessage(edit_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessage(edit_->hwnd, WM_LBUTTONUP, 0, point);
}

// The edit's notification, told apart from the dialog's own focus message by its identifier.
bool CInputDlg::OnSetFocus(WPARAM control) {
  if (control != kEditId || !edit_ || GetFocus() != edit_->hwnd) return false;
  CKeyboardDlg::ShowKeyboard(edit_->hwnd);
  return true;
}

// The keyboard's Enter is OK.
bool CInputDlg::OnScreenMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  if (msg != WM_FRQ_KEYBOARD) return false;
  if (wParam == KBD_ENTER) EndWithOk();
  return true;
}

void CInputDlg::OnCommand(WORD id, WORD, LPARAM) {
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

void CInputDlg::OnDrawItem(DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case kOkId:
      ok_->DrawBitmap(item);
      break;
    case kCancelId:
      cancel_->DrawBitmap(item);
      break;
    case kClearId:
      clear_->DrawItem(item);
      break;
    default:
      break;
  }
}

// The caption in the colours of the system's active caption, over the white the shell erased.
void CInputDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  FillSolid(hdc, TitleRect(), GetSysColor(COLOR_ACTIVECAPTION));
  HFONT font = CreateControlFont(titleFontHeight_, FW_BOLD);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
  RECT text = TitleTextRect();
  DrawText(hdc, title_.c_str(), int(title_.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(hdc, old);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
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
