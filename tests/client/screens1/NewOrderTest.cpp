// The new-order dialog: the table list by code and by name with the plan's table kept, guests and their seat
// labels, renaming a label (not to an empty text, not to a label in use), Cancel, and what OK writes into the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/controls/KeyboardDlg.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/ScreenShell.h"

using namespace gui;
using namespace screenstest;

namespace {

CPlanTablePos Position(const std::u16string& code, const std::u16string& name) {
  CPlanTablePos p;
  CopyWide(p.code, 12, code);
  CopyWide(p.name, 80, name);
  return p;
}

class NewOrderTest : public testing::TestWithParam<TScreenSize> {
 protected:
  NewOrderTest()
      : driver(GetParam()), world(testing::UnitTest::GetInstance()->current_test_info()->name()), script(driver) {
    g_pSession->m_pHallPlans = std::make_unique<CHallPlans>();
    CHallPlan plan(u"Terrace");
    plan.positions = {Position(u"11", u"Terrace 11"), Position(u"12", u"Terrace 12"), Position(u"13", u"Terrace 13")};
    g_pSession->m_pHallPlans->push_back(plan);
    order.SetName(u"old");
  }

  HWND Dialog() const { return dialog.hwnd; }
  std::u16string ComboText(int id) const { return WindowText(GetDlgItem(Dialog(), id)); }
  void Choose(int comboId, int index) {
    HWND combo = GetDlgItem(Dialog(), comboId);
    SendMessage(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  void TapRow(int row) {
    HWND list = GetDlgItem(Dialog(), CNewOrderDlg::kSeatList);
    RECT item{};
    item.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&item)));
    driver.Tap(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  }
  // Renames the selected row's label through the input dialog and its keyboard's Enter key.
  void Rename(std::u16string text) {
    script.Do([this] { TapControl(driver, Dialog(), CNewOrderDlg::kRenameButton); });
    script.WaitFor([] { return GetDlgItem(GetActiveWindow(), 5000) != nullptr; }, "the label's input");
    script.Do([this, text] {
      SetFocus(GetDlgItem(GetActiveWindow(), 5000));
      driver.Type(u"\b\b\b\b" + text);
    });
    script.Do([this] { driver.TapCentre(CKeyboardDlg::Instance()->Key(CKeyboardDlg::kEnterKey)->hwnd); });
    script.WaitFor([this] { return GetActiveWindow() == Dialog() || driver.TopMessageBox(); }, "the dialog again");
  }
  INT_PTR Run() {
    script.Start();
    const INT_PTR result = dialog.Run(nullptr);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(driver.Starved());
    return result;
  }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  CTableOrder order;
  CNewOrderDlg dialog;
};

// The table picked on the plan stays chosen by code and by name; twelve guests get twelve labels, of which only
// the first ten can be renamed; a label in use and an empty text are refused; OK writes the first ten labels and
// twelve open seats into the order.
TEST_P(NewOrderTest, OkWritesTheGuestsAndLabels) {
  const CPlanTablePos& picked = (*g_pSession->m_pHallPlans)[0].positions[1];
  dialog.SetOrder(&order);
  dialog.SetPickedTable(&picked);
  script.WaitFor([this] { return Dialog() && GetActiveWindow() == Dialog(); }, "the dialog");
  script.Do([this] {
    EXPECT_TRUE(dialog.ByCode());
    EXPECT_EQ(ComboText(CNewOrderDlg::kTableCombo), u"12");
    TapControl(driver, Dialog(), CNewOrderDlg::kByName);
  });
  script.Do([this] {
    EXPECT_FALSE(dialog.ByCode());
    EXPECT_EQ(ComboText(CNewOrderDlg::kTableCombo), u"Terrace 12");
    Choose(CNewOrderDlg::kGuestsCombo, 11);
  });
  script.Do([this] {
    ASSERT_EQ(dialog.SeatLabels().size(), 12u);
    EXPECT_EQ(dialog.SeatLabels()[11], u"12");
    TapRow(0);
  });
  Rename(u"Ann");
  script.Do([this] { TapRow(1); });
  Rename(u"Ann");  // in use: refused with a message
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the refusal");
  script.Do([this] {
    EXPECT_EQ(driver.TopMessageBox() ? WindowText(driver.TopMessageBox()) : u"", u"Error!");
    driver.Answer(IDOK);
  });
  script.WaitFor([this] { return GetActiveWindow() == Dialog(); }, "the dialog after the refusal");
  Rename(u"");  // empty: the label stays
  script.Do([this] {
    EXPECT_EQ(dialog.SeatLabels()[0], u"Ann");
    EXPECT_EQ(dialog.SeatLabels()[1], u"2");
    SaveScreenshot(driver, Dialog(), "neworder-twelve", GetParam());
    // The eleventh seat's label cannot be renamed: its row hides the button.
    SendMessage(GetDlgItem(Dialog(), CNewOrderDlg::kSeatList), LVM_ENSUREVISIBLE, 10, 0);
    TapRow(10);
  });
  script.Do([this] {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Dialog(), CNewOrderDlg::kRenameButton)));
    TapControl(driver, Dialog(), CNewOrderDlg::kOkButton);
  });

  EXPECT_EQ(Run(), CNewOrderDlg::kResultOk);
  EXPECT_EQ(dialog.GetTableCode(), u"12");
  EXPECT_EQ(dialog.GetGuests(), 12);
  EXPECT_EQ(order.closedSeats, std::vector<bool>(12, false));
  EXPECT_EQ(WideView(order.seatLabels[0]), u"Ann");
  EXPECT_EQ(WideView(order.seatLabels[9]), u"10");
}

// Fewer guests drop the labels of the seats that go; Cancel leaves the order as it was.
TEST_P(NewOrderTest, CancelLeavesTheOrderAlone) {
  dialog.SetOrder(&order);
  script.WaitFor([this] { return Dialog() && GetActiveWindow() == Dialog(); }, "the dialog");
  script.Do([this] { Choose(CNewOrderDlg::kGuestsCombo, 4); });
  script.Do([this] {
    EXPECT_EQ(dialog.SeatLabels().size(), 5u);
    Choose(CNewOrderDlg::kGuestsCombo, 1);
  });
  script.Do([this] {
    EXPECT_EQ(dialog.SeatLabels(), (std::vector<std::u16string>{u"1", u"2"}));
    TapControl(driver, Dialog(), CNewOrderDlg::kCancelButton);
  });
  EXPECT_EQ(Run(), CNewOrderDlg::kResultCancel);
  EXPECT_EQ(order.Name(), u"old");
  EXPECT_TRUE(order.closedSeats.empty());
  EXPECT_EQ(dialog.GetTableCode(), u"");
}

// Two halls with a "Table 1" each: the second hall's, picked on its plan and chosen by name, is the table the new
// order is for.
TEST_P(NewOrderTest, ANameTwoTablesShareStandsForTheOneChosen) {
  CHallPlan garden(u"Garden");
  garden.positions = {Position(u"101", u"Table 1")};
  CHallPlan yard(u"Yard");
  yard.positions = {Position(u"201", u"Table 1")};
  g_pSession->m_pHallPlans->push_back(garden);
  g_pSession->m_pHallPlans->push_back(yard);
  dialog.SetOrder(&order);
  dialog.SetPickedTable(&g_pSession->m_pHallPlans->back().positions[0]);
  script.WaitFor([this] { return Dialog() && GetActiveWindow() == Dialog(); }, "the dialog");
  script.Do([this] {
    EXPECT_EQ(ComboText(CNewOrderDlg::kTableCombo), u"201");
    TapControl(driver, Dialog(), CNewOrderDlg::kByName);
  });
  script.Do([this] {
    EXPECT_EQ(ComboText(CNewOrderDlg::kTableCombo), u"Table 1");
    TapControl(driver, Dialog(), CNewOrderDlg::kOkButton);
  });
  EXPECT_EQ(Run(), CNewOrderDlg::kResultOk);
  EXPECT_EQ(dialog.GetTableCode(), u"201");
}

TEST_P(NewOrderTest, WithoutAnOrderTheDialogEndsAtOnce) {
  EXPECT_FALSE(dialog.SetOrder(nullptr));
  EXPECT_EQ(dialog.Run(nullptr), CNewOrderDlg::kResultNoOrder);
  EXPECT_FALSE(driver.Starved());
}

INSTANTIATE_TEST_SUITE_P(Layouts, NewOrderTest, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

}  // namespace
