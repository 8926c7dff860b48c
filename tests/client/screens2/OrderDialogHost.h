// The order dialog on a headless handheld screen of either layout, with a menu of its own: a folder of forty
// dishes (more than a page in both layouts), a folder and a dish that share a code, a dish whose number is also
// the number of another scheme, and a group with hidden modifiers. Steps tap the dialog's bars, grid, list and the
// number pad's keys, and press its keys.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/controls/OrderMenuPanel.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "client/models/ModelsTestSupport.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens1/ScreenTestSupport.h"
#include "platform/os/DeviceClock.h"

namespace orderhost {

using namespace modeltest;
using namespace screenstest;

// The menu: identifiers and codes.
constexpr int kMeat = 1, kSoups = 2, kGrill = 3;
constexpr int kFirstMeat = 100, kMeatDishes = 40;  // 100 to 139, codes "100" to "139"
constexpr int kTomatoSoup = 21;                    // code "11", as the soups folder's
constexpr int kSteak = 50;                         // scheme 60; a scheme 50 exists too
constexpr int kPizza = 40;                         // scheme 45: the toppings, two of them hidden
constexpr int kBread = 41;
constexpr int kLunch = 42;                         // a combo of scheme 60
constexpr int kCooking = 70, kRare = 71, kWellDone = 72;
constexpr int kSauces = 80, kPepper = 81;
constexpr int kToppings = 90, kFirstTopping = 901, kToppingCount = 16;  // 901 and 902 hidden

class OrderDialogHost : public TempFolderTest, public ::testing::WithParamInterface<TScreenSize> {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    g_Settings = CClientSettings();
    g_Settings.LANG.Use = 12;
    g_Settings.KEYS.K = {kKeyK1, kKeyK2, kKeyK3, kKeyK4, kKeyK5, 0, kKeyK7};
    SetScreenLayout(GetParam().width, GetParam().height);
    std::vector<Dish> dishes{{kMeat, "Meat", 'T', 0, 0, 0, "1"}, {kSoups, "Soups", 'T', 0, 0, 0, "11"},
                             {kGrill, "Grill", 'T', 0, 0, 0, "3"}, {kBread, "Bread", 'F', 0, 0, 100, "41"}};
    for (int i = 0; i < kMeatDishes; ++i)
      dishes.push_back({kFirstMeat + i, "Meat " + std::to_string(i + 1), 'F', kMeat, 0, 1000 + i,
                        std::to_string(kFirstMeat + i)});
    dishes.push_back({kTomatoSoup, "Tomato soup", 'F', kSoups, 0, 350, "11"});
    dishes.push_back({kSteak, "Steak", 'L', kGrill, 60, 1500, "50"});
    dishes.push_back({kPizza, "Pizza", 'F', kGrill, 45, 900, "40"});
    dishes.push_back({kLunch, "Lunch", 'F', kGrill, 60, 1200, "42", "0", "0", true});
    Write("MENU7.TXT", modeltest::Menu(dishes));
    std::vector<Modi> modis{{kCooking, 0, 0, "Cooking"}, {kRare, kCooking, 0, "Rare"},
                            {kWellDone, kCooking, 0, "Well done"}, {kSauces, 0, 0, "Sauces"},
                            {kPepper, kSauces, 0, "Pepper"}, {kToppings, 0, 0, "Toppings"}};
    for (int i = 0; i < kToppingCount; ++i)
      modis.push_back({kFirstTopping + i, kToppings, 0, "Topping " + std::to_string(i + 1)});
    Write("MODI7.TXT", Modis(modis));
    Write("MODSC7.TXT", SchemeRecord(1, false, 60, {{kCooking, 1, 1}}) + SchemeRecord(2, false, 50, {{kSauces, 0, 1}}) +
                            SchemeRecord(3, true, 45, {{kToppings, 0, 0}}));
    CreateAppObjects();
    ASSERT_EQ(Menu().LoadFiles(), 1);
    Menu().FindModifier(kFirstTopping)->unavailable = 1;
    Menu().FindModifier(kFirstTopping + 1)->unavailable = 1;
    os::SetDeviceUtcOffset(0);
    os::SetDeviceLocalTime(os::DateTime{2026, 12, 9, 10, 0, 0, 0});
    CTableOrder* order = Order();
    ASSERT_NE(order, nullptr);
    order->SetName(u"7");
    order->state = 1;
    order->guests = 1;
    order->closedSeats.assign(1, false);
  }
  void TearDown() override {
    DestroyAppObjects();
    os::SetDeviceUtcOffset(std::nullopt);
    TempFolderTest::TearDown();
  }

  // Hardware keys of the settings' KEYS (K6 unset).
  static constexpr int kKeyK1 = 0xC1, kKeyK2 = 0xC2, kKeyK3 = 0xC3, kKeyK4 = 0xC4, kKeyK5 = 0xC5, kKeyK7 = 0xC7;

  static CMenuModel& Menu() { return *g_pSession->m_pMenu; }
  static CTableOrder* Order(int slot = 0) { return g_pSession->m_pTables->At(slot); }
  static COrderItem DishLine(int ident, bool sent = false) {
    COrderItem line;
    line.FromMenuItem(*Menu().FindItem(ident));
    line.sent = sent ? 1 : 0;
    return line;
  }
  static COrderItem ModifierLine(int ident, int owner = 0) { return ModifierLineOf(Menu(), ident, owner); }
  static COrderItem Separator() { return SeparatorLine(); }
  // The order's lines as their menu identifiers.
  static std::vector<int> Lines(int slot = 0) {
    std::vector<int> ids;
    for (const COrderItem& line : Order(slot)->lines) ids.push_back(line.menuId);
    return ids;
  }
  // The items the grid shows, in order.
  std::vector<int> Shown() const {
    std::vector<int> ids;
    for (const CMenuCell& cell : m_dialog->Panel().cells) {
      if (!cell.visible || !cell.item) continue;
      const bool menuCell = cell.kind == kCellFolder || cell.kind == kCellDish;
      ids.push_back(menuCell ? cell.MenuItem()->ident : cell.Modifier()->ident);
    }
    return ids;
  }

  // Runs a new order dialog on slot 0, each step while the dialog (or a pad or box it opened) waits for input, and
  // answers the exit choice; the dialog is ended at the end when it is still open.
  int Run(const std::vector<std::function<void()>>& steps) {
    m_dialog = std::make_unique<COrderDlg>();
    m_boxesBefore = m_driver.MessageBoxes().size();
    for (const auto& step : steps) m_driver.Then(step);
    // A dialog that ended by itself leaves this step for the next run's first idle moment: it ends only its own.
    m_driver.Then([this, run = ++m_runs] {
      if (m_runs == run && gui::IsWindow(m_dialog->hwnd)) gui::EndDialog(m_dialog->hwnd, 0);
    });
    return m_dialog->Run(nullptr);
  }

  // ---- steps ----
  // Taps the grid's cell that shows that folder, dish, group or modifier.
  std::function<void()> Tap(int ident) {
    return [this, ident] {
      if (!TapMenuEntry(m_driver, m_dialog->hwnd, m_dialog->Panel(), ident))
        ADD_FAILURE() << "the grid shows no " << ident;
    };
  }
  // Taps a button of the second bar (or, when it is not there, of the top bar).
  std::function<void()> Button(gui::UINT id) {
    return [this, id] {
      const CMenuButtonPanel& bar = m_dialog->SecondBar().IndexOfId(int(id)) >= 0 ? m_dialog->SecondBar()
                                                                                    : m_dialog->TopBar();
      TapCell(m_driver, m_dialog->hwnd, bar, int(id));
    };
  }
  std::function<void()> Key(gui::UINT vk) {
    return [this, vk] { m_driver.Key(vk); };
  }
  // Taps the row of the order list that shows the line.
  std::function<void()> TapRow(int row) {
    return [this, row] {
      gui::HWND list = gui::GetDlgItem(m_dialog->hwnd, int(COrderDlg::kListId));
      gui::RECT r;
      r.left = gui::LVIR_BOUNDS;
      ASSERT_TRUE(gui::SendMessage(list, gui::LVM_GETITEMRECT, gui::WPARAM(row), reinterpret_cast<gui::LPARAM>(&r)));
      m_driver.Tap(list, 30, (r.top + r.bottom) / 2);
    };
  }
  // Types the text on the open number pad's keys and taps its OK key.
  std::function<void()> OnPad(std::u16string text) {
    return [this, text] {
      gui::HWND pad = GetKeyTargetWindow();
      ASSERT_TRUE(pad && gui::GetDlgItem(pad, CNumPadDlg::kDisplayId)) << "no number pad";
      for (char16_t c : text) {
        const gui::UINT key = c == u'.' ? 216 : c == u'0' ? 215 : c <= u'3' ? 211 + (c - u'1')
                            : c <= u'6' ? 207 + (c - u'4') : 203 + (c - u'7');
        const gui::RECT r = NumPadKeyRect(key);
        m_driver.Tap(pad, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      }
      const gui::RECT ok = NumPadKeyRect(CNumPadDlg::kOkKey);
      m_driver.Tap(pad, (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    };
  }
  std::function<void()> Answer(int button) {
    return [this, button] { EXPECT_TRUE(m_driver.Answer(button)) << "no box to answer"; };
  }
  std::function<void()> Check(std::function<void()> check) { return check; }
  std::function<void()> Shot(const std::string& name) {
    return [this, name] { SaveScreenshot(m_driver, m_dialog->hwnd, name, GetParam()); };
  }
  // The texts of the boxes the last run showed.
  std::vector<std::u16string> Boxes() const {
    std::vector<std::u16string> texts;
    const auto& boxes = m_driver.MessageBoxes();
    for (std::size_t i = m_boxesBefore; i < boxes.size(); ++i) texts.push_back(boxes[i].text);
    return texts;
  }

  THandheldDriver m_driver{GetParam()};
  std::unique_ptr<COrderDlg> m_dialog;
  std::size_t m_boxesBefore = 0;
  int m_runs = 0;
};

inline std::string LayoutCaseName(const ::testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); }

}  // namespace orderhost
