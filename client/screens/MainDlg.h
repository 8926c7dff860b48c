// The waiter's main work screen: the tables as a page of 14 buttons or on a hall plan, the synchronisation button
// (shown while the server answers), the battery and the waiter's name. Its timers drive the periodic
// synchronisation, the idle log-off, the server messages and the battery; opening a table is OpenTable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/controls/BatteryButton.h"
#include "client/controls/FRQBmpBtn.h"
#include "client/controls/FRQComboBox.h"
#include "client/controls/HallPlanView.h"
#include "client/controls/MenuButtonPanel.h"
#include "client/controls/StaticLabel.h"
#include "client/core/TableList.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CTableList;
class CTableOrder;

class CMainDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 244;
  static constexpr gui::INT_PTR kResultLogOff = 0;
  static constexpr gui::INT_PTR kResultExit = -1;

  // Controls and commands.
  static constexpr gui::UINT kLogOffButton = 400;
  static constexpr gui::UINT kExitButton = 401;
  static constexpr gui::UINT kNameLabel = 402;
  static constexpr gui::UINT kSubTableList = 403;
  static constexpr gui::UINT kBattery = 404;
  static constexpr gui::UINT kSyncButton = 405;
  static constexpr gui::UINT kPicture = 406;
  static constexpr gui::UINT kPlanToggle = 407;
  static constexpr gui::UINT kZoomOut = 408;
  static constexpr gui::UINT kZoomIn = 409;
  static constexpr gui::UINT kOpenAtOnce = 410;
  static constexpr gui::UINT kPlanView = 411;
  static constexpr gui::UINT kNextPlan = 412;
  static constexpr gui::UINT kScrollFirst = 413;  // 413 to 416: the four scroll directions
  static constexpr gui::UINT kScrollLast = 416;
  static constexpr gui::UINT kPagePrevious = 417;
  static constexpr gui::UINT kPageNext = 418;
  static constexpr gui::UINT kPageLast = 419;
  static constexpr gui::UINT kPageFirst = 420;
  static constexpr gui::UINT kOpenPicked = 421;
  static constexpr gui::UINT kFirstTableCell = 422;
  static constexpr gui::UINT kLastTableCell = 435;
  static constexpr gui::UINT kHideSubTables = 500;
  static constexpr int kCellsPerPage = 14;

  // Timers.
  static constexpr gui::UINT_PTR kFrontTimer = 1;
  static constexpr gui::UINT_PTR kIdleTimer = 100;
  static constexpr gui::UINT_PTR kPlansTimer = 103;
  static constexpr gui::UINT_PTR kMessagesTimer = 314;
  static constexpr gui::UINT_PTR kSyncTimer = 500;
  static constexpr gui::UINT_PTR kLinkTimer = 1000;
  static constexpr gui::UINT_PTR kBatteryTimer = 10000;

  CMainDlg() = default;
  ~CMainDlg() override;

  // Opens a table: 421 the table picked on the plan, 422 to 435 a table cell. 0 when the waiter declined to open
  // a table that has a printed bill, else 1.
  int OpenTable(gui::UINT command, int value);

  // The main screen that runs (there is one at most); null while none does.
  static CMainDlg* Current();

  // What the screen shows (for its tests).
  const CMenuButtonPanel& TablePanel() const { return m_TablePanel; }
  const CMenuButtonPanel& PagePanel() const { return m_PagePanel; }
  const CMenuButtonPanel& PlanPanel() const { return m_PlanPanel; }
  CHallPlanView* PlanView() const { return m_pPlanView.get(); }
  bool PlanMode() const { return m_bPlanMode != 0; }
  int CurrentPage() const { return m_CurrentPage; }
  const std::u16string& PickedTable() const { return m_PickedTable; }

 private:
  // Set-up and layout.
  void OnInitDialog() override;
  void CreateControls();
  void CreateTableCells();
  void CreatePageCells();
  void CreatePlanControls();
  void LayOut();
  void PlaceBottomRow();
  void RenumberCells();
  void StartTimers();
  void StopTimers();
  bool HallPlansInUse() const;
  int HallPlanCount() const;

  // Messages.
  void OnTimer(gui::UINT_PTR id) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM value) override;
  void OnLButtonUp(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnPaint() override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* dis) override;
  void OnDestroy() override;

  // Commands.
  void LogOff(gui::INT_PTR result);
  void OnExit();
  bool HasUnsentOrders() const;
  // Whether the working list holds an order of that name.
  bool HoldsOrderNamed(std::u16string_view name) const;
  bool SendUnsentOrders();
  void Synchronise(bool periodic);
  void AdoptRefreshedPlans();
  void TogglePlanMode();
  void OnPlanClick(gui::LPARAM point);
  void OnSubTablePicked();
  void OpenPlanTable(bool asNewSubTable);
  std::vector<int> PickedTableOrders() const;
  void ShowSubTables(std::vector<int> slots);
  void PlaceSubTables(int x, int y);
  void OpenSlot(int slot);
  void ChangePage(gui::UINT command);
  void ShowMessages();
  void HideSubTables();
  void Touch();
  void TakeScreenBack();
  void UpdateWaiterLabel();
  int LastPage() const;

  // Opening a table.
  int ChooseSlot(gui::UINT command, int value);
  int ChooseCellSlot(gui::UINT command);
  int ChoosePickedSlot(bool ownOrder);
  bool CreateNewOrder(CTableOrder& order, bool furtherOrder, std::u16string& tableText, int& guests);
  bool FetchPrices(CTableOrder& order);
  int RunOrder(int slot, const std::u16string& tableText, int guests);
  int FinishOpenTable(int result);
  int OccupiedSlots() const;

  std::vector<gui::HWND> m_Controls;
  CMenuButtonPanel m_TablePanel;
  CMenuButtonPanel m_PagePanel;
  int m_CurrentPage = 0;
  CMenuButtonPanel m_PlanPanel;
  std::unique_ptr<CHallPlanView> m_pPlanView;
  int m_BottomRowTop = 0;
  std::uint8_t m_bPlanMode = 0;
  std::uint64_t m_LastActivity = 0;  // clock milliseconds
  std::uint8_t m_bBusy = 0;
  std::uint8_t m_bTimersBlocked = 0;
  std::u16string m_PickedTable;
  std::int32_t m_Picked = 0;
  const CPlanTablePos* m_pPickedPos = nullptr;
  // The orders the sub-table list offers after its "New", in the list's order.
  std::vector<COrderRef> m_SubTableOrders;
  // The order that kOpenPicked opens again after a quantity limit: found by its key, since a table's orders may
  // have one name. Empty (slot -1, no key) when the picked table's own order is meant.
  COrderRef m_PickedOrder;

  bool m_bShowingMessages = false;
  int m_PlanCountSeen = 0;
  std::unique_ptr<CFRQBmpBtn> m_LogOff;
  std::unique_ptr<CFRQBmpBtn> m_Exit;
  std::unique_ptr<CStaticLabel> m_Name;
  std::unique_ptr<CFRQComboBox> m_SubTables;
  std::unique_ptr<CBatteryButton> m_Battery;
  std::unique_ptr<CFRQBmpBtn> m_Sync;
  std::unique_ptr<CFRQBmpBtn> m_Picture;
  std::unique_ptr<CFRQBmpBtn> m_PlanToggle;
  std::unique_ptr<CFRQBmpBtn> m_ZoomOut;
  std::unique_ptr<CFRQBmpBtn> m_ZoomIn;
  std::unique_ptr<CFRQBmpBtn> m_OpenAtOnce;
};

// The working list of the session (null while there is none).
CTableList* WorkingTables();
