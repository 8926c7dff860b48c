// Opening a table from the main work screen: which slot of the working list it uses, the new-order dialog and the
// order's creation on the server, the prices of an order that exists, the order dialog, and what follows it.
#include <algorithm>
#include <string>

#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"
#include "client/core/Commands.h"
#include "client/core/Registration.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/InfoDlg.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDialogEntry.h"
#include "client/screens/ProgressDlg.h"
#include "client/screens/ScreenShell.h"
#include "common/TableName.h"
#include "platform/os/DeviceClock.h"

using namespace gui;

namespace {

constexpr int kPrecheckText = 43;       // "There was a bill printed to this order. ... Continue?"
constexpr int kAllBusyText = 96;        // "All tables are already busy ."
constexpr int kWrongTableText = 97;     // "Wrong table number"
constexpr int kOrderCreatingText = 115;  // "Order creating..."
constexpr int kOrderOpeningText = 116;   // "Order opening..."
constexpr std::size_t kTableTextMax = 10;
constexpr std::size_t kRequestTableMax = 9;

bool Occupied(const CTableOrder* order) { return order && order->state != 0; }

// Whether any table position of any hall plan has this code.
bool IsPlanTable(std::u16string_view code) {
  if (!g_pSession || !g_pSession->m_pHallPlans || code.empty()) return false;
  for (const CHallPlan& plan : *g_pSession->m_pHallPlans) {
    if (plan.FindTablePos(code)) return true;
  }
  return false;
}

// The number pad's start text for as long as the new-order dialog runs, and never after it.
class TScopedNumPadDefault {
 public:
  explicit TScopedNumPadDefault(std::u16string_view text) { SetNumPadDefaultText(text); }
  ~TScopedNumPadDefault() { SetNumPadDefaultText({}); }
};

}  // namespace

int CMainDlg::OccupiedSlots() const {
  const CTableList* tables = WorkingTables();
  int count = 0;
  for (int i = 0; tables && i < tables->Size(); ++i) count += Occupied(tables->At(i)) ? 1 : 0;
  return count;
}

int CMainDlg::FinishOpenTable(int result) {
  if (IsWindow(hwnd)) {
    if (g_Settings.TIMES.Sync > 0) SetTimer(hwnd, kSyncTimer, UINT(g_Settings.TIMES.Sync) * 60000u, nullptr);
    InvalidateRect(hwnd, nullptr, 1);
  }
  m_bTimersBlocked = 0;
  return result;
}

int CMainDlg::OpenTable(UINT command, int value) {
  KillTimer(hwnd, kSyncTimer);
  Touch();
  m_bTimersBlocked = 1;
  CTableList* tables = WorkingTables();
  if (!tables) return FinishOpenTable(1);
  g_pSession->m_bBusy = 1;

  const int slot = ChooseSlot(command, value);
  if (slot < 0) return FinishOpenTable(1);
  if (!tables->At(slot)) tables->SetAt(new CTableOrder, slot);
  CTableOrder& order = *tables->At(slot);

  if (order.preCheck) {
    m_bBusy = 1;
    if (ScreenMessage(hwnd, kPrecheckText, kTitleMessage, MB_YESNO) != IDYES) {
      Touch();
      m_bBusy = 0;
      return FinishOpenTable(0);
    }
  }

  // A refused new order leaves the slot as it was.
  const CTableOrder before = order;
  const bool isNew = order.state == 0;
  if (isNew) {
    order.Reset();
    order.localNew = 1;
  } else if (order.state == 2) {
    order.localNew = 0;
  }
  order.stampValid = 1;
  order.changedSinceSync = 1;
  order.changeStamp = CTableOrder::MinuteOfWeek(os::ToDateTime(os::GetDeviceSystemTime()));

  std::u16string tableText(order.Name());
  int guests = order.guests;
  const bool furtherOrder = command == kOpenPicked && value != 0;
  if (isNew && !CreateNewOrder(order, furtherOrder, tableText, guests)) {
    order = before;
    m_bBusy = 0;
    return FinishOpenTable(1);
  }
  if (order.dishPrices.empty()) FetchPrices(order);
  return RunOrder(slot, tableText, guests);
}

int CMainDlg::ChooseSlot(UINT command, int value) {
  if (command == kOpenPicked) return ChoosePickedSlot(value == 0);
  return ChooseCellSlot(command);
}

// The slot of a table cell. With the dynamic list a free cell gives the cell after the page's last occupied one
// before it (the next page's first when that is the page's last), and the list grows to hold it.
int CMainDlg::ChooseCellSlot(UINT command) {
  CTableList& tables = *WorkingTables();
  const int k = int(command - kFirstTableCell);
  int slot = m_CurrentPage * kCellsPerPage + k;
  const bool dynamic = g_bDynamicTableList != 0;
  if (!dynamic || Occupied(tables.At(slot))) return slot < tables.Size() ? slot : -1;
  int cell = 0;
  for (int i = k; i >= 0; --i) {
    if (Occupied(tables.At(m_CurrentPage * kCellsPerPage + i))) {
      cell = i + 1;
      break;
    }
  }
  if (cell == kCellsPerPage) {
    cell = 0;
    ++m_CurrentPage;
    RenumberCells();
  }
  slot = m_CurrentPage * kCellsPerPage + cell;
  while (tables.Size() <= slot) tables.AddNew();
  return slot;
}

// The slot of the table picked on the plan: an order opened again (after a quantity limit) by its key, else its
// own order's slot when it has one (value 0), else a free slot for a new order: the first free one, or one
// appended to a dynamic list. The page that shows it becomes current.
int CMainDlg::ChoosePickedSlot(bool ownOrder) {
  CTableList& tables = *WorkingTables();
  const COrderRef picked = m_PickedOrder;
  m_PickedOrder = COrderRef();
  const bool orderPicked = picked.visit != 0 || picked.order != 0 || picked.slot >= 0;
  int slot = ownOrder && orderPicked ? SlotOfRef(tables, picked) : -1;
  // An order asked for by its key that the synchronisation has closed: no other order of its name opens.
  if (ownOrder && orderPicked && slot < 0) return -1;
  for (int i = 0; ownOrder && i < tables.Size() && slot < 0; ++i) {
    const CTableOrder* order = tables.At(i);
    if (Occupied(order) && order->Name() == m_PickedTable) slot = i;
  }
  if (ownOrder && slot < 0 && m_pPickedPos && m_PickedTable == WideView(m_pPickedPos->code)) {
    // The table picked by its code: its own order, named as the order server names the table's orders.
    const tablename::TTableNames names =
        g_pSession->m_pHallPlans ? PlanTableNames(*g_pSession->m_pHallPlans) : tablename::TTableNames();
    for (const CTableOrderRef& ref : OrdersOfTable(tables, names, m_PickedTable)) {
      if (ref.further || !Occupied(tables.At(ref.slot))) continue;
      slot = ref.slot;
      break;
    }
  }
  if (slot < 0) {
    for (int i = 0; i < tables.Size() && slot < 0; ++i) {
      if (!Occupied(tables.At(i))) slot = i;
    }
  }
  if (slot < 0 && g_bDynamicTableList) {
    tables.AddNew();
    slot = tables.Size() - 1;
  }
  if (slot < 0) {
    ScreenMessage(hwnd, kAllBusyText, kTitleError, MB_OK);
    return -1;
  }
  if (slot / kCellsPerPage != m_CurrentPage) {
    m_CurrentPage = slot / kCellsPerPage;
    RenumberCells();
  }
  return slot;
}

// A new order (state 0): the table and guests from the new-order dialog (or the default table), checked against
// the hall plans, then created on the server, or locally for the next synchronisation with a price table code.
bool CMainDlg::CreateNewOrder(CTableOrder& order, bool furtherOrder, std::u16string& tableText, int& guests) {
  CNewOrderDlg dialog;
  dialog.SetOrder(&order);
  dialog.SetPickedTable(m_bPlanMode ? m_pPickedPos : nullptr);
  if (furtherOrder && m_pPickedPos) dialog.SetFurtherOrderOf(std::u16string(WideView(m_pPickedPos->code)));
  m_bBusy = 1;
  const std::string& defaultTable = g_Settings.GUESTS.DefTab;
  if (defaultTable.empty()) {
    const TScopedNumPadDefault numPadText(m_bPlanMode ? std::u16string_view(m_PickedTable) : std::u16string_view());
    const INT_PTR result = dialog.Run(hwnd);
    TakeScreenBack();
    // The waiter chose to open the order the table has: this one is not made, and that one opens as from its cell.
    if (result == CNewOrderDlg::kResultOpenExisting) OpenSlot(dialog.ExistingSlot());
    if (result != CNewOrderDlg::kResultOk || dialog.GetTableCode().empty()) return false;
    tableText = dialog.GetTableCode().substr(0, kTableTextMax);
    guests = dialog.GetGuests();
    Touch();
  } else {
    // Without the dialog the order has the default number of guests, at least one.
    tableText = Utf8ToWideString(defaultTable).substr(0, kTableTextMax);
    guests = std::max(1, g_Settings.GUESTS.DefNum);
    order.closedSeats.assign(std::size_t(guests), false);
    int existing = -1;
    const bool asked = furtherOrder && m_pPickedPos && WideView(m_pPickedPos->code) == tableText;
    const int answer = asked ? IDNO : AskAboutTheTablesOrder(hwnd, tableText, tableText, &order, existing);
    if (answer == IDYES) OpenSlot(existing);
    if (answer != IDNO) return false;
  }
  if (!IsPlanTable(tableText)) {
    ScreenMessage(hwnd, kWrongTableText, kTitleError, MB_OK);
    return false;
  }
  if (guests < 1) return false;
  order.guests = guests;
  order.SetName(tableText);

  if (!g_Settings.MMPRCS.TC.empty()) {
    order.dishPrices = g_pSession->m_DishPrices;
    order.modifierPrices = g_pSession->m_ModifierPrices;
    order.localNew = 1;
    return true;
  }
  ShowInfoDialog(hwnd, kOrderCreatingText);
  order.EnsureOpenCurrentSeat();
  const std::string labels = NewTableSeatLabels(order);
  const std::string table = WideToUtf8String(std::u16string_view(tableText).substr(0, kRequestTableMax));
  std::int32_t visit = 0;
  std::int32_t orderId = 0;
  std::string name;
  std::string error;
  PriceList dishes;
  PriceList modifiers;
  if (!g_pSession->CreateOrder(table, guests, labels, visit, orderId, name, error, dishes, modifiers)) {
    TakeScreenBack();
    ScreenMessageBox(hwnd, Utf8ToWideString(error), GetString(kTitleError), MB_OK);
    return false;
  }
  TakeScreenBack();
  order.visitId = visit;
  order.orderId = orderId;
  order.dishPrices = std::move(dishes);
  order.modifierPrices = std::move(modifiers);
  const std::u16string answerName = Utf8ToWideString(name);
  if (tablename::Fits(answerName)) order.SetName(answerName);
  return true;
}

// An order that exists but has no prices yet gets them: the price table code's, or the server's for the order.
bool CMainDlg::FetchPrices(CTableOrder& order) {
  ShowInfoDialog(hwnd, kOrderOpeningText);
  bool fetched = true;
  std::u16string failure;
  if (!g_Settings.MMPRCS.TC.empty()) {
    order.dishPrices = g_pSession->m_DishPrices;
    order.modifierPrices = g_pSession->m_ModifierPrices;
  } else {
    std::int32_t visit = order.visitId;
    std::int32_t orderId = order.orderId;
    PriceList dishes;
    PriceList modifiers;
    fetched = g_pSession->OpenOrder(visit, orderId, dishes, modifiers, &failure) != 0;
    if (fetched) {
      order.dishPrices = std::move(dishes);
      order.modifierPrices = std::move(modifiers);
    }
  }
  TakeScreenBack();
  // No progress dialog is open to show why: the order still opens (its lines, the bill and payment need no
  // prices), and the waiter learns here why its menu offers nothing.
  if (!fetched && !failure.empty()) {
    ScreenMessageBox(hwnd, failure, GetString(kTitleError), MB_OK);
    TakeScreenBack();
  }
  order.EnsureOpenCurrentSeat();
  return fetched;
}

// The order dialog, and what its exit choice asks for: a closed order leaves its slot; a synchronisation follows
// a save with lines to send; a quantity limit that synchronisation met opens the table again.
int CMainDlg::RunOrder(int slot, const std::u16string& tableText, int guests) {
  CTableList& tables = *WorkingTables();
  CTableOrder& order = *tables.At(slot);
  order.billRequested = 0;
  m_bBusy = 1;
  if (g_pSession->m_pMenu) order.ApplyPricesToMenu(*g_pSession->m_pMenu);
  order.RecalcSums();
  order.state = 1;
  const int occupied = OccupiedSlots();
  const int choice = RunOrderDialog(hwnd, slot, tableText, guests);
  if (!IsWindow(hwnd)) return 1;
  const CTableOrder* after = tables.At(slot);
  const std::u16string orderName(after ? after->Name() : std::u16string_view());
  const COrderRef orderRef = RefOfSlot(tables, slot);

  if (OccupiedSlots() < occupied) {
    tables.RemoveAt(slot);
    g_pSession->m_StatusText.clear();
    g_pSession->m_TableNotice.clear();
  }
  if (choice == ORDER_EXIT_NOTHING) g_pSession->m_TableNotice.clear();
  TakeScreenBack();
  Touch();
  m_bBusy = 0;
  if (choice == ORDER_EXIT_SYNC) {
    RunSyncDialog(hwnd, true);
    AdoptRefreshedPlans();
    TakeScreenBack();
    // Only the synchronisation that just ran can ask for the table again; an older result never does.
    if (g_pSession->LastSyncResult() == SYNC_RESULT_QUANTITY_LIMIT) {
      // The same order, by its key: another order of the table may have its name. One made by this very
      // synchronisation had no key before it, and goes by its name.
      m_PickedTable = orderName;
      m_PickedOrder = orderRef.visit != 0 || orderRef.order != 0 ? orderRef : COrderRef();
      m_pPickedPos = nullptr;
      PostMessage(hwnd, WM_COMMAND, kOpenPicked, 0);
      return 1;
    }
  }
  UpdateWaiterLabel();
  return FinishOpenTable(1);
}
