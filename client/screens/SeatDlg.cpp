// The seat dialog.
#include "client/screens/SeatDlg.h"

#include <algorithm>
#include <cstring>

#include "client/controls/ControlHelpers.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderItemView.h"
#include "client/controls/WindowClasses.h"
#include "client/core/ClientSettings.h"
#include "client/core/LocalFiles.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/screens/InfoDlg.h"
#include "client/screens/ScreenShell.h"

using namespace gui;

namespace {

constexpr int kSeatText = 123;          // "Seat"
constexpr int kSeatClosingText = 137;   // "Seat closing..."
constexpr int kTitleTexts[] = {118, 120, 119, 142};  // the titles of modes 1 to 4

constexpr COLORREF kTitleColour = 0xFF0000;  // blue
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatDelayMs = 400;    // before a held scroll button repeats
constexpr UINT kRepeatIntervalMs = 150;
constexpr int kLineDownBand = 50;       // one line down repaints only the list's lowest pixels

// A page button of the top bar: its command and its pictures on the high-resolution and the normal screen.
struct PageButton {
  UINT id;
  UINT highRes, normal;
};

// The page buttons, and the two buttons that stay hidden at the right.
constexpr PageButton kSeatsButton{CSeatDlg::kSeatsPage, 329, 354};
constexpr PageButton kOpenedButton{CSeatDlg::kOpenedPage, 335, 360};
constexpr PageButton kCoursesButton{CSeatDlg::kCoursesPage, 416, 417};
constexpr PageButton kPreviewButton{CSeatDlg::kPreviewPage, 2032, 2031};
constexpr PageButton kHiddenUp{CSeatDlg::kTopHidden1, 342, 367};
constexpr PageButton kHiddenDown{CSeatDlg::kTopHidden2, 343, 368};

CMenuCell PageCell(const PageButton& b, int left, const SIZE& size) {
  CMenuCell cell;
  cell.style = kStyleBitmap;
  cell.id = int(b.id);
  cell.left = left;
  cell.top = 1;
  cell.width = size.cx;
  cell.height = size.cy;
  cell.bitmaps[0] = cell.bitmaps[1] = ByLayout(b.highRes, b.normal);
  cell.visible = 1;
  cell.enabled = 1;
  return cell;
}

// What each mode shows; every other control of the pages is hidden.
struct ModePage {
  int mode;
  UINT shown[12];
};

constexpr UINT kPageControls[] = {
    CSeatDlg::kSeatCaption, CSeatDlg::kSeatsList, CSeatDlg::kPreviewList, CSeatDlg::kClose,
    CSeatDlg::kAddSeat,     CSeatDlg::kCloseSeat, CSeatDlg::kLabelEdit,   CSeatDlg::kClearLabel,
    CSeatDlg::kOpenedList,  CSeatDlg::kKeyboard,  CSeatDlg::kCourseCombo, CSeatDlg::kGroupList,
    CSeatDlg::kAddSeparator, CSeatDlg::kRemoveSeparator, CSeatDlg::kLineUp, CSeatDlg::kLineDown,
    CSeatDlg::kFirstLine,   CSeatDlg::kLastLine,
};

constexpr ModePage kPages[] = {
    {CSeatDlg::kModeSeats, {CSeatDlg::kSeatsList, CSeatDlg::kSeatCaption, CSeatDlg::kClose}},
    {CSeatDlg::kModePreview,
     {CSeatDlg::kPreviewList, CSeatDlg::kClose, CSeatDlg::kLineUp, CSeatDlg::kLineDown, CSeatDlg::kFirstLine,
      CSeatDlg::kLastLine}},
    {CSeatDlg::kModeOpened, {CSeatDlg::kClose, CSeatDlg::kOpenedList, CSeatDlg::kAddSeat, CSeatDlg::kCloseSeat}},
    {CSeatDlg::kModeCourses,
     {CSeatDlg::kCourseCombo, CSeatDlg::kGroupList, CSeatDlg::kAddSeparator, CSeatDlg::kRemoveSeparator,
      CSeatDlg::kLineUp, CSeatDlg::kLineDown, CSeatDlg::kFirstLine, CSeatDlg::kLastLine, CSeatDlg::kClose}},
};

bool PageShows(const ModePage& page, UINT id) {
  return std::find(std::begin(page.shown), std::end(page.shown), id) != std::end(page.shown);
}

// The last line of a block: its top line and the lines attached right after it. (A block of unsent lines may also
// hold lines that follow a sent block; those are not where the block ends.)
int LastLineOfBlock(const OrderItemView& block) {
  int last = block.IndexInOrder();
  if (last < 0) return -1;
  for (const OrderItemView& attached : block.attached) {
    if (attached.IndexInOrder() != last + 1) break;
    ++last;
  }
  return last;
}

// Removes one line, keeping the first unsent line and the current line on the lines they were on.
void EraseLine(CTableOrder& order, int index) {
  order.lines.erase(order.lines.begin() + index);
  if (index < order.firstUnsent) --order.firstUnsent;
  if (order.currentLine == index) {
    order.SetCurrentItem(-1);
  } else if (order.currentLine > index) {
    order.SetCurrentItem(order.currentLine - 1);
  }
  order.RecalcSums();
}

}  // namespace

CSeatDlg::~CSeatDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

bool CSeatDlg::SetOrder(CTableOrder* order) {
  if (!order) return false;
  m_pOrder = order;
  m_Mode = kModeSeats;
  m_bReady = true;
  return true;
}

// A child's press carries its identifier and no point; a press on the dialog itself is left alone.
void CSeatDlg::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0 && wParam >= kTitle && wParam <= kLastLine) OnChildPress(UINT(wParam));
}

// The label edit's notification, told apart from the dialog's own focus by its identifier.
bool CSeatDlg::OnSetFocus(WPARAM wParam) {
  if (wParam != kLabelEdit || !m_LabelEdit || GetFocus() != m_LabelEdit->hwnd) return false;
  ShowKeyboardForLabel();
  return true;
}

bool CSeatDlg::OnScreenMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  if (msg != WM_FRQ_KEYBOARD) return false;
  if (wParam == KBD_ENTER) SendMessage(hwnd, WM_COMMAND, kAddSeat, 0);
  return true;
}

// ---- layout ----

void CSeatDlg::OnInitDialog() {
  SetKeyTargetWindow(hwnd);
  if (!m_bReady) {
    EndDialog(-1);
    return;
  }
  m_Rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  if (HWND parent = GetParent(hwnd)) GetClientRect(parent, &m_Rect);
  MoveWindow(hwnd, 0, 0, m_Rect.Width(), m_Rect.Height(), 0);
  CreateTopBar();
  CreateControls();
  SetMode(m_Mode);
}

void CSeatDlg::CreateTopBar() {
  const SIZE size = GetBitmapResourceSize(ByLayout(329u, 354u));
  const int w = size.cx;
  m_TopBar.RemoveAllCells();
  m_TopBar.AddCell(PageCell(kSeatsButton, 1, size));
  m_TopBar.AddCell(PageCell(kOpenedButton, w + 2, size));
  m_TopBar.AddCell(PageCell(kCoursesButton, 2 * w + 3, size));
  m_TopBar.AddCell(PageCell(kPreviewButton, 3 * w + 4 + w / 2, size));
  m_TopBar.AddCell(PageCell(kHiddenUp, m_Rect.Width() - 2 * w + 1, size));
  m_TopBar.AddCell(PageCell(kHiddenDown, m_Rect.Width() - w + 2, size));
  m_TopBar.SetCellVisible(int(kTopHidden1), false);
  m_TopBar.SetCellVisible(int(kTopHidden2), false);
}

CBitmapSkinButton& CSeatDlg::AddSkinButton(UINT id, int left, int top, int width, int height, UINT pressed,
                                           UINT normal) {
  auto& button = m_Buttons.emplace_back(std::make_unique<CBitmapSkinButton>());
  button->CreateButton(hwnd, id, left, top, width, height, false, false, false, false);
  button->LoadStateBitmaps(pressed, normal, 0, 0);
  return *button;
}

CBitmapSkinButton* CSeatDlg::SkinButton(UINT id) const {
  for (const auto& button : m_Buttons)
    if (button->ControlId() == id) return button.get();
  return nullptr;
}

void CSeatDlg::CreateControls() {
  const int W = m_Rect.Width();
  const int H = m_Rect.Height();
  const int barHeight = GetBitmapResourceSize(ByLayout(329u, 354u)).cy;
  const int labelHeight = Hr(16);
  const int titleTop = barHeight + 5;
  const int titleBottom = titleTop + labelHeight;

  m_Title = std::make_unique<CStaticLabel>(hwnd, kTitle, 0, titleTop, W, labelHeight, SS_CENTER, Hr(15), FW_BOLD);
  m_Caption = std::make_unique<CStaticLabel>(hwnd, kSeatCaption, 0, titleBottom, W, labelHeight, SS_CENTER, Hr(15),
                                             FW_BOLD);
  ShowWindow(m_Caption->hwnd, SW_HIDE);

  // The close button at the bottom left; the lists end one pixel above its top.
  const SIZE closeSize = GetBitmapResourceSize(ByLayout(228u, 230u));
  const int b = closeSize.cy;
  m_CloseButton = std::make_unique<CFRQBmpBtn>();
  m_CloseButton->CreateBitmapButton(hwnd, kClose, 0, H - b, closeSize.cx, b, ByLayout(203u, 202u));
  const int listBottom = H - b - 1;

  // Page 1: the seats; page 2: the preview of the order's lines, without scroll bars.
  const int seatsTop = titleBottom + labelHeight;
  m_Seats = std::make_unique<CFRQSeatsListCtrl>(hwnd, kSeatsList, 0, seatsTop, W, listBottom - seatsTop, m_pOrder);
  m_Seats->owner = this;
  m_Preview = std::make_unique<CFRQPreviewOrderListCtrl>(hwnd, kPreviewList, 0, titleBottom, W,
                                                         listBottom - titleBottom, m_pOrder);
  SetWindowLong(m_Preview->hwnd, GWL_STYLE, GetWindowLong(m_Preview->hwnd, GWL_STYLE) | LVS_NOSCROLL);
  ShowWindow(m_Seats->hwnd, SW_HIDE);
  ShowWindow(m_Preview->hwnd, SW_HIDE);

  // Page 3: add and close buttons, the label edit right of the middle with its clear and keyboard buttons at the
  // right edge, the opened seats below them.
  const int rowTop = titleBottom + 5;
  const SIZE buttonSize = GetBitmapResourceSize(ByLayout(228u, 230u));
  const int e = Hr(20);
  AddSkinButton(kAddSeat, 5, rowTop, buttonSize.cx, buttonSize.cy, ByLayout(2002u, 2000u), ByLayout(2003u, 2001u));
  AddSkinButton(kCloseSeat, 10 + buttonSize.cx, rowTop, buttonSize.cx, buttonSize.cy, ByLayout(2016u, 2014u),
                ByLayout(2017u, 2015u));
  const int keyboardLeft = W - e - 2;
  const int clearLeft = keyboardLeft - e - 2;
  const int editWidth = ByLayout(120, 70);
  const int editLeft = std::max(W / 2 + 5, 15 + 2 * buttonSize.cx);
  m_LabelEdit = std::make_unique<CEditBox>(hwnd, kLabelEdit, std::min(editLeft, clearLeft - 4 - editWidth),
                                           rowTop + (buttonSize.cy - e) / 2, editWidth, e, Hr(18), FW_BOLD);
  SendMessage(m_LabelEdit->hwnd, EM_LIMITTEXT, WPARAM(kLabelMax), 0);
  AddSkinButton(kClearLabel, clearLeft, rowTop + (buttonSize.cy - e) / 2, e, e, 2011, 2010);
  AddSkinButton(kKeyboard, keyboardLeft, rowTop + (buttonSize.cy - e) / 2, e, e, 2013, 2012);
  const int openedTop = rowTop + std::max<int>(buttonSize.cy, e) + 5;
  m_Opened = std::make_unique<CFRQOpenedSeatsListCtrl>(hwnd, kOpenedList, 0, openedTop, W, listBottom - openedTop,
                                                        m_pOrder);
  m_Opened->showInfo = [this](int message) { ShowInfoDialog(hwnd, message); };

  // Page 4: the course picker with the add and remove buttons, the blocks below.
  const TOrdFclSettings& fcl = g_Settings.OrdFclLayout();
  const int square = fcl.LFSZ + ByLayout(12, 4);
  const int removeLeft = W - square - 2;
  const int addLeft = removeLeft - square - 4;
  m_Courses = std::make_unique<CFRQCourcesComboCtrl>(hwnd, kCourseCombo, 2, rowTop, addLeft - 6, Hr(250), m_pOrder,
                                                     fcl.LFSZ, FW_NORMAL);
  AddSkinButton(kAddSeparator, addLeft, rowTop, square, square, ByLayout(2002u, 361u), ByLayout(2003u, 361u));
  AddSkinButton(kRemoveSeparator, removeLeft, rowTop, square, square, ByLayout(2016u, 392u), ByLayout(2017u, 392u));
  RECT combo;
  GetWindowRect(m_Courses->hwnd, &combo);
  const int groupsTop = rowTop + std::max<int>(square, combo.Height()) + 5;
  m_Groups = std::make_unique<CFRQPacketListCtrl>(hwnd, kGroupList, 0, groupsTop, W, listBottom - groupsTop,
                                                   m_pOrder);

  // The scroll buttons at the bottom right, from the right edge leftwards.
  const SIZE scroll = GetBitmapResourceSize(ByLayout(342u, 367u));
  const int scrollTop = H - scroll.cy;
  const struct {
    UINT id;
    UINT highRes, normal;
  } scrollButtons[] = {{kLastLine, 344, 371}, {kLineDown, 343, 368}, {kLineUp, 342, 367}, {kFirstLine, 341, 366}};
  int left = W;
  for (const auto& s : scrollButtons) {
    left -= scroll.cx;
    const UINT picture = ByLayout(s.highRes, s.normal);
    AddSkinButton(s.id, left, scrollTop, scroll.cx, scroll.cy, picture, picture);
  }
}

void CSeatDlg::Show(UINT id, bool visible) {
  if (HWND control = GetDlgItem(hwnd, int(id))) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void CSeatDlg::SetMode(int mode) {
  if (mode < kModeSeats || mode > kModeCourses || !m_Seats) return;
  m_Mode = mode;
  CKeyboardDlg::HideKeyboard();
  switch (mode) {
    case kModeSeats: m_Seats->Refill(); break;
    case kModePreview: m_Preview->Refill(); break;
    case kModeOpened: m_Opened->Refill(); break;
    default:
      m_Courses->Fill();
      m_Groups->Refill();
      break;
  }
  SetDlgItemText(hwnd, int(kTitle), GetString(kTitleTexts[mode - 1]));
  const ModePage& page = kPages[mode - 1];
  for (UINT id : kPageControls) Show(id, PageShows(page, id));
  if (mode == kModeOpened) ShowLabelEditor();
  m_TopBar.SetCellVisible(int(kTopHidden1), false);
  m_TopBar.SetCellVisible(int(kTopHidden2), false);
  RECT bar;
  m_TopBar.GetBounds(&bar);
  InvalidateRect(hwnd, &bar, 1);
}

void CSeatDlg::SetSeatCaption(int seat) {
  CSeatLabel label;
  std::u16string text = GetString(kSeatText);
  text += u": ";
  if (m_pOrder && m_pOrder->GetSeatLabel(seat, label)) text += WideView(label.text);
  SetDlgItemText(hwnd, int(kSeatCaption), text.c_str());
}

// The label editor is offered on its page while the order has fewer than ten seats: later seats get numbers only.
// (The keyboard's Enter adds a seat wherever it comes from; the editor stays on its own page.)
void CSeatDlg::ShowLabelEditor() {
  const bool offered = m_Mode == kModeOpened && m_pOrder && m_pOrder->guests < kLabelEditorSeats;
  for (UINT id : {kLabelEdit, kClearLabel, kKeyboard}) Show(id, offered);
}

void CSeatDlg::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) return;
  HideTaskBarOnActivate(hwnd, wParam);
  ShowFullScreen(hwnd);
}

void CSeatDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  const int y = GetBitmapResourceSize(ByLayout(329u, 354u)).cy + 2;
  MoveToEx(hdc, 0, y, nullptr);
  LineTo(hdc, m_Rect.Width(), y);
  m_TopBar.Paint(hdc);
  EndPaint(hwnd, &ps);
}

// The title is blue on the screen's white. Its label is filled white rather than left unpainted, so that a page's
// title does not show through the next one's.
LRESULT CSeatDlg::OnStaticColour(HDC hdc, HWND control) {
  const LRESULT white = WhiteControlColour(hdc);
  if (GetDlgCtrlID(control) != int(kTitle)) return white;
  SetTextColor(hdc, kTitleColour);
  SetBkMode(hdc, TRANSPARENT);
  return white;
}

void CSeatDlg::OnDestroy() {
  KillTimer(hwnd, kRepeatTimer);
  CKeyboardDlg::HideKeyboard();
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(hwnd, GW_CHILD)) DestroyWindow(child);
}

// ---- input ----

void CSeatDlg::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
  // A release that a control forwards (its identifier, no point) is not a tap on the bar.
  const bool forwarded = lParam == 0 && wParam > MK_LBUTTON;
  if (!forwarded) {
    if (const int id = m_TopBar.HitTestId(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
      PostMessage(hwnd, WM_COMMAND, WPARAM(id), 0);
  }
  if (m_Groups) m_Groups->ClearSelection();
}

void CSeatDlg::OnChildPress(UINT id) {
  switch (id) {
    case kLabelEdit:
      ShowKeyboardForLabel();
      return;
    case kOpenedList:
      HideKeyboardShowClose();
      return;
    case kLineUp: case kLineDown: case kFirstLine: case kLastLine:
      ScrollCurrentList(id);
      if (id == kLineUp || id == kLineDown) {
        m_Repeating = id;
        SetTimer(hwnd, kRepeatTimer, kRepeatDelayMs, nullptr);
      }
      return;
    default:
      Show(kClose, true);
      SetFocus(hwnd);
      return;
  }
}

// A held line-up or line-down button goes on scrolling until it is released.
void CSeatDlg::OnTimer(UINT_PTR id) {
  if (id != kRepeatTimer) return;
  CBitmapSkinButton* button = SkinButton(m_Repeating);
  if (!button || GetCapture() != button->hwnd) {
    KillTimer(hwnd, kRepeatTimer);
    m_Repeating = 0;
    return;
  }
  ScrollCurrentList(m_Repeating);
  SetTimer(hwnd, kRepeatTimer, kRepeatIntervalMs, nullptr);
}

HWND CSeatDlg::CurrentList() const {
  switch (m_Mode) {
    case kModeSeats: return m_Seats ? m_Seats->hwnd : nullptr;
    case kModePreview: return m_Preview ? m_Preview->hwnd : nullptr;
    case kModeOpened: return m_Opened ? m_Opened->hwnd : nullptr;
    default: return m_Groups ? m_Groups->hwnd : nullptr;
  }
}

void CSeatDlg::ScrollCurrentList(UINT command) {
  HWND list = CurrentList();
  if (!list) return;
  const WORD code = command == kFirstLine ? SB_TOP : command == kLineUp ? SB_LINEUP
                  : command == kLineDown ? SB_LINEDOWN : SB_BOTTOM;
  SendMessage(list, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
  RECT area;
  GetClientRect(list, &area);
  if (command == kLineDown) area.top = std::max<LONG>(area.top, area.bottom - kLineDownBand);
  InvalidateRect(list, &area, 1);
}

void CSeatDlg::ShowKeyboardForLabel() {
  if (!m_LabelEdit) return;
  CKeyboardDlg::ShowKeyboard(m_LabelEdit->hwnd);
  Show(kClose, false);
}

void CSeatDlg::HideKeyboardShowClose() {
  CKeyboardDlg::HideKeyboard();
  Show(kClose, true);
  SetFocus(hwnd);
}

// ---- commands ----

void CSeatDlg::OnCommand(WORD id, WORD, LPARAM) {
  switch (id) {
    case kSeatsPage: SetMode(kModeSeats); return;
    case kPreviewPage: SetMode(kModePreview); return;
    case kOpenedPage: SetMode(kModeOpened); return;
    case kCoursesPage: SetMode(kModeCourses); return;
    case kClose: EndDialog(0); return;
    case kAddSeat: AddSeat(); return;
    case kCloseSeat: CloseSeat(); return;
    case kDeleteChar:
      if (m_LabelEdit) m_LabelEdit->DeleteBack(false);
      return;
    case kClearLabel:
      if (m_LabelEdit) m_LabelEdit->DeleteBack(true);
      return;
    case kKeyboard:
      if (CKeyboardDlg::IsKeyboardVisible()) {
        HideKeyboardShowClose();
      } else if (m_LabelEdit) {
        ShowKeyboardForLabel();
        SetFocus(m_LabelEdit->hwnd);
      }
      return;
    case kAddSeparator: AddSeparator(); return;
    case kRemoveSeparator: RemoveSeparator(); return;
    default: return;
  }
}

void CSeatDlg::ShowError(const std::u16string& text) {
  ScreenMessageBox(hwnd, text, GetString(kTitleErrorMark), MB_OK);
}

void CSeatDlg::AddSeat() {
  if (!m_Opened || !m_LabelEdit) return;
  CKeyboardDlg::HideKeyboard();
  Show(kClose, true);
  SetFocus(m_Opened->hwnd);
  std::u16string label = m_LabelEdit->Text();
  if (label.size() > std::size_t(kLabelMax)) label.resize(std::size_t(kLabelMax));
  m_LabelEdit->DeleteBack(true);
  std::u16string error;
  if (!m_Opened->AddSeat(label, error)) {
    if (!error.empty()) ShowError(error);
    m_Opened->Refill();  // as the server left it
  }
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
  ShowLabelEditor();
  LeaveLabelEdit();
}

// After a seat was added or closed the waiter is back at the list: the boxes of the step gave the focus back to
// the label edit, which would keep the keyboard up and the close button hidden.
void CSeatDlg::LeaveLabelEdit() {
  if (m_Opened) SetFocus(m_Opened->hwnd);
  CKeyboardDlg::HideKeyboard();
  Show(kClose, true);
}

void CSeatDlg::CloseSeat() {
  if (!m_Opened || !m_LabelEdit) return;
  CKeyboardDlg::HideKeyboard();
  Show(kClose, true);
  if (!m_LabelEdit->Text().empty()) m_LabelEdit->DeleteBack(true);
  ShowInfoDialog(hwnd, kSeatClosingText);
  std::u16string error;
  if (!m_Opened->CloseSeat(error)) {
    ShowError(error);
  } else {
    ShowLabelEditor();
  }
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
  LeaveLabelEdit();
}

int CSeatDlg::SeparatorInsertAfter() const {
  if (!m_pOrder) return -1;
  const OrderItemView* block = m_Groups ? m_Groups->GetSelectedBlock() : nullptr;
  if (!block && m_Groups) block = m_Groups->GetLastBlock();
  if (block) return LastLineOfBlock(*block);
  return std::clamp(m_pOrder->storedLines, 0, m_pOrder->LineCount()) - 1;
}

void CSeatDlg::AddSeparator() {
  const CourseRecord* course = m_Courses ? m_Courses->GetSelectedCourse() : nullptr;
  if (!course || !m_pOrder) return;
  COrderItem line;
  line.kind = kItemSeparator;
  line.menuId = course->ident;
  CopyWide(line.name, int(std::size(line.name)),
           Utf8ToWideString(std::string_view(course->name, strnlen(course->name, sizeof(course->name)))));
  line.addedThisVisit = 1;
  const int after = SeparatorInsertAfter();
  const int before = m_pOrder->LineCount();
  m_pOrder->InsertItemAfter(line, after);  // the line takes place after + 1
  m_pOrder->SetCurrentItem(std::clamp(after + 1, 0, before));
  if (m_pOrder->LineCount() > before) {
    HWND list = m_Groups->hwnd;
    ListViewInsertItem(list, LVIF_TEXT | LVIF_PARAM, m_Groups->RowCount(), u"", 0, 0, 0, 0);
    m_Groups->RefillAndSelect();
    const int selected = m_Groups->SelectedRow();
    SendMessage(list, LVM_ENSUREVISIBLE, WPARAM(selected >= 0 ? selected : m_Groups->RowCount() - 1), 0);
  }
  m_Courses->Fill();
}

void CSeatDlg::RemoveSeparator() {
  const OrderItemView* block = m_Groups ? m_Groups->GetSelectedBlock() : nullptr;
  if (!block || block->Kind() != kItemSeparator || !m_pOrder) return;
  const int index = block->IndexInOrder();
  const int row = m_Groups->SelectedRow();
  if (index < 0 || row < 0) return;
  EraseLine(*m_pOrder, index);
  SendMessage(m_Groups->hwnd, LVM_DELETEITEM, WPARAM(row), 0);
  m_Groups->RefillAndSelect();
  m_Courses->Fill();
}
