// The order dialog: the screen on which a waiter edits one table's order. It shows the order's lines, the total, two
// bars of commands, the grid of menu buttons from which dishes, modifiers and components are chosen and an optional
// bar of quick dish buttons; it saves the order for the next synchronisation, takes payments and asks for the bill.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "client/controls/FRQCheckListCtrl.h"
#include "client/controls/MenuButtonPanel.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/controls/StaticLabel.h"
#include "client/screens/OrderDialogEntry.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

struct CMenuItem;
struct CModifier;
class CTableOrder;
class CMenuModel;

class COrderDlg : public CScreenShell, public COrderListOwner {
 public:
  static constexpr int kTemplate = 201;
  static constexpr gui::UINT kListId = 501;
  static constexpr gui::UINT kTotalId = 502;
  static constexpr int kMaxLines = 99;

  // Commands of the bars and of the keys.
  enum : gui::UINT {
    kSave = 503, kPay = 504, kBill = 505, kListSize = 506, kCalculator = 507, kClose = 508,
    kFirstLine = 509, kLineUp = 510, kLineDown = 511, kLastLine = 512,
    kMenuRoot = 513, kModifiers = 514, kDeleteLine = 515, kQuantity = 516, kPlusOne = 517, kMinusOne = 518,
    kDishByCode = 519, kBack = 520, kPageBack = 521, kPageForward = 522,
    kModeList = 523, kMoveUp = 524, kMoveDown = 525, kModeMenu = 526, kModeMenuOrNormal = 527, kSeats = 532,
    kQuickBase = 1000, kPanelBase = 2000,
  };

  COrderDlg() : CScreenShell(kReflectDrawItem | kReflectNotify) {}
  ~COrderDlg() override;

  // Set by the main screen before the dialog runs.
  int slot = 0;
  std::u16string newTableName;  // at most tablename::kChars characters
  std::u16string guestText;

  // Runs the dialog modally over the owner; answers the exit choice.
  int Run(gui::HWND owner);
  // The order dialog that runs (there is one at most); null while none does.
  static COrderDlg* Current();
  int ExitChoice() const { return m_ExitChoice; }
  int DisplayMode() const { return m_Mode; }
  const COrderMenuPanel& Panel() const { return m_Panel; }
  const CMenuButtonPanel& TopBar() const { return m_TopBar; }
  const CMenuButtonPanel& SecondBar() const { return m_SecondBar; }
  const CMenuButtonPanel& QuickBar() const { return m_QuickBar; }
  int LinesAtOpening() const { return m_LinesAtOpening; }


  // What the order list asks of its dialog.
  bool CheckComponents() override;
  bool PopLevelsOfKinds(const int* kinds, bool check) override;
  void CloseModifierLevel(bool* done, bool skipNext) override;
  void RedrawPanel() override;
  COrderMenuPanel& MenuPanel() override { return m_Panel; }

 private:
  // ---- message handlers ----
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM state) override;
  bool TakeCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnPaint() override;
  void OnLButtonUp(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnTimer(gui::UINT_PTR id) override;
  bool OnKeyDown(gui::UINT key) override;
  bool OnKeyUp(gui::UINT key) override;
  void OnDestroy() override;

  // ---- layout and display ----
  void CreateList();
  void LayoutBars();
  void LayoutQuickBar();
  void LoadOrder();
  void ShowTotal();
  void SetMode(int mode);
  void LeaveMode();
  void RepaintPanels();
  void RebindList();
  void ShowCurrentRow();
  void ScrollList(gui::UINT command);
  void PageList(bool up);
  void BackToFront();
  int Message(int text, int title, gui::UINT type = 0);
  int MessageText(std::u16string_view text, int title, gui::UINT type = 0);

  // ---- dish entry and navigation ----
  void ChooseCell(const CMenuCell& cell);
  void AddDish(CMenuItem& item);
  bool AddDishLine(CMenuItem& item);
  void AddModifier(CModifier& modifier);
  void AddSubModifier(CModifier& modifier);
  void AddDishByCode();
  void ShowModifiers();
  bool IsEditable(bool tell);
  void GoBack(bool check);
  bool NextLevelStep();
  void ShowLevel(int kind, int id, int parentId);
  void PopIfKind(int kind);
  bool PopWhileKindIn(const int* kinds);
  int ModifierPrice(const CModifier& modifier) const;

  // ---- line commands ----
  void SetQuantity();
  void StepQuantity(int delta);
  void DeleteLine();

  // ---- save, payment, bill ----
  bool Save();
  bool AskPrintBill();
  void Pay();
  void PrintWholeBill();
  void ChangeCalculator();
  void PrintFromStart();

  // ---- seats ----
  void RunSeatDialog(CTableOrder& order);

  CTableOrder* Order() const;
  CMenuModel* Menu() const;

  COrderMenuPanel m_Panel;
  CMenuButtonPanel m_TopBar;
  CMenuButtonPanel m_SecondBar;
  CMenuButtonPanel m_QuickBar;
  CMenuButtonPanel m_FourthBar;  // hit-tested and painted; nothing fills it
  std::unique_ptr<CFRQCheckListCtrl> m_List;
  std::unique_ptr<CStaticLabel> m_Total;
  gui::HFONT m_ListFont = nullptr;
  gui::HFONT m_HeaderFont = nullptr;
  int m_ExitChoice = 0;
  int m_Mode = 0;
  gui::RECT m_ListRect{};
  gui::RECT m_SecondBarRects[12]{};
  int m_LinesAtOpening = 0;
  bool m_InMessageTimer = false;
};
