// The new-order dialog.
#include "client/screens/NewOrderDlg.h"

#include <algorithm>
#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/InputDlg.h"
#include "client/controls/Layout.h"
#include "client/controls/WindowClasses.h"
#include "client/core/ClientSettings.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/ScreenShell.h"
#include "common/TableName.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

constexpr int kTitleText = 110;       // "Order creating"
constexpr int kByCodeText = 111;      // "By code"
constexpr int kByNameText = 112;      // "By name"
constexpr int kCodeNameText = 113;    // "Code/Name"
constexpr int kGuestsText = 114;      // "Number of guests"
constexpr int kGuestCountText = 89;   // "Guest quantity can not be less than 1 or greater 99."
constexpr int kRenameText = 140;      // "Rename the label"
constexpr int kSameLabelText = 141;   // "Label with the same name already exists"

constexpr COLORREF kTitleColour = 0xFF0000;  // blue

void AddComboText(HWND combo, const std::u16string& text) {
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

// Destroys the window if it still exists, so a dialog object that goes out of scope leaves no
// window behind.
CNewOrderDlg::~CNewOrderDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

// m_bReady is set only here, and OnInitDialog checks it. A dialog run without an order ends at
// once with kResultNoOrder.
bool CNewOrderDlg::SetOrder(CTableOrder* order) {
  if (!order) return false;
  m_pOrder = order;
  m_bReady = true;
  return true;
}

void CNewOrderDlg::SetPickedTable(const CPlanTablePos* position) { m_pPicked = position; }

// Only WM_FRQ_ITEMCHANGED is handled, with lParam read as a list-view change. Returning false
// leaves every other message to the shell.
bool CNewOrderDlg::OnScreenMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
  if (msg != WM_FRQ_ITEMCHANGED) return false;
  OnSeatSelection(reinterpret_cast<const NMLISTVIEW*>(lParam));
  return true;
}

// The key target is set before the readiness check. Without an order the dialog ends before any
// control exists, which is why OnActivate tests m_ByCodeRadio.
void CNewOrderDlg::OnInitDialog() {
  SetKeyTargetWindow(hwnd);
  if (!m_bReady) {
    EndDialog(kResultNoOrder);
    return;
  }
  MoveWindow(hwnd, 0, 0, ScreenWidth(), ScreenHeight(), 0);
  CreateControls();
}

// Rows sit at multiples of the row height h, and both combos start 20 pixels right of the middle.
// For example, W = 240 gives comboLeft 140 and comboWidth 90. m_Codes and m_Names are filled
// together here, and FillTables and OnOk rely on their entries standing in the same order.
void CNewOrderDlg::CreateControls() {
  const int W = ScreenWidth();
  const int H = ScreenHeight();
  const int h = Hr(16);
  const int font = ByLayout(25, 12);
  const int comboLeft = W / 2 + 20;
  const int comboWidth = W - comboLeft - 10;
  const int dropDown = Hr(100);

  m_Title = std::make_unique<CStaticLabel>(hwnd, kTitle, 0, 1, W, h, SS_CENTER, ByLayout(30, 15), FW_BOLD);
  SetDlgItemText(hwnd, kTitle, GetString(kTitleText));
  m_ByCodeRadio = std::make_unique<CFRQRadioButton>(hwnd, kByCode, 10, h + 10, W - 10, h, font, FW_BOLD);
  SetDlgItemText(hwnd, kByCode, GetString(kByCodeText));
  m_ByNameRadio = std::make_unique<CFRQRadioButton>(hwnd, kByName, 10, 2 * h + 17, W - 10, h, font, FW_BOLD);
  SetDlgItemText(hwnd, kByName, GetString(kByNameText));

  m_TableLabel = std::make_unique<CStaticLabel>(hwnd, kTableLabel, 10, 3 * h + 37, W / 2, h, 0, font, FW_BOLD);
  SetDlgItemText(hwnd, kTableLabel, GetString(kCodeNameText));
  m_TableCombo = std::make_unique<CFRQComboBox>(hwnd, kTableCombo, comboLeft, 3 * h + 37, comboWidth, dropDown, font,
                                                FW_BOLD);
  m_Codes.clear();
  m_Names.clear();
  if (g_pSession) g_pSession->ListPlanTables(m_Codes, m_Names);

  m_GuestsLabel = std::make_unique<CStaticLabel>(hwnd, kGuestsLabel, 10, 5 * h + 37, W / 2, h, 0, font, FW_BOLD);
  SetDlgItemText(hwnd, kGuestsLabel, GetString(kGuestsText));
  m_GuestsCombo = std::make_unique<CFRQComboBox>(hwnd, kGuestsCombo, comboLeft, 5 * h + 37, comboWidth, dropDown,
                                                 font, FW_BOLD);
  // Item index i holds i + 1 guests, so an index read back later is one less than the guest count.
  for (int n = 1; n <= kMaxGuests; ++n) {
    const std::string number = std::to_string(n);
    AddComboText(m_GuestsCombo->hwnd, std::u16string(number.begin(), number.end()));
  }
  // A default of 0 or less selects the first item (one guest). A default of 4 selects index 3, and
  // anything above 99 selects the last item.
  const int defaultGuests = std::clamp(g_Settings.GUESTS.DefNum, 0, kMaxGuests);
  SendMessage(m_GuestsCombo->hwnd, CB_SETCURSEL, WPARAM(defaultGuests > 0 ? defaultGuests - 1 : 0), 0);

  const SIZE button = GetBitmapResourceSize(ByLayout(228u, 230u));
  const int buttonTop = H - button.cy;
  m_Cancel = std::make_unique<CFRQBmpBtn>();
  m_Cancel->CreateBitmapButton(hwnd, kCancelButton, 0, buttonTop, button.cx, button.cy, ByLayout(204u, 205u));
  m_Rename = std::make_unique<CFRQBmpBtn>();
  m_Rename->CreateBitmapButton(hwnd, kRenameButton, (W - button.cx) / 2, buttonTop, button.cx, button.cy,
                               ByLayout(2020u, 2019u));
  m_Ok = std::make_unique<CFRQBmpBtn>();
  m_Ok->CreateBitmapButton(hwnd, kOkButton, W - button.cx, buttonTop, button.cx, button.cy, ByLayout(228u, 230u));

  // The seat list fills the height between the seventh row and the buttons, less a 5-pixel gap.
  const int listTop = 7 * h + 37;
  m_SeatList = std::make_unique<CFRQEditSeatsListCtrl>(hwnd, kSeatList, 0, listTop, W, buttonTop - 5 - listTop, 0);
  m_SeatList->SetLabels(&m_SeatLabels);
}

// Deactivation is ignored. The first activation clicks the by-code radio, which reaches
// FillTables(true) through OnCommand, and then builds the seat labels from the default guest
// count.
void CNewOrderDlg::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) return;
  HideTaskBarOnActivate(hwnd, wParam);
  ShowFullScreen(hwnd);
  if (!m_bFirstActivation || !m_ByCodeRadio) return;
  m_bFirstActivation = false;
  SendMessage(m_ByCodeRadio->hwnd, BM_CLICK, 0, 0);
  RebuildLabels();
}

void CNewOrderDlg::OnCommand(WORD id, WORD code, LPARAM) {
  switch (id) {
    case kByCode:
      FillTables(true);
      return;
    case kByName:
      FillTables(false);
      return;
    case kCancelButton:
      EndDialog(kResultCancel);
      return;
    case kOkButton:
      OnOk();
      return;
    case kRenameButton:
      RenameLabel();
      return;
    // Changing the guest count resizes the label list at once, so the seat list always shows one
    // row per guest.
    case kGuestsCombo:
      if (code == CBN_SELCHANGE) RebuildLabels();
      return;
    default:
      return;
  }
}

// The combo is emptied and refilled from the chosen list. The first entry is selected, or none
// (-1) when the list is empty. A table picked on the plan is located in m_Codes, and that index is
// used in either list. m_bByCode records which list OnOk reads.
void CNewOrderDlg::FillTables(bool byCode) {
  HWND combo = m_TableCombo->hwnd;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const std::vector<std::u16string>& entries = byCode ? m_Codes : m_Names;
  for (const std::u16string& entry : entries) AddComboText(combo, entry);
  int selected = entries.empty() ? -1 : 0;
  if (m_pPicked) {
    // The entries of both lists stand in the same order; a table is found by its code, as two may share a name.
    const auto it = std::find(m_Codes.begin(), m_Codes.end(), WideView(m_pPicked->code));
    // The index must also fall within the shown list, since the names list could be shorter than
    // the codes list.
    if (it != m_Codes.end() && std::size_t(it - m_Codes.begin()) < entries.size()) selected = int(it - m_Codes.begin());
  }
  SendMessage(combo, CB_SETCURSEL, WPARAM(selected), 0);
  m_bByCode = byCode ? 1 : 0;
}

// CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, and the callers treat any negative
// value as no choice.
int CNewOrderDlg::SelectedIndex(UINT comboId) const {
  return int(SendDlgItemMessage(hwnd, int(comboId), CB_GETCURSEL, 0, 0));
}

// The buffer has room for the terminator and is then trimmed. A 3-character item uses a 4-element
// buffer, which is resized to 3.
std::u16string CNewOrderDlg::SelectedText(UINT comboId) const {
  const int index = SelectedIndex(comboId);
  if (index < 0) return {};
  const int length = int(SendDlgItemMessage(hwnd, int(comboId), CB_GETLBTEXTLEN, WPARAM(index), 0));
  if (length <= 0) return {};
  std::u16string text(std::size_t(length) + 1, u'\0');
  SendDlgItemMessage(hwnd, int(comboId), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::size_t(length));
  return text;
}

// The guest index plus one is the number of seats. Labels of the seats that remain are kept, so
// renames survive. Extra labels are dropped, and missing ones are added as their seat number. For
// example, going from 3 labels to index 4 adds "4" and "5"; going back to index 1 keeps only the
// first two.
void CNewOrderDlg::RebuildLabels() {
  const int index = SelectedIndex(kGuestsCombo);
  if (index < 0) return;
  const std::size_t count = std::size_t(index + 1);
  if (m_SeatLabels.size() > count) m_SeatLabels.resize(count);
  while (m_SeatLabels.size() < count) {
    const std::string number = std::to_string(m_SeatLabels.size() + 1);
    m_SeatLabels.emplace_back(number.begin(), number.end());
  }
  m_SeatList->SetLabels(&m_SeatLabels);
}

// An empty table choice leaves the dialog open. m_TableCode is set before asking, because
// AskForTheTablesOrder reads it.
void CNewOrderDlg::OnOk() {
  const std::u16string table = SelectedText(kTableCombo);
  if (table.empty()) return;
  if (m_bByCode) {
    m_TableCode = table;
  } else {
    // The table at that place in the list: a name two tables share stands for the one chosen.
    const std::size_t index = std::size_t(SelectedIndex(kTableCombo));
    m_TableCode = index < m_Codes.size() ? m_Codes[index] : std::u16string();
  }
  // IDCANCEL keeps the dialog open for another choice. IDYES ends it with the slot that
  // AskAboutTheTablesOrder stored in m_ExistingSlot.
  switch (AskForTheTablesOrder(table)) {
    case IDCANCEL:
      return;
    case IDYES:
      EndDialog(kResultOpenExisting);
      return;
    default:
      break;
  }
  const int guests = SelectedIndex(kGuestsCombo);
  if (guests < 0) {
    ScreenMessage(hwnd, kGuestCountText, kTitleError, MB_OK);
    return;
  }
  // RebuildLabels runs again so the labels match m_Guests, even if the guest combo changed without
  // a notification.
  m_Guests = guests + 1;
  RebuildLabels();
  // closedSeats gets one entry per guest, and every seat starts open.
  m_pOrder->closedSeats.assign(m_SeatLabels.size(), false);
  // Every one of the kSeatLabels label slots is cleared first, so a shorter label keeps no old
  // characters. Slots past the guest count stay empty.
  for (int seat = 0; seat < kSeatLabels; ++seat) {
    std::fill(std::begin(m_pOrder->seatLabels[seat]), std::end(m_pOrder->seatLabels[seat]), u'\0');
    if (std::size_t(seat) < m_SeatLabels.size()) CopyWide(m_pOrder->seatLabels[seat], kLabelMax + 1, m_SeatLabels[seat]);
  }
  EndDialog(kResultOk);
}

int CNewOrderDlg::AskForTheTablesOrder(const std::u16string& shown) {
  // The table the waiter asked a further order for gets IDNO without a question, so OK makes the
  // new order there.
  if (m_TableCode == m_FurtherOrderOf) return IDNO;
  return AskAboutTheTablesOrder(hwnd, m_TableCode, shown, m_pOrder, m_ExistingSlot);
}

int AskAboutTheTablesOrder(HWND owner, std::u16string_view code, std::u16string_view shown,
                           const CTableOrder* creating, int& slot) {
  // The slot is reset first, so every answer except IDYES leaves -1. Without a table list or hall
  // plans there is nothing to ask about.
  slot = -1;
  const CTableList* tables = g_pSession ? g_pSession->m_pTables.get() : nullptr;
  if (!tables || !g_pSession->m_pHallPlans) return IDNO;
  const tablename::TTableNames names = PlanTableNames(*g_pSession->m_pHallPlans);
  for (const CTableOrderRef& ref : OrdersOfTable(*tables, names, code)) {
    const CTableOrder* order = tables->At(ref.slot);
    // The order being created and free orders (state 0) are skipped, so only another open order of
    // the table counts.
    if (order != creating && order->state != 0) {
      slot = ref.slot;
      break;
    }
  }
  if (slot < 0) return IDNO;
  const std::u16string question = os::WFormat(std::u16string(GetString(kTextTableHasOrder)), std::u16string(shown));
  const int answer = ScreenMessageBox(owner, question, GetString(kTitleMessage), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer != IDYES) slot = -1;
  // Any answer other than IDYES or IDNO, such as a closed box, counts as IDCANCEL.
  return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

void CNewOrderDlg::RenameLabel() {
  const int row = m_SeatList->selected();
  // A row must be selected and lie within both the label slots of the order and the current
  // labels.
  if (row < 0 || row >= kSeatLabels || std::size_t(row) >= m_SeatLabels.size()) return;
  const int width = int(ScreenWidth() * 0.6);
  // The input dialog starts with the row's current label and limits input to kLabelMax characters.
  CInputDlg input(hwnd, 0, 0, width, 0, kLabelMax, GetString(kRenameText), m_SeatLabels[std::size_t(row)]);
  const INT_PTR result = input.Run();
  // The input dialog took the key target and the screen, so this dialog reclaims both.
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
  const std::u16string text = input.GetText();
  if (result == 0 && !text.empty()) {
    // A label is taken only when another row already has it. Entering the row's own label again is
    // allowed.
    const bool taken = std::find(m_SeatLabels.begin(), m_SeatLabels.end(), text) != m_SeatLabels.end() &&
                       m_SeatLabels[std::size_t(row)] != text;
    if (taken) {
      ScreenMessage(hwnd, kSameLabelText, kTitleErrorMark, MB_OK);
    } else {
      m_SeatLabels[std::size_t(row)] = text;
    }
  }
  // The list is refreshed even on cancel or refusal, so it always redraws from m_SeatLabels.
  m_SeatList->SetLabels(&m_SeatLabels);
}

void CNewOrderDlg::OnSeatSelection(const NMLISTVIEW* change) {
  // Only changes that select a row matter. The rename button is shown just for rows that have a
  // label slot in the order.
  if (!change || !(change->uNewState & LVIS_SELECTED)) return;
  ShowWindow(m_Rename->hwnd, change->iItem >= 0 && change->iItem < kSeatLabels ? SW_SHOW : SW_HIDE);
}

// The owner-drawn controls each draw themselves, and other IDs are left alone.
void CNewOrderDlg::OnDrawItem(DRAWITEMSTRUCT* dis) {
  switch (dis->CtlID) {
    case kSeatList: m_SeatList->DrawItem(dis); return;
    case kCancelButton: m_Cancel->DrawBitmap(dis); return;
    case kOkButton: m_Ok->DrawBitmap(dis); return;
    case kRenameButton: m_Rename->DrawBitmap(dis); return;
    default: return;
  }
}

void CNewOrderDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  // The horizontal line is drawn across the full width at a layout-dependent height, under the
  // title.
  const int y = ByLayout(33, 17);
  MoveToEx(hdc, 0, y, nullptr);
  LineTo(hdc, ScreenWidth(), y);
  EndPaint(hwnd, &ps);
}

LRESULT CNewOrderDlg::OnStaticColour(HDC hdc, HWND control) {
  // Only the title gets its colour and a transparent background, through the stock null brush.
  // Every other static control uses the white control colour.
  if (GetDlgCtrlID(control) != int(kTitle)) return WhiteControlColour(hdc);
  SetTextColor(hdc, kTitleColour);
  SetBkMode(hdc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void CNewOrderDlg::OnDestroy() {
  // Each pass takes the current first child, since destroying a child removes it from the chain.
  // The loop ends once no child is left.
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(hwnd, GW_CHILD)) DestroyWindow(child);
}
