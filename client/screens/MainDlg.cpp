// The main work screen: set-up, layout, timers and commands. Opening a table is in MainDlgTables.cpp.
#include "client/screens/MainDlg.h"

#include <algorithm>
#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Registration.h"
#include "client/core/ServerMessages.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/ProgressDlg.h"
#include "client/screens/ScreenShell.h"

using namespace gui;

namespace {

constexpr int kSureText = 47;  // "Are you sure?"
constexpr int kNewText = 117;  // "New"

constexpr UINT kFrontDelayMs = 100;
constexpr UINT kPlansPollMs = 500;
constexpr UINT kIdlePollMs = 2000;
constexpr UINT kMessagesPollMs = 1000;
constexpr UINT kLinkPollMs = 800;
constexpr UINT kBatteryPollMs = 60000;
constexpr std::uint64_t kMinuteMs = 60000;

// Bitmaps: high resolution, normal resolution.
struct TBitmapPair {
  UINT highRes;
  UINT normal;
  UINT Get() const { return ByLayout(highRes, normal); }
};
constexpr TBitmapPair kLogOffBitmap{241, 240};
constexpr TBitmapPair kExitBitmap{303, 302};
constexpr TBitmapPair kSyncBitmap{317, 318};
constexpr TBitmapPair kPictureBitmap{319, 320};
constexpr TBitmapPair kListModeBitmap{321, 384};
constexpr TBitmapPair kPlanModeBitmap{322, 385};
constexpr TBitmapPair kZoomOutBitmap{337, 362};
constexpr TBitmapPair kZoomInBitmap{338, 363};
constexpr TBitmapPair kTableBitmaps[3] = {{311, 312}, {313, 314}, {315, 316}};
// Plan cells 412 to 416 and page cells 417 to 420 (previous, next, last, first page: the last page shows the
// picture of going to the end, 344, and the first the picture of going to the start, 341).
constexpr TBitmapPair kPlanCellBitmaps[5] = {{327, 390}, {323, 386}, {324, 387}, {325, 388}, {326, 389}};
constexpr TBitmapPair kPageCellBitmaps[4] = {{342, 367}, {343, 368}, {344, 369}, {341, 366}};

CMenuCell BitmapCell(UINT id, int left, int top, SIZE size, UINT bitmap) {
  CMenuCell cell;
  cell.style = kStyleBitmap;
  cell.id = int(id);
  cell.left = left;
  cell.top = top;
  cell.width = size.cx;
  cell.height = size.cy;
  cell.bitmaps[0] = bitmap;
  cell.bitmaps[1] = bitmap;
  cell.visible = 1;
  cell.enabled = 1;
  return cell;
}

void Show(HWND hwnd, bool shown) {
  if (hwnd) ShowWindow(hwnd, shown ? SW_SHOW : SW_HIDE);
}

void Place(HWND hwnd, int left, int top, SIZE size) {
  if (hwnd) MoveWindow(hwnd, left, top, size.cx, size.cy, 1);
}

CMainDlg* g_pCurrentMain = nullptr;

}  // namespace

CMainDlg* CMainDlg::Current() { return g_pCurrentMain; }

CTableList* WorkingTables() { return g_pSession ? g_pSession->m_pTables.get() : nullptr; }

CMainDlg::~CMainDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (g_pCurrentMain == this) g_pCurrentMain = nullptr;
}

// ---- set-up and layout ----

void CMainDlg::OnInitDialog() {
  g_pCurrentMain = this;
  SetKeyTargetWindow(hwnd);
  m_bBusy = 0;
  m_bTimersBlocked = 0;
  m_CurrentPage = 0;
  MoveWindow(hwnd, 0, 0, ScreenWidth(), ScreenHeight(), 0);
  CreateControls();
  CreateTableCells();
  CreatePageCells();
  if (HallPlansInUse()) CreatePlanControls();
  m_bPlanMode = 0;
  if (g_pSession) g_pSession->TakeRefreshedPlans();
  if (HallPlansInUse()) {
    m_PlanCountSeen = HallPlanCount();
    if (m_PlanCountSeen > 0) {
      LayOut();
    } else {
      SetTimer(hwnd, kPlansTimer, kPlansPollMs, nullptr);
    }
  }
  PlaceBottomRow();
  UpdateWaiterLabel();
  StartTimers();
  // Over the start window from the first moment; the timer repeats it once the dialog shows.
  ShowFullScreen(hwnd);
  SetTimer(hwnd, kFrontTimer, kFrontDelayMs, nullptr);
}

void CMainDlg::CreateControls() {
  const int W = ScreenWidth();
  const SIZE corner = GetBitmapResourceSize(kLogOffBitmap.Get());
  const int batteryWidth = Hr(24);
  const int batteryHeight = Hr(12);

  m_LogOff = std::make_unique<CFRQBmpBtn>();
  m_LogOff->CreateBitmapButton(hwnd, kLogOffButton, 0, 0, corner.cx, corner.cy, kLogOffBitmap.Get());
  m_Exit = std::make_unique<CFRQBmpBtn>();
  m_Exit->CreateBitmapButton(hwnd, kExitButton, W - corner.cx, 0, corner.cx, corner.cy, kExitBitmap.Get());
  const int batteryLeft = W - corner.cx - Hr(2) - batteryWidth;
  const int nameLeft = corner.cx + Hr(2);
  m_Name = std::make_unique<CStaticLabel>(hwnd, kNameLabel, nameLeft, 0, batteryLeft - Hr(2) - nameLeft, corner.cy,
                                          SS_CENTER | SS_CENTERIMAGE, Hr(12), FW_BOLD);
  m_SubTables = std::make_unique<CFRQComboBox>(hwnd, kSubTableList, 0, 0, Hr(50), Hr(70), Hr(12), FW_BOLD);
  Show(m_SubTables->hwnd, false);
  m_Battery = std::make_unique<CBatteryButton>(hwnd, kBattery, batteryLeft, (corner.cy - batteryHeight) / 2,
                                               batteryWidth, batteryHeight);
  const SIZE sync = GetBitmapResourceSize(kSyncBitmap.Get());
  m_Sync = std::make_unique<CFRQBmpBtn>();
  m_Sync->CreateBitmapButton(hwnd, kSyncButton, 0, 0, sync.cx, sync.cy, kSyncBitmap.Get());
  const SIZE picture = GetBitmapResourceSize(kPictureBitmap.Get());
  m_Picture = std::make_unique<CFRQBmpBtn>();
  m_Picture->CreateBitmapButton(hwnd, kPicture, (W - picture.cx) / 2, ByLayout(30, 17), picture.cx, picture.cy,
                                kPictureBitmap.Get());
  m_BottomRowTop = ScreenHeight() - sync.cy - Hr(1);
  m_Controls = {m_LogOff->hwnd, m_Exit->hwnd,   m_Name->hwnd,   m_SubTables->hwnd,
                m_Battery->hwnd, m_Sync->hwnd, m_Picture->hwnd};
}

void CMainDlg::CreateTableCells() {
  const int W = ScreenWidth();
  const int H = ScreenHeight();
  const bool portrait = H > W;
  const int columns = portrait ? 3 : 4;
  const int rows = portrait ? 5 : 4;
  const SIZE cell = GetBitmapResourceSize(kTableBitmaps[0].Get());
  RECT picture{};
  GetWindowRect(m_Picture->hwnd, &picture);
  const int top = picture.bottom + Hr(1);
  const int height = m_BottomRowTop - Hr(1) - top;
  const int gapX = std::max(0, (W - columns * int(cell.cx)) / (columns + 1));
  const int gapY = std::max(0, (height - rows * int(cell.cy)) / (rows + 1));
  m_TablePanel.RemoveAllCells();
  for (int k = 0; k < kCellsPerPage && k < columns * rows; ++k) {
    const int column = k / rows;
    const int row = k % rows;
    CMenuCell c;
    c.style = kStyleTable;
    c.id = int(kFirstTableCell) + k;
    c.left = gapX + column * (int(cell.cx) + gapX);
    c.top = top + gapY + row * (int(cell.cy) + gapY);
    c.width = cell.cx;
    c.height = cell.cy;
    for (int b = 0; b < 3; ++b) c.bitmaps[b] = kTableBitmaps[b].Get();
    c.visible = 1;
    c.enabled = 1;
    m_TablePanel.AddCell(c);
  }
  RenumberCells();
}

// Page cells are made whatever the registration said: the working list always has more slots than a page shows,
// and every slot must be reachable.
void CMainDlg::CreatePageCells() {
  const SIZE size = GetBitmapResourceSize(kPageCellBitmaps[0].Get());
  const int W = ScreenWidth();
  const int top = m_BottomRowTop + (ByLayout(56, 28) - int(size.cy)) / 2;
  const int gap = Hr(2);
  m_PagePanel.RemoveAllCells();
  m_PagePanel.AddCell(BitmapCell(kPageFirst, gap, top, size, kPageCellBitmaps[3].Get()));
  m_PagePanel.AddCell(BitmapCell(kPagePrevious, 2 * gap + size.cx, top, size, kPageCellBitmaps[0].Get()));
  m_PagePanel.AddCell(BitmapCell(kPageNext, W - 2 * (gap + size.cx), top, size, kPageCellBitmaps[1].Get()));
  m_PagePanel.AddCell(BitmapCell(kPageLast, W - gap - size.cx, top, size, kPageCellBitmaps[2].Get()));
}

void CMainDlg::CreatePlanControls() {
  const int W = ScreenWidth();
  const SIZE toggle = GetBitmapResourceSize(kListModeBitmap.Get());
  const SIZE zoom = GetBitmapResourceSize(kZoomOutBitmap.Get());
  m_PlanToggle = std::make_unique<CFRQBmpBtn>();
  m_PlanToggle->CreateBitmapButton(hwnd, kPlanToggle, 0, 0, toggle.cx, toggle.cy, kListModeBitmap.Get());
  Show(m_PlanToggle->hwnd, false);
  m_ZoomOut = std::make_unique<CFRQBmpBtn>();
  m_ZoomOut->CreateBitmapButton(hwnd, kZoomOut, 0, 0, zoom.cx, zoom.cy, kZoomOutBitmap.Get());
  m_ZoomIn = std::make_unique<CFRQBmpBtn>();
  m_ZoomIn->CreateBitmapButton(hwnd, kZoomIn, 0, 0, zoom.cx, zoom.cy, kZoomInBitmap.Get());
  m_OpenAtOnce = std::make_unique<CFRQBmpBtn>();
  m_OpenAtOnce->CreateCheckBox(hwnd, kOpenAtOnce, 0, 0, Hr(18), Hr(18));
  for (HWND control : {m_ZoomOut->hwnd, m_ZoomIn->hwnd, m_OpenAtOnce->hwnd}) Show(control, false);
  m_Controls.insert(m_Controls.end(), {m_PlanToggle->hwnd, m_ZoomOut->hwnd, m_ZoomIn->hwnd, m_OpenAtOnce->hwnd});

  const int viewTop = Hr(20);
  const int viewHeight = Hr(220);
  m_pPlanView = std::make_unique<CHallPlanView>(hwnd, kPlanView, 0, viewTop, W, viewHeight);
  const SIZE cell = GetBitmapResourceSize(kPlanCellBitmaps[0].Get());
  const int count = 5;
  const int gap = std::max(0, (W - count * int(cell.cx)) / (count + 1));
  const int viewBottom = viewTop + viewHeight;
  const int top = viewBottom + std::max(0, (m_BottomRowTop - viewBottom - int(cell.cy)) / 2);
  m_PlanPanel.RemoveAllCells();
  for (int i = 0; i < count; ++i) {
    m_PlanPanel.AddCell(BitmapCell(kNextPlan + UINT(i), gap + i * (int(cell.cx) + gap), top, cell,
                                   kPlanCellBitmaps[i].Get()));
  }
}

bool CMainDlg::HallPlansInUse() const { return g_Settings.PlanLayout().Use != 0; }

int CMainDlg::HallPlanCount() const {
  return g_pSession && g_pSession->m_pHallPlans ? GetPlanCount(*g_pSession->m_pHallPlans) : 0;
}

void CMainDlg::LayOut() {
  const bool plans = m_PlanToggle && HallPlanCount() > 0;
  Show(m_Picture->hwnd, !m_bPlanMode);
  if (plans) {
    m_PlanToggle->SetBitmap(m_bPlanMode ? kPlanModeBitmap.Get() : kListModeBitmap.Get());
    Show(m_PlanToggle->hwnd, true);
    InvalidateRect(m_PlanToggle->hwnd, nullptr, 0);
  }
  if (m_ZoomOut) {
    for (HWND control : {m_ZoomOut->hwnd, m_ZoomIn->hwnd, m_OpenAtOnce->hwnd}) Show(control, m_bPlanMode != 0);
    if (!m_bPlanMode) CheckDlgButton(hwnd, kOpenAtOnce, BST_CHECKED);
  }
  for (CMenuCell& cell : m_PagePanel.cells) cell.visible = m_bPlanMode ? 0 : 1;
  PlaceBottomRow();
  InvalidateRect(hwnd, nullptr, 1);
}

// The bottom row: the synchronisation button in the middle (at the right on a wide screen) with the plan toggle
// beside it; in plan mode the zoom buttons at the left and the check box at the right.
void CMainDlg::PlaceBottomRow() {
  const int W = ScreenWidth();
  const bool portrait = ScreenHeight() > W;
  const int gap = Hr(4);
  const SIZE sync = GetBitmapResourceSize(kSyncBitmap.Get());
  const int rowHeight = sync.cy;
  const int syncLeft = portrait ? (W - sync.cx) / 2 : W - sync.cx - gap;
  Place(m_Sync->hwnd, syncLeft, m_BottomRowTop, sync);
  if (!m_PlanToggle) return;
  const SIZE toggle = GetBitmapResourceSize(kListModeBitmap.Get());
  Place(m_PlanToggle->hwnd, syncLeft - gap - toggle.cx, m_BottomRowTop, toggle);
  const SIZE zoom = GetBitmapResourceSize(kZoomOutBitmap.Get());
  const int zoomTop = m_BottomRowTop + (rowHeight - zoom.cy) / 2;
  Place(m_ZoomOut->hwnd, gap, zoomTop, zoom);
  Place(m_ZoomIn->hwnd, 2 * gap + zoom.cx, zoomTop, zoom);
  const SIZE check{Hr(18), Hr(18)};
  Place(m_OpenAtOnce->hwnd, W - gap - check.cx, m_BottomRowTop + (rowHeight - check.cy) / 2, check);
}

void CMainDlg::RenumberCells() {
  for (std::size_t k = 0; k < m_TablePanel.cells.size(); ++k) {
    m_TablePanel.cells[k].tableSlot = m_CurrentPage * kCellsPerPage + int(k);
  }
  if (!m_bPlanMode) InvalidateRect(hwnd, nullptr, 0);
}

int CMainDlg::LastPage() const {
  const CTableList* tables = WorkingTables();
  const int slots = tables ? tables->Size() : 0;
  return slots > 0 ? (slots - 1) / kCellsPerPage : 0;
}

void CMainDlg::StartTimers() {
  SetTimer(hwnd, kMessagesTimer, kMessagesPollMs, nullptr);
  SetTimer(hwnd, kLinkTimer, kLinkPollMs, nullptr);
  SetTimer(hwnd, kBatteryTimer, kBatteryPollMs, nullptr);
  if (g_Settings.TIMES.Sync > 0) SetTimer(hwnd, kSyncTimer, UINT(g_Settings.TIMES.Sync * kMinuteMs), nullptr);
  m_LastActivity = ClockNow();
  if (g_Settings.TIMES.Lgf != 0) SetTimer(hwnd, kIdleTimer, kIdlePollMs, nullptr);
}

void CMainDlg::StopTimers() {
  for (UINT_PTR id : {kIdleTimer, kMessagesTimer, kSyncTimer, kLinkTimer, kBatteryTimer, kPlansTimer}) {
    KillTimer(hwnd, id);
  }
}

// ---- messages ----

void CMainDlg::OnTimer(UINT_PTR id) {
  if (m_bTimersBlocked || m_bShowingMessages) return;
  switch (id) {
    case kFrontTimer:
      KillTimer(hwnd, kFrontTimer);
      ShowFullScreen(hwnd);
      return;
    case kPlansTimer:
      if (HallPlanCount() == m_PlanCountSeen) return;
      m_PlanCountSeen = HallPlanCount();
      LayOut();
      KillTimer(hwnd, kPlansTimer);
      return;
    case kIdleTimer:
      if (m_bBusy) return;
      if (ClockNow() - m_LastActivity > std::uint64_t(g_Settings.TIMES.Lgf) * kMinuteMs) {
        PostMessage(hwnd, WM_COMMAND, kLogOffButton, 0);
      }
      return;
    case kMessagesTimer:
      ShowMessages();
      return;
    case kSyncTimer:
      m_bBusy = 1;
      if (g_pSession) g_pSession->m_bBusy = 0;
      PostMessage(hwnd, WM_COMMAND, kSyncButton, 1);
      return;
    case kLinkTimer:
      Show(m_Sync->hwnd, IsServerReachable() != 0);
      return;
    case kBatteryTimer:
      InvalidateRect(m_Battery->hwnd, nullptr, 0);
      return;
    default:
      return;
  }
}

void CMainDlg::ShowMessages() {
  m_bShowingMessages = true;
  const int shown = ShowQueuedMessages([this](std::u16string_view text, std::u16string_view title) {
    MessageBox(hwnd, std::u16string(text).c_str(), std::u16string(title).c_str(), MB_OK);
    SetKeyTargetWindow(hwnd);
  });
  m_bShowingMessages = false;
  if (!IsWindow(hwnd)) return;
  if (shown) {
    TakeScreenBack();
    InvalidateRect(hwnd, nullptr, 1);
  }
}

void CMainDlg::OnLButtonUp(WPARAM, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  int id = m_bPlanMode ? m_PlanPanel.HitTestId(x, y) : m_TablePanel.HitTestId(x, y);
  if (id == 0 && m_PagePanel.CellCount() > 0) id = m_PagePanel.HitTestId(x, y);
  if (id != 0) {
    PostMessage(hwnd, WM_COMMAND, WPARAM(id), lParam);
    return;
  }
  if (!m_bPlanMode || !m_pPlanView) return;
  HideSubTables();
  m_pPlanView->ClearHighlight();
  const RECT area = m_pPlanView->Area();
  if (PtInRect(&area, POINT{x, y})) PostMessage(hwnd, WM_COMMAND, kPlanView, lParam);
}

void CMainDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (m_bPlanMode && m_pPlanView) {
    m_pPlanView->Paint(hdc);
    m_PlanPanel.Paint(hdc);
  } else {
    m_TablePanel.Paint(hdc);
    m_PagePanel.Paint(hdc);
  }
  EndPaint(hwnd, &ps);
}

void CMainDlg::OnDrawItem(DRAWITEMSTRUCT* dis) {
  switch (dis->CtlID) {
    case kLogOffButton: m_LogOff->DrawBitmap(dis); return;
    case kExitButton: m_Exit->DrawBitmap(dis); return;
    case kBattery: m_Battery->DrawBattery(dis); return;
    case kSyncButton: m_Sync->DrawBitmap(dis); return;
    case kPicture: m_Picture->DrawBitmap(dis); return;
    case kPlanToggle: if (m_PlanToggle) m_PlanToggle->DrawBitmap(dis); return;
    case kZoomOut: if (m_ZoomOut) m_ZoomOut->DrawBitmap(dis); return;
    case kZoomIn: if (m_ZoomIn) m_ZoomIn->DrawBitmap(dis); return;
    default: return;
  }
}

void CMainDlg::OnDestroy() {
  if (g_pCurrentMain == this) g_pCurrentMain = nullptr;
  StopTimers();
  m_pPlanView.reset();
  for (HWND control : m_Controls) {
    if (IsWindow(control)) DestroyWindow(control);
  }
  m_Controls.clear();
}

void CMainDlg::OnCommand(WORD id, WORD code, LPARAM value) {
  if (id < kLogOffButton || id > kHideSubTables) return;
  switch (id) {
    case kLogOffButton: LogOff(kResultLogOff); return;
    case kExitButton: OnExit(); return;
    case kSubTableList:
      if (code == CBN_SELCHANGE) OnSubTablePicked();
      return;
    case kSyncButton: Synchronise(value == 1); return;
    case kPlanToggle: TogglePlanMode(); return;
    case kZoomOut:
    case kZoomIn:
      HideSubTables();
      if (!m_pPlanView) return;
      m_pPlanView->ClearHighlight();
      if (id == kZoomOut) m_pPlanView->ZoomOut(); else m_pPlanView->ZoomIn();
      return;
    case kOpenAtOnce:
      HideSubTables();
      if (m_pPlanView) m_pPlanView->ClearHighlight();
      return;
    case kPlanView: OnPlanClick(value); return;
    case kNextPlan:
      if (!m_pPlanView) return;
      m_pPlanView->ClearHighlight();
      m_pPlanView->NextPlan();
      return;
    case kHideSubTables:
      HideSubTables();
      if (m_pPlanView) m_pPlanView->ClearHighlight();
      return;
    default:
      break;
  }
  if (id >= kScrollFirst && id <= kScrollLast) {
    HideSubTables();
    if (!m_pPlanView) return;
    m_pPlanView->ClearHighlight();
    m_pPlanView->Scroll(int(id - kScrollFirst));
    return;
  }
  if (id >= kPagePrevious && id <= kPageFirst) {
    ChangePage(id);
    return;
  }
  if (id >= kOpenPicked && id <= kLastTableCell) {
    OpenTable(id, int(value));
    if (m_pPlanView && IsWindow(hwnd)) m_pPlanView->ClearHighlight();
  }
}

// ---- commands ----

void CMainDlg::Touch() { m_LastActivity = ClockNow(); }

void CMainDlg::TakeScreenBack() {
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
}

void CMainDlg::UpdateWaiterLabel() {
  if (!g_pSession) return;
  // The notice names the table the waiter saved last; a table that has left the list since (closed on the server,
  // paid) is no longer named.
  std::u16string& notice = g_pSession->m_TableNotice;
  if (!notice.empty() && !HoldsOrderNamed(notice)) notice.clear();
  std::u16string text = g_pSession->m_WaiterName;
  if (!g_pSession->m_TableNotice.empty()) text += u"/" + g_pSession->m_TableNotice;
  SetDlgItemText(hwnd, kNameLabel, text.c_str());
}

bool CMainDlg::HoldsOrderNamed(std::u16string_view name) const {
  const CTableList* tables = WorkingTables();
  for (int i = 0; tables && i < tables->Size(); ++i) {
    const CTableOrder* order = tables->At(i);
    if (order && order->state != 0 && order->Name() == name) return true;
  }
  return false;
}

bool CMainDlg::HasUnsentOrders() const {
  const CTableList* tables = WorkingTables();
  if (!tables) return false;
  for (int i = 0; i < tables->Size(); ++i) {
    const CTableOrder* order = tables->At(i);
    if (!order || order->state == 0) continue;
    if ((order->localNew && !order->lines.empty()) || order->HasUnsentLines()) return true;
  }
  return false;
}

// Asks whether to send the orders the server has not received; true when the waiter may log off: none are left
// unsent, or he chose to keep them for his next log-in. When sending them fails he stays, and is asked again.
bool CMainDlg::SendUnsentOrders() {
  m_bTimersBlocked = 1;
  const bool send =
      ScreenMessage(hwnd, kTextUnsentOrders, kTitleMessage, MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (send) {
    if (g_pSession) g_pSession->m_bBusy = 0;
    RunSyncDialog(hwnd, false);
    AdoptRefreshedPlans();
    TakeScreenBack();
  }
  m_bTimersBlocked = 0;
  Touch();
  return !send || !HasUnsentOrders();
}

void CMainDlg::LogOff(INT_PTR result) {
  if (UnreadMessageCount() > 0) {
    m_bTimersBlocked = 1;
    ShowMessages();
    m_bTimersBlocked = 0;
    DropFirstMessage();
    if (g_pSession) g_pSession->m_TableNotice.clear();
    UpdateWaiterLabel();
    return;
  }
  if (HasUnsentOrders() && !SendUnsentOrders()) return;
  if (g_pSession) {
    // What the server has not taken of his work stays in his file and goes at his next log-in, so that the
    // handheld can pass to the next waiter while the server is out of reach.
    g_pSession->PutAwayWork();
    g_pSession->SetWaiterCode("");
    // The table the waiter saved last is his: the next waiter's header begins without it.
    g_pSession->m_TableNotice.clear();
  }
  StopTimers();
  EndDialog(result);
}

void CMainDlg::OnExit() {
  if (!g_Settings.CAN.CC) return;
  m_bTimersBlocked = 1;
  const bool sure = ScreenMessage(hwnd, kSureText, kTitleMessage, MB_YESNO) == IDYES;
  m_bTimersBlocked = 0;
  if (sure) LogOff(kResultExit);
}

void CMainDlg::Synchronise(bool periodic) {
  m_bBusy = 1;
  m_bTimersBlocked = 1;
  if (!periodic) Touch();
  if (g_pSession) g_pSession->m_bBusy = 0;
  RunSyncDialog(hwnd, false);
  if (!IsWindow(hwnd)) return;
  AdoptRefreshedPlans();
  TakeScreenBack();
  UpdateWaiterLabel();
  InvalidateRect(hwnd, nullptr, 1);
  m_bBusy = 0;
  m_bTimersBlocked = 0;
}

// Plans that the synchronisation found changed on the server take the place of the ones shown: the view lets go
// of the old plan's picture and positions, and the plan controls follow the new number of plans.
void CMainDlg::AdoptRefreshedPlans() {
  if (!g_pSession || !g_pSession->TakeRefreshedPlans()) return;
  m_pPickedPos = nullptr;
  m_Picked = 0;
  if (!m_pPlanView) return;
  HideSubTables();
  m_pPlanView->PlansReplaced();
  m_PlanCountSeen = HallPlanCount();
  if (m_PlanCountSeen == 0) m_bPlanMode = 0;
  LayOut();
}

void CMainDlg::TogglePlanMode() {
  if (!m_pPlanView) return;
  m_bPlanMode = m_bPlanMode ? 0 : 1;
  if (m_bPlanMode) {
    m_pPlanView->LoadPlanBitmap();
  } else {
    HideSubTables();
    m_pPlanView->ClearHighlight();
  }
  LayOut();
  Touch();
}

void CMainDlg::HideSubTables() {
  if (m_SubTables && IsWindowVisible(m_SubTables->hwnd)) {
    SendMessage(m_SubTables->hwnd, CB_SHOWDROPDOWN, 0, 0);
    Show(m_SubTables->hwnd, false);
  }
}

void CMainDlg::ChangePage(UINT command) {
  const CTableList* tables = WorkingTables();
  if (!tables || tables->Size() <= kCellsPerPage) return;
  const int last = LastPage();
  int page = m_CurrentPage;
  switch (command) {
    case kPagePrevious: page = std::max(0, page - 1); break;
    case kPageFirst: page = 0; break;
    case kPageNext: page = std::min(last, page + 1); break;
    case kPageLast: page = last; break;
    default: return;
  }
  if (page == m_CurrentPage) return;
  m_CurrentPage = page;
  RenumberCells();
}

// ---- plan mode ----

void CMainDlg::OnPlanClick(LPARAM point) {
  Touch();
  if (!m_pPlanView) return;
  m_pPickedPos = m_pPlanView->TableAtPoint(m_PickedTable, GET_X_LPARAM(point), GET_Y_LPARAM(point));
  m_Picked = m_pPickedPos ? 1 : 0;
  m_PickedOrder = COrderRef();
  // A new order on the table is opened under its code, the table number the new-order dialog takes.
  if (m_pPickedPos) m_PickedTable = WideView(m_pPickedPos->code);
  if (!m_pPickedPos) {
    m_pPlanView->ClearHighlight();
    return;
  }
  m_pPlanView->SetHighlight(m_pPickedPos);
  std::vector<int> slots = PickedTableOrders();
  const bool openAtOnce = IsDlgButtonChecked(hwnd, kOpenAtOnce) == BST_CHECKED;
  if (slots.empty() || openAtOnce) {
    // The table's own order opens at once; a table without one gets a new order.
    OpenPlanTable(false);
    return;
  }
  ShowSubTables(std::move(slots));
}

// The slots of the working list's orders on the picked table: the table's own and its further orders, found by the
// name the order server gives the table's orders and by the table's code (common/TableName.h).
std::vector<int> CMainDlg::PickedTableOrders() const {
  std::vector<int> slots;
  const CTableList* tables = WorkingTables();
  if (!tables || !m_pPickedPos || !g_pSession->m_pHallPlans) return slots;
  const tablename::TTableNames tableNames = PlanTableNames(*g_pSession->m_pHallPlans);
  for (const CTableOrderRef& ref : OrdersOfTable(*tables, tableNames, WideView(m_pPickedPos->code))) {
    if (tables->At(ref.slot)->state != 0) slots.push_back(ref.slot);
  }
  return slots;
}

// The sub-table list at the picked table: "New", then each of the table's orders under its own name, in the order
// of their names; each entry keeps its order's keys, so that it opens that order whatever its name.
void CMainDlg::ShowSubTables(std::vector<int> slots) {
  const CTableList& tables = *WorkingTables();
  std::stable_sort(slots.begin(), slots.end(),
                   [&tables](int a, int b) { return tables.At(a)->Name() < tables.At(b)->Name(); });
  HWND list = m_SubTables->hwnd;
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  m_SubTableOrders.clear();
  SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(kNewText)));
  for (int slot : slots) {
    const CTableOrder& order = *tables.At(slot);
    const std::u16string name(order.Name());
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    m_SubTableOrders.push_back(RefOfSlot(tables, slot));
  }
  int x = 0;
  int y = 0;
  m_pPlanView->TablePopupPos(m_PickedTable, x, y);
  PlaceSubTables(x, y);
  Show(list, true);
  SendMessage(list, CB_SHOWDROPDOWN, 1, 0);
}

// The list's field is as wide as its longest entry (at least 100 pixels, 50 in normal resolution) and stays on the
// screen; the height given is the field and a dropped list of every entry, which the combo box drops above the
// field where the screen has no room below it, and cuts to the screen where it has room on neither side.
void CMainDlg::PlaceSubTables(int x, int y) {
  HWND list = m_SubTables->hwnd;
  const int count = int(SendMessage(list, CB_GETCOUNT, 0, 0));
  int widest = 0;
  HDC hdc = GetDC(list);
  HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessage(list, WM_GETFONT, 0, 0)));
  for (int i = 0; i < count; ++i) {
    const int length = int(SendMessage(list, CB_GETLBTEXTLEN, WPARAM(i), 0));
    std::u16string text(std::size_t(std::max(length, 0)) + 1, u'\0');
    SendMessage(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    SIZE size{};
    GetTextExtentPoint32(hdc, text.c_str(), std::max(length, 0), &size);
    widest = std::max(widest, int(size.cx));
  }
  SelectObject(hdc, old);
  ReleaseDC(list, hdc);
  const int W = ScreenWidth();
  const int width = std::min(W, std::max(Hr(50), widest + GetSystemMetrics(SM_CXVSCROLL) + Hr(6)));
  x = std::clamp(x, 0, W - width);
  RECT field{};
  GetWindowRect(list, &field);
  const int itemHeight = int(SendMessage(list, CB_GETITEMHEIGHT, 0, 0));
  MoveWindow(list, x, y, width, int(field.Height()) + count * itemHeight + 2, 1);
}

void CMainDlg::OnSubTablePicked() {
  Touch();
  HideSubTables();
  HWND list = m_SubTables->hwnd;
  const int index = int(SendMessage(list, CB_GETCURSEL, 0, 0));
  if (index < 0) return;
  if (index == 0) {
    if (m_Picked) OpenPlanTable(true);
    return;
  }
  const CTableList* tables = WorkingTables();
  if (!tables || std::size_t(index) > m_SubTableOrders.size()) return;
  // The order by its key, wherever a synchronisation since the list opened has put it.
  const int slot = SlotOfRef(*tables, m_SubTableOrders[std::size_t(index - 1)]);
  if (slot >= 0) OpenSlot(slot);
}

// Opens the order of a slot as a tap on its cell does: the page that shows the slot becomes the current one.
void CMainDlg::OpenSlot(int slot) {
  if (slot / kCellsPerPage != m_CurrentPage) {
    m_CurrentPage = slot / kCellsPerPage;
    RenumberCells();
  }
  PostMessage(hwnd, WM_COMMAND, WPARAM(kFirstTableCell + UINT(slot % kCellsPerPage)), 0);
}

// Opens the picked table: its own order when it has one, else a new order; with furtherOrder a further order on
// the table even when it has one, which the order server names after the table.
void CMainDlg::OpenPlanTable(bool furtherOrder) {
  PostMessage(hwnd, WM_COMMAND, kOpenPicked, furtherOrder ? 1 : 0);
}
