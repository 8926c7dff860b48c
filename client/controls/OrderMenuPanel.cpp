// The order menu panel: grid layout, filling levels from the menu and the order, paging and the level stack.
#include "client/controls/OrderMenuPanel.h"

#include <algorithm>
#include <cstdint>

#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace gui;

int SchemeHasMandatoryGroup(const CModifierScheme* scheme) {
  if (!scheme) return 0;
  // No more than kMaxGroups groups are looked at, whatever count says.
  for (int i = 0; i < scheme->count && i < CModifierScheme::kMaxGroups; ++i) {
    if (scheme->groups[i].minCount != 0) return 1;
  }
  return 0;
}

void COrderMenuPanel::Layout(int baseId, int table) {
  baseCommandId = baseId;
  tableIndex = table;
  RemoveAllCells();
  const bool hr = IsHighRes();
  // All three settings come from the set for the screen's resolution: the high-resolution ones or
  // the NR ones.
  const CMenuGridGeometry g =
      MenuGridGeometry(ScreenWidth(), ScreenHeight(), hr ? g_Settings.ORDMBTN : g_Settings.ORDMBTNNR,
                       hr ? g_Settings.ORDMSBT : g_Settings.ORDMSBTNR, hr ? g_Settings.ORDFCL : g_Settings.ORDFCLNR,
                       hr, fullHeight != 0);
  // columns and rows are kept for paging: FillPage starts at columns*row, and LastFirstRow counts
  // in them.
  columns = g.columns;
  rows = g.rows;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      CMenuCell cell;
      cell.style = kStyleMenu;
      // Cells go row by row with a gap of dx before each column. dx=2 and cellWidth=40 put the
      // columns at 2, 44 and 86. Rows start at top with dy between them.
      cell.left = g.dx + c * (g.cellWidth + g.dx);
      cell.top = g.top + r * (g.cellHeight + g.dy);
      cell.width = g.cellWidth;
      cell.height = g.cellHeight;
      cell.enabled = 1;
      AddCell(cell);
    }
  }
  panelRect = g.panel;
}

void COrderMenuPanel::ClearCells() {
  for (CMenuCell& cell : cells) cell.Clear();
}

void COrderMenuPanel::PlaceEntries(const std::vector<CEntry>& entries, std::size_t from) {
  std::size_t next = from;
  for (CMenuCell& cell : cells) {
    // Cells past the last entry are left as ClearCells made them, so callers clear first.
    if (next >= entries.size()) break;
    const CEntry& e = entries[next++];
    cell.item = e.item;
    cell.kind = e.cellKind;
    cell.minimum = e.minimum;
    cell.maximum = e.maximum;
    cell.chosen = e.chosen;
  }
}

void COrderMenuPanel::ShowFilledCells() {
  for (CMenuCell& cell : cells) {
    // This only shows cells and never hides one: each cell PlaceEntries gave a kind other than
    // kCellPlain becomes visible.
    if (cell.kind != kCellPlain) cell.visible = 1;
  }
}

const CModifierScheme* COrderMenuPanel::SchemeOf(int id) const {
  const CMenuModel* menu = SessionMenu();
  if (!menu) return nullptr;
  // The id is first tried as a scheme, with ids below 1 looked up as scheme 1. Otherwise it is
  // tried as a menu item, whose scheme is used when it is 1 or more.
  if (const CModifierScheme* scheme = menu->FindScheme(std::max(id, 1))) return scheme;
  const CMenuItem* item = menu->FindItem(id);
  return item && item->scheme >= 1 ? menu->FindScheme(item->scheme) : nullptr;
}

namespace {

// Lines after `from` up to the next dish or separator that hold one of the group's modifiers.
int CountChosen(const CTableOrder* order, int from, const CMenuModel::ModifierList& group) {
  if (!order) return 0;
  int chosen = 0;
  for (int i = std::max(from + 1, 0); i < order->LineCount(); ++i) {
    const COrderItem& line = order->lines[std::size_t(i)];
    if (line.kind == kItemDish || line.kind == kItemSeparator) break;
    for (const CModifier* m : group) {
      if (m->ident == line.menuId) {
        ++chosen;
        break;
      }
    }
  }
  return chosen;
}

// The dish line of the current line: back from it over modifier lines; -1 when there is no current line.
int DishLineOfCurrent(const CTableOrder* order) {
  if (!order) return -1;
  int d = order->currentLine;
  if (d < 0 || d >= order->LineCount()) return -1;
  while (d > 0 && order->lines[std::size_t(d)].kind == kItemModifier) --d;
  return d;
}

// The cell's chosen count is a byte, so 300 shows as 255.
uint8_t CountByte(int count) { return uint8_t(std::min(count, 255)); }

}  // namespace

void COrderMenuPanel::CollectSchemeGroups(int id, int kind, std::vector<CEntry>& out) const {
  const CModifierScheme* scheme = SchemeOf(id);
  const CMenuModel* menu = SessionMenu();
  if (!scheme || !menu) return;
  const CTableOrder* order = Order();
  // Modifier-group levels count after the current line. Scheme-group levels instead count from the
  // current line's dish line, set below.
  int countFrom = order ? order->currentLine : -1;
  int shown = std::min(scheme->count, CModifierScheme::kMaxGroups);
  if (kind == kLevelSchemeGroups) {
    countFrom = DishLineOfCurrent(order);
    // A combo's components scheme ends with a group the waiter does not choose from here.
    const bool comboDish = countFrom >= 0 && order->lines[std::size_t(countFrom)].combo != 0;
    // A group is dropped only when there is a dish line, scheme 1 exists and at least one group is
    // shown.
    if (comboDish && menu->FindScheme(1) && shown > 0) --shown;
  }
  const int32_t cellKind = kind == kLevelSchemeGroups ? kCellSchemeGroup : kCellLineGroup;
  for (int i = 0; i < shown; ++i) {
    const CSchemeGroup& entry = scheme->groups[i];
    CModifier* record = menu->FindModifier(entry.group);
    // Groups whose record is missing take no cell, so there can be fewer entries than groups.
    if (!record) continue;
    CEntry e{record, cellKind, entry.minCount, entry.maxCount, 0};
    const CMenuModel::ModifierList* members = menu->FindModifierGroup(entry.group);
    // Groups without limits, or without members, show a chosen count of 0.
    if ((entry.minCount != 0 || entry.maxCount != 0) && members && !members->empty()) {
      e.chosen = CountByte(CountChosen(order, countFrom, *members));
    }
    out.push_back(e);
  }
}

COrderMenuPanel::Entries COrderMenuPanel::CollectEntries(int id, int kind, std::vector<CEntry>& out) const {
  const CMenuModel* menu = SessionMenu();
  if (!menu) return Entries::kNone;
  switch (kind) {
    case kLevelFolder: {
      int available = 0;
      const CMenuModel::ItemList* children = menu->GetGroupChildren(id, available);
      // A missing or empty list gives kEmpty. A list whose items are all unavailable still gives
      // kListed with no entries, as do scheme groups that add none.
      if (!children || children->empty()) return Entries::kEmpty;
      for (CMenuItem* item : *children) {
        if (!item->unavailable) out.push_back({item, item->IsFolder() ? kCellFolder : kCellDish});
      }
      return Entries::kListed;
    }
    case kLevelGroup:
    case kLevelSubGroup: {
      const CMenuModel::ModifierList* group = menu->FindModifierGroup(id);
      if (!group || group->empty()) return Entries::kEmpty;
      const int32_t cellKind = kind == kLevelGroup ? kCellModifier : kCellSubModifier;
      for (CModifier* m : *group) {
        if (!m->unavailable) out.push_back({m, cellKind});
      }
      return Entries::kListed;
    }
    case kLevelSchemeGroups:
    case kLevelModifierGroups:
      CollectSchemeGroups(id, kind, out);
      return Entries::kListed;
    default:
      return Entries::kNone;
  }
}

int COrderMenuPanel::Fill(int id, int kind) {
  // fillState and the last id and kind are set before anything else, so Refresh repeats this call
  // even when it fills nothing.
  fillState = 1;
  lastFillId = id;
  lastFillKind = kind;
  std::vector<CEntry> entries;
  const Entries found = CollectEntries(id, kind, entries);
  if (found == Entries::kNone) {
    // A folder or group without a list is cleared like an empty one; other kinds leave the cells alone.
    if (kind == kLevelFolder || kind == kLevelGroup || kind == kLevelSubGroup) ClearCells();
    return 0;
  }
  ClearCells();
  // On kEmpty, and on kNone above, firstRow and the paging flags keep their old values.
  if (found == Entries::kEmpty) return 0;
  firstRow = 0;
  PlaceEntries(entries, 0);
  ShowFilledCells();
  // Every entry counts, so that the groups of a scheme larger than the grid can be paged to as well.
  lastFirstRow = LastFirstRow(int(entries.size()), columns, rows);
  canPageBack = 0;
  canPageForward = lastFirstRow != 0 ? 1 : 0;
  canGoBack = levels.empty() ? 0 : 1;
  return 1;
}

int COrderMenuPanel::FillPage(int id, int kind, int row) {
  fillState = 3;
  lastFillId = id;
  lastFillKind = kind;
  std::vector<CEntry> entries;
  // Nothing is cleared when nothing is listed, though fillState and the last id and kind are
  // already set.
  if (CollectEntries(id, kind, entries) != Entries::kListed || entries.empty()) return 0;
  ClearCells();
  // The first entry shown is columns*row: 4 columns and row 3 start at entry 12. firstRow itself
  // is left to the caller.
  PlaceEntries(entries, std::size_t(std::max(columns, 0)) * std::size_t(std::max(row, 0)));
  ShowFilledCells();
  // The grid may have been laid out anew (the enlarged menu has more rows): the last page is the new grid's.
  lastFirstRow = LastFirstRow(int(entries.size()), columns, rows);
  canPageForward = row < lastFirstRow ? 1 : 0;
  canPageBack = row != 0 ? 1 : 0;
  canGoBack = levels.empty() ? 0 : 1;
  return 1;
}

int COrderMenuPanel::ScrollPage(int direction) {
  if (lastFirstRow == 0) return 0;
  if (direction == kScrollBack) {
    // Paging past either end answers 1 without refilling. So 0 only means the level has no second
    // page, or the direction is unknown.
    if (firstRow == 0) return 1;
    // With rows 3, paging back from row 4 goes to row 1, and paging forward from row 0 with
    // lastFirstRow 2 goes to row 2.
    firstRow = std::max(firstRow - rows, 0);
  } else if (direction == kScrollForward) {
    if (firstRow >= lastFirstRow) return 1;
    firstRow = std::min(firstRow + rows, lastFirstRow);
  } else {
    return 0;
  }
  // An empty stack pages the menu's root folder, id 0.
  const CMenuLevel top = levels.empty() ? CMenuLevel{kLevelFolder, 0, 0, 0} : levels.back();
  // An owner level moves firstRow but is not refilled.
  if (top.kind == kLevelOwner) return 1;
  // The page keeps the level's own kind, so a modifier's sub-modifiers stay sub-modifiers and a scheme's groups
  // stay groups on every page.
  FillPage(top.id, top.kind == 0 ? kLevelFolder : top.kind, firstRow);
  return 1;
}

void COrderMenuPanel::Refresh() {
  switch (fillState) {
    case 1:
      // The first Refresh after a Fill only arms the next one, and the second refills. Fill then
      // sets the state back to 1, so refills happen on every other call.
      fillState = 2;
      return;
    case 2:
      Fill(lastFillId, lastFillKind);
      return;
    case 3:
      // A paged level goes back to its first page. FillPage keeps the state at 3, so each later
      // call does the same.
      firstRow = 0;
      FillPage(lastFillId, lastFillKind, 0);
      return;
    default:
      return;
  }
}

void COrderMenuPanel::ShowCurrentLevel() {
  if (levels.empty()) {
    Fill(0, kLevelFolder);
    return;
  }
  const CMenuLevel& top = levels.back();
  // Kind 0 on the stack is shown as a folder, as in ScrollPage.
  Fill(top.id, top.kind == 0 ? kLevelFolder : top.kind);
}

void COrderMenuPanel::PushLevel(int kind, int id, int parentId, int flag) {
  const CMenuLevel level{kind, id, parentId, flag};
  // Only a repeat of the top level is ignored, and all four fields must match for that.
  if (!levels.empty() && levels.back() == level) return;
  levels.push_back(level);
}

int COrderMenuPanel::HitTestCommand(int x, int y) const {
  const int index = HitTest(x, y);
  // A miss, a negative index, gives 0 rather than baseCommandId.
  return index < 0 ? 0 : baseCommandId + index;
}
