// The order dialog's dish entry: folders, dishes, combo components, modifiers and sub-modifiers chosen on the menu
// grid or by code, the checks that keep required components and group limits, and the way back through the levels.
#include <algorithm>

#include "client/controls/SessionData.h"
#include "client/core/MenuModel.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

constexpr int kUnsetPrice = -1;  // a modifier's price with every bit set: take the linked dish's

// No bounds check: every caller passes an index it has already kept inside [0, LineCount()).
const COrderItem& LineAt(const CTableOrder& order, int index) { return order.lines[std::size_t(index)]; }

// False without an order and when currentLine is -1 (no current line) or past the last line;
// callers use it before indexing the current line.
bool HasCurrentLine(const CTableOrder* order) {
  return order && order->currentLine >= 0 && order->currentLine < order->LineCount();
}

// The line of the current line's modifier block that owns it: the nearest modifier above without owner.
int OwningModifier(const CTableOrder& order, int index) {
  for (int i = index; i >= 0; --i) {
    const COrderItem& line = LineAt(order, i);
    if (line.kind == kItemModifier && line.owner == 0) return i;
    if (line.kind != kItemModifier) break;
  }
  return -1;
}

// End (exclusive) of the dish block that begins at `dish`: up to the next dish or separator.
int DishBlockEnd(const CTableOrder& order, int dish) {
  int end = dish + 1;
  while (end < order.LineCount() && LineAt(order, end).kind != kItemDish && LineAt(order, end).kind != kItemSeparator)
    ++end;
  return end;
}

}  // namespace

// Without an order the dialog counts as editable; only an order with preCheck set is refused, and
// `tell` decides whether the waiter sees message 129.
bool COrderDlg::IsEditable(bool tell) {
  const CTableOrder* order = Order();
  if (!order || !order->preCheck) return true;
  if (tell) Message(129, 87);
  return false;
}

// The menu is consulted only when the price is unset and the modifier links a dish; with no menu
// or no such dish the unset price is answered as it is.
int COrderDlg::ModifierPrice(const CModifier& modifier) const {
  if (modifier.price != kUnsetPrice || !modifier.dish) return modifier.price;
  const CMenuItem* dish = Menu() ? Menu()->FindItem(modifier.dish) : nullptr;
  return dish ? dish->price : modifier.price;
}

void COrderDlg::ShowLevel(int kind, int id, int parentId) {
  m_Panel.PushLevel(kind, id, parentId, 0);
  m_Panel.ShowCurrentLevel();
  RedrawPanel();
}

// Pops at most one level, and only when the top has that kind; an empty stack is left alone.
void COrderDlg::PopIfKind(int kind) {
  if (!m_Panel.levels.empty() && m_Panel.levels.back().kind == kind) m_Panel.levels.pop_back();
}

// `kinds` ends with 0, so 0 itself can never be listed. Levels are popped from the top until one
// of an unlisted kind shows; the answer tells whether anything was popped.
bool COrderDlg::PopWhileKindIn(const int* kinds) {
  bool popped = false;
  auto listed = [kinds](int kind) {
    for (const int* k = kinds; *k; ++k)
      if (*k == kind) return true;
    return false;
  };
  while (!m_Panel.levels.empty() && listed(m_Panel.levels.back().kind)) {
    m_Panel.levels.pop_back();
    popped = true;
  }
  return popped;
}

// Folders and dishes first ask CheckComponents, which may refuse with a message, so the waiter
// cannot leave a dish whose required choices are missing; modifiers and groups skip that check.
// Opening a folder drops a group level on top first.
void COrderDlg::ChooseCell(const CMenuCell& cell) {
  switch (cell.kind) {
    case kCellFolder: {
      if (!CheckComponents()) return;
      PopIfKind(kLevelGroup);
      const CMenuItem* folder = cell.MenuItem();
      ShowLevel(kLevelFolder, folder->ident, folder->parent);
      return;
    }
    case kCellDish:
      if (!CheckComponents()) return;
      AddDish(*cell.MenuItem());
      return;
    case kCellModifier:
    case kCellSubModifier:
      AddModifier(*cell.Modifier());
      return;
    case kCellSchemeGroup:
      ShowLevel(kLevelGroup, cell.Modifier()->ident, m_Panel.TopLevelId());
      return;
    case kCellLineGroup:
      ShowLevel(kLevelSubGroup, cell.Modifier()->ident, m_Panel.TopLevelId());
      return;
    default:
      return;
  }
}

// The 99-line limit is told to the waiter; a kLevelOwner level on top silently refuses. A dish of
// type 'L' with a scheme opens that scheme's groups right after it is added.
void COrderDlg::AddDish(CMenuItem& item) {
  CTableOrder* order = Order();
  if (!order || item.unavailable) return;
  if (order->LineCount() >= kMaxLines) {
    Message(90, 86);
    return;
  }
  if (m_Panel.TopLevelKind() == kLevelOwner) return;
  AddDishLine(item);
  RebindList();
  RepaintPanels();
  if (item.type == 'L' && item.scheme >= 1) ShowLevel(kLevelSchemeGroups, item.scheme, m_Panel.TopLevelId());
}

// When the current line is the same unsent, non-combo dish with no modifier under it, the quantity
// grows by 1000 thousandths (one portion) instead of adding a line. A menu item with neither code
// nor name is refused with false.
bool COrderDlg::AddDishLine(CMenuItem& item) {
  CTableOrder* order = Order();
  if (HasCurrentLine(order)) {
    const int current = order->currentLine;
    COrderItem& line = order->lines[std::size_t(current)];
    const bool nextIsModifier = current + 1 < order->LineCount() && LineAt(*order, current + 1).kind == kItemModifier;
    if (line.menuId == item.ident && !line.sent && !line.combo && line.kind == kItemDish && !nextIsModifier) {
      line.quantity += 1000;
      order->RecalcSums();
      return true;
    }
  }
  COrderItem line;
  line.FromMenuItem(item);
  line.addedThisVisit = 1;
  if (line.code[0] == 0 && line.name[0] == 0) return false;
  const int current = order->currentLine;
  order->SetCurrentItem(-1);
  // With no current line, or the current one last, the new line goes through InsertItem; otherwise
  // it is placed after the current dish's block.
  if (current < 0 || current >= order->LineCount() - 1) {
    order->InsertItem(line, 1);
    return true;
  }
  // From a separator the dish goes right after it. From a dish the scan moves past its modifiers
  // and owned lines and stops before a separator or an unowned non-modifier line. Example: dish A
  // at 0, modifiers at 1 and 2, dish B at 3, current 0: scan ends at 2, the new line lands at 3
  // and becomes current.
  int last = current;
  if (LineAt(*order, last).kind != kItemSeparator) {
    int scan = current;
    const int count = order->LineCount();
    if (LineAt(*order, scan).kind == kItemDish && scan + 1 < count) {
      const COrderItem& next = LineAt(*order, scan + 1);
      if ((next.kind != kItemDish && next.kind != kItemSeparator) || (next.kind == kItemDish && next.owner != 0))
        ++scan;
    }
    while (scan + 1 < count) {
      const COrderItem& next = LineAt(*order, scan + 1);
      if (next.kind == kItemSeparator || (next.kind != kItemModifier && next.owner == 0)) break;
      ++scan;
    }
    last = scan;
  }
  // When the block runs to the order's end the line is added as in the case without a current
  // line.
  if (last >= order->LineCount() - 1) {
    order->InsertItem(line, 1);
    return true;
  }
  order->InsertItemAfter(line, last);
  order->SetCurrentItem(last + 1);
  return true;
}

// Refusals other than the line limit and maxUse are silent. maxUse counts how often this modifier
// is already used, against what CanAddModifier answers.
void COrderDlg::AddModifier(CModifier& modifier) {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (!order || !menu) return;
  if (order->LineCount() >= kMaxLines) {
    Message(90, 86);
    return;
  }
  if (order->preCheck || !HasCurrentLine(order)) return;
  if (modifier.maxUse >= 1 && order->CanAddModifier(*menu, modifier.ident) >= modifier.maxUse) {
    const std::u16string text = os::WFormat(std::u16string(GetString(133)), modifier.maxUse);
    MessageText(text, 86);
    return;
  }
  const int current = order->currentLine;
  // A choice made on a sub-group level while a modifier is current is a sub-modifier: when a
  // sub-modifier is current, its owning modifier is made current first, and a block without one
  // drops the choice.
  if (LineAt(*order, current).kind == kItemModifier && m_Panel.TopLevelKind() == kLevelSubGroup) {
    if (LineAt(*order, current).owner != 0) {
      const int owner = OwningModifier(*order, current);
      if (owner < 0) return;
      order->SetCurrentItem(owner);
    }
    AddSubModifier(modifier);
    return;
  }
  // The block end is taken now; after the insertion below the lines shift and it is computed
  // again.
  const int dish = order->FindDishLine(current);
  if (dish < 0) return;
  const int blockEnd = DishBlockEnd(*order, dish);
  // Only a group level tells which group the modifier belongs to; on any other level the choice
  // does nothing.
  if (m_Panel.TopLevelKind() != kLevelGroup) return;
  const int32_t group = m_Panel.TopLevelId();
  const CMenuModel::ModifierList* members = menu->FindModifierGroup(group);
  if (!members || members->empty()) return;
  // Counts lines without owner in the dish's block that are members of the group; the count limit
  // is asked only from the second choice on, for chosen + 1.
  int chosen = 0;
  for (int i = dish + 1; i < blockEnd; ++i) {
    const COrderItem& line = LineAt(*order, i);
    if (line.owner != 0) continue;
    for (const CModifier* member : *members)
      if (member->ident == line.menuId) ++chosen;
  }
  const int32_t dishId = LineAt(*order, dish).menuId;  // the lines move when one is inserted
  if (chosen >= 1 && !menu->IsModifierCountAllowed(dishId, group, chosen + 1)) {
    Message(90, 86);
    return;
  }
  COrderItem line;
  line.FromModifier(modifier);
  line.price = ModifierPrice(modifier);
  line.addedThisVisit = 1;
  // A modifier keeps its own sub-modifiers right under it (the bill exchange reads them so): the new line goes
  // after them.
  int after = current;
  // Example: current modifier at 4 with its sub-modifiers at 5 and 6: `after` ends at 6, the new
  // modifier is inserted at 7 and becomes current.
  const int32_t currentId = LineAt(*order, current).menuId;
  while (after + 1 < order->LineCount() && LineAt(*order, after + 1).kind == kItemModifier &&
         LineAt(*order, after + 1).owner != 0 && LineAt(*order, after + 1).owner == currentId)
    ++after;
  order->InsertItemAfter(line, after);
  order->SetCurrentItem(after + 1);
  if (!m_Panel.levels.empty()) m_Panel.levels.back().flag = 0;
  RebindList();
  m_Panel.Refresh();
  RedrawPanel();

  // The modifier's own scheme wins; without one, the linked dish's scheme is used. When that
  // scheme has a mandatory group its groups open, with the current group as parent, and the group
  // limit below is not checked.
  int32_t ownScheme = modifier.scheme;
  if (!ownScheme && modifier.dish) {
    const CMenuItem* linked = menu->FindItem(modifier.dish);
    ownScheme = linked ? linked->scheme : 0;
  }
  if (ownScheme && SchemeHasMandatoryGroup(menu->FindScheme(ownScheme))) {
    ShowLevel(kLevelModifierGroups, ownScheme, group);
    return;
  }
  // For an 'L' dish whose scheme limits this group, modifiers of the group are counted after the
  // insertion; reaching maxCount leaves the group level. Example: maxCount 2, the second choice
  // gives 2 and GoBack(true) runs.
  const CMenuItem* dishItem = menu->FindItem(dishId);
  const CModifierScheme* scheme = dishItem && dishItem->scheme ? menu->FindScheme(dishItem->scheme) : nullptr;
  if (!dishItem || dishItem->type != 'L' || !scheme) return;
  const CSchemeGroup* entry = scheme->FindGroupEntry(group);
  if (!entry || !entry->maxCount) return;
  int inGroup = 0;
  const int end = DishBlockEnd(*order, dish);
  for (int i = dish + 1; i < end; ++i) {
    const COrderItem& l = LineAt(*order, i);
    const CModifier* m = l.kind == kItemModifier && l.owner == 0 ? menu->FindModifier(l.menuId) : nullptr;
    if (m && m->group == group) ++inGroup;
  }
  if (inGroup >= entry->maxCount) GoBack(true);
}

// Reached from AddModifier, which has already checked order, menu and current line. The group is
// the top level's id and the scheme its parentId, with 1 taken when the parentId is 0.
void COrderDlg::AddSubModifier(CModifier& modifier) {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (m_Panel.levels.empty()) return;
  const int32_t group = m_Panel.levels.back().id;
  const int32_t schemeId = m_Panel.levels.back().parentId ? m_Panel.levels.back().parentId : 1;
  const CModifierScheme* scheme = menu->FindScheme(schemeId);
  const CSchemeGroup* entry = scheme ? scheme->FindGroupEntry(group) : nullptr;
  if (!group || !entry) return;
  const int current = order->currentLine;
  // CheckSchemeGroup may lower `remaining` from 1000; below 1 the group is full, so a full group
  // refuses the choice and the choice that fills it closes the level.
  int remaining = 1000;
  if (entry->maxCount && order->CheckSchemeGroup(*menu, current, scheme, group, remaining) && remaining < 1) {
    Message(kTextGroupFull, 86);
    return;
  }
  const int32_t owner = LineAt(*order, current).menuId;
  int after = current;
  while (after + 1 < order->LineCount() && LineAt(*order, after + 1).kind == kItemModifier &&
         LineAt(*order, after + 1).owner == owner)
    ++after;
  COrderItem line;
  line.FromModifier(modifier);
  line.price = ModifierPrice(modifier);
  line.addedThisVisit = 1;
  line.owner = owner;
  order->InsertItemAfter(line, after);
  // The owning modifier stays current so further choices keep attaching to it, while the list is
  // scrolled to show the new line.
  order->SetCurrentItem(current);
  RebindList();
  SendMessage(m_List->hwnd, LVM_ENSUREVISIBLE, WPARAM(after + 1), 0);
  m_Panel.Refresh();
  RedrawPanel();
  if (entry->maxCount && order->CheckSchemeGroup(*menu, current, scheme, group, remaining) && remaining < 1)
    GoBack(true);
}

// Codes of 12 characters or more are refused (91), as are unknown codes, folders and unavailable
// dishes (92); the line limit is checked only after the lookup. Unlike AddDish, the scheme opens
// only when it has a mandatory group.
void COrderDlg::AddDishByCode() {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (!order || !menu || !CheckComponents() || !IsEditable(false)) return;
  CNumPadDlg pad;
  pad.Run(GetString(8), 4);
  BackToFront();
  const std::u16string code = pad.Result();
  if (code.empty()) return;
  if (code.size() >= 12) {
    Message(91, 86);
    return;
  }
  CMenuItem* item = menu->FindItemByCode(code);
  if (!item || item->IsFolder() || item->unavailable) {
    Message(92, 86);
    return;
  }
  if (order->LineCount() >= kMaxLines) {
    Message(90, 86);
    return;
  }
  AddDishLine(*item);
  RebindList();
  if (item->type == 'L' && item->scheme >= 1 && SchemeHasMandatoryGroup(menu->FindScheme(item->scheme))) {
    ShowLevel(kLevelSchemeGroups, item->scheme, m_Panel.TopLevelId());
    RepaintPanels();
  }
}

// Answers true whenever there is nothing to check: no levels, order, menu, lines or current line,
// or a top level of another kind. A false answer has already shown its message, 130 for combos and
// 131 for other dishes.
bool COrderDlg::CheckComponents() {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (m_Panel.levels.empty() || !order || !menu || order->LineCount() == 0 || !HasCurrentLine(order)) return true;
  const int current = order->currentLine;
  switch (m_Panel.TopLevelKind()) {
    case kLevelSchemeGroups: {
      const int dish = order->FindDishLine(current);
      if (dish < 0) return true;
      int kind = 0, groupIndex = 0, lineIndex = 0;
      if (order->CheckRequiredModifiers(*menu, dish, kind, groupIndex, lineIndex)) return true;
      const CMenuItem* item = menu->FindItem(LineAt(*order, dish).menuId);
      Message(item && item->combo ? 130 : 131, 87);
      return false;
    }
    case kLevelModifierGroups: {
      // For a sub-modifier the check is made on its owning modifier's scheme.
      int line = current;
      if (LineAt(*order, line).owner != 0) line = OwningModifier(*order, line);
      if (line < 0 || LineAt(*order, line).kind != kItemModifier) return true;
      const CModifier* modifier = menu->FindModifier(LineAt(*order, line).menuId);
      const CModifierScheme* scheme = modifier && modifier->scheme ? menu->FindScheme(modifier->scheme) : nullptr;
      if (!scheme || !SchemeHasMandatoryGroup(scheme) || order->CheckSchemeGroups(*menu, line, scheme)) return true;
      Message(130, 87);
      return false;
    }
    default:
      return true;
  }
}

// Only a dish without owner and without server modifiers opens modifiers, and only when the menu
// has any. Older modifier levels are dropped first so the new one sits on the folder the waiter
// came from.
void COrderDlg::ShowModifiers() {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (!order || !menu || order->preCheck || !HasCurrentLine(order) || !CheckComponents()) return;
  const COrderItem& line = LineAt(*order, order->currentLine);
  if (line.kind != kItemDish || line.owner != 0 || line.serverModCount != 0 || menu->ModifierCount() < 1) return;
  static constexpr int kModifierLevels[] = {kLevelSubGroup, kLevelModifierGroups, kLevelGroup, kLevelSchemeGroups, 0};
  PopWhileKindIn(kModifierLevels);
  const CMenuItem* item = menu->FindItem(line.menuId);
  if (item && item->scheme >= 1) ShowLevel(kLevelSchemeGroups, item->scheme, m_Panel.TopLevelId());
  else {
    m_Panel.ShowCurrentLevel();
    RedrawPanel();
  }
}

// With `check`, a locked order or missing components stop the step. An empty stack brings back the
// root folder (id 0); otherwise the top is popped and its kind and parentId decide what is shown.
void COrderDlg::GoBack(bool check) {
  if (check && (!IsEditable(true) || !CheckComponents())) return;
  if (m_Panel.levels.empty()) {
    m_Panel.PushLevel(kLevelFolder, 0, 0, 0);
    m_Panel.ShowCurrentLevel();
    RedrawPanel();
    return;
  }
  const CMenuLevel top = m_Panel.levels.back();
  m_Panel.levels.pop_back();
  const int p = top.parentId;
  auto show = [this](int kind, int id) {
    m_Panel.PushLevel(kind, id, 0, 0);
    m_Panel.ShowCurrentLevel();
  };
  switch (top.kind) {
    case kLevelModifierGroups:
      m_Panel.ShowCurrentLevel();
      break;
    case kLevelFolder:
    case kLevelSchemeGroups:
      // Example: leaving folder 12 with parent 5 reuses folder 5 when it lies below; otherwise
      // folder 5 is pushed.
      if (m_Panel.levels.empty() || m_Panel.levels.back().kind != kLevelFolder || m_Panel.levels.back().id != p)
        show(kLevelFolder, p);
      else
        m_Panel.ShowCurrentLevel();
      break;
    case kLevelGroup:
    case kLevelSubGroup: {
      if (m_Panel.levels.empty()) {
        show(kLevelFolder, 0);
        break;
      }
      // The level below is kept when it already has the kind and id to return to; the id is the
      // popped level's parent, or the level below's own id when that parent is 0.
      const CMenuLevel& now = m_Panel.levels.back();
      const int id = p ? p : now.id;
      const int kind = now.kind == 3 ? 3 : now.kind == kLevelSchemeGroups ? kLevelSchemeGroups
                     : now.kind == kLevelModifierGroups ? kLevelModifierGroups : kLevelFolder;
      if (now.kind == kind && now.id == id) m_Panel.ShowCurrentLevel();
      else show(kind, id);
      break;
    }
    case 3:
      show(kLevelFolder, p);
      break;
    case kLevelOwner:
      show(3, p);
      break;
    default:
      break;
  }
  RedrawPanel();
}

// Each pop runs through GoBack(false), so the level below is shown as well. The loop stops on a
// locked order or, with `check`, at missing components, leaving the stack part-way.
bool COrderDlg::PopLevelsOfKinds(const int* kinds, bool check) {
  if (!IsEditable(true)) return false;
  auto listed = [kinds](int kind) {
    for (const int* k = kinds; *k; ++k)
      if (*k == kind) return true;
    return false;
  };
  bool popped = false;
  while (!m_Panel.levels.empty() && listed(m_Panel.levels.back().kind)) {
    if (!IsEditable(true) || (check && !CheckComponents())) break;
    GoBack(false);
    popped = true;
  }
  return popped;
}

// `done` may be null. With `skipNext` only a sub-group level is closed; otherwise `done` carries
// NextLevelStep's answer.
void COrderDlg::CloseModifierLevel(bool* done, bool skipNext) {
  if (done) *done = false;
  if (m_Panel.TopLevelKind() == kLevelSubGroup) {
    m_Panel.levels.pop_back();
    m_Panel.ShowCurrentLevel();
    RedrawPanel();
  }
  if (skipNext) return;
  const bool finished = NextLevelStep();
  if (done) *done = finished;
}

// False means the panel stays for the current line: on the modifier groups of the current
// modifier's own scheme, or on the scheme groups of the current dish. Otherwise group and
// modifier-group levels are dropped and true is answered.
bool COrderDlg::NextLevelStep() {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (!order || !menu || !HasCurrentLine(order)) return false;
  const COrderItem& line = LineAt(*order, order->currentLine);
  if (m_Panel.TopLevelKind() == kLevelModifierGroups) {
    const CModifier* modifier = menu->FindModifier(line.menuId);
    if (!modifier) return false;
    if (m_Panel.TopLevelId() == modifier->scheme) {
      m_Panel.ShowCurrentLevel();
      RedrawPanel();
      return false;
    }
  }
  static constexpr int kGroupLevels[] = {kLevelModifierGroups, kLevelGroup, 0};
  const bool popped = PopWhileKindIn(kGroupLevels);
  if (m_Panel.TopLevelKind() == kLevelSchemeGroups) {
    const int dish = order->FindDishLine(order->currentLine);
    const CMenuItem* item = dish >= 0 ? menu->FindItem(LineAt(*order, dish).menuId) : nullptr;
    if (item && item->scheme == m_Panel.TopLevelId()) {
      m_Panel.ShowCurrentLevel();
      RedrawPanel();
      return false;
    }
  }
  if (popped) {
    m_Panel.ShowCurrentLevel();
    RedrawPanel();
  }
  return true;
}
