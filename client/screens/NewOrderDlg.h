// The new-order dialog ("Order creating"): before a table's order is created the waiter picks the table (from the
// hall plans' tables, listed by code or by name), the number of guests and the labels of the first ten seats.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/controls/FRQBmpBtn.h"
#include "client/controls/FRQComboBox.h"
#include "client/controls/FRQEditSeatsListCtrl.h"
#include "client/controls/StaticLabel.h"
#include "client/core/HallPlans.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CTableOrder;

class CNewOrderDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 418;
  static constexpr gui::UINT kTitle = 3000;
  static constexpr gui::UINT kByCode = 3001;
  static constexpr gui::UINT kByName = 3002;
  static constexpr gui::UINT kTableLabel = 3003;
  static constexpr gui::UINT kTableCombo = 3004;
  static constexpr gui::UINT kGuestsLabel = 3005;
  static constexpr gui::UINT kGuestsCombo = 3006;
  static constexpr gui::UINT kCancelButton = 3007;
  static constexpr gui::UINT kOkButton = 3008;
  static constexpr gui::UINT kRenameButton = 3009;
  static constexpr gui::UINT kSeatList = 3010;
  static constexpr int kMaxGuests = 99;
  static constexpr int kLabelMax = 4;

  // End results.
  static constexpr gui::INT_PTR kResultOk = 0;
  static constexpr gui::INT_PTR kResultCancel = -2;
  static constexpr gui::INT_PTR kResultNoOrder = -1;
  // The chosen table has an order already and the waiter opens it (ExistingSlot) instead of making a new one.
  static constexpr gui::INT_PTR kResultOpenExisting = 1;

  CNewOrderDlg() : CScreenShell(kReflectMeasureItem | kReflectNotify) {}
  ~CNewOrderDlg() override;

  // The order being created; false (and nothing kept) for none.
  bool SetOrder(CTableOrder* order);
  // The hall-plan table picked on the plan, which the table list preselects (null for none).
  void SetPickedTable(const CPlanTablePos* position);
  // The table (its code) for which the waiter asked for a further order: OK on it makes one without asking. On any
  // other table the waiter serves, OK asks whether to open its order or make a further one.
  void SetFurtherOrderOf(std::u16string code) { m_FurtherOrderOf = std::move(code); }
  gui::INT_PTR Run(gui::HWND owner) { return DoModal(owner, kTemplate); }

  const std::u16string& GetTableCode() const { return m_TableCode; }
  int GetGuests() const { return m_Guests; }
  // The working-list slot of the order to open instead (kResultOpenExisting), else -1.
  int ExistingSlot() const { return m_ExistingSlot; }
  const std::vector<std::u16string>& SeatLabels() const { return m_SeatLabels; }
  bool ByCode() const { return m_bByCode != 0; }

 private:
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM wParam) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* dis) override;
  void OnPaint() override;
  void OnSeatSelection(const gui::NMLISTVIEW* change);
  gui::LRESULT OnStaticColour(gui::HDC hdc, gui::HWND control) override;
  bool OnScreenMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;
  void OnDestroy() override;
  void CreateControls();
  void FillTables(bool byCode);
  void RebuildLabels();
  void OnOk();
  int AskForTheTablesOrder(const std::u16string& shown);
  void RenameLabel();
  int SelectedIndex(gui::UINT comboId) const;
  std::u16string SelectedText(gui::UINT comboId) const;

  std::vector<std::u16string> m_Codes;
  std::vector<std::u16string> m_Names;
  CTableOrder* m_pOrder = nullptr;
  std::int32_t m_bByCode = 1;
  std::u16string m_TableCode;
  std::u16string m_FurtherOrderOf;
  int m_ExistingSlot = -1;
  int m_Guests = 0;
  std::vector<std::u16string> m_SeatLabels;

  std::unique_ptr<CStaticLabel> m_Title;
  std::unique_ptr<CStaticLabel> m_TableLabel;
  std::unique_ptr<CStaticLabel> m_GuestsLabel;
  std::unique_ptr<CFRQRadioButton> m_ByCodeRadio;
  std::unique_ptr<CFRQRadioButton> m_ByNameRadio;
  std::unique_ptr<CFRQComboBox> m_TableCombo;
  std::unique_ptr<CFRQComboBox> m_GuestsCombo;
  std::unique_ptr<CFRQBmpBtn> m_Cancel;
  std::unique_ptr<CFRQBmpBtn> m_Ok;
  std::unique_ptr<CFRQBmpBtn> m_Rename;
  std::unique_ptr<CFRQEditSeatsListCtrl> m_SeatList;

  const CPlanTablePos* m_pPicked = nullptr;
  bool m_bReady = false;
  bool m_bFirstActivation = true;
};

// A table the waiter serves already gets no further order without a word. When the working list holds an open order
// of the table with that code (other than the one being made), asks, naming the table as shown: IDYES opens it (its
// slot: the table's own order, else its first further one), IDNO makes a further order, IDCANCEL makes none. IDNO
// without asking when the table has no open order.
int AskAboutTheTablesOrder(gui::HWND owner, std::u16string_view code, std::u16string_view shown,
                           const CTableOrder* creating, int& slot);
