// A waiter in the order dialog: dishes from the menu's folders or by code, modifiers and combo components, seats,
// courses, and voiding a line that was never sent.
#include <algorithm>

#include "client/controls/MenuButtonPanel.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "tools/waiter/Screens.h"
#include "tools/waiter/Waiter.h"

using namespace gui;

namespace waiter {

namespace {

std::string Narrow(std::u16string_view text) { return WideToUtf8(text); }

// The handheld's menu, only to find where a dish is on the screens; what the waiter asked for is noted from the
// restaurant's data.
const CMenuModel& Menu() { return *g_pSession->m_pMenu; }

// The cell of the panel that shows that menu entry (a folder, dish, group or modifier).
const CMenuCell* FindCell(const COrderMenuPanel& panel, int kind, std::int32_t ident) {
  for (const CMenuCell& cell : panel.cells) {
    if (!cell.visible || !cell.item || cell.kind != kind) continue;
    const bool menuEntry = kind == kCellFolder || kind == kCellDish;
    if ((menuEntry ? cell.MenuItem()->ident : cell.Modifier()->ident) == ident) return &cell;
  }
  return nullptr;
}

}  // namespace

TTableNote& TWaiter::CurrentNote() { return notes_.Table(table_); }

std::string TWaiter::ItemName(std::int32_t ident) const {
  std::string name = restaurant_.NameOf(ident);
  return name.empty() ? std::string("#").append(std::to_string(ident)) : name;
}

void TWaiter::TapOrderCommand(unsigned id) {
  Until("the order dialog", [this, id] {
    COrderDlg* dialog = OrderScreen();
    if (!dialog) return false;
    if (!TapCell(driver_, dialog->hwnd, dialog->TopBar(), int(id)) &&
        !TapCell(driver_, dialog->hwnd, dialog->SecondBar(), int(id)))
      script_.Fail("the order dialog has no button " + std::to_string(id));
    return true;
  });
}

// The menu grid shows a page at a time: the waiter pages forward until the entry shows, then taps it.
bool TWaiter::TapShownEntry(COrderDlg& dialog, int cellKind, std::int32_t ident) {
  const COrderMenuPanel& panel = dialog.Panel();
  if (const CMenuCell* cell = FindCell(panel, cellKind, ident)) {
    driver_.Tap(dialog.hwnd, cell->left + cell->width / 2, cell->top + cell->height / 2);
    return true;
  }
  if (!panel.canPageForward) {
    script_.Fail("the menu grid does not show " + ItemName(ident));
    return false;
  }
  TapCell(driver_, dialog.hwnd, dialog.SecondBar(), int(COrderDlg::kPageForward));
  return false;
}

void TWaiter::TapPanelEntry(int cellKind, std::int32_t ident) {
  Until(ItemName(ident) + " on the menu grid", [this, cellKind, ident] {
    COrderDlg* dialog = OrderScreen();
    return dialog && TapShownEntry(*dialog, cellKind, ident);
  });
}

void TWaiter::MenuRoot() { TapOrderCommand(COrderDlg::kMenuRoot); }

void TWaiter::Back() { TapOrderCommand(COrderDlg::kBack); }

void TWaiter::AddDish(std::int32_t dish) {
  script_.Expand([this, dish] {
    const CMenuItem* item = Menu().FindItem(dish);
    if (!item) return script_.Fail("the menu has no dish " + std::to_string(dish));
    script_.Narrate(name_ + ": adds " + ItemName(dish) + (seat_ ? " for seat " + std::to_string(seat_) : std::string()));
    std::vector<std::int32_t> folders;
    for (const CMenuItem* f = Menu().FindItem(item->parent); f; f = f->parent ? Menu().FindItem(f->parent) : nullptr)
      folders.insert(folders.begin(), f->ident);
    MenuRoot();
    for (std::int32_t folder : folders) TapPanelEntry(kCellFolder, folder);
    TapPanelEntry(kCellDish, dish);
    NoteDish(dish);
  });
}

void TWaiter::AddDishByCode(const std::u16string& code) {
  script_.Expand([this, code] {
    const TRestaurantDish* dish = restaurant_.DishByCode(Narrow(code));
    if (!dish) return script_.Fail("the restaurant has no dish with the code " + Narrow(code));
    script_.Narrate(name_ + ": adds " + dish->name + " by its code " + Narrow(code) +
                    (seat_ ? " for seat " + std::to_string(seat_) : std::string()));
    TapOrderCommand(COrderDlg::kDishByCode);
    Until("the number pad for the dish code", [] { return IsNumPad(GetKeyTargetWindow()); });
    TapKeys(code);
    NoteDish(dish->id);
  });
}

// The notes hold what the waiter asked for, never what the order line shows, so that the proof sets the POS server's
// order against the script itself: the dish's name and whether it is a combo come from the restaurant's data file,
// not from the handheld's menu, whose reading is part of what the proof checks. The dialog is only looked at to see that the step took: the dish's line is the
// current one. A plain dish asked for again right after itself, for the same seat and course, is one line of two
// portions: the dialog raises the current line's quantity rather than adding a line.
void TWaiter::NoteDish(std::int32_t dish) {
  Until("the order dialog with " + ItemName(dish), [] { return OrderScreen() != nullptr; });
  script_.Do([this, dish] {
    const CTableOrder* order = OrderInDialog();
    if (!order || order->currentLine < 0 || order->currentLine >= order->LineCount() ||
        order->lines[std::size_t(order->currentLine)].menuId != dish)
      return script_.Fail("the order dialog did not add " + ItemName(dish));
    const TRestaurantDish* item = restaurant_.Dish(dish);
    if (!item) return script_.Fail("the restaurant has no dish " + std::to_string(dish));
    TNoteDish noted;
    noted.id = dish;
    noted.combo = item->combo;
    noted.seat = seat_;
    noted.course = course_;
    noted.held = courseHeld_;
    noted.name = item->name;
    TTableNote& note = CurrentNote();
    if (!note.dishes.empty()) {
      TNoteDish& last = note.dishes.back();
      const bool again = !noted.combo && !last.combo && !last.sent && last.modifiers.empty() && last.id == dish &&
                         last.seat == noted.seat && last.course == noted.course && last.held == noted.held;
      if (again) {
        last.quantity += 1000;
        return;
      }
    }
    note.dishes.push_back(noted);
  });
}

// The waiter makes the dish's group show: from the dish's groups it is tapped; from another group, or a modifier's
// own groups, the waiter goes back first; a dish whose modifiers are not open gets them from the modifiers button.
void TWaiter::OpenGroup(std::int32_t group) {
  int modifierButtonTaps = 0;
  Until("the group " + ItemName(group), [this, group, modifierButtonTaps]() mutable {
    COrderDlg* dialog = OrderScreen();
    if (!dialog) return false;
    const COrderMenuPanel& panel = dialog->Panel();
    const int kind = panel.TopLevelKind();
    if (kind == kLevelGroup && panel.TopLevelId() == group) return true;
    if (kind == kLevelSchemeGroups) {
      TapShownEntry(*dialog, kCellSchemeGroup, group);
    } else if (kind == kLevelGroup || kind == kLevelSubGroup || kind == kLevelModifierGroups) {
      TapCell(driver_, dialog->hwnd, dialog->SecondBar(), int(COrderDlg::kBack));
    } else if (modifierButtonTaps++ == 0) {
      TapCell(driver_, dialog->hwnd, dialog->SecondBar(), int(COrderDlg::kModifiers));
    } else {
      script_.Fail("the modifiers of the current dish do not open");
    }
    return false;
  });
}

void TWaiter::AddModifier(std::int32_t group, std::int32_t modifier) {
  script_.Expand([this, group, modifier] {
    script_.Narrate(name_ + ":   with " + ItemName(modifier));
    OpenGroup(group);
    TapPanelEntry(kCellModifier, modifier);
    NoteModifier(modifier, true);
  });
}

void TWaiter::AddSubModifier(std::int32_t group, std::int32_t modifier) {
  script_.Expand([this, group, modifier] {
    script_.Narrate(name_ + ":     with " + ItemName(modifier));
    ExpandSubModifier(group, modifier);
  });
}

void TWaiter::ExpandSubModifier(std::int32_t group, std::int32_t modifier) {
  Until("the group " + ItemName(group), [this, group] {
    COrderDlg* dialog = OrderScreen();
    if (!dialog) return false;
    const COrderMenuPanel& panel = dialog->Panel();
    if (panel.TopLevelKind() == kLevelSubGroup && panel.TopLevelId() == group) return true;
    if (panel.TopLevelKind() != kLevelModifierGroups) {
      script_.Fail("the modifier's own groups do not show");
      return false;
    }
    TapShownEntry(*dialog, kCellLineGroup, group);
    return false;
  });
  TapPanelEntry(kCellSubModifier, modifier);
  NoteModifier(modifier, false);
}

// A combo's component stands for its dish; a sub-modifier is noted as it is.
void TWaiter::NoteModifier(std::int32_t modifier, bool component) {
  Until("the order dialog with " + ItemName(modifier), [] { return OrderScreen() != nullptr; });
  script_.Do([this, modifier, component] {
    TTableNote& note = CurrentNote();
    if (note.dishes.empty()) return script_.Fail("a modifier without a dish");
    TNoteDish& dish = note.dishes.back();
    const TRestaurantModifier* entry = restaurant_.Modifier(modifier);
    if (!entry) return script_.Fail("the restaurant has no modifier " + std::to_string(modifier));
    dish.modifiers.push_back(component && dish.combo && entry->dish > 0 ? entry->dish : modifier);
  });
}

void TWaiter::VoidDish(std::int32_t dish) {
  // The line is tapped in the order list, which makes it current, then deleted with its modifiers.
  Until("the order dialog", [] { return OrderScreen() != nullptr; });
  script_.Do([this, dish] {
    const CTableOrder* order = OrderInDialog();
    int line = order ? order->LineCount() - 1 : -1;
    while (line >= 0 && (order->lines[std::size_t(line)].menuId != dish || order->lines[std::size_t(line)].sent)) --line;
    if (line < 0) return script_.Fail("the order has no unsent " + ItemName(dish));
    script_.Narrate(name_ + ": voids " + ItemName(dish) + " before it is sent");
    voidedLine_ = line;
    TTableNote& note = CurrentNote();
    for (auto it = note.dishes.rbegin(); it != note.dishes.rend(); ++it) {
      if (it->id == dish && !it->sent) {
        note.dishes.erase(std::next(it).base());
        break;
      }
    }
    if (!TapListRow(driver_, GetDlgItem(COrderDlg::Current()->hwnd, int(COrderDlg::kListId)), line))
      script_.Fail("the order list shows no line " + std::to_string(line));
  });
  Until("the voided line current", [this] {
    const CTableOrder* order = OrderInDialog();
    return OrderScreen() && order && order->currentLine == voidedLine_;
  });
  TapOrderCommand(COrderDlg::kDeleteLine);
}

void TWaiter::OnOrder(std::function<void(COrderDlg&, CTableOrder&)> check) {
  Until("the order dialog", [check] {
    COrderDlg* dialog = OrderScreen();
    CTableOrder* order = OrderInDialog();
    if (!dialog || !order) return false;
    check(*dialog, *order);
    return true;
  });
}

}  // namespace waiter
