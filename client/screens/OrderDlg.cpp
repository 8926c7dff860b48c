// The order dialog: layout, display modes, keys and the dispatch of its commands.
#include "client/screens/OrderDlg.h"

#include <algorithm>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/controls/SessionData.h"
#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "client/core/Printing.h"
#include "client/core/Registration.h"
#include "client/core/ServerMessages.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SeatDlg.h"
#include "common/TableName.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

// One-shot timer that brings the dialog to the front, and a repeating one that shows queued
// messages each second.
constexpr UINT_PTR kFrontTimer = 1;
constexpr UINT_PTR kMessageTimer = 314;
constexpr int kHeaderTextMargin = 6;  // the list's header keeps a title this far off either edge of its column

// The list header's font height: `height`, or the first smaller one (each 0.9 of the last, down to the labels'
// smallest) at which every title fits its column; at 240 x 320 "Code" and "Quant." are wider than theirs.
int HeaderFontHeight(HWND hwnd, const std::u16string titles[4], const int widths[4], int height) {
  HDC hdc = GetDC(hwnd);
  const int smallest = std::min(height, SmallestLabelFont());
  // Example: with height 20 and a smallest size of 12 the tries are 20, 18, 16, 14 and 12; at the
  // smallest size it stops even if a title is still too wide. A height already below the smallest
  // is tried once.
  for (;; height = std::max(smallest, height * 9 / 10)) {
    HFONT font = CreateArialFont(height, FW_NORMAL);
    HGDIOBJ old = SelectObject(hdc, font);
    bool fits = true;
    for (int c = 0; c < 4; ++c) {
      SIZE size;
      GetTextExtentPoint32(hdc, titles[c].c_str(), int(titles[c].size()), &size);
      // Every title must leave kHeaderTextMargin free on both sides, so a column 60 wide takes a
      // title up to 48 wide.
      fits = fits && size.cx <= widths[c] - 2 * kHeaderTextMargin;
    }
    SelectObject(hdc, old);
    DeleteObject(font);
    if (fits || height <= smallest) break;
  }
  ReleaseDC(hwnd, hdc);
  return height;
}

// A button of a bar: its command and its pictures on the high-resolution and the normal screen (enabled, disabled).
struct BarButton {
  UINT id;
  UINT highRes, normal;
  // A disabled picture of 0 means the enabled picture is also used when disabled.
  UINT highResDisabled, normalDisabled;
};

// Order matters: LayoutBars spaces the first four wider on the high-resolution screen and puts
// entries from index 6 on, the four list-scroll buttons, against the right edge.
constexpr BarButton kTopBar[] = {
    {COrderDlg::kSave, 328, 353, 0, 0},       {COrderDlg::kPay, 395, 396, 0, 0},
    {COrderDlg::kBill, 416, 417, 0, 0},       {COrderDlg::kListSize, 336, 361, 0, 0},
    {COrderDlg::kCalculator, 340, 365, 0, 0}, {COrderDlg::kClose, 352, 377, 0, 0},
    {COrderDlg::kFirstLine, 341, 366, 0, 0},  {COrderDlg::kLineUp, 342, 367, 0, 0},
    {COrderDlg::kLineDown, 343, 368, 0, 0},   {COrderDlg::kLastLine, 344, 369, 0, 0},
};

// Order matters: LayoutBars saves each cell's rectangle in m_SecondBarRects under this index, and
// LeaveMode restores positions by the same index.
constexpr BarButton kSecondBar[] = {
    {COrderDlg::kMenuRoot, 329, 354, 0, 0},     {COrderDlg::kModifiers, 330, 355, 331, 356},
    {COrderDlg::kDeleteLine, 334, 359, 0, 0},   {COrderDlg::kQuantity, 335, 360, 0, 0},
    {COrderDlg::kPlusOne, 336, 361, 0, 0},      {COrderDlg::kMinusOne, 337, 362, 0, 0},
    {COrderDlg::kDishByCode, 338, 363, 0, 0},   {COrderDlg::kBack, 345, 370, 351, 376},
    {COrderDlg::kPageBack, 347, 372, 349, 374}, {COrderDlg::kPageForward, 348, 373, 350, 375},
    {COrderDlg::kSeats, 379, 382, 0, 0},
};

// The list-size button's picture in mode 1 (the list is large: the button makes it small again).
constexpr UINT kListSmallHighRes = 337, kListSmallNormal = 362;

UINT Pick(UINT highRes, UINT normal) { return IsHighRes() ? highRes : normal; }

CMenuCell BitmapCell(const BarButton& b, int left, int top) {
  CMenuCell cell;
  cell.style = kStyleBitmap;
  cell.id = int(b.id);
  const UINT enabled = Pick(b.highRes, b.normal);
  const UINT disabled = b.highResDisabled ? Pick(b.highResDisabled, b.normalDisabled) : enabled;
  // The cell takes the size of the enabled picture.
  const SIZE size = GetBitmapResourceSize(enabled);
  cell.left = left;
  cell.top = top;
  cell.width = size.cx;
  cell.height = size.cy;
  cell.bitmaps[0] = enabled;
  cell.bitmaps[1] = disabled;
  cell.visible = 1;
  cell.enabled = 1;
  return cell;
}

// Set in OnInitDialog and cleared in OnDestroy or the destructor, each time only while it still
// points at that dialog, so Current() answers null when no order dialog is open.
COrderDlg* g_pCurrentOrderDlg = nullptr;

}  // namespace

COrderDlg* COrderDlg::Current() { return g_pCurrentOrderDlg; }

// The table name is cut to tablename::kChars; a guest count of 0 or less leaves guestText empty.
int RunOrderDialog(HWND owner, int slot, std::u16string_view tableName, int guests) {
  COrderDlg dialog;
  dialog.slot = slot;
  dialog.newTableName = std::u16string(tableName.substr(0, tablename::kChars));
  dialog.guestText = guests > 0 ? os::WFormat(u"%d", guests) : std::u16string();
  return dialog.Run(owner);
}

// The fonts are deleted only after the window, whose list and header use them, has gone.
COrderDlg::~COrderDlg() {
  if (g_pCurrentOrderDlg == this) g_pCurrentOrderDlg = nullptr;
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (m_ListFont) DeleteObject(m_ListFont);
  if (m_HeaderFont) DeleteObject(m_HeaderFont);
}

int COrderDlg::Run(HWND owner) {
  // The answer stays ORDER_EXIT_OTHER unless a command sets it, as kClose does.
  m_ExitChoice = 0;
  DoModal(owner, kTemplate);
  return m_ExitChoice;
}

CTableOrder* COrderDlg::Order() const { return SessionOrder(slot); }
CMenuModel* COrderDlg::Menu() const { return SessionMenu(); }

void COrderDlg::OnActivate(WPARAM state) {
  // Only activation brings the dialog to full screen; the task bar handling runs on deactivation
  // too.
  if (LOWORD(state) != WA_INACTIVE) ShowFullScreen(hwnd);
  HideTaskBarOnActivate(hwnd, state);
}

// ---- layout ----

void COrderDlg::OnInitDialog() {
  g_pCurrentOrderDlg = this;
  SetKeyTargetWindow(hwnd);
  RECT area{0, 0, ScreenWidth(), ScreenHeight()};
  if (HWND parent = GetParent(hwnd)) GetClientRect(parent, &area);
  MoveWindow(hwnd, 0, 0, area.Width(), area.Height(), 0);
  m_Mode = 0;
  // The list must exist before LayoutBars, which places the second bar just under m_ListRect.
  CreateList();
  const TOrdFclSettings& fcl = g_Settings.OrdFclLayout();
  // The total sits at the top left, Hr(70) wide and as tall as the space above the list (fcl.T).
  m_Total = std::make_unique<CStaticLabel>(hwnd, kTotalId, 1, 1, Hr(70), fcl.T, SS_LEFT | SS_CENTERIMAGE, fcl.SFSZ,
                                           FW_BOLD);
  SetDlgItemText(hwnd, int(kTotalId), u"0.00");
  LayoutBars();
  LayoutQuickBar();

  const std::u16string name = Order() ? std::u16string(Order()->Name()) : newTableName;
  // Logs at most the first 9 characters of the table name.
  LogMessage(WideToUtf8(std::u16string_view(name).substr(0, 9)).insert(0, "Open table ").c_str(), 4);

  // The panel starts at its root folder level, with no earlier levels.
  m_Panel.Layout(kPanelBase, slot);
  m_Panel.levels.clear();
  m_Panel.PushLevel(kLevelFolder, 0, 0, 0);
  m_Panel.ShowCurrentLevel();
  LoadOrder();
  m_SecondBar.SetCellEnabled(int(kModifiers), true);
  RepaintPanels();
  // The message timer repeats every second; the front timer fires once after 100 ms.
  SetTimer(hwnd, kMessageTimer, 1000, nullptr);
  SetTimer(hwnd, kFrontTimer, 100, nullptr);
  ShowFullScreen(hwnd);
}

void COrderDlg::CreateList() {
  const TOrdFclSettings& fcl = g_Settings.OrdFclLayout();
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.Width() + Hr(20);  // its scroll bar lies beyond the screen's edge
  m_ListRect = RECT{0, fcl.T, width, fcl.T + fcl.H};
  m_List = std::make_unique<CFRQCheckListCtrl>(hwnd, kListId, 0, fcl.T, width, fcl.H);
  m_List->owner = this;
  // Without fcl.V the list has no column header, and the titles below stay empty.
  if (!fcl.V) SetWindowLong(m_List->hwnd, GWL_STYLE, GetWindowLong(m_List->hwnd, GWL_STYLE) | LVS_NOCOLUMNHEADER);
  m_ListFont = CreateArialFont(fcl.LFSZ, FW_NORMAL);
  SendMessage(m_List->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_ListFont), 0);
  const int widths[4] = {fcl.CW0, fcl.CW1, fcl.CW2, fcl.CW3};
  const int texts[4] = {103, 104, 105, 107};
  std::u16string titles[4];
  if (fcl.V)
    for (int c = 0; c < 4; ++c) titles[c] = GetString(texts[c]);
  if (fcl.V) {
    m_HeaderFont = CreateArialFont(HeaderFontHeight(hwnd, titles, widths, fcl.TFSZ), FW_NORMAL);
    if (HWND header = HWND(SendMessage(m_List->hwnd, LVM_GETHEADER, 0, 0)))
      SendMessage(header, WM_SETFONT, reinterpret_cast<WPARAM>(m_HeaderFont), 0);
  }
  // The fourth column, of sums, is right-aligned; the others are left-aligned.
  for (int c = 0; c < 4; ++c) {
    ListViewInsertColumn(m_List->hwnd, c, titles[c].c_str(), widths[c], c == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT, c, -1,
                         -1);
  }
}

void COrderDlg::LayoutBars() {
  RECT client;
  GetClientRect(hwnd, &client);
  m_TopBar.RemoveAllCells();
  int x = Hr(80) - (IsHighRes() ? 10 : 0);  // 150 on the high-resolution screen, 80 on the normal one
  // Width of one right-hand scroll button plus its 1 px gap.
  const int rightWidth = GetBitmapResourceSize(Pick(341, 366)).cx + 1;
  for (std::size_t i = 0; i < std::size(kTopBar); ++i) {
    // From the seventh entry on, the four right-hand buttons are placed to end at the client's
    // right edge: with a client width of 480 and rightWidth 50 they start at 280.
    if (i == 6) x = client.Width() - 4 * rightWidth;
    CMenuCell cell = BitmapCell(kTopBar[i], x, 1);
    // Each button is followed by 1 px, plus 2 more after the first four on the high-resolution
    // screen.
    x += cell.width + 1 + (IsHighRes() && i < 4 ? 2 : 0);
    m_TopBar.AddCell(cell);
  }
  // Close is never shown, the calculator is hidden when CLC is 0 and Pay when the payment-button
  // flag is off; LeaveMode repeats these rules.
  m_TopBar.SetCellVisible(int(kClose), false);
  if (g_Settings.CAN.CLC == 0) m_TopBar.SetCellVisible(int(kCalculator), false);
  if (!g_bPaymentButton.load()) m_TopBar.SetCellVisible(int(kPay), false);

  m_SecondBar.RemoveAllCells();
  x = 0;
  // The second bar lies 1 px under the list's normal rectangle.
  const int y = m_ListRect.bottom + 1;
  for (std::size_t i = 0; i < std::size(kSecondBar); ++i) {
    CMenuCell cell = BitmapCell(kSecondBar[i], x, y);
    x += cell.width + 2 + (IsHighRes() && i < 3 ? 3 : 0);
    // Saved so LeaveMode can put the bar back after mode 2 moves it to the top.
    m_SecondBarRects[i] = cell.Rect();
    m_SecondBar.AddCell(cell);
  }
  m_FourthBar.RemoveAllCells();
}

void COrderDlg::LayoutQuickBar() {
  m_QuickBar.RemoveAllCells();
  const TOrdMsBtSettings& q = g_Settings.OrdMsBtLayout();
  CMenuModel* menu = Menu();
  // The DX + W check also keeps the division below from dividing by zero or a negative step.
  if (!q.USE || !menu || q.DX + q.W <= 0) return;
  RECT client;
  GetClientRect(hwnd, &client);
  // Example: a client width of 480 with DX 4 and W 90 gives (480 - 8) / 94 = 5 cells.
  const int count = (client.Width() - 2 * q.DX) / (q.DX + q.W);
  std::vector<CMenuItem*> items;
  auto takes = [](const CMenuItem* item) {
    return item && !item->unavailable && (item->type == 'T' || item->type == 'F' || item->type == 'L');
  };
  // Configured ids take only available items of type 'T', 'F' or 'L'; when no ids are configured,
  // the available folders at the menu root are used instead.
  for (int id : g_Settings.SPBTS)
    if (CMenuItem* item = menu->FindItem(id); takes(item)) items.push_back(item);
  if (g_Settings.SPBTS.empty()) {
    int available = 0;
    if (const CMenuModel::ItemList* root = menu->GetGroupChildren(0, available))
      for (CMenuItem* item : *root)
        if (item->IsFolder() && !item->unavailable) items.push_back(item);
  }
  // Each slot gets a cell with id kQuickBase + i along the bottom edge, but only slots with an
  // item are made visible and enabled, and a folder item gets the folder kind.
  for (int i = 0; i < count; ++i) {
    CMenuCell cell;
    cell.kind = kCellDish;
    cell.style = kStyleSmallMenu;
    cell.id = int(kQuickBase) + i;
    cell.left = q.DX + i * (q.DX + q.W);
    cell.top = client.bottom - q.DY - q.H;
    cell.width = q.W;
    cell.height = q.H;
    if (std::size_t(i) < items.size()) {
      cell.item = items[std::size_t(i)];
      cell.kind = items[std::size_t(i)]->IsFolder() ? kCellFolder : kCellDish;
      cell.visible = 1;
      cell.enabled = 1;
    }
    m_QuickBar.AddCell(cell);
  }
}

void COrderDlg::LoadOrder() {
  CTableOrder* order = Order();
  m_List->SetTableOrder(slot);
  if (!order) return;
  // Lines start the visit unmarked, and the order is stamped with the current minute of the week
  // and flagged as changed.
  for (COrderItem& line : order->lines) line.addedThisVisit = 0;
  order->RecalcSums();
  order->changeStamp = CTableOrder::MinuteOfWeek(os::ToDateTime(os::GetDeviceSystemTime()));
  order->stampValid = 1;
  order->changedSinceSync = 1;
  m_LinesAtOpening = order->LineCount();
  // VK_END moves the list to its last row before the order's current line is selected.
  SendMessage(m_List->hwnd, WM_KEYDOWN, VK_END, 0);
  ShowCurrentRow();
  ShowTotal();
}

void COrderDlg::ShowTotal() {
  const CTableOrder* order = Order();
  // Written 10 wide with 2 decimals; 0.00 when there is no order.
  const std::u16string text = os::WFormat(u"%10.2f", order ? order->total : 0.0);
  SetDlgItemText(hwnd, int(kTotalId), text.c_str());
}

// Rebuilds the list's rows from the order after its lines changed.
void COrderDlg::RebindList() {
  m_List->SetTableOrder(slot);
  ShowCurrentRow();
  ShowTotal();
  InvalidateRect(m_List->hwnd, nullptr, 1);
}

void COrderDlg::ShowCurrentRow() {
  const CTableOrder* order = Order();
  // Nothing is selected when currentLine is out of range, for example -1 on an order with no
  // lines.
  if (!order || order->currentLine < 0 || order->currentLine >= order->LineCount()) return;
  ListViewSetItemState(m_List->hwnd, order->currentLine, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessage(m_List->hwnd, LVM_ENSUREVISIBLE, WPARAM(order->currentLine), 0);
}

void COrderDlg::RepaintPanels() {
  // The back and page buttons follow the panel's flags; only the two bars' bounds are repainted.
  m_SecondBar.SetCellEnabled(int(kBack), m_Panel.canGoBack != 0);
  m_SecondBar.SetCellEnabled(int(kPageBack), m_Panel.canPageBack != 0);
  m_SecondBar.SetCellEnabled(int(kPageForward), m_Panel.canPageForward != 0);
  RECT bars;
  m_TopBar.GetBounds(&bars);
  InvalidateRect(hwnd, &bars, 1);
  m_SecondBar.GetBounds(&bars);
  InvalidateRect(hwnd, &bars, 1);
}

void COrderDlg::RedrawPanel() {
  InvalidateRect(hwnd, &m_Panel.panelRect, 1);
  RepaintPanels();
}

void COrderDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  // Painted in this order, so a later bar covers an earlier one where they overlap.
  m_TopBar.Paint(hdc);
  m_QuickBar.Paint(hdc);
  m_SecondBar.Paint(hdc);
  m_Panel.Paint(hdc);
  m_FourthBar.Paint(hdc);
  EndPaint(hwnd, &ps);
}

void COrderDlg::OnLButtonUp(WPARAM, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  // The first hit wins, in the order top bar, second bar, quick bar, panel, fourth bar; the quick
  // bar answers a cell index, negative for no hit, turned into kQuickBase + index.
  int id = m_TopBar.HitTestId(x, y);
  if (id == 0) id = m_SecondBar.HitTestId(x, y);
  if (id == 0) {
    const int quick = m_QuickBar.HitTest(x, y);
    if (quick >= 0) id = int(kQuickBase) + quick;
  }
  if (id == 0) id = m_Panel.HitTestCommand(x, y);
  if (id == 0) id = m_FourthBar.HitTestId(x, y);
  if (id != 0) PostMessage(hwnd, WM_COMMAND, WPARAM(id), 0);
}

void COrderDlg::OnTimer(UINT_PTR id) {
  // While a dialog of its own runs over it (the number pad, the seat dialog), the order dialog stays behind it, and
  // the messages wait: coming to the front, or after their boxes, it would cover that dialog, out of the waiter's
  // reach.
  const bool covered = !IsWindowEnabled(hwnd);
  if (id == kFrontTimer) {
    KillTimer(hwnd, kFrontTimer);
    if (!covered) ShowFullScreen(hwnd);
    return;
  }
  // m_InMessageTimer stops a tick that comes while a message box is still open from starting a
  // second pass.
  if (id != kMessageTimer || m_InMessageTimer || covered) return;
  m_InMessageTimer = true;
  if (ShowQueuedMessages([this](std::u16string_view text, std::u16string_view title) {
        ScreenMessageBox(hwnd, text, title, MB_OK);
      }) > 0)
    InvalidateRect(hwnd, nullptr, 1);
  m_InMessageTimer = false;
}

bool COrderDlg::OnKeyUp(UINT key) {
  const auto& keys = g_Settings.KEYS.K;
  // Configured key i posts commands[i], except index 5, which prints; a key value of 0 is
  // unassigned. Example: if K[1] matches, kModeList is posted.
  const UINT commands[] = {kModeMenuOrNormal, kModeList, kMoveUp, kMoveDown, kModeMenu, 0, kBill};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0 || UINT(keys[i]) != key) continue;
    if (i == 5)
      PrintFromStart();
    else
      PostMessage(hwnd, WM_COMMAND, WPARAM(commands[i]), 0);
    return true;
  }
  return false;
}

bool COrderDlg::OnKeyDown(UINT key) {
  // F6 pages back and F7 forward, the list in mode 1 and the menu panel in mode 2; in mode 0 both
  // keys are taken without effect.
  if (key != VK_F6 && key != VK_F7) return false;
  if (m_Mode == 1) PageList(key == VK_F6);
  if (m_Mode == 2) PostMessage(hwnd, WM_COMMAND, WPARAM(key == VK_F6 ? kPageBack : kPageForward), 0);
  return true;
}

void COrderDlg::PageList(bool up) {
  const int count = int(SendMessage(m_List->hwnd, LVM_GETITEMCOUNT, 0, 0));
  if (count == 0) return;
  const int top = int(SendMessage(m_List->hwnd, LVM_GETTOPINDEX, 0, 0));
  const int page = std::max(1, int(SendMessage(m_List->hwnd, LVM_GETCOUNTPERPAGE, 0, 0)));
  // Example: with 40 rows, top 10 and a page of 5, up makes row 5 visible, and down makes row 19
  // visible, which scrolls the list one page to rows 15 to 19.
  const int target = up ? std::max(0, top - page) : std::min(count - 1, top + 2 * page - 1);
  SendMessage(m_List->hwnd, LVM_ENSUREVISIBLE, WPARAM(target), 0);
  InvalidateRect(m_List->hwnd, nullptr, 1);
}

void COrderDlg::ScrollList(UINT command) {
  // kFirstLine scrolls to the top, kLineUp and kLineDown one line, and any other command to the
  // bottom.
  const WORD code = command == kFirstLine ? SB_TOP : command == kLineUp ? SB_LINEUP
                  : command == kLineDown ? SB_LINEDOWN : SB_BOTTOM;
  SendMessage(m_List->hwnd, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
  InvalidateRect(m_List->hwnd, nullptr, 1);
}

void COrderDlg::OnDestroy() {
  if (g_pCurrentOrderDlg == this) g_pCurrentOrderDlg = nullptr;
  KillTimer(hwnd, kMessageTimer);
  KillTimer(hwnd, kFrontTimer);
  m_List.reset();
  m_Total.reset();
}

void COrderDlg::BackToFront() {
  // Takes the key target back and fills the screen again after a dialog of its own has run over
  // it.
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
}

// Both text and title are string ids; MessageText below takes the text directly.
int COrderDlg::Message(int text, int title, UINT type) { return ScreenMessage(hwnd, text, title, type); }

int COrderDlg::MessageText(std::u16string_view text, int title, UINT type) {
  const std::u16string caption = GetString(title);
  return ScreenMessageBox(hwnd, text, caption, type);
}

// ---- display modes ----

void COrderDlg::LeaveMode() {
  // Mode 1 is undone by restoring the list's height, showing the second bar, rebuilding the quick
  // bar whose cells SetMode hid, and restoring the list-size picture.
  if (m_Mode == 1) {
    MoveWindow(m_List->hwnd, m_ListRect.left, m_ListRect.top, m_ListRect.Width(), m_ListRect.Height(), 1);
    for (CMenuCell& cell : m_SecondBar.cells) cell.visible = 1;
    LayoutQuickBar();
    m_TopBar.cells[std::size_t(m_TopBar.IndexOfId(int(kListSize)))].bitmaps[0] = Pick(336, 361);
    m_TopBar.cells[std::size_t(m_TopBar.IndexOfId(int(kListSize)))].bitmaps[1] = Pick(336, 361);
  } else if (m_Mode == 2) {
    // Mode 2 is undone with the same visibility rules as LayoutBars, by showing the list and
    // total, returning the second bar to its saved rectangles and laying the panel out at normal
    // height.
    for (CMenuCell& cell : m_TopBar.cells) cell.visible = 1;
    m_TopBar.SetCellVisible(int(kClose), false);
    if (g_Settings.CAN.CLC == 0) m_TopBar.SetCellVisible(int(kCalculator), false);
    if (!g_bPaymentButton.load()) m_TopBar.SetCellVisible(int(kPay), false);
    ShowWindow(m_List->hwnd, SW_SHOW);
    ShowWindow(m_Total->hwnd, SW_SHOW);
    for (std::size_t i = 0; i < m_SecondBar.cells.size(); ++i) {
      CMenuCell& cell = m_SecondBar.cells[i];
      cell.left = m_SecondBarRects[i].left;
      cell.top = m_SecondBarRects[i].top;
    }
    m_Panel.fullHeight = 0;
    m_Panel.Layout(kPanelBase, slot);
    m_Panel.Refresh();
    m_Panel.Refresh();
  }
  m_Mode = 0;
}

void COrderDlg::SetMode(int mode) {
  // Because the old mode is left first, each mode is entered from the mode-0 layout.
  if (mode == m_Mode) return;
  LeaveMode();
  if (mode == 1) {
    // The list stretches to 1 px above the screen's bottom.
    MoveWindow(m_List->hwnd, m_ListRect.left, m_ListRect.top, m_ListRect.Width(),
               ScreenHeight() - 1 - m_ListRect.top, 1);
    for (CMenuCell& cell : m_SecondBar.cells) cell.visible = 0;
    for (CMenuCell& cell : m_QuickBar.cells) cell.visible = 0;
    CMenuCell& size = m_TopBar.cells[std::size_t(m_TopBar.IndexOfId(int(kListSize)))];
    // In mode 1 the list-size button shows the picture that makes the list small again.
    size.bitmaps[0] = size.bitmaps[1] = Pick(kListSmallHighRes, kListSmallNormal);
  } else if (mode == 2) {
    for (CMenuCell& cell : m_TopBar.cells) cell.visible = 0;
    // Mode 2 hides the top bar, the list and the total, and lays the panel out at full height.
    ShowWindow(m_List->hwnd, SW_HIDE);
    ShowWindow(m_Total->hwnd, SW_HIDE);
    // The seats button goes up with the others: left below, it would lie over the enlarged menu.
    for (CMenuCell& cell : m_SecondBar.cells)
      if ((cell.id >= int(kMenuRoot) && cell.id <= int(kPageForward)) || cell.id == int(kSeats)) cell.top = 1;
    m_Panel.fullHeight = 1;
    m_Panel.Layout(kPanelBase, slot);
    m_Panel.Refresh();
    m_Panel.Refresh();
  }
  m_Mode = mode;
  InvalidateRect(hwnd, nullptr, 1);
  RepaintPanels();
}

// ---- commands ----

// The seat dialog works on the order's seats and courses from the menu root; the list shows its lines again after.
void COrderDlg::RunSeatDialog(CTableOrder& order) {
  // The panel goes back to the root folder before the seat dialog runs.
  m_Panel.levels.clear();
  ShowLevel(kLevelFolder, 0, 0);
  CSeatDlg dialog;
  // When SetOrder refuses the order, the seat dialog does not run, but the screen is restored all
  // the same.
  if (dialog.SetOrder(&order)) dialog.Run(hwnd);
  BackToFront();
  RebindList();
  RepaintPanels();
}

bool COrderDlg::TakeCommand(WORD id, WORD, LPARAM) {
  CTableOrder* order = Order();
  // Modifiers on a combo line that is a dish or not yet sent answer false, leaving the command
  // unhandled here.
  if (id == kModifiers && order && order->currentLine >= 0 && order->currentLine < order->LineCount()) {
    const COrderItem& line = order->lines[std::size_t(order->currentLine)];
    if (line.combo && (line.kind == kItemDish || !line.sent)) return false;
  }
  // Quick-bar ids: an empty cell, no order or a pre-check order answer false, and a failed
  // CheckComponents takes the command without effect; a folder opens as a new root level and a
  // dish is added.
  if (id >= kQuickBase && id < kPanelBase) {
    const std::size_t index = id - kQuickBase;
    if (index >= m_QuickBar.cells.size() || !m_QuickBar.cells[index].item || !order || order->preCheck) return false;
    if (!CheckComponents()) return true;
    CMenuItem* item = m_QuickBar.cells[index].MenuItem();
    if (item->IsFolder()) {
      m_Panel.levels.clear();
      ShowLevel(kLevelFolder, item->ident, item->parent);
    } else {
      AddDish(*item);
    }
    return true;
  }
  // Panel ids: out-of-range ones answer false, and on a pre-check order a press is taken and
  // ignored.
  if (id >= kPanelBase) {
    const std::size_t index = id - kPanelBase;
    if (index >= m_Panel.cells.size()) return false;
    if (order && !order->preCheck) ChooseCell(m_Panel.cells[index]);
    return true;
  }
  switch (id) {
    case kSave:
      if (Save()) EndDialog(IDOK);
      return true;
    case kPay:
      if (CheckComponents()) Pay();
      return true;
    case kBill:
      if (AskPrintBill()) EndDialog(IDOK);
      return true;
    case kListSize:
      // In mode 2 the list-size button only repaints the bars; otherwise it toggles between modes
      // 0 and 1.
      if (m_Mode == 2) RepaintPanels();
      else SetMode(m_Mode == 0 ? 1 : 0);
      return true;
    case kModeList:
      SetMode(m_Mode == 1 ? 0 : 1);
      return true;
    case kModeMenu:
      // From mode 2 this goes to mode 1, from any other mode to 2.
      SetMode(m_Mode == 2 ? 1 : 2);
      return true;
    case kModeMenuOrNormal:
      // From mode 2 this goes back to mode 0, from any other mode to 2.
      SetMode(m_Mode == 2 ? 0 : 2);
      return true;
    case kCalculator:
      // CLC 1 opens the change calculator, 2 or more prints the whole bill, and 0 does nothing.
      if (g_Settings.CAN.CLC == 1) ChangeCalculator();
      else if (g_Settings.CAN.CLC >= 2) PrintWholeBill();
      return true;
    case kClose:
      m_ExitChoice = ORDER_EXIT_NOTHING;
      EndDialog(IDCANCEL);
      return true;
    case kFirstLine: case kLineUp: case kLineDown: case kLastLine:
      ScrollList(id);
      return true;
    case kMenuRoot:
      if (order && !order->preCheck && CheckComponents()) {
        m_Panel.levels.clear();
        ShowLevel(kLevelFolder, 0, 0);
      }
      return true;
    case kModifiers:
      ShowModifiers();
      return true;
    case kDeleteLine:
      DeleteLine();
      RepaintPanels();
      return true;
    case kQuantity:
      SetQuantity();
      return true;
    case kPlusOne:
      StepQuantity(1000);
      return true;
    case kMinusOne:
      // Stepping down needs the DDQ setting; otherwise the key is taken without effect.
      if (g_Settings.CAN.DDQ) StepQuantity(-1000);
      return true;
    case kDishByCode:
      AddDishByCode();
      return true;
    case kBack:
      GoBack(true);
      return true;
    case kPageBack: case kPageForward:
      // The panel is redrawn only when it actually scrolled.
      if (m_Panel.ScrollPage(id == kPageBack ? kScrollBack : kScrollForward) != 0) RedrawPanel();
      return true;
    case kSeats:
      // Without an order, or with a pre-check one, the command is left unhandled.
      if (!order || order->preCheck) return false;
      if (CheckComponents()) RunSeatDialog(*order);
      return true;
    case kMoveUp: case kMoveDown:
      if (order && !order->preCheck) {
        if (id == kMoveUp) m_List->MoveItemUp();
        else m_List->MoveItemDown();
      }
      return true;
    default:
      // Ids not listed answer false, for other handling.
      return false;
  }
}
